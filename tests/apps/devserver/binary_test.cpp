// The devserver program itself: its command line, listening lines, control commands,
// signals, and peers that send garbage. Raw sockets stand in for what no real client sends.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <filesystem>

#include "tests/apps/devserver/raw_peer.h"
#include "tests/platform/net/raw_ws.h"
#include "tests/support/devserver_process.h"
#include "tests/support/temp_dir.h"

namespace orlith::devserver {
namespace {

using testing::DevserverProcess;
using testing::RawPeer;

// Starts the real server process on a config written to a temporary folder, then drives it through
// raw sockets, HTTP, control lines or signals and checks replies, exit codes and logged text.
// Tests call StartDefault, or start a process on a config of their own, before they ask for a
// port, because port 0 in the config leaves the choice to the system. LoggedIn then supplies a
// peer with a live session, and Echoes uses such a peer to prove that the server still serves it.
// The config file and the served www folder share one temporary root, which outlives the fixture's
// server.
class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override { temp_.Write("www/pkg.respk", "0123456789"); }

  // The file name is fixed, so each call overwrites the config of the call before. A test that
  // starts a second server therefore writes its config after the first has come up.
  std::filesystem::path Config(const std::string& text) {
    temp_.Write("devserver.json", text);
    return dir_ / "devserver.json";
  }

  void StartDefault() {
    std::string error;
    // The 3 is the number of listeners the config opens (tcp, ws, http); other starts pass 1 or 2
    // to match theirs, so it must change with the listen block.
    ASSERT_TRUE(server_.Start(Config(R"({"listen": {"tcp": 0, "ws": 0, "http": 0}, "http": {"root": "www"},
                                         "zones": [{"name": "game"}]})"),
                              3, error))
        << error;
  }

  // A raw peer through the handshake and a login.
  std::unique_ptr<RawPeer> LoggedIn(const std::string& user) {
    // EXPECT is used throughout because ASSERT cannot appear in a function that returns a value.
    // The handshake reply is read before the login goes out, since the server drops a peer that
    // logs in first, and also so that the next Read yields the login reply.
    auto peer = std::make_unique<RawPeer>(server_.Port("tcp"));
    EXPECT_TRUE(peer->Connected());
    peer->Send(net::MakeHandshake());
    auto hello = peer->Read();
    EXPECT_TRUE(hello && hello->kind == net::MessageKind::Handshake);
    peer->Send(net::MakeLogin({"game", user, "", net::DataObject::Make()}));
    auto login = peer->Read();
    EXPECT_TRUE(login && login->kind == net::MessageKind::Login);
    return peer;
  }

  bool Echoes(RawPeer& peer) {
    auto params = net::DataObject::Make();
    params->PutInt("tid", 5);
    peer.Send(net::MakeExtension("echo", params));
    auto reply = peer.Read();
    // The checks run left to right, so a missing reply or a reply without the nested "p" object
    // gives false instead of a null dereference. Comparing the serial 5 ties the answer to the
    // request just sent.
    return reply && reply->kind == net::MessageKind::Extension && reply->params->GetDataObject("p") &&
           reply->params->GetDataObject("p")->GetInt("tid") == 5;
  }

  test::TempDir temp_{"devserver_bin"};  // before server_, so removed after the server has stopped
  // Initialised from temp_, so it must stay declared after it.
  const std::filesystem::path dir_ = temp_.root();
  DevserverProcess server_;
};

TEST_F(BinaryTest, PrintsOneListeningLinePerListenerOnFreePorts) {
  StartDefault();
  for (const char* kind : {"tcp", "ws", "http"}) {
    SCOPED_TRACE(kind);
    EXPECT_GT(server_.Port(kind), 0);
  }
  EXPECT_NE(server_.Port("tcp"), server_.Port("ws"));
  // A printed port has to accept connections already; there is no wait or retry between the line
  // and this connect.
  RawPeer peer(server_.Port("tcp"));
  EXPECT_TRUE(peer.Connected());
}

