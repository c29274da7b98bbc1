// The net client against the real devserver binary on loopback: every path the
// session will take. Real I/O is awaited by bounded polls.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "apps/devserver/cipher.h"
#include "platform/net/client.h"
#include "tests/apps/devserver/raw_peer.h"
#include "tests/support/devserver_process.h"
#include "tests/support/poll.h"
#include "tests/support/temp_dir.h"

namespace orlith::devserver {
namespace {

using net::ClientEvent;
using net::ClientEventType;
using testing::DevserverProcess;

// Records every event of a client, in order.
class Recorder {
 public:
  // The loop relies on the event types being numbered without gaps from 0, with DebugLog last; a
  // type placed after it would not be recorded. The listeners capture this, so a Recorder must
  // stay alive and in place while its client can still deliver events.
  explicit Recorder(net::Client& client) : client_(client) {
    for (int t = 0; t <= static_cast<int>(ClientEventType::DebugLog); ++t)
      client.AddEventListener(static_cast<ClientEventType>(t), [this](const ClientEvent& e) { events.push_back(e); });
  }
  // Pumps the client until `done` holds; false after `seconds`.
  bool Until(const std::function<bool()>& done, double seconds = 5) {
    // Events reach the listeners only while ProcessEvents runs, so a test that waits in another
    // way sees nothing new. Each Recorder pumps its own client, and events for a second client
    // wait until that one is pumped.
    return test::PollUntil(done, [&] { client_.ProcessEvents(); }, {.seconds = seconds});
  }
  // Searches from the newest event back. The pointer refers into the events vector, so it can
  // dangle as soon as another event is recorded: read what you need before pumping again.
  const ClientEvent* Last(ClientEventType type) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->type == type) return &*it;
    return nullptr;
  }
  size_t Count(ClientEventType type) const {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const ClientEvent& e) { return e.type == type; }));
  }
  bool Has(ClientEventType type) const { return Last(type) != nullptr; }
  // Waits for the next event of a type after those already seen.
  const ClientEvent* Next(ClientEventType type, double seconds = 5) {
    // Counts from the moment of the call. An event already recorded by an earlier pump does not
    // satisfy it, and the wait then runs to its time-out and gives null; callers that may have
    // pumped past the event fall back to Last.
    size_t seen = Count(type);
    if (!Until([&] { return Count(type) > seen; }, seconds)) return nullptr;
    return Last(type);
  }
  // Sends a request with a task serial and waits for the reply of that serial.
  net::DataObjectPtr Call(const std::string& command, net::DataObjectPtr params = net::DataObject::Make(),
                          bool datagram = false) {
    // The serial is written into the caller's own params object. The default argument is evaluated
    // on each call, so calls without params do not share one object.
    int tid = ++tid_;
    params->PutInt("tid", tid);
    client_.SendExtension(command, params, datagram);
    const ClientEvent* reply = nullptr;
    bool got = Until([&] {
      // Matching on the serial skips pushes, which carry none, and late replies to earlier
      // requests. The pointer stays valid because nothing is pumped between the match and the
      // return.
      for (const ClientEvent& e : events)
        if (e.type == ClientEventType::ExtensionResponse && e.params && e.params->GetInt("tid") == tid) reply = &e;
      return reply != nullptr;
    });
    return got ? reply->params : nullptr;
  }

  // Never cleared, so Count, Has and Last cover the whole life of the Recorder, and tests compare
  // against a count taken beforehand.
  std::vector<ClientEvent> events;

 private:
  net::Client& client_;
  int tid_ = 0;
};

