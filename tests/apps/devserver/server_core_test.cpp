// The game logic with fake connections and a stepped clock: no sockets, no sleeping.
#include "apps/devserver/server_core.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace orlith::devserver {
namespace {

using net::MessageKind;

// Takes the place of a transport and keeps what the core sent and how it closed the connection.
// Closing just sets fields and does not call OnClose back, so a test that wants the core to hear
// of a lost connection must call OnClose itself.
class FakePeer : public Peer {
 public:
  explicit FakePeer(std::string name) : name_(std::move(name)) {}
  void Send(const net::Message& m) override {
    // What a transport does: encode now, so later changes to the objects do not show.
    std::vector<uint8_t> bytes;
    // The message goes through the real encoder and decoder, so one that cannot be encoded fails
    // the test at once, and sent holds what a client would read.
    ASSERT_EQ(net::EncodeMessage(m, bytes), net::DataError::None);
    std::string reason;
    auto back = net::DecodeMessage(bytes, {}, &reason);
    ASSERT_TRUE(back) << reason;
    sent.push_back(*back);
  }
  void Close() override { closed = true; }
  void CloseWithReason(uint16_t code, const std::string& reason) override {
    closed = true;
    closeCode = code;
    closeReason = reason;
  }
  void Abort() override { closed = true; }
  std::string Name() const override { return name_; }

  // The last message sent, which must be of this kind.
  const net::Message& Last(MessageKind kind) {
    EXPECT_FALSE(sent.empty());
    // back() on an empty vector is undefined, so a ping is added to have something to return; the
    // kind check then fails unless a ping was asked for.
    if (sent.empty()) sent.push_back(net::MakePing());
    EXPECT_EQ(sent.back().kind, kind) << net::Describe(sent.back());
    // The reference points into sent, so the next message to this peer may invalidate it. Read
    // what is needed before driving the core further.
    return sent.back();
  }

  std::vector<net::Message> sent;
  bool closed = false;
  int closeCode = 0;  // the code of CloseWithReason, 0 after any other close
  std::string closeReason;

 private:
  std::string name_;
};

// Builds a new object on each call, which matters because Request writes the task serial into the
// object it is given.
net::DataObjectPtr Params(std::initializer_list<std::pair<const char*, net::TypedValue>> items) {
  auto p = net::DataObject::Make();
  for (const auto& [k, v] : items) p->Put(k, v);
  return p;
}

class CoreTest : public ::testing::Test {
 protected:
  // The folder has to exist before Make writes lua/h.lua into it.
  void SetUp() override { std::filesystem::create_directories(dir_ / "lua"); }

