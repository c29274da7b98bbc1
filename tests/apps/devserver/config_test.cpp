/*
 * Checks how JSON configuration text turns into a Config, either from a file through LoadConfig or
 * from a string plus a base folder through ParseConfig. Both give a ConfigResult: config is set on
 * success, and otherwise error carries the reason. The fixture lays out a temporary folder before
 * each test, and relative paths in the JSON are looked up there, so which paths are accepted
 * depends on what SetUp created.
 */
#include "apps/devserver/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace orlith::devserver {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  // The certificate, web root and handlers folder must exist for a configuration to load, while
  // the refusal cases use names not made here, such as none.pem and nowhere. The one-letter
  // contents are enough because loading does not need the PEM files to hold a real certificate or
  // key.
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "www");
    std::filesystem::create_directories(dir_ / "lua");
    temp_.Write("cert.pem", "x");
    temp_.Write("key.pem", "x");
  }
  test::TempDir temp_{"devserver_config"};
  // Members are initialised in declaration order, so temp_ must stay above dir_, which calls
  // root() on it.
  const std::filesystem::path dir_ = temp_.root();
};

TEST_F(ConfigTest, ReadsEveryPartAndResolvesPathsFromTheFileFolder) {
  // The stream is a temporary, flushed and closed at the end of this statement, so LoadConfig
  // below reads the whole text.
  std::ofstream(dir_ / "devserver.json") << R"({
    // comments are allowed
    "host": "127.0.0.1",
    "listen": {"http": 8080, "udp": 0, "tcp": 0, "wss": 9001},
    "tls": {"certificate": "cert.pem", "privateKey": "key.pem"},
    "http": {"root": "www"},
    "handlers": "lua",
    "sessions": {"graceSeconds": 2.5, "file": "sessions.json"},
    "heartbeat": "ping",
    "limits": {"maxConnections": 4, "maxMessageBytes": 4096, "maxQueuedBytes": 65536, "maxDelayMs": 100},
    "zones": [
      {"name": "game", "userKey": "uid", "loginData": {"motd": "hi", "n": [1, 2]},
       "rules": [{"params": {"ver": 1, "beta": true, "ch": "a", "f": 0.5}, "refuse": 3, "message": "old"},
                 {"user": "root", "accept": true}]},
      {"name": "lobby"}
    ]
  })";
  ConfigResult r = LoadConfig(dir_ / "devserver.json");
  ASSERT_TRUE(r.config) << r.error;
  // c refers into r, so r has to stay alive for the rest of the test; the assertion above ends the
  // test before an empty config is dereferenced.
  const Config& c = *r.config;
  // Listeners come out in print order, whatever order the file gives.
  ASSERT_EQ(c.listen.size(), 4u);
  // The file gives http, udp, tcp, wss; the result is Tcp, Wss, Udp, Http.
  EXPECT_EQ(c.listen[0].kind, ListenKind::Tcp);
  EXPECT_EQ(c.listen[1].kind, ListenKind::Wss);
  EXPECT_EQ(c.listen[1].port, 9001);
  EXPECT_EQ(c.listen[2].kind, ListenKind::Udp);
  EXPECT_EQ(c.listen[3].kind, ListenKind::Http);
  EXPECT_EQ(c.certificate, dir_ / "cert.pem");
  EXPECT_EQ(c.httpRoot, dir_ / "www");
  EXPECT_EQ(c.handlers, dir_ / "lua");
  // SetUp makes no sessions.json, yet the load succeeds: unlike the certificate or the folders,
  // this file may be absent.
  EXPECT_EQ(c.sessionFile, dir_ / "sessions.json");
  EXPECT_EQ(c.graceSeconds, 2.5);
  EXPECT_EQ(c.heartbeat, "ping");
  EXPECT_EQ(c.limits.maxConnections, 4u);
  EXPECT_EQ(c.limits.maxMessageBytes, 4096u);
  EXPECT_EQ(c.limits.maxQueuedBytes, 65536u);
  EXPECT_EQ(c.limits.maxDelayMs, 100u);
  // FindZone gives null for an unknown name, hence the assertion before game is used.
  const Zone* game = c.FindZone("game");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->userKey, "uid");
  // The object is kept as JSON text without the file's spacing, and the comparison is on that
  // exact string.
  EXPECT_EQ(game->loginData, R"({"motd":"hi","n":[1,2]})");
  ASSERT_EQ(game->rules.size(), 2u);
  const LoginRule& refuse = game->rules[0];
  EXPECT_FALSE(refuse.accept);
  EXPECT_EQ(refuse.code, 3);
  EXPECT_EQ(refuse.message, "old");
  ASSERT_EQ(refuse.params.size(), 4u);
  // Params keep the order of the file (ver, beta, ch, f), and each value its JSON type: 1 is an
  // int64_t, true a bool, 0.5 a double.
  EXPECT_EQ(refuse.params[0].second, RuleValue(int64_t{1}));
  EXPECT_EQ(refuse.params[1].second, RuleValue(true));
  EXPECT_EQ(refuse.params[2].second, RuleValue(std::string("a")));
  EXPECT_EQ(refuse.params[3].second, RuleValue(0.5));
  EXPECT_TRUE(game->rules[1].accept);
  EXPECT_EQ(game->rules[1].user, "root");
  EXPECT_NE(c.FindZone("lobby"), nullptr);
  EXPECT_EQ(c.FindZone("none"), nullptr);
}