class ClientE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certs_ = std::make_unique<test::TempDir>("devserver_cert");
    certDir_ = certs_->root();
    // A self-signed certificate for localhost and 127.0.0.1, for the TLS listeners.
    std::string command = fmt::format(
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout {0}/server.key -out {0}/server.crt "
        ">/dev/null 2>&1",
        certDir_.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make a certificate";
  }
  // Removes the folder as soon as the suite ends instead of leaving it to static destruction.
  static void TearDownTestSuite() { certs_.reset(); }

  void SetUp() override {
    // The table a handler returns becomes the reply's params. "tell" returns what devserver.push
    // reports, so the sender learns whether the other user was reached, and "fail" raises an error
    // to show how the server answers one.
    temp_.Write("lua/test.lua", R"(
      devserver.on('whoami', function(cmd, p, user) return {name = user.name, id = user.id, zone = user.zone} end)
      devserver.on('tell', function(cmd, p, user)
        return {delivered = devserver.push(p.to, 'note', {from = user.name, text = p.text})}
      end)
      devserver.on('fail', function() error('handler broke') end)
    )");
  }
  void TearDown() override {
    // Some tests kill the server themselves, so it may already be gone here. Stopping it now also
    // ends its use of the temporary folder before that is removed.
    if (server_.Running()) server_.Stop(SIGTERM);
  }

  // Starts the devserver; `ports` fixes the ports of a restart (kind -> port).
  void StartServer(const std::map<std::string, uint16_t>& ports = {}, const std::string& handlers = "lua") {
    // A kind missing from the map gets 0, which lets the system pick a free port. A first start
    // passes an empty map; a restart passes what Ports returned.
    auto port = [&](const char* kind) {
      auto it = ports.find(kind);
      return it == ports.end() ? 0 : it->second;
    };
    // Doubled braces are literal in fmt::format, and the arguments follow the order of the single
    // ones: five ports, certificate, key, handlers. The server keeps sessions for 30 seconds,
    // longer than any client grace used below, so in the restart tests it is not the server's
    // limit that runs out.
    std::string config = fmt::format(
        R"({{"listen": {{"tcp": {}, "tls": {}, "ws": {}, "wss": {}, "udp": {}}},
            "tls": {{"certificate": "{}", "privateKey": "{}"}},
            "handlers": "{}",
            "sessions": {{"graceSeconds": 30, "file": "sessions.json"}},
            "zones": [{{"name": "game", "userKey": "uid", "loginData": {{"motd": "hello"}},
                        "rules": [{{"params": {{"ver": 0}}, "refuse": 3, "message": "update the client"}}]}}]}})",
        port("tcp"), port("tls"), port("ws"), port("wss"), port("udp"), (certDir_ / "server.crt").string(),
        (certDir_ / "server.key").string(), handlers);
    temp_.Write("devserver.json", config);
    std::string error;
    // The 5 matches the five listeners in the config above.
    ASSERT_TRUE(server_.Start(dir_ / "devserver.json", 5, error)) << error;
  }
  // Take this before a restart: the client keeps retrying the address it first connected to, so
  // the new process has to listen on the same ports.
  std::map<std::string, uint16_t> Ports() const {
    std::map<std::string, uint16_t> p;
    for (const char* kind : {"tcp", "tls", "ws", "wss", "udp"}) p[kind] = server_.Port(kind);
    return p;
  }

  std::unique_ptr<net::Client> NewClient(net::ClientSettings settings = {}) {
    // The certificate is self-signed, so it serves as its own authority. It replaces any caFile in
    // the settings passed in; a test that wants verification to fail must build its client
    // directly.
    settings.caFile = (certDir_ / "server.crt").string();
    return std::make_unique<net::Client>(false, settings);
  }

  // Connects and logs in; the login event (or null when it did not come).
  const ClientEvent* LogIn(net::Client& client, Recorder& rec, const std::string& kind = "tcp",
                           net::DataObjectPtr params = nullptr) {
    // Meant for a client and Recorder that have not logged in before, since a Login event from
    // earlier would end the wait below at once.
    client.Connect("127.0.0.1", server_.Port(kind));
    const ClientEvent* connected = rec.Next(ClientEventType::Connection);
    if (!connected || !connected->success) {
      ADD_FAILURE() << "no connection: " << (connected ? connected->errorMessage : "time-out");
      return nullptr;
    }
    if (!params) {
      params = net::DataObject::Make();
      // The zone's userKey is "uid", so this value becomes the user name, while the name passed to
      // Login stays empty. Two clients that both use the default are therefore the same user.
      params->PutUtfString("uid", "alice");
    }
    client.Login("game", "", "", params);
    // Waits for either outcome, so a refusal ends the wait at once instead of running into the
    // time-out. Last then gives null, because no Login event was recorded.
    rec.Until([&] { return rec.Has(ClientEventType::Login) || rec.Has(ClientEventType::LoginError); });
    return rec.Last(ClientEventType::Login);
  }

  static inline std::unique_ptr<test::TempDir> certs_;  // one certificate for the suite
  static inline std::filesystem::path certDir_;
  test::TempDir temp_{"devserver_e2e"};  // before server_, so removed after the server has stopped
  const std::filesystem::path dir_ = temp_.root();
  DevserverProcess server_;
};