  // A core over this configuration text (zones and rules), on the stepped clock.
  void Make(const std::string& sessions = R"({"graceSeconds": 5})", const char* lua = nullptr) {
    if (lua) temp_.Write("lua/h.lua", lua);
    // The sessions argument is pasted in as JSON, and the handlers key appears just when a script
    // was given. The limit of three connections also binds tests that connect in a loop: they must
    // give connections back. Zone game takes a missing user name from "uid" and has two refusing
    // rules; lobby has neither.
    std::string text = R"({"listen": {"tcp": 0}, "limits": {"maxConnections": 3}, "sessions": )" + sessions + "," +
                       std::string(lua ? R"("handlers": "lua",)" : "") +
                       R"("zones": [{"name": "game", "userKey": "uid", "loginData": {"motd": "hello"},
                          "rules": [{"params": {"ver": 0}, "refuse": 3, "message": "update the client"},
                                    {"user": "mallory", "refuse": 2, "message": "banned"}]},
                         {"name": "lobby"}]})";
    ConfigResult r = ParseConfig(text, dir_);
    ASSERT_TRUE(r.config) << r.error;
    // The core reads the time through now_, so moving that field is what makes time pass. Due work
    // then runs when a test calls Tick or RunDue. Calling Make again with the same folder and
    // clock plays a restarted server.
    core_ = std::make_unique<ServerCore>(*r.config, [this] { return now_; });
    std::string error;
    ASSERT_TRUE(core_->Load(error)) << error;
  }

  // Opens a connection and completes the handshake, the state in which a login or a resume is
  // accepted. Tests of earlier states build a FakePeer and call OnOpen themselves.
  std::shared_ptr<FakePeer> Connect(const std::string& name = "peer") {
    auto peer = std::make_shared<FakePeer>(name);
    EXPECT_TRUE(core_->OnOpen(peer));
    core_->OnMessage(peer, net::MakeHandshake());
    EXPECT_EQ(peer->Last(MessageKind::Handshake).params->GetInt("v"), 1);
    return peer;
  }

  // Returns refusals as well as acceptances, since both arrive as a Login message; the caller
  // checks accepted.
  net::LoginReply Login(const std::shared_ptr<FakePeer>& peer, const std::string& zone, const std::string& user,
                        net::DataObjectPtr params = net::DataObject::Make()) {
    core_->OnMessage(peer, net::MakeLogin({zone, user, "secret", params}));
    std::string reason;
    auto reply = net::ReadLoginReply(peer->Last(MessageKind::Login), &reason);
    EXPECT_TRUE(reply) << reason;
    return reply.value_or(net::LoginReply{});
  }

  // Sends an extension request with a task serial; the reply's parameters, or null.
  net::DataObjectPtr Request(const std::shared_ptr<FakePeer>& peer, const std::string& command,
                             net::DataObjectPtr params = net::DataObject::Make(), int tid = 7) {
    // Written into the caller's object. The default argument is evaluated anew for each call, so
    // requests without parameters do not share one.
    params->PutInt("tid", tid);
    size_t before = peer->sent.size();
    core_->OnMessage(peer, net::MakeExtension(command, params));
    // Nothing new was sent during OnMessage, so the request went unanswered. Tests use this null
    // to check for silence and for replies that come later.
    if (peer->sent.size() == before) return nullptr;
    std::string reason;
    auto reply = net::ReadExtension(peer->Last(MessageKind::Extension), &reason);
    EXPECT_TRUE(reply) << reason;
    EXPECT_EQ(reply->command, command);
    return reply ? reply->params : nullptr;
  }

  test::TempDir temp_{"devserver_core"};
  const std::filesystem::path dir_ = temp_.root();
  double now_ = 1000;
  // Declared last and so destroyed first, while the clock and the temporary folder it uses still
  // exist.
  std::unique_ptr<ServerCore> core_;
};

