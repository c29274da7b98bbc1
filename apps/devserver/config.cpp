/*
 * Turns the server's JSON configuration into a Config, or into one error message that names the
 * offending member. LoadConfig reads the file and hands its text, with the file's folder, to
 * ParseConfig, which parses it and lets a Reader walk the tree from Root downwards. A Reader
 * method returns false at a problem and its callers pass that straight up, so nothing after the
 * first failure is looked at. Root ends with Check, which needs the other members filled in
 * already. A Config is handed out only when the whole walk succeeded.
 */
#include "apps/devserver/config.h"

#include <fmt/core.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace orlith::devserver {

namespace {

using rapidjson::Value;

// Indexed by ListenKind, in both directions: ToString looks a name up by kind and Reader::Listen
// casts an index back to a kind. The order must stay that of the enum, and a new name must also go
// into the key list in Listen.
constexpr std::array<std::string_view, 6> kKindNames = {"tcp", "tls", "ws", "wss", "udp", "http"};

// Reading stops at the first problem; `where` names the JSON member for the message.
struct Reader {
  std::string error;
  // Folder that relative paths in the configuration are resolved against.
  std::filesystem::path baseDir;

  // Returns false so a check can fail and leave in one expression, as in "return test ||
  // Fail(...)". An earlier message is kept over a later one.
  bool Fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

  // Unknown members are refused so a misspelt key does not silently fall back to a default.
  bool OnlyKeys(const Value& object, std::string_view where, std::initializer_list<std::string_view> keys) {
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
      std::string_view key(it->name.GetString(), it->name.GetStringLength());
      if (std::find(keys.begin(), keys.end(), key) == keys.end())
        return Fail(fmt::format("{}: unknown key \"{}\"", where, key));
      // RapidJSON keeps repeated members and FindMember returns the first, so a second value would
      // be ignored without this. The scan stays short: the members before this one are already
      // known to be distinct, allowed keys.
      for (auto other = object.MemberBegin(); other != it; ++other)
        if (other->name == it->name) return Fail(fmt::format("{}: key \"{}\" given twice", where, key));
    }
    return true;
  }

  // Has to pass before OnlyKeys, FindMember or HasMember is used on a value, as RapidJSON asserts
  // when those are called on anything but an object.
  bool Object(const Value& v, std::string_view where) {
    return v.IsObject() || Fail(fmt::format("{}: expected an object", where));
  }

  // Copies by length, so a string with an embedded null character is kept whole. On an empty
  // string that is not allowed, `out` has already been overwritten.
  bool Text(const Value& v, std::string_view where, std::string& out, bool allowEmpty = false) {
    if (!v.IsString()) return Fail(fmt::format("{}: expected a string", where));
    out.assign(v.GetString(), v.GetStringLength());
    if (!allowEmpty && out.empty()) return Fail(fmt::format("{}: must not be empty", where));
    return true;
  }

  // Joins without touching the disk: "web" with a base folder of /srv/dev gives /srv/dev/web,
  // while an absolute path stays as written. Whether the target exists is left to Check.
  bool Path(const Value& v, std::string_view where, std::filesystem::path& out) {
    std::string text;
    if (!Text(v, where, text)) return false;
    std::filesystem::path p(text);
    out = p.is_absolute() ? p : baseDir / p;
    return true;
  }

  // The limits are inclusive and must fit T, since the cast does not check again. A number written
  // with a fraction is refused even when it is whole: 80 passes, 80.0 does not.
  template <class T>
  bool Whole(const Value& v, std::string_view where, T& out, int64_t lo, int64_t hi) {
    if (!v.IsInt64() || v.GetInt64() < lo || v.GetInt64() > hi)
      return Fail(fmt::format("{}: expected a whole number from {} to {}", where, lo, hi));
    out = static_cast<T>(v.GetInt64());
    return true;
  }

  bool Listen(const Value& v, Config& config) {
    if (!Object(v, "listen")) return false;
    if (!OnlyKeys(v, "listen", {"tcp", "tls", "ws", "wss", "udp", "http"})) return false;
    // Walks the kinds rather than the members, so config.listen comes out in enum order with at
    // most one entry for each kind: {"udp": 1, "tcp": 2} gives tcp first, then udp.
    for (size_t k = 0; k < kKindNames.size(); ++k) {
      std::string name(kKindNames[k]);
      auto it = v.FindMember(name.c_str());
      if (it == v.MemberEnd()) continue;
      devserver::Listen listen{static_cast<ListenKind>(k), 0};
      if (!Whole(it->value, "listen." + name, listen.port, 0, 65535)) return false;
      config.listen.push_back(listen);
    }
    return true;
  }