TEST_F(ClientE2E, LoginIsAcceptedOrRefusedByTheZoneRules) {
  StartServer();
  struct Case {
    const char* zone;
    // The zone rule refuses params whose "ver" is 0 with code 3. A value of -1 leaves the key out,
    // so the rule does not match and the login passes; 0 puts it in and is refused with "update
    // the client".
    int ver;  // -1: no "ver"
    bool accepted;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"game", -1, true, 0, ""},
      {"game", 0, false, 3, "update the client"},
      {"nowhere", -1, false, 1, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    auto client = NewClient();
    Recorder rec(*client);
    client->Connect("127.0.0.1", server_.Port("tcp"));
    ASSERT_TRUE(rec.Next(ClientEventType::Connection));
    auto params = net::DataObject::Make();
    params->PutUtfString("uid", "bob");
    if (c.ver >= 0) params->PutInt("ver", c.ver);
    client->Login(c.zone, "", "", params);
    ASSERT_TRUE(rec.Until([&] { return rec.Has(ClientEventType::Login) || rec.Has(ClientEventType::LoginError); }));
    if (c.accepted) {
      const ClientEvent* login = rec.Last(ClientEventType::Login);
      ASSERT_TRUE(login);
      EXPECT_EQ(login->user, "bob");
      // The text comes from the zone's loginData, which the server adds to an accepted login.
      EXPECT_EQ(*login->params->GetUtfString("motd"), "hello");
      EXPECT_TRUE(client->InZone());
    } else {
      const ClientEvent* error = rec.Last(ClientEventType::LoginError);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->errorCode, c.code);
      EXPECT_NE(error->errorMessage.find(c.message), std::string::npos) << error->errorMessage;
      EXPECT_FALSE(client->InZone());
    }
  }
}

TEST_F(ClientE2E, RequestsReachLuaHandlersAndTheBuiltIns) {
  StartServer();
  auto client = NewClient();
  Recorder rec(*client);
  ASSERT_TRUE(LogIn(*client, rec));

  net::DataObjectPtr who = rec.Call("whoami");
  ASSERT_TRUE(who);
  EXPECT_EQ(*who->GetUtfString("name"), "alice");
  EXPECT_EQ(*who->GetUtfString("zone"), "game");
  // The Lua handler returns just name, id and zone, so the server itself adds this success code.
  EXPECT_EQ(who->GetInt("ret"), 0);

  auto params = net::DataObject::Make();
  params->PutUtfString("text", std::string(5000, 'x'));
  params->PutIntArray("n", {1, 2, 3});
  net::DataObjectPtr echo = rec.Call("echo", params);
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->GetUtfString("text")->size(), 5000u);
  EXPECT_EQ(*echo->GetIntArray("n"), (std::vector<int32_t>{1, 2, 3}));

  // "delay", "echo", "silence" and "hb" are not defined in test.lua; they are answered by the
  // server itself.
  auto delay = net::DataObject::Make();
  delay->PutInt("ms", 20);
  ASSERT_TRUE(rec.Call("delay", delay));

  net::DataObjectPtr failed = rec.Call("fail");
  ASSERT_TRUE(failed);
  // An error raised in Lua becomes a normal reply with 500 and the error text, so the client is
  // answered and the session goes on. An unknown command gives 404 in the same way.
  EXPECT_EQ(failed->GetInt("ret"), 500);
  EXPECT_NE(failed->GetUtfString("msg")->find("handler broke"), std::string::npos);

  EXPECT_EQ(rec.Call("nosuch")->GetInt("ret"), 404);

  // "silence" never answers: a request after it is answered and it is not.
  size_t before = rec.Count(ClientEventType::ExtensionResponse);
  // Sent directly, because Call would wait its full time for a reply that never comes.
  client->SendExtension("silence", net::DataObject::Make());
  ASSERT_TRUE(rec.Call("hb"));
  // The count rises by one for "hb" alone; a reply to "silence" arriving ahead of it would make it
  // two.
  EXPECT_EQ(rec.Count(ClientEventType::ExtensionResponse), before + 1);
  EXPECT_EQ(rec.Last(ClientEventType::ExtensionResponse)->command, "hb");
}