// An empty user name is filled from the zone's userKey: the number 42 becomes "42". The mallory
// case gives the name through uid and is still banned, so the rules see the name after it was
// filled in. Lobby has no userKey and hands out a guest name.
TEST_F(CoreTest, LoginFollowsTheZoneRules) {
  Make();
  struct Case {
    const char* zone;
    const char* user;
    net::DataObjectPtr params;
    bool accepted;
    int code;
    const char* text;  // user name when accepted, message part when refused
  };
  const Case cases[] = {
      {"game", "alice", net::DataObject::Make(), true, 0, "alice"},
      {"game", "", Params({{"uid", net::TypedValue::Long(42)}}), true, 0, "42"},
      {"game", "", Params({{"uid", net::TypedValue::UtfString("bob")}}), true, 0, "bob"},
      {"lobby", "", net::DataObject::Make(), true, 0, "guest"},
      {"game", "carol", Params({{"ver", net::TypedValue::Short(0)}}), false, 3, "update the client"},
      {"game", "", Params({{"uid", net::TypedValue::UtfString("mallory")}}), false, 2, "banned"},
      {"nowhere", "dave", net::DataObject::Make(), false, 1, "\"nowhere\" does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + "/" + c.user);
    auto peer = Connect();
    net::LoginReply reply = Login(peer, c.zone, c.user, c.params);
    EXPECT_EQ(reply.accepted, c.accepted);
    if (c.accepted) {
      // rfind from position 0 equals 0 just when the name begins with the text, so a guest name
      // may carry something after "guest".
      EXPECT_EQ(reply.user.rfind(c.text, 0), 0u) << reply.user;
      EXPECT_EQ(reply.zone, c.zone);
      EXPECT_GT(reply.userId, 0);
      EXPECT_EQ(reply.resumeToken.size(), 64u);
      EXPECT_NE(reply.datagramKey, 0);
    } else {
      EXPECT_EQ(reply.errorCode, c.code);
      EXPECT_NE(reply.errorMessage.find(c.text), std::string::npos) << reply.errorMessage;
      EXPECT_FALSE(peer->closed) << "a refused login keeps the connection";
    }
    // Seven cases run against a limit of three, so each connection has to be given back before the
    // next ones open.
    core_->OnClose(peer, "test");
  }
}

TEST_F(CoreTest, LoginReplyCarriesTheZoneLoginData) {
  Make();
  auto peer = Connect();
  net::LoginReply reply = Login(peer, "game", "alice");
  ASSERT_TRUE(reply.data);
  EXPECT_EQ(*reply.data->GetUtfString("motd"), "hello");
  // A connection that is already logged in cannot log in again, not even as the same user; it is
  // answered with code 2.
  net::LoginReply twice = Login(peer, "game", "alice");
  EXPECT_FALSE(twice.accepted);
  EXPECT_EQ(twice.errorCode, 2);
}

// The newer login wins. The first connection is sent a Disconnect with code 11 before it is
// closed, so its client can tell why, and the second stays open.
TEST_F(CoreTest, ASecondLoginOfTheSameUserEndsTheFirstWithConflict) {
  Make();
  auto first = Connect("first");
  Login(first, "game", "alice");
  auto second = Connect("second");
  EXPECT_TRUE(Login(second, "game", "alice").accepted);
  EXPECT_EQ(net::ReadDisconnect(first->Last(MessageKind::Disconnect), nullptr), 11);
  EXPECT_TRUE(first->closed);
  EXPECT_FALSE(second->closed);
}

// Replies carry the request's own parameters or results plus two added keys: tid, copied from the
// request so the client can match it, and ret, 0 for success.
TEST_F(CoreTest, RequestsReachTheBuiltInsAndCarryTidAndRet) {
  Make();
  auto peer = Connect();
  Login(peer, "game", "alice");
  net::DataObjectPtr echo = Request(peer, "echo", Params({{"x", net::TypedValue::UtfString("y")}}));
  ASSERT_TRUE(echo);
  EXPECT_EQ(*echo->GetUtfString("x"), "y");
  EXPECT_EQ(echo->GetInt("tid"), 7);
  EXPECT_EQ(echo->GetInt("ret"), 0);

  // Sent with serial 8 instead of the default 7, to show that tid follows the request and is not a
  // constant.
  net::DataObjectPtr hb = Request(peer, "hb", net::DataObject::Make(), 8);
  ASSERT_TRUE(hb);
  EXPECT_EQ(hb->GetInt("ret"), 0);
  EXPECT_EQ(hb->GetInt("tid"), 8);

  EXPECT_FALSE(Request(peer, "silence"));

  // An unknown command is still answered, with ret 404 and its tid, so the client's task ends
  // instead of waiting for a timeout.
  net::DataObjectPtr unknown = Request(peer, "nope");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->GetInt("ret"), 404);
  EXPECT_EQ(unknown->GetInt("tid"), 7);
}

// The request at 1000 asks for 250 ms. At 1000.249 RunDue finds nothing to run; one millisecond
// later it runs one timer, and the reply still carries serial 9.
TEST_F(CoreTest, DelayAnswersOnlyWhenTheClockReachesIt) {
  Make();
  auto peer = Connect();
  Login(peer, "game", "alice");
  EXPECT_FALSE(Request(peer, "delay", Params({{"ms", net::TypedValue::Int(250)}}), 9));
  now_ += 0.249;
  EXPECT_EQ(core_->Timers().RunDue(now_), 0u);
  now_ += 0.001;
  EXPECT_EQ(core_->Timers().RunDue(now_), 1u);
  std::string reason;
  auto reply = net::ReadExtension(peer->Last(MessageKind::Extension), &reason);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->command, "delay");
  EXPECT_EQ(reply->params->GetInt("tid"), 9);
  EXPECT_EQ(reply->params->GetInt("ms"), 250);

  // A negative delay, one just past 60000 and a number given as text are each refused at once with
  // ret 400, without setting a timer.
  for (net::TypedValue bad : {net::TypedValue::Int(-1), net::TypedValue::Int(60001), net::TypedValue::UtfString("1")}) {
    net::DataObjectPtr refused = Request(peer, "delay", Params({{"ms", bad}}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetInt("ret"), 400);
  }
}