  bool Rule(const Value& v, std::string_view where, LoginRule& rule) {
    if (!Object(v, where) || !OnlyKeys(v, where, {"user", "params", "accept", "refuse", "message"})) return false;
    if (auto it = v.FindMember("user"); it != v.MemberEnd()) {
      std::string user;
      // An empty user name is allowed here, unlike other texts. Without the member, rule.user
      // keeps its default.
      if (!Text(it->value, fmt::format("{}.user", where), user, true)) return false;
      rule.user = std::move(user);
    }
    if (auto it = v.FindMember("params"); it != v.MemberEnd()) {
      std::string at = fmt::format("{}.params", where);
      if (!Object(it->value, at)) return false;
      for (auto m = it->value.MemberBegin(); m != it->value.MemberEnd(); ++m) {
        std::string key(m->name.GetString(), m->name.GetStringLength());
        const Value& x = m->value;
        RuleValue value;
        // The whole-number test must come before IsNumber, which is true for integers as well. So
        // 5 is stored as an integer, while 5.0, or an integer too large for 64 signed bits,
        // becomes a double. Null, arrays and objects are refused.
        if (x.IsString()) value = std::string(x.GetString(), x.GetStringLength());
        else if (x.IsBool()) value = x.GetBool();
        else if (x.IsInt64()) value = x.GetInt64();
        else if (x.IsNumber()) value = x.GetDouble();
        else return Fail(fmt::format("{}.{}: expected a string, number or boolean", at, key));
        rule.params.emplace_back(std::move(key), std::move(value));
      }
    }
    bool hasAccept = v.HasMember("accept"), hasRefuse = v.HasMember("refuse");
    // Equal flags mean that both members are there or neither is.
    if (hasAccept == hasRefuse) return Fail(fmt::format("{}: give exactly one of \"accept\" and \"refuse\"", where));
    if (hasAccept) {
      // "accept": false is an error rather than a refusal, because a refusal has to carry a code.
      if (!v["accept"].IsBool() || !v["accept"].GetBool())
        return Fail(fmt::format("{}.accept: expected true", where));
      rule.accept = true;
      if (v.HasMember("message")) return Fail(fmt::format("{}: \"message\" goes with \"refuse\"", where));
      return true;
    }
    rule.accept = false;
    if (!Whole(v["refuse"], fmt::format("{}.refuse", where), rule.code, -32768, 32767)) return false;
    // Stands when no message is given; a message that is given must not be empty.
    rule.message = "Login refused";
    if (auto it = v.FindMember("message"); it != v.MemberEnd())
      return Text(it->value, fmt::format("{}.message", where), rule.message);
    return true;
  }

  bool Zone(const Value& v, std::string_view where, devserver::Zone& zone) {
    if (!Object(v, where) || !OnlyKeys(v, where, {"name", "rules", "userKey", "loginData"})) return false;
    if (!v.HasMember("name")) return Fail(fmt::format("{}: \"name\" is required", where));
    if (!Text(v["name"], fmt::format("{}.name", where), zone.name)) return false;
    if (auto it = v.FindMember("userKey"); it != v.MemberEnd())
      if (!Text(it->value, fmt::format("{}.userKey", where), zone.userKey)) return false;
    // Kept as JSON text, because the parsed document is gone once ParseConfig returns. Writing it
    // out again drops comments and spacing: { "a": 1 } becomes {"a":1}.
    if (auto it = v.FindMember("loginData"); it != v.MemberEnd()) {
      if (!Object(it->value, fmt::format("{}.loginData", where))) return false;
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      it->value.Accept(writer);
      zone.loginData.assign(buffer.GetString(), buffer.GetSize());
    }
    if (auto it = v.FindMember("rules"); it != v.MemberEnd()) {
      if (!it->value.IsArray()) return Fail(fmt::format("{}.rules: expected an array", where));
      // Rules keep the order of the file. The index goes into the member name, so an error reads
      // like zones[0].rules[2].refuse.
      for (rapidjson::SizeType i = 0; i < it->value.Size(); ++i) {
        LoginRule rule;
        if (!Rule(it->value[i], fmt::format("{}.rules[{}]", where, i), rule)) return false;
        zone.rules.push_back(std::move(rule));
      }
    }
    return true;
  }