TEST_F(ClientE2E, HandlersPushEventsToOtherUsers) {
  StartServer();
  auto alice = NewClient(), bob = NewClient();
  Recorder ra(*alice), rb(*bob);
  ASSERT_TRUE(LogIn(*alice, ra));
  auto bobParams = net::DataObject::Make();
  bobParams->PutUtfString("uid", "bob");
  ASSERT_TRUE(LogIn(*bob, rb, "tcp", bobParams));

  auto params = net::DataObject::Make();
  params->PutUtfString("to", "bob");
  params->PutUtfString("text", "hi");
  // Waiting here pumps alice's client alone. The note to bob stays undelivered on his side until
  // his own Recorder pumps.
  EXPECT_EQ(ra.Call("tell", params)->GetBool("delivered"), true);
  const ClientEvent* note = rb.Next(ClientEventType::ExtensionResponse);
  if (!note) note = rb.Last(ClientEventType::ExtensionResponse);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->command, "note");
  EXPECT_EQ(*note->params->GetUtfString("from"), "alice");
  EXPECT_FALSE(note->params->ContainsKey("tid")) << "pushes carry no task serial";
}

TEST_F(ClientE2E, AKickEndsTheSessionWithItsReasonText) {
  StartServer();
  // The session widens the table this way; codes past it read "unknown".
  std::vector<std::string> saved = net::Client::DisconnectionReasons();
  // The table has 16 entries. Code 5 finds the filler "unknown" inside it, while 200 lies past its
  // end and must read the same.
  std::vector<std::string> widened(16, "unknown");
  widened[0] = "idle";
  widened[1] = "kick";
  widened[2] = "ban";
  widened[10] = "logout";
  widened[11] = "conflict";
  widened[12] = "verify";
  net::Client::SetDisconnectionReasons(widened);
  struct Case {
    int code;
    const char* reason;
  };
  const Case cases[] = {{0, "idle"},    {1, "kick"},     {2, "ban"},       {10, "logout"},
                        {11, "conflict"}, {12, "verify"}, {5, "unknown"}, {200, "unknown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto client = NewClient();
    Recorder rec(*client);
    ASSERT_TRUE(LogIn(*client, rec));
    EXPECT_EQ(server_.Control(fmt::format("kick alice {}", c.code)), fmt::format("ok kick alice {}", c.code));
    // The control reply confirms the command to the test, not to the client, so the loss still has
    // to be pumped in. A new client can log in as alice in the next round because this session has
    // ended.
    const ClientEvent* lost = rec.Next(ClientEventType::ConnectionLost);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->reason, c.reason);
    EXPECT_FALSE(rec.Has(ClientEventType::ConnectionRetry)) << "a kick is not retried";
  }
  net::Client::SetDisconnectionReasons(saved);
}

TEST_F(ClientE2E, ALoginElsewhereEndsTheOlderSessionAsConflict) {
  StartServer();
  // A reason code is an index into this list: "logout" is entry 10, "conflict" 11 and "verify" 12.
  net::Client::SetDisconnectionReasons({"idle", "kick", "ban", "unknown", "unknown", "unknown", "unknown", "unknown",
                                        "unknown", "unknown", "logout", "conflict", "verify"});
  auto first = NewClient(), second = NewClient();
  Recorder r1(*first), r2(*second);
  ASSERT_TRUE(LogIn(*first, r1));
  // Both clients log in as the default user alice, which is what makes the second login end the
  // first session.
  ASSERT_TRUE(LogIn(*second, r2));
  const ClientEvent* lost = r1.Next(ClientEventType::ConnectionLost);
  if (!lost) lost = r1.Last(ClientEventType::ConnectionLost);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->reason, "conflict");
  EXPECT_TRUE(second->InZone());
  net::Client::SetDisconnectionReasons({"idle", "kick", "ban"});
}