TEST_F(BinaryTest, BadStartsExitWithAReason) {
  struct Case {
    const char* text;  // null: no such file
    int code;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, 2, "cannot read"},
      {R"({"listen": {"tcp": 0}})", 2, "zones: at least one zone"},
      {R"({"listen": {"tcp": 0}, "handlers": "lua", "zones": [{"name": "z"}]})", 2, "handlers: no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each test has a new temporary folder and nothing writes missing.json, so the null case names
    // a file that does not exist.
    std::filesystem::path config = c.text ? Config(c.text) : dir_ / "missing.json";
    DevserverProcess p;
    std::string error;
    EXPECT_FALSE(p.Start(config, 1, error));
    // The process has ended by itself here, so 0 is passed in place of a signal and the call
    // serves to collect the exit code: 2 for a config that cannot be used, 1 further down for a
    // port that cannot be opened.
    EXPECT_EQ(p.Stop(0), c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A port already taken.
  std::string error;
  StartDefault();
  DevserverProcess second;
  // Doubled braces are literal braces to fmt::format; the single {} receives the port the first
  // server holds, so the second must fail to bind it.
  EXPECT_FALSE(second.Start(
      Config(fmt::format(R"({{"listen": {{"tcp": {}}}, "zones": [{{"name": "z"}}]}})", server_.Port("tcp"))), 1,
      error));
  EXPECT_EQ(second.Stop(0), 1);
  EXPECT_NE(error.find("tcp"), std::string::npos) << error;
}

TEST_F(BinaryTest, StopsCleanlyOnSigintAndSigterm) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    DevserverProcess p;
    std::string error;
    ASSERT_TRUE(p.Start(Config(R"({"listen": {"tcp": 0, "http": 0}, "http": {"root": "www"},
                                   "zones": [{"name": "game"}]})"),
                        2, error))
        << error;
    RawPeer peer(p.Port("tcp"));  // an open connection must not hold the exit up
    ASSERT_TRUE(peer.Connected());
    // Exit code 0 means the program caught the signal and returned normally. A process killed by
    // its signal is reported as a negative number instead, as -SIGKILL is in the client tests.
    EXPECT_EQ(p.Stop(signal), 0) << p.Stderr();
    EXPECT_NE(p.Stderr().find(signal == SIGINT ? "stopping on SIGINT" : "stopping on SIGTERM"), std::string::npos);
  }
}

TEST_F(BinaryTest, ControlCommandsAnswerAndStopAndStartListening) {
  StartDefault();
  // rfind with position 0 matches only at the start, so this is a prefix test that leaves the rest
  // of the message free.
  EXPECT_EQ(server_.Control("frobnicate").rfind("error unknown command", 0), 0u);
  EXPECT_EQ(server_.Control("kick nobody"), "error kick: no user nobody");
  EXPECT_EQ(server_.Control("stop"), "ok stop");
  // "stop" closes the listener but not the process, which still has to answer the "start" that
  // follows. The temporary peer disconnects at the end of the statement.
  EXPECT_FALSE(RawPeer(server_.Port("tcp")).Connected());
  EXPECT_EQ(server_.Control("start"), "ok start");
  EXPECT_TRUE(RawPeer(server_.Port("tcp")).Connected());
  EXPECT_EQ(server_.Control("quit"), "ok quit");
  EXPECT_EQ(server_.Stop(0), 0);
}

TEST_F(BinaryTest, GarbageDropsOnlyThatPeer) {
  StartDefault();
  auto good = LoggedIn("alice");
  ASSERT_TRUE(Echoes(*good));

  std::vector<uint8_t> framedLogin;
  // An empty result means that framing succeeded. These bytes are a well-formed login, so the case
  // that sends them fails for its order alone.
  ASSERT_TRUE(net::FrameMessage(net::MakeLogin({"game", "x", "", net::DataObject::Make()}), {}, framedLogin).empty());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool handshake;
  };
  const Case cases[] = {
      {"text instead of packets", {'G', 'E', 'T', ' ', '/', '\r', '\n', '\r', '\n'}, false},
      {"reserved header bits", {0x87, 0x00, 0x01, 0x00}, false},
      {"a length past the limit", {0x88, 0x7f, 0xff, 0xff, 0xff}, false},
      {"a negative length", {0x88, 0x80, 0x00, 0x00, 0x00}, false},
      {"a payload that is not a data object", {0x80, 0x00, 0x03, 0xff, 0xff, 0xff}, false},
      {"a broken zlib stream", {0xa0, 0x00, 0x04, 0x78, 0x9c, 0xff, 0xff}, false},
      {"an enciphered packet that is not", {0xc0, 0x00, 0x02, 0x12, 0x00}, false},
      {"a login before the handshake", framedLogin, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer bad(server_.Port("tcp"));
    ASSERT_TRUE(bad.Connected());
    if (c.handshake) bad.Send(net::MakeHandshake());
    bad.SendBytes(c.bytes);
    EXPECT_TRUE(bad.ClosedByServer());
    // Checked after each case, not once at the end, so a failure is reported under the name of the
    // input that caused it.
    EXPECT_TRUE(Echoes(*good)) << "the other peers are still served";
  }
  std::string log = server_.Stderr();
  EXPECT_NE(log.find("bad packet"), std::string::npos) << log;
  EXPECT_NE(log.find("before the handshake"), std::string::npos) << log;
}