  // A limit that is not given keeps the value it already has in `limits`.
  bool Limits(const Value& v, devserver::Limits& limits) {
    if (!Object(v, "limits") ||
        !OnlyKeys(v, "limits", {"maxConnections", "maxMessageBytes", "maxQueuedBytes", "maxDelayMs"}))
      return false;
    // 2^31, so the two byte limits end at 2147483647, the largest signed 32-bit number. The delay
    // limit further down ends at 86400000 ms, one day.
    constexpr int64_t kBig = int64_t{1} << 31;
    if (auto it = v.FindMember("maxConnections"); it != v.MemberEnd())
      if (!Whole(it->value, "limits.maxConnections", limits.maxConnections, 1, 1 << 20)) return false;
    if (auto it = v.FindMember("maxMessageBytes"); it != v.MemberEnd())
      if (!Whole(it->value, "limits.maxMessageBytes", limits.maxMessageBytes, 64, kBig - 1)) return false;
    if (auto it = v.FindMember("maxQueuedBytes"); it != v.MemberEnd())
      if (!Whole(it->value, "limits.maxQueuedBytes", limits.maxQueuedBytes, 64, kBig - 1)) return false;
    if (auto it = v.FindMember("maxDelayMs"); it != v.MemberEnd())
      if (!Whole(it->value, "limits.maxDelayMs", limits.maxDelayMs, 0, 24 * 3600 * 1000)) return false;
    return true;
  }

  bool Root(const Value& v, Config& config) {
    if (!Object(v, "configuration") ||
        !OnlyKeys(v, "configuration",
                  {"host", "listen", "tls", "http", "handlers", "sessions", "heartbeat", "limits", "zones"}))
      return false;
    if (auto it = v.FindMember("host"); it != v.MemberEnd())
      if (!Text(it->value, "host", config.host)) return false;
    // Tested first because RapidJSON's operator[] asserts on a member that is absent.
    if (!v.HasMember("listen")) return Fail("listen: at least one listener is required");
    if (!Listen(v["listen"], config)) return false;
    // An empty "listen" object gets through Listen without adding anything.
    if (config.listen.empty()) return Fail("listen: at least one listener is required");
    if (auto it = v.FindMember("tls"); it != v.MemberEnd()) {
      if (!Object(it->value, "tls") || !OnlyKeys(it->value, "tls", {"certificate", "privateKey"})) return false;
      if (!it->value.HasMember("certificate") || !it->value.HasMember("privateKey"))
        return Fail("tls: \"certificate\" and \"privateKey\" are both required");
      if (!Path(it->value["certificate"], "tls.certificate", config.certificate)) return false;
      if (!Path(it->value["privateKey"], "tls.privateKey", config.privateKey)) return false;
    }
    if (auto it = v.FindMember("http"); it != v.MemberEnd()) {
      if (!Object(it->value, "http") || !OnlyKeys(it->value, "http", {"root"})) return false;
      // "root" may be left out here; Check asks for it only when there is an http listener.
      if (it->value.HasMember("root") && !Path(it->value["root"], "http.root", config.httpRoot)) return false;
    }
    if (auto it = v.FindMember("handlers"); it != v.MemberEnd())
      if (!Path(it->value, "handlers", config.handlers)) return false;
    if (auto it = v.FindMember("sessions"); it != v.MemberEnd()) {
      if (!Object(it->value, "sessions") || !OnlyKeys(it->value, "sessions", {"graceSeconds", "file"})) return false;
      if (auto g = it->value.FindMember("graceSeconds"); g != it->value.MemberEnd()) {
        if (!g->value.IsNumber() || !std::isfinite(g->value.GetDouble()) || g->value.GetDouble() < 0 ||
            g->value.GetDouble() > 86400)
          return Fail("sessions.graceSeconds: expected a number from 0 to 86400");
        config.graceSeconds = g->value.GetDouble();
      }
      if (auto f = it->value.FindMember("file"); f != it->value.MemberEnd())
        if (!Path(f->value, "sessions.file", config.sessionFile)) return false;
    }
    if (auto it = v.FindMember("heartbeat"); it != v.MemberEnd())
      if (!Text(it->value, "heartbeat", config.heartbeat)) return false;
    if (auto it = v.FindMember("limits"); it != v.MemberEnd())
      if (!Limits(it->value, config.limits)) return false;
    if (auto it = v.FindMember("zones"); it != v.MemberEnd()) {
      if (!it->value.IsArray()) return Fail("zones: expected an array");
      for (rapidjson::SizeType i = 0; i < it->value.Size(); ++i) {
        devserver::Zone zone;
        if (!Zone(it->value[i], fmt::format("zones[{}]", i), zone)) return false;
        // Looks among the zones added so far, so the error names the later of two zones with the
        // same name.
        if (config.FindZone(zone.name)) return Fail(fmt::format("zones[{}]: zone \"{}\" given twice", i, zone.name));
        config.zones.push_back(std::move(zone));
      }
    }
    if (config.zones.empty()) return Fail("zones: at least one zone is required");
    return Check(config);
  }