// Runs scripts through the whole core, with real sessions behind devserver.push and
// devserver.kick. The reply table is what the handler returned, with tid and ret added by the
// core.
TEST_F(CoreTest, LuaHandlersReplyPushAndKick) {
  Make(R"({"graceSeconds": 5})", R"(
    devserver.on('hello', function(cmd, p, user) return {greeting = 'hi ' .. user.name, n = p.n + 1} end)
    devserver.on('tell', function(cmd, p, user) return {delivered = devserver.push(p.to, 'note', {from = user.name})} end)
    devserver.on('boot', function(cmd, p) devserver.kick(p.who, p.code) return {} end)
    devserver.on('echo', function() return {mine = true} end)
    devserver.on('crash', function() error('oops') end)
  )");
  auto alice = Connect("alice");
  Login(alice, "game", "alice");
  auto bob = Connect("bob");
  Login(bob, "game", "bob");

  net::DataObjectPtr hello = Request(alice, "hello", Params({{"n", net::TypedValue::Int(1)}}));
  ASSERT_TRUE(hello);
  EXPECT_EQ(*hello->GetUtfString("greeting"), "hi alice");
  EXPECT_EQ(hello->GetInt("n"), 2);
  EXPECT_EQ(hello->GetInt("tid"), 7);
  EXPECT_EQ(hello->GetInt("ret"), 0);

  // A Lua handler of a built-in's name takes its place.
  EXPECT_EQ(Request(alice, "echo")->GetBool("mine"), true);

  // The script hands back the result of the push, so true means that bob had a connection to
  // deliver to; for "nobody" the same handler returns false.
  net::DataObjectPtr told = Request(alice, "tell", Params({{"to", net::TypedValue::UtfString("bob")}}));
  EXPECT_EQ(told->GetBool("delivered"), true);
  std::string reason;
  auto push = net::ReadExtension(bob->Last(MessageKind::Extension), &reason);
  ASSERT_TRUE(push);
  EXPECT_EQ(push->command, "note");
  EXPECT_EQ(*push->params->GetUtfString("from"), "alice");
  EXPECT_FALSE(push->params->ContainsKey("tid")) << "a push answers no task";
  EXPECT_EQ(Request(alice, "tell", Params({{"to", net::TypedValue::UtfString("nobody")}}))->GetBool("delivered"),
            false);

  {
    // Captures the log for this block, because a script error goes two ways: to the client as ret
    // 500 with the text in msg, and to the server's log as an error.
    engine::LogCapture log;
    net::DataObjectPtr crashed = Request(alice, "crash");
    ASSERT_TRUE(crashed);
    EXPECT_EQ(crashed->GetInt("ret"), 500);
    EXPECT_NE(crashed->GetUtfString("msg")->find("oops"), std::string::npos);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "oops"));
  }

  Request(alice, "boot", Params({{"who", net::TypedValue::UtfString("bob")}, {"code", net::TypedValue::Int(2)}}));
  EXPECT_EQ(net::ReadDisconnect(bob->Last(MessageKind::Disconnect), nullptr), 2);
  EXPECT_TRUE(bob->closed);
  // A kick ends the session: its token no longer resumes.
  EXPECT_EQ(core_->ConnectionCount(), 1u);
}

// Each round logs alice in anew, kicks her and then tries her token from another connection. The
// code reaches the client unchanged, and the control reply repeats the name and code.
TEST_F(CoreTest, KickByControlSendsEachReasonCode) {
  Make();
  for (int code : {0, 1, 2, 10, 11, 12, 5}) {
    SCOPED_TRACE(code);
    auto peer = Connect();
    net::LoginReply login = Login(peer, "game", "alice");
    ControlCommand kick;
    kick.kind = ControlCommand::Kind::Kick;
    kick.user = std::string("alice");
    kick.code = code;
    EXPECT_EQ(core_->Control(kick), fmt::format("ok kick alice {}", code));
    EXPECT_EQ(net::ReadDisconnect(peer->Last(MessageKind::Disconnect), nullptr), code);
    EXPECT_TRUE(peer->closed);
    // The kicked session cannot be resumed.
    auto again = Connect();
    core_->OnMessage(again, net::MakeResume(login.resumeToken));
    EXPECT_EQ(net::ReadResumeReply(again->Last(MessageKind::Resume), nullptr)->accepted, false);
    // The kicked peer already left the count, so closing this one leaves no connections behind for
    // the next of the seven rounds.
    core_->OnClose(again, "test");
  }
  ControlCommand missing;
  missing.kind = ControlCommand::Kind::Kick;
  missing.user = std::string("zed");
  // A kick that finds nobody is reported in the reply text, not dropped without a word.
  EXPECT_EQ(core_->Control(missing), "error kick: no user zed");
}

