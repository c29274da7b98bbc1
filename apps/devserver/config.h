// apps/devserver/config.h
#pragma once
// The devserver's configuration, read once at start-up from a JSON file. Relative
// paths in the file are taken from the file's own folder, so an example folder can
// be copied and run from anywhere. Reading fails with one clear reason; a config
// that is read is complete (every default filled in).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orlith::devserver {

// Listener kinds, in the order their `listening` lines are printed.
enum class ListenKind : uint8_t { Tcp, Tls, Ws, Wss, Udp, Http };
std::string_view ToString(ListenKind kind);
// True for the kinds that need the certificate and key.
bool UsesTls(ListenKind kind);

struct Listen {
  ListenKind kind = ListenKind::Tcp;
  uint16_t port = 0;  // 0 picks a free port
};

// A value a login rule compares a parameter with: text, whole number, real or flag.
using RuleValue = std::variant<std::string, int64_t, double, bool>;

// One login rule. Every condition given must hold for the rule to apply; the first
// rule that applies decides. No rule applying means the login is accepted.
struct LoginRule {
  std::optional<std::string> user;  // the login's user name equals this
  std::vector<std::pair<std::string, RuleValue>> params;  // login parameters equal these
  bool accept = true;
  int32_t code = 0;     // refusal code when !accept
  std::string message;  // refusal message when !accept
};

struct Zone {
  std::string name;
  std::vector<LoginRule> rules;
  // A login parameter that names the user when the login's user name is empty.
  std::string userKey;
  // JSON text of an object whose members are added to every login reply.
  std::string loginData = "{}";
};

struct Limits {
  uint32_t maxConnections = 256;
  uint32_t maxMessageBytes = 1u << 20;  // one message, after framing
  uint32_t maxQueuedBytes = 8u << 20;   // unsent bytes per connection before it is dropped
  uint32_t maxDelayMs = 60000;          // longest wait the built-in "delay" accepts
};

struct Config {
  std::string host = "127.0.0.1";
  std::vector<Listen> listen;  // ordered by kind
  std::filesystem::path certificate;  // PEM, for tls and wss
  std::filesystem::path privateKey;   // PEM, for tls and wss
  std::filesystem::path httpRoot;     // folder served over http
  std::filesystem::path handlers;     // folder of Lua handler scripts; empty for none
  std::filesystem::path sessionFile;  // where resumable sessions survive a restart; empty for none
  double graceSeconds = 30;           // how long a dropped session may be resumed
  std::string heartbeat = "hb";       // command the server answers as a heartbeat
  std::vector<Zone> zones;
  Limits limits;

  const Zone* FindZone(std::string_view name) const;
  const Listen* FindListen(ListenKind kind) const;
};

struct ConfigResult {
  std::optional<Config> config;  // set only when error is empty
  std::string error;
};

// Parses configuration text; `baseDir` resolves the relative paths in it.
[[nodiscard]] ConfigResult ParseConfig(std::string_view text, const std::filesystem::path& baseDir);
// Reads and parses a configuration file.
[[nodiscard]] ConfigResult LoadConfig(const std::filesystem::path& path);

}  // namespace orlith::devserver