TEST_F(ConfigTest, DefaultsFillWhatTheFileLeavesOut) {
  // One listener and one named zone are enough for a valid file. Port 0 passes, as the allowed
  // range is 0 to 65535.
  ConfigResult r = ParseConfig(R"({"listen": {"tcp": 0}, "zones": [{"name": "z"}]})", dir_);
  ASSERT_TRUE(r.config) << r.error;
  EXPECT_EQ(r.config->host, "127.0.0.1");
  EXPECT_EQ(r.config->heartbeat, "hb");
  EXPECT_EQ(r.config->graceSeconds, 30);
  // A path that is left out stays empty; joined to dir_ it would look like a configured one.
  EXPECT_TRUE(r.config->sessionFile.empty());
  EXPECT_TRUE(r.config->handlers.empty());
  EXPECT_EQ(r.config->zones[0].loginData, "{}");
  // Just a non-zero default is required, so the number can change without touching this test; zero
  // itself is refused when a file gives it.
  EXPECT_GT(r.config->limits.maxConnections, 0u);
}

TEST_F(ConfigTest, RefusesBadFilesWithAReasonNamingTheKey) {
  struct Case {
    const char* text;
    // A part of the expected error, so the full message may say more around it.
    const char* reason;
  };
  // Many rows take a small valid text and spoil one thing, so the reason can come from that alone:
  // 70000 lies above 65535, and none.pem is paired with a key.pem that exists. The row with only a
  // certificate has just a tcp listener, which shows that half a tls pair is refused even when no
  // listener uses it.
  const Case cases[] = {
      {R"({"listen": {"tcp": 0}, "zones": [{"name": "z"}]} x)", "at byte"},
      {R"([1])", "configuration: expected an object"},
      {R"({"zones": [{"name": "z"}]})", "listen: at least one listener"},
      {R"({"listen": {}, "zones": [{"name": "z"}]})", "listen: at least one listener"},
      {R"({"listen": {"tcp": 70000}, "zones": [{"name": "z"}]})", "listen.tcp: expected a whole number from 0 to 65535"},
      {R"({"listen": {"tcp": 1.5}, "zones": [{"name": "z"}]})", "listen.tcp"},
      {R"({"listen": {"tpc": 0}, "zones": [{"name": "z"}]})", "listen: unknown key \"tpc\""},
      {R"({"listen": {"tcp": 0, "tcp": 1}, "zones": [{"name": "z"}]})", "given twice"},
      {R"({"listen": {"tcp": 0}, "zone": []})", "unknown key \"zone\""},
      {R"({"listen": {"tcp": 0}})", "zones: at least one zone"},
      {R"({"listen": {"tcp": 0}, "zones": [{"name": ""}]})", "zones[0].name: must not be empty"},
      {R"({"listen": {"tcp": 0}, "zones": [{"name": "z"}, {"name": "z"}]})", "zone \"z\" given twice"},
      {R"({"listen": {"tcp": 0}, "zones": [{"name": "z", "rules": [{"user": "a"}]}]})",
       "zones[0].rules[0]: give exactly one of"},
      {R"({"listen": {"tcp": 0}, "zones": [{"name": "z", "rules": [{"accept": true, "refuse": 1}]}]})",
       "exactly one of"},
      {R"({"listen": {"tcp": 0}, "zones": [{"name": "z", "rules": [{"refuse": "x"}]}]})", "rules[0].refuse"},
      {R"({"listen": {"tcp": 0}, "zones": [{"name": "z", "rules": [{"params": {"a": null}, "refuse": 1}]}]})",
       "rules[0].params.a"},
      {R"({"listen": {"tcp": 0}, "zones": [{"name": "z", "loginData": 3}]})", "zones[0].loginData: expected an object"},
      {R"({"listen": {"tls": 0}, "zones": [{"name": "z"}]})", "need \"tls\""},
      {R"({"listen": {"tls": 0}, "tls": {"certificate": "none.pem", "privateKey": "key.pem"}, "zones": [{"name": "z"}]})",
       "tls.certificate: no such file"},
      {R"({"listen": {"tcp": 0}, "tls": {"certificate": "cert.pem"}, "zones": [{"name": "z"}]})", "both required"},
      {R"({"listen": {"http": 0}, "zones": [{"name": "z"}]})", "http.root: the http listener needs"},
      {R"({"listen": {"http": 0}, "http": {"root": "nowhere"}, "zones": [{"name": "z"}]})", "http.root: no such folder"},
      {R"({"listen": {"tcp": 0}, "handlers": "nowhere", "zones": [{"name": "z"}]})", "handlers: no such folder"},
      {R"({"listen": {"tcp": 0}, "sessions": {"graceSeconds": -1}, "zones": [{"name": "z"}]})",
       "sessions.graceSeconds"},
      {R"({"listen": {"tcp": 0}, "limits": {"maxConnections": 0}, "zones": [{"name": "z"}]})",
       "limits.maxConnections"},
      {R"({"listen": {"tcp": 0}, "heartbeat": "", "zones": [{"name": "z"}]})", "heartbeat: must not be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigResult r = ParseConfig(c.text, dir_);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure.
    EXPECT_FALSE(r.config);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
}

TEST_F(ConfigTest, MissingFileIsNamed) {
  ConfigResult r = LoadConfig(dir_ / "absent.json");
  EXPECT_FALSE(r.config);
  EXPECT_NE(r.error.find("absent.json"), std::string::npos);
}

}  // namespace
}  // namespace orlith::devserver