// Unlike a kick, a drop closes the connection but keeps the session. The grace is 5 seconds, so a
// resume 4 seconds later works and one 5.5 seconds after the next loss does not.
TEST_F(CoreTest, ADroppedSessionResumesInsideTheGraceOnly) {
  Make();
  auto peer = Connect();
  net::LoginReply login = Login(peer, "game", "alice");
  ControlCommand drop;
  drop.kind = ControlCommand::Kind::Drop;
  EXPECT_EQ(core_->Control(drop), "ok drop 1");
  EXPECT_TRUE(peer->closed);

  now_ += 4;
  auto back = Connect("back");
  // A wrong token is refused without closing the connection: the same peer tries again below with
  // the right one and succeeds.
  core_->OnMessage(back, net::MakeResume("wrong"));
  EXPECT_FALSE(net::ReadResumeReply(back->Last(MessageKind::Resume), nullptr)->accepted);
  core_->OnMessage(back, net::MakeResume(login.resumeToken));
  auto resumed = net::ReadResumeReply(back->Last(MessageKind::Resume), nullptr);
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(resumed->accepted);
  EXPECT_EQ(resumed->newToken.size(), 64u);
  // A resume hands out a new token, and the client has to use that one the next time, as the late
  // connection does below.
  EXPECT_NE(resumed->newToken, login.resumeToken);
  // Same session: requests go on without a new login.
  EXPECT_EQ(Request(back, "echo")->GetInt("ret"), 0);

  // Dropped again and not back in time.
  core_->OnClose(back, "test");
  // The connection was lost at 1004, so the clock now stands at 1009.5, half a second past the
  // grace when Tick runs.
  now_ += 5.5;
  core_->Tick();
  auto late = Connect("late");
  core_->OnMessage(late, net::MakeResume(resumed->newToken));
  EXPECT_FALSE(net::ReadResumeReply(late->Last(MessageKind::Resume), nullptr)->accepted);
}

// The core was not told that the old connection is gone, as happens when a network vanishes
// without a close. The token alone is enough to move the session: the old peer is closed and one
// connection remains.
TEST_F(CoreTest, ResumingTakesOverAConnectionThatHasNotNoticedItsLoss) {
  Make();
  auto old = Connect("old");
  net::LoginReply login = Login(old, "game", "alice");
  auto fresh = Connect("fresh");
  core_->OnMessage(fresh, net::MakeResume(login.resumeToken));
  EXPECT_TRUE(net::ReadResumeReply(fresh->Last(MessageKind::Resume), nullptr)->accepted);
  EXPECT_TRUE(old->closed);
  EXPECT_EQ(core_->ConnectionCount(), 1u);
}