TEST_F(ClientE2E, AKilledServerRestartedInsideTheGraceIsResumed) {
  StartServer();
  net::ClientSettings settings;
  // The client keeps trying for 10 seconds, one try every 0.1, which leaves time to start a new
  // server process.
  settings.reconnectGraceSeconds = 10;
  settings.reconnectRetrySeconds = 0.1;
  auto client = NewClient(settings);
  Recorder rec(*client);
  ASSERT_TRUE(LogIn(*client, rec));
  int64_t id = rec.Call("whoami")->GetInt("id").value_or(0);
  ASSERT_GT(id, 0);

  auto ports = Ports();
  // SIGKILL gives the process no chance to save anything on its way out, so a resume works only if
  // sessions.json was already up to date. A negative result is the signal that ended the process.
  EXPECT_EQ(server_.Stop(SIGKILL), -SIGKILL);
  // Wait until the client has noticed the loss before restarting, so that the resume below follows
  // a real retry.
  ASSERT_TRUE(rec.Next(ClientEventType::ConnectionRetry));
  EXPECT_TRUE(client->IsReconnecting());
  StartServer(ports);
  ASSERT_TRUE(rec.Next(ClientEventType::ConnectionResume, 10)) << server_.Stderr();
  EXPECT_FALSE(rec.Has(ClientEventType::ConnectionLost));
  EXPECT_FALSE(rec.Has(ClientEventType::Login) && rec.Count(ClientEventType::Login) > 1);
  // The same server-side session, with no new login.
  net::DataObjectPtr who = rec.Call("whoami");
  ASSERT_TRUE(who);
  // An equal id shows that the session was restored from the file; a new login would also have
  // raised the Login count checked above.
  EXPECT_EQ(who->GetInt("id"), id);
}

TEST_F(ClientE2E, AServerGoneLongerThanTheGraceIsReportedAsLoss) {
  StartServer();
  net::ClientSettings settings;
  // Nothing is restarted in this test, so the half second of grace runs out while the tries go on,
  // and the retry turns into a loss.
  settings.reconnectGraceSeconds = 0.5;
  settings.reconnectRetrySeconds = 0.1;
  auto client = NewClient(settings);
  Recorder rec(*client);
  ASSERT_TRUE(LogIn(*client, rec));
  server_.Stop(SIGKILL);
  ASSERT_TRUE(rec.Next(ClientEventType::ConnectionRetry));
  const ClientEvent* lost = rec.Next(ClientEventType::ConnectionLost, 10);
  ASSERT_TRUE(lost);
  // No kick or other code came from the server, so the loss has no reason of its own to report.
  EXPECT_EQ(lost->reason, "unknown");
  EXPECT_FALSE(rec.Has(ClientEventType::ConnectionResume));
  EXPECT_FALSE(client->IsConnected());
}

TEST_F(ClientE2E, ADroppedConnectionResumesAndAForgottenSessionIsRefused) {
  StartServer();
  net::ClientSettings settings;
  settings.reconnectGraceSeconds = 10;
  settings.reconnectRetrySeconds = 0.1;
  auto client = NewClient(settings);
  Recorder rec(*client);
  ASSERT_TRUE(LogIn(*client, rec));
  // The number in the answer is how many connections were dropped, here the one client. The
  // process and its sessions stay, so the client can resume.
  EXPECT_EQ(server_.Control("drop"), "ok drop 1");
  ASSERT_TRUE(rec.Next(ClientEventType::ConnectionResume));
  ASSERT_TRUE(rec.Call("echo"));
  // A server that lost its sessions refuses the resume; the client reports the loss.
  auto ports = Ports();
  server_.Stop(SIGKILL);
  // Has to come after the kill and before the restart: a live server could write the file again,
  // and a restarted one would already have read it.
  std::filesystem::remove(dir_ / "sessions.json");
  ASSERT_TRUE(rec.Next(ClientEventType::ConnectionRetry));
  StartServer(ports);
  const ClientEvent* lost = rec.Next(ClientEventType::ConnectionLost, 10);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->reason, "unknown");
  // The one resume is the one after "drop"; the second return to the server must not count as
  // another.
  EXPECT_EQ(rec.Count(ClientEventType::ConnectionResume), 1u);
}