// On the web-socket port a peer is told why it is sent away: a Close frame with a
// code and the reason for a message it cannot send, an HTTP status for plain HTTP.
TEST_F(BinaryTest, TheWebSocketPortSaysWhyItClosed) {
  StartDefault();
  std::string login;
  // The login is valid JSON for this port and wrong only in coming before the handshake. That
  // separates code 1003, data the endpoint cannot accept, from 1007, a payload that is not
  // consistent with its type.
  ASSERT_EQ(net::EncodeJson(*net::ToEnvelope(net::MakeLogin({"game", "x", "", net::DataObject::Make()})), login),
            net::DataError::None);
  struct Message {
    const char* name;
    std::string text;
    int code;
  };
  for (const Message& m : {Message{"text that is no message", "[1,2", 1007},
                           Message{"a login before the handshake", login, 1003}}) {
    SCOPED_TRACE(m.name);
    net::RawWs peer(server_.Port("ws"));
    ASSERT_TRUE(peer.Upgrade());
    ASSERT_TRUE(peer.Send(net::kWsText, m.text));
    auto close = peer.ReadFrame();
    ASSERT_TRUE(close) << "a Close frame, not a dropped connection";
    EXPECT_EQ(close->opcode, net::kWsClose);
    EXPECT_EQ(net::CloseCode(close->payload), m.code);
    // A Close payload starts with a two-byte code, so more than 2 bytes means that reason text
    // follows it.
    EXPECT_GT(close->payload.size(), 2u) << "with a reason";
  }
  struct Request {
    const char* path;
    const char* status;
  };
  for (const Request& r : {Request{"/websocket", "HTTP/1.1 400 "}, Request{"/", "HTTP/1.1 404 "}}) {
    SCOPED_TRACE(r.path);
    net::RawWs peer(server_.Port("ws"));
    // The request has no upgrade headers. On the web-socket path that is a bad request (400),
    // while another path is not found (404).
    std::string head = peer.Exchange(fmt::format("GET {} HTTP/1.1\r\nHost: x\r\n\r\n", r.path));
    EXPECT_TRUE(head.starts_with(r.status)) << head;
    EXPECT_TRUE(peer.socket.WaitClosed());
  }
}

TEST_F(BinaryTest, ConnectionsAndMessageSizesAreBounded) {
  std::string error;
  ASSERT_TRUE(server_.Start(Config(R"({"listen": {"tcp": 0}, "limits": {"maxConnections": 2, "maxMessageBytes": 4096},
                                       "zones": [{"name": "game"}]})"),
                            1, error))
      << error;
  RawPeer a(server_.Port("tcp")), b(server_.Port("tcp"));
  ASSERT_TRUE(a.Connected() && b.Connected());
  a.Send(net::MakeHandshake());
  // A connect can succeed while the connection still waits in the listen queue. Reading both
  // handshake replies proves that the server has taken both peers, so the third is surely past the
  // limit of 2.
  ASSERT_TRUE(a.Read());
  b.Send(net::MakeHandshake());
  ASSERT_TRUE(b.Read());
  RawPeer third(server_.Port("tcp"));
  EXPECT_TRUE(third.ClosedByServer()) << "past the connection limit";
  // A message larger than the server's limit is refused before it is buffered.
  std::vector<uint8_t> big = {0x88, 0x00, 0x00, 0x20, 0x00};
  // The length field 0x00002000 is 8192, the number of bytes appended here and twice the
  // configured 4096.
  big.resize(big.size() + 8192, 0x12);
  a.SendBytes(big);
  EXPECT_TRUE(a.ClosedByServer());
  // The other peer still gets its pong, so the oversized message cost only its sender the
  // connection.
  b.Send(net::MakePing());
  auto pong = b.Read();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->kind, net::MessageKind::Pong);
}

TEST_F(BinaryTest, ServesTheFolderWithRanges) {
  StartDefault();
  httplib::Client client("127.0.0.1", server_.Port("http"));
  // Both ends of a range are inclusive: 3-6 of "0123456789" is the four bytes "3456", and the 10
  // in Content-Range is the full size.
  auto res = client.Get("/pkg.respk", {{"Range", "bytes=3-6"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 206);
  EXPECT_EQ(res->body, "3456");
  EXPECT_EQ(res->get_header_value("Content-Range"), "bytes 3-6/10");
}

}  // namespace
}  // namespace orlith::devserver