// The count of requests a session's connections carried is what a resuming client
// goes by: every request read counts (answered or not, silent or not), across the
// session's connections, and nothing the replaced connection sends after the resume.
TEST_F(CoreTest, ResumeRepliesPongsAndKicksTellTheRequestsTheSessionCarried) {
  Make(R"({"graceSeconds": 5, "file": "sessions.json"})");
  auto old = Connect("old");
  // front() is the handshake reply, the first message this peer was sent.
  EXPECT_EQ(old->sent.front().params->GetBool("cn"), true);  // the handshake says it counts
  net::LoginReply login = Login(old, "game", "alice");
  // Tells two failures apart: -1 when the pong cannot be read, and no value when it can be read
  // but carries no count.
  auto count = [](const std::shared_ptr<FakePeer>& peer) {
    auto pong = net::ReadPong(peer->Last(MessageKind::Pong), nullptr);
    return pong ? pong->received : std::optional<int64_t>(-1);
  };
  core_->OnMessage(old, net::MakePing());
  // Zero after a handshake, a login and a ping: none of these count, just extension requests do.
  EXPECT_EQ(count(old), 0);
  Request(old, "echo");
  Request(old, "silence");
  ControlCommand silent;
  silent.kind = ControlCommand::Kind::Silent;
  silent.on = true;
  core_->Control(silent);
  Request(old, "echo");  // not answered, still read
  // Has to be off again before the ping, since a silent server sends no pong and count() would
  // find the wrong message.
  silent.on = false;
  core_->Control(silent);
  core_->OnMessage(old, net::MakePing());
  // Three: the answered echo, the silence command and the echo sent while the server was silent.
  EXPECT_EQ(count(old), 3);

  auto fresh = Connect("fresh");
  core_->OnMessage(fresh, net::MakeResume(login.resumeToken));
  auto resumed = net::ReadResumeReply(fresh->Last(MessageKind::Resume), nullptr);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->received, 3);
  Request(old, "echo");  // the old connection has given way: not read
  Request(fresh, "echo");
  core_->OnMessage(fresh, net::MakePing());
  // 3 carried over plus the echo on the fresh connection makes 4; had the old connection's late
  // echo been counted, this would be 5.
  EXPECT_EQ(count(fresh), 4);

  // A kick tells the final count.
  ControlCommand kick;
  kick.kind = ControlCommand::Kind::Kick;
  kick.user = std::string("alice");
  core_->Control(kick);
  std::optional<int64_t> received;
  // No code was set on the command, and the client is told 1.
  EXPECT_EQ(net::ReadDisconnect(fresh->Last(MessageKind::Disconnect), nullptr, &received), 1);
  EXPECT_EQ(received, 4);

  // A session read back from the file cannot tell what it carried; its count starts
  // again at the resume.
  auto again = Connect("again");
  // Logs in as bob because alice's session ended with the kick.
  login = Login(again, "game", "bob");
  Request(again, "echo");
  now_ += 1;
  core_->Tick();
  core_.reset();  // killed: no goodbye
  // The new core shares just the folder and the clock with the old one, so whatever it knows about
  // bob comes from sessions.json.
  Make(R"({"graceSeconds": 5, "file": "sessions.json"})");
  auto back = Connect("back");
  core_->OnMessage(back, net::MakeResume(login.resumeToken));
  resumed = net::ReadResumeReply(back->Last(MessageKind::Resume), nullptr);
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(resumed->accepted);
  // No value is different from 0: the server says that it does not know, so the client must not
  // conclude that its earlier request was lost.
  EXPECT_EQ(resumed->received, std::nullopt);
  Request(back, "echo");
  core_->OnMessage(back, net::MakePing());
  EXPECT_EQ(count(back), 1);
}

// Requests and pings are taken in but not answered, and the connection stays open, so to a client
// the server looks stalled, not gone. Turning it off restores answers on the same connection and
// session.
TEST_F(CoreTest, SilentAnswersNothingUntilTurnedOff) {
  Make();
  auto peer = Connect();
  Login(peer, "game", "alice");
  ControlCommand silent;
  silent.kind = ControlCommand::Kind::Silent;
  silent.on = true;
  EXPECT_EQ(core_->Control(silent), "ok silent on");
  EXPECT_FALSE(Request(peer, "hb"));
  EXPECT_FALSE(Request(peer, "echo"));
  core_->OnMessage(peer, net::MakePing());
  // Last() would demand a certain kind; here it is enough that no pong was added at the end.
  EXPECT_NE(peer->sent.back().kind, MessageKind::Pong);
  silent.on = false;
  core_->Control(silent);
  EXPECT_TRUE(Request(peer, "hb"));
  EXPECT_FALSE(peer->closed);
}

TEST_F(CoreTest, ProtocolMisuseDropsOnlyThatPeer) {
  Make();
  auto good = Connect("good");
  Login(good, "game", "alice");
  // A web-socket peer learns why from its Close frame: 1003 for a message of a kind
  // not taken (then), 1007 for one whose content cannot be read.
  struct Case {
    const char* name;
    bool handshake;
    net::Message message;
    int closeCode;
  };
  const Case cases[] = {
      {"login before the handshake", false, net::MakeLogin({"game", "x", "", net::DataObject::Make()}), 1003},
      {"extension before login", true, net::MakeExtension("echo", net::DataObject::Make()), 1003},
      {"logout before login", true, net::MakeLogout(), 1003},
      {"a server-only kind", true, net::MakeDisconnect(1), 1003},
      {"a login without its keys", true, net::Message{MessageKind::Login, net::DataObject::Make()}, 1007},
      {"a handshake without its keys", false, net::Message{MessageKind::Handshake, net::DataObject::Make()}, 1007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    auto bad = std::make_shared<FakePeer>("bad");
    // The dropped peers are not reported with OnClose. Good and two bad ones would fill the limit
    // of three, so the third bad one gets in just because the core forgets a peer when it drops
    // it.
    ASSERT_TRUE(core_->OnOpen(bad));
    if (c.handshake) core_->OnMessage(bad, net::MakeHandshake());
    core_->OnMessage(bad, c.message);
    EXPECT_TRUE(bad->closed);
    // FakePeer leaves closeCode at 0 for a plain Close or Abort, so this also checks that the core
    // closed with a reason.
    EXPECT_EQ(bad->closeCode, c.closeCode);
    EXPECT_FALSE(bad->closeReason.empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "dropping bad"));
  }
  EXPECT_FALSE(good->closed);
  EXPECT_EQ(Request(good, "echo")->GetInt("ret"), 0);
}