  // What depends on several members, and the files that must be there.
  bool Check(const Config& config) {
    // Taking an error code keeps the file queries from throwing; a query that fails, say for lack
    // of permission, counts as no such file.
    std::error_code ec;
    bool tls = std::any_of(config.listen.begin(), config.listen.end(), [](const devserver::Listen& l) {
      return UsesTls(l.kind);
    });
    if (tls) {
      // Testing the certificate alone is enough: Root accepts "tls" only with both members, and
      // Path refuses empty ones.
      if (config.certificate.empty()) return Fail("tls: the tls and wss listeners need \"tls\" with a certificate and key");
      if (!std::filesystem::is_regular_file(config.certificate, ec))
        return Fail(fmt::format("tls.certificate: no such file {}", config.certificate.string()));
      if (!std::filesystem::is_regular_file(config.privateKey, ec))
        return Fail(fmt::format("tls.privateKey: no such file {}", config.privateKey.string()));
    }
    if (config.FindListen(ListenKind::Http)) {
      if (config.httpRoot.empty()) return Fail("http.root: the http listener needs a folder to serve");
      if (!std::filesystem::is_directory(config.httpRoot, ec))
        return Fail(fmt::format("http.root: no such folder {}", config.httpRoot.string()));
    }
    // Handlers are optional, so an empty path skips the test.
    if (!config.handlers.empty() && !std::filesystem::is_directory(config.handlers, ec))
      return Fail(fmt::format("handlers: no such folder {}", config.handlers.string()));
    return true;
  }
};

}  // namespace

std::string_view ToString(ListenKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

bool UsesTls(ListenKind kind) { return kind == ListenKind::Tls || kind == ListenKind::Wss; }

// The pointer leads into `zones` and goes stale when that vector grows or the Config is destroyed.
// Names are compared exactly, case included.
const Zone* Config::FindZone(std::string_view name) const {
  for (const Zone& zone : zones)
    if (zone.name == name) return &zone;
  return nullptr;
}

const Listen* Config::FindListen(ListenKind kind) const {
  for (const Listen& l : listen)
    if (l.kind == kind) return &l;
  return nullptr;
}

ConfigResult ParseConfig(std::string_view text, const std::filesystem::path& baseDir) {
  ConfigResult result;
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseCommentsFlag>(text.data(), text.size());
  if (doc.HasParseError()) {
    result.error = fmt::format("{} at byte {}", rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset());
    return result;
  }
  Reader reader{{}, baseDir};
  Config config;
  if (!reader.Root(doc, config)) {
    result.error = reader.error;
    return result;
  }
  result.config = std::move(config);
  return result;
}

// Relative paths in the configuration follow the file's folder, not the working directory. A bare
// file name has an empty parent path, though, and then they do follow the working directory.
ConfigResult LoadConfig(const std::filesystem::path& path) {
  // Binary mode leaves line ends alone, so the byte offset in a parse error matches the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {std::nullopt, fmt::format("cannot read {}", path.string())};
  std::ostringstream text;
  // An empty file yields empty text, which ParseConfig reports as a parse error.
  text << in.rdbuf();
  ConfigResult result = ParseConfig(text.str(), path.parent_path());
  if (!result.config) result.error = fmt::format("{}: {}", path.string(), result.error);
  return result;
}

}  // namespace orlith::devserver