TEST_F(ClientE2E, EveryTransportCarriesASession) {
  StartServer();
  struct Case {
    const char* name;
    const char* kind;
    // Transport and tls must agree with the listener named by kind, since kind selects the port
    // and these select what the client speaks to it.
    net::Transport transport;
    bool tls;
    bool binary;
    bool cipher;
  };
  const Case cases[] = {
      {"tcp", "tcp", net::Transport::Stream, false, false, false},
      {"tcp, enciphered", "tcp", net::Transport::Stream, false, false, true},
      {"tls", "tls", net::Transport::Stream, true, false, false},
      {"ws text", "ws", net::Transport::WebSocket, false, false, false},
      {"ws binary", "ws", net::Transport::WebSocket, false, true, false},
      {"wss", "wss", net::Transport::WebSocket, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::ClientSettings settings;
    settings.transport = c.transport;
    settings.tls = c.tls;
    settings.wsBinaryProtocol = c.binary;
    auto client = NewClient(settings);
    if (c.cipher) {
      // Set before LogIn connects, so the cipher is in place for the session's first packets. It
      // belongs to the stream packet handler and is used in the plain tcp case alone.
      client->Engine().StreamPacketHandler()->SetCipher(std::make_shared<ScrambleCipher>());
      client->SetCryptoKey(net::CryptoKey{});
    }
    // With a threshold of 128, the 3000-character text below is large enough to be compressed, so
    // each transport also carries a compressed message.
    client->SetCompressionThreshold(128);
    Recorder rec(*client);
    ASSERT_TRUE(LogIn(*client, rec, c.kind));
    auto params = net::DataObject::Make();
    params->PutUtfString("text", std::string(3000, 'z'));  // compressed on the way out
    net::DataObjectPtr echo = rec.Call("echo", params);
    ASSERT_TRUE(echo);
    EXPECT_EQ(*echo->GetUtfString("text"), std::string(3000, 'z'));
  }
}

TEST_F(ClientE2E, TlsRefusesACertificateItDoesNotTrust) {
  StartServer();
  net::ClientSettings settings;
  settings.tls = true;
  // Built directly because NewClient would fill in the CA file.
  net::Client client(false, settings);  // no CA file: the self-signed certificate is not trusted
  Recorder rec(client);
  client.Connect("127.0.0.1", server_.Port("tls"));
  const ClientEvent* connected = rec.Next(ClientEventType::Connection);
  ASSERT_TRUE(connected);
  // A failed TLS handshake is reported as a Connection event with success false, so the event's
  // arrival alone does not mean that a connection exists.
  EXPECT_FALSE(connected->success);
}

TEST_F(ClientE2E, TheDatagramChannelCarriesRequests) {
  StartServer();
  auto client = NewClient();
  Recorder rec(*client);
  ASSERT_TRUE(LogIn(*client, rec));
  ASSERT_TRUE(client->DatagramAvailable());
  // The datagram channel belongs to a session that is already logged in, so this follows LogIn;
  // requests may use it once DatagramStarted has arrived.
  client->StartDatagram("127.0.0.1", server_.Port("udp"));
  ASSERT_TRUE(rec.Next(ClientEventType::DatagramStarted));
  // Junk datagrams, and one whose key names no session, change nothing for the channel.
  int junk = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server_.Port("udp"));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<std::vector<uint8_t>> junkDatagrams = {{0x80}, {0x80, 0x00, 0x09, 0x01}, {0x12, 0x34, 0x56, 0x78, 0x9a}};
  net::Message stranger = net::MakeExtension("echo", net::DataObject::Make());
  // The message is well formed and wrong only in its key, so it passes the framing checks and
  // reaches the session lookup, which logs the text awaited at the end.
  stranger.datagramKey = 12345;
  // Adds an empty buffer that the next call frames into in place.
  junkDatagrams.emplace_back();
  ASSERT_TRUE(net::FrameDatagram(stranger, {}, junkDatagrams.back()).empty());
  for (const auto& d : junkDatagrams)
    sendto(junk, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(junk);
  EXPECT_TRUE(client->DatagramStarted());
  auto params = net::DataObject::Make();
  params->PutUtfString("via", "udp");
  net::DataObjectPtr echo = rec.Call("echo", params, true);
  ASSERT_TRUE(echo);
  // The reply has to come back over UDP too; an answer sent over the stream would match the serial
  // but fail here.
  EXPECT_TRUE(rec.Last(ClientEventType::ExtensionResponse)->datagram);
  EXPECT_EQ(*echo->GetUtfString("via"), "udp");
  // Nothing answers a refused datagram, so the log is the only sign that it was handled, and it is
  // polled because the server writes it in its own time.
  ASSERT_TRUE(rec.Until([&] { return server_.Stderr().find("no live session's key") != std::string::npos; }));
}

TEST_F(ClientE2E, GarbageFromARawSocketDropsOnlyThatPeer) {
  StartServer();
  auto client = NewClient();
  Recorder rec(*client);
  ASSERT_TRUE(LogIn(*client, rec));
  testing::RawPeer raw(server_.Port("tcp"));
  ASSERT_TRUE(raw.Connected());
  std::vector<uint8_t> garbage = {0x80, 0x00, 0x05, 0xde, 0xad, 0xbe, 0xef, 0x00};
  raw.SendBytes(garbage);
  // Waiting for the close ensures that the server has handled the bytes before the client's
  // session is checked.
  EXPECT_TRUE(raw.ClosedByServer());
  EXPECT_TRUE(rec.Call("echo"));
  EXPECT_FALSE(rec.Has(ClientEventType::ConnectionLost));
  EXPECT_NE(server_.Stderr().find("dropped"), std::string::npos) << server_.Stderr();
}

TEST_F(ClientE2E, SilenceHoldsRepliesBackUntilTurnedOff) {
  StartServer();
  auto client = NewClient();
  Recorder rec(*client);
  ASSERT_TRUE(LogIn(*client, rec));
  EXPECT_EQ(server_.Control("silent on"), "ok silent on");
  size_t before = rec.Count(ClientEventType::ExtensionResponse);
  // Not sent through Call, which would wait for the reply that is being held back.
  client->SendExtension("echo", net::DataObject::Make());
  // The server says when it leaves a request unanswered; only then is it turned back on.
  ASSERT_TRUE(rec.Until([&] { return server_.Stderr().find("silent: extension") != std::string::npos; }));
  EXPECT_EQ(server_.Control("silent off"), "ok silent off");
  // If the held request were answered after all once silence is off, the count below would be two
  // more than before instead of one.
  ASSERT_TRUE(rec.Call("echo"));
  // Only the request after the silence was answered.
  EXPECT_EQ(rec.Count(ClientEventType::ExtensionResponse), before + 1);
}

TEST_F(ClientE2E, TheExampleHandlersRun) {
  StartServer({}, DEVSERVER_EXAMPLE_DIR "/handlers");
  auto alice = NewClient(), bob = NewClient();
  Recorder ra(*alice), rb(*bob);
  ASSERT_TRUE(LogIn(*alice, ra));
  auto bobParams = net::DataObject::Make();
  bobParams->PutUtfString("uid", "bob");
  ASSERT_TRUE(LogIn(*bob, rb, "tcp", bobParams));

  // A function call the way the session sends it.
  auto buy = [&](const char* price) {
    auto p = net::DataObject::Make();
    p->PutUtfString("func", "buy");
    // The call travels as text: buy("30") sends "(30,10203,@out);" as "dat", with the function
    // name apart in "func".
    p->PutUtfString("dat", fmt::format("({},10203,@out);", price));
    return ra.Call("com", p);
  };
  // The handlers keep the gold between calls, so the order counts: 70 left after the first
  // purchase of 30 and 40 after the second, which is too little for the price of 50 and gives ret
  // 2.
  EXPECT_EQ(buy("30")->GetInt("gold"), 70);
  EXPECT_EQ(buy("30")->GetInt("gold"), 40);
  EXPECT_EQ(buy("50")->GetInt("ret"), 2);
  auto unknown = net::DataObject::Make();
  unknown->PutUtfString("func", "fly");
  unknown->PutUtfString("dat", "(10203,@out);");
  // "com" exists as a command, so this 404 concerns the function name inside it, not the command.
  EXPECT_EQ(ra.Call("com", unknown)->GetInt("ret"), 404);

  auto chat = net::DataObject::Make();
  chat->PutUtfString("text", "hello all");
  ASSERT_TRUE(ra.Call("chat", chat));
  // Alice's Call did not pump bob's client, so his copy of the chat line is normally still to
  // come; the fallback covers one that was already recorded.
  const ClientEvent* heard = rb.Next(ClientEventType::ExtensionResponse);
  if (!heard) heard = rb.Last(ClientEventType::ExtensionResponse);
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->command, "chat");
  EXPECT_EQ(*heard->params->GetUtfString("text"), "hello all");
}

}  // namespace
}  // namespace orlith::devserver