// An extension a transport reads without its envelope takes the same way as the
// message: refused before the handshake and before login, answered after, silenced
// when the server is silent.
TEST_F(CoreTest, AnExtensionReadWithoutItsEnvelopeGoesAsTheMessageDoes) {
  Make();
  using Deliver = std::function<void(const std::shared_ptr<FakePeer>&, const net::DataObjectPtr&)>;
  // The same request is delivered in two ways, and both rounds run the same steps on one core so
  // that their recorded outcomes can be compared.
  const std::pair<const char*, Deliver> ways[] = {
      {"message", [&](auto& peer, auto& params) { core_->OnMessage(peer, net::MakeExtension("echo", params)); }},
      {"extension", [&](auto& peer, auto& params) { core_->OnExtension(peer, {"echo", params}); }},
  };
  std::vector<std::string> outcomes[2];
  for (int w = 0; w < 2; ++w) {
    SCOPED_TRACE(ways[w].first);
    const Deliver& deliver = ways[w].second;
    // Puts everything a client could notice into one line: whether it was closed, the code, the
    // reason and the last message received.
    auto record = [&](const std::shared_ptr<FakePeer>& peer) {
      std::string last = peer->sent.empty() ? "-" : net::Describe(peer->sent.back());
      outcomes[w].push_back(fmt::format("{} {} {} {}", peer->closed, peer->closeCode, peer->closeReason, last));
    };
    auto early = std::make_shared<FakePeer>("early");
    ASSERT_TRUE(core_->OnOpen(early));
    deliver(early, Params({{"tid", net::TypedValue::Int(1)}}));
    record(early);
    auto anonymous = std::make_shared<FakePeer>("anonymous");
    ASSERT_TRUE(core_->OnOpen(anonymous));
    core_->OnMessage(anonymous, net::MakeHandshake());
    deliver(anonymous, Params({{"tid", net::TypedValue::Int(2)}}));
    record(anonymous);
    auto user = Connect("user");
    // The name differs per round (user0, user1), so the second login does not meet the session
    // that the first round left waiting in its grace time.
    Login(user, "game", fmt::format("user{}", w));
    deliver(user, Params({{"tid", net::TypedValue::Int(3)}, {"s", net::TypedValue::UtfString("x")}}));
    record(user);
    ControlCommand silent;
    silent.kind = ControlCommand::Kind::Silent;
    silent.on = true;
    core_->Control(silent);
    const size_t before = user->sent.size();
    deliver(user, Params({{"tid", net::TypedValue::Int(4)}}));
    EXPECT_EQ(user->sent.size(), before);
    // Both rounds share the core, so silence left on would swallow the second round's replies.
    silent.on = false;
    core_->Control(silent);
    for (const std::shared_ptr<FakePeer>& peer : {early, anonymous, user}) core_->OnClose(peer, "done");
  }
  // Equality alone would also hold if both ways failed alike, so the checks below pin down what
  // the outcomes must say: closed with 1003 twice, then open with ret 0.
  EXPECT_EQ(outcomes[0], outcomes[1]);
  ASSERT_EQ(outcomes[1].size(), 3u);
  EXPECT_NE(outcomes[1][0].find("true 1003 extension before the handshake"), std::string::npos) << outcomes[1][0];
  EXPECT_NE(outcomes[1][1].find("true 1003 extension request before login"), std::string::npos) << outcomes[1][1];
  EXPECT_NE(outcomes[1][2].find("false 0"), std::string::npos) << outcomes[1][2];
  EXPECT_NE(outcomes[1][2].find("ret: 0"), std::string::npos) << outcomes[1][2];
}

// The refusal travels in a handshake reply sent before the close and names the version that was
// asked for, so an outdated client can show why it was turned away.
TEST_F(CoreTest, AWrongProtocolVersionIsRefusedWithAReason) {
  Make();
  auto peer = std::make_shared<FakePeer>("old");
  ASSERT_TRUE(core_->OnOpen(peer));
  net::Message hello = net::MakeHandshake();
  hello.params->PutInt("v", 99);
  core_->OnMessage(peer, hello);
  auto reply = net::ReadHandshakeReply(peer->Last(MessageKind::Handshake), nullptr);
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->refusal.find("99"), std::string::npos);
  EXPECT_TRUE(peer->closed);
}

// A refused OnOpen returns false, and the peer is not counted. Once one of the three has closed,
// the very same peer is let in.
TEST_F(CoreTest, ConnectionsBeyondTheLimitAreRefused) {
  Make();
  std::vector<std::shared_ptr<FakePeer>> peers;
  for (int i = 0; i < 3; ++i) peers.push_back(Connect());
  auto extra = std::make_shared<FakePeer>("extra");
  EXPECT_FALSE(core_->OnOpen(extra));
  core_->OnClose(peers[0], "test");
  EXPECT_TRUE(core_->OnOpen(extra));
}

// Datagrams belong to no connection, so the key from the login reply tells whose they are. Answers
// go to the callback passed along with the datagram, not to the peer's own connection.
TEST_F(CoreTest, DatagramsArePlacedByTheirSessionKey) {
  Make();
  auto peer = Connect();
  net::LoginReply login = Login(peer, "game", "alice");
  std::vector<net::Message> replies;
  auto reply = [&](const net::Message& m) { replies.push_back(m); };

  // The first datagram just announces the key and is answered with true; requests that follow
  // carry the key as a field of the message.
  net::Message init = net::MakeDatagramInit(login.datagramKey);
  core_->OnDatagram(init, reply, "udp test");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(net::ReadDatagramInitReply(replies[0], nullptr), true);

  net::Message request = net::MakeExtension("echo", Params({{"tid", net::TypedValue::Int(3)}}));
  request.datagramKey = login.datagramKey;
  core_->OnDatagram(request, reply, "udp test");
  ASSERT_EQ(replies.size(), 2u);
  auto echoed = net::ReadExtension(replies[1], nullptr);
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->params->GetInt("tid"), 3);

  engine::LogCapture log;
  // Flipping the lowest bit gives a key that differs from the single one in use. The datagram is
  // ignored without an answer and leaves a warning in the log.
  request.datagramKey = login.datagramKey ^ 1;
  core_->OnDatagram(request, reply, "udp test");
  EXPECT_EQ(replies.size(), 2u);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no live session's key"));
  // A dropped session's key no longer places datagrams.
  core_->OnClose(peer, "test");
  request.datagramKey = login.datagramKey;
  core_->OnDatagram(request, reply, "udp test");
  EXPECT_EQ(replies.size(), 2u);
}

TEST_F(CoreTest, SessionsSurviveARestartThroughTheFile) {
  Make(R"({"graceSeconds": 5, "file": "sessions.json"})");
  auto peer = Connect();
  net::LoginReply login = Login(peer, "game", "alice");
  now_ += 1;
  core_->Tick();
  core_.reset();  // killed: no goodbye
  // The resume comes 4 seconds after the login and 3 after the last tick, inside the grace of 5,
  // so time spent while the server is down does not end the session early.
  now_ += 3;
  Make(R"({"graceSeconds": 5, "file": "sessions.json"})");
  auto back = Connect();
  core_->OnMessage(back, net::MakeResume(login.resumeToken));
  EXPECT_TRUE(net::ReadResumeReply(back->Last(MessageKind::Resume), nullptr)->accepted);
  std::ifstream file(dir_ / "sessions.json");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The resume above shows that the session was stored, yet the token the client presented does
  // not appear in the file's text.
  EXPECT_EQ(text.find(login.resumeToken), std::string::npos);
}

}  // namespace
}  // namespace orlith::devserver
