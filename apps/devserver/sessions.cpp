/*
 * Keeps the sessions in a map by id and writes the whole map to a JSON file after a change, so
 * sessions survive a restart of the server. A session is live while a connection uses it; Drop
 * starts its grace period, Resume ends that period, and Tick erases what has outstayed it. Tokens
 * are handed to the caller in plain form, but the map and the file hold only their SHA-256 hash.
 * The caller supplies the time and does the locking.
 */
#include "apps/devserver/sessions.h"

#include <fmt/core.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/engine/log.h"

namespace orlith::devserver {

namespace {

// Writes two lower-case digits for each byte, the high half first: 0xaf gives "af".
std::string Hex(const unsigned char* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

// Upper case is refused because Resume compares hashes as text, and Hex writes lower case only.
bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// 32 random bytes give 64 hex digits. It throws when there is no randomness, so no session is
// created or resumed with a weak token.
std::string NewToken() {
  unsigned char bytes[32];
  // A token that could be guessed would let anyone take over a dropped session.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a session token");
  return Hex(bytes, sizeof bytes);
}

// The digest is 32 bytes, so the result has the 64 digits that IsHex64 asks for when the file is
// loaded.
std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr);
  return Hex(digest, n);
}

SessionStore::SessionStore(std::filesystem::path file, double graceSeconds)
    : file_(std::move(file)), grace_(graceSeconds) {}

// All or nothing: the entries are collected in a separate map, so a failure leaves the store as it
// was.
bool SessionStore::Load(double now, std::string& error) {
  if (file_.empty()) return true;
  std::error_code ec;
  // No file yet is a normal first start, not an error.
  if (!std::filesystem::exists(file_, ec)) return true;
  std::ifstream in(file_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    error = fmt::format("{}: cannot read", file_.string());
    return false;
  }
  rapidjson::Document doc;
  doc.Parse(text.str().c_str(), text.str().size());
  auto bad = [&](std::string_view why) {
    error = fmt::format("{}: {}", file_.string(), why);
    return false;
  };
  if (doc.HasParseError()) return bad(rapidjson::GetParseError_En(doc.GetParseError()));
  if (!doc.IsObject() || !doc.HasMember("savedAt") || !doc["savedAt"].IsNumber() || !doc.HasMember("sessions") ||
      !doc["sessions"].IsArray())
    return bad("expected {\"savedAt\": seconds, \"sessions\": [...]}");
  double savedAt = doc["savedAt"].GetDouble();
  std::map<int64_t, Session> loaded;
  int64_t nextId = 1;
  for (const auto& v : doc["sessions"].GetArray()) {
    // Each member is checked for presence and type first, because RapidJSON's getters and its
    // operator[] assert on a mismatch.
    if (!v.IsObject() || !v.HasMember("id") || !v["id"].IsInt64() || v["id"].GetInt64() <= 0 ||
        !v.HasMember("user") || !v["user"].IsString() || !v.HasMember("zone") || !v["zone"].IsString() ||
        !v.HasMember("tokenHash") || !v["tokenHash"].IsString() || !v.HasMember("datagramKey") ||
        !v["datagramKey"].IsInt64() || !v.HasMember("droppedAt") ||
        !(v["droppedAt"].IsNumber() || v["droppedAt"].IsNull()))
      return bad("a session needs id, user, zone, tokenHash, datagramKey and droppedAt");
    Session s;
    s.id = v["id"].GetInt64();
    s.user = v["user"].GetString();
    s.zone = v["zone"].GetString();
    s.tokenHash = v["tokenHash"].GetString();
    s.datagramKey = v["datagramKey"].GetInt64();
    if (!IsHex64(s.tokenHash)) return bad("tokenHash must be 64 hex digits");
    // Live when the file was written: the server went away at about that moment.
    s.droppedAt = v["droppedAt"].IsNull() ? savedAt : v["droppedAt"].GetDouble();
    // Save does not write the count of received requests, so it is unknown after a restart, and
    // ServerCore starts it again on resume.
    s.counted = false;
    // Done before the expiry test, so ids of expired sessions are not handed out again: ids 4 and
    // 9 give 10 as the next, even if 9 has expired.
    nextId = std::max(nextId, s.id + 1);
    // The limit itself still counts as in time: with a grace of 60 and a drop at 1000, the session
    // is kept at 1060 and skipped at 1061.
    if (now - s.droppedAt > grace_) continue;
    if (loaded.count(s.id)) return bad(fmt::format("session {} given twice", s.id));
    loaded.emplace(s.id, std::move(s));
  }
  sessions_ = std::move(loaded);
  nextId_ = nextId;
  if (!sessions_.empty()) engine::Log::Info(fmt::format("devserver: {} resumable sessions from {}", sessions_.size(), file_.string()));
  return true;
}

// The reference returned points into the map and stays valid until that session is erased. The
// token parameter is the only plain copy, so the caller must pass it on.
Session& SessionStore::Create(const std::string& user, const std::string& zone, double now, std::string& token) {
  token = NewToken();
  Session s;
  s.id = nextId_++;
  s.user = user;
  s.zone = zone;
  s.tokenHash = Sha256Hex(token);
  // The name needs the id, which has been assigned by now: session 12 without a user becomes
  // "guest12".
  if (s.user.empty()) s.user = fmt::format("guest{}", s.id);
  unsigned char key[8];
  if (RAND_bytes(key, sizeof key) != 1) throw std::runtime_error("no random bytes for a datagram key");
  uint64_t bits = 0;
  for (unsigned char b : key) bits = (bits << 8) | b;
  // The mask clears the top bit, so the key is never negative when stored as int64: all 64 bits
  // set becomes 0x7fffffffffffffff.
  s.datagramKey = static_cast<int64_t>(bits & INT64_MAX);
  s.live = true;
  Session& stored = sessions_[s.id] = std::move(s);
  Save(now);
  return stored;
}

// A token works once: success replaces its hash, and the old token finds nothing afterwards. A
// session that is still live may be resumed too, and the caller must then retire its old
// connection.
Session* SessionStore::Resume(const std::string& token, double now, std::string& newToken) {
  std::string hash = Sha256Hex(token);
  for (auto& [id, s] : sessions_) {
    if (s.tokenHash != hash) continue;
    // Checked here as well because Tick runs only now and then; an expired session may still be in
    // the map and is left for Tick to erase.
    if (!s.live && now - s.droppedAt > grace_) return nullptr;
    newToken = NewToken();
    s.tokenHash = Sha256Hex(newToken);
    s.live = true;
    s.droppedAt = 0;
    Save(now);
    return &s;
  }
  return nullptr;
}

void SessionStore::Drop(int64_t id, double now) {
  auto it = sessions_.find(id);
  // A second drop changes nothing, so it cannot move droppedAt and lengthen the grace period.
  if (it == sessions_.end() || !it->second.live) return;
  it->second.live = false;
  it->second.droppedAt = now;
  Save(now);
}

void SessionStore::Remove(int64_t id, double now) {
  if (sessions_.erase(id)) Save(now);
}

void SessionStore::Tick(double now, bool saveAnyway) {
  bool changed = false;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    // Live sessions do not expire, however long they last.
    if (!it->second.live && now - it->second.droppedAt > grace_) {
      it = sessions_.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  if (changed || saveAnyway) Save(now);
}

Session* SessionStore::Find(int64_t id) {
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : &it->second;
}

// Dropped sessions are found too, so a new login can replace one that is waiting to be resumed.
Session* SessionStore::FindUser(const std::string& zone, const std::string& user) {
  for (auto& [id, s] : sessions_)
    if (s.zone == zone && s.user == user) return &s;
  return nullptr;
}

// The pointers refer into the map, so they must not be kept past a Remove or a Tick.
std::vector<const Session*> SessionStore::All() const {
  std::vector<const Session*> all;
  for (const auto& [id, s] : sessions_) all.push_back(&s);
  return all;
}

// A failed write is only logged: the sessions in memory stay in force, and the next save tries
// again.
void SessionStore::Save(double now) {
  if (file_.empty()) return;
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("savedAt");
  w.Double(now);
  w.Key("sessions");
  w.StartArray();
  for (const auto& [id, s] : sessions_) {
    w.StartObject();
    w.Key("id");
    w.Int64(s.id);
    w.Key("user");
    w.String(s.user.c_str(), static_cast<rapidjson::SizeType>(s.user.size()));
    w.Key("zone");
    w.String(s.zone.c_str(), static_cast<rapidjson::SizeType>(s.zone.size()));
    w.Key("tokenHash");
    w.String(s.tokenHash.c_str());
    w.Key("datagramKey");
    w.Int64(s.datagramKey);
    w.Key("droppedAt");
    // Null marks a live session, for which Load uses savedAt as the drop time.
    if (s.live) w.Null();
    else w.Double(s.droppedAt);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  // Written aside and renamed, so a kill mid-write leaves the previous file whole.
  std::filesystem::path temp = file_;
  temp += ".tmp";
  {
    // The enclosing block closes the stream, and so flushes it, before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(buffer.GetString(), static_cast<std::streamsize>(buffer.GetSize()));
    if (!out) {
      engine::Log::Error(fmt::format("devserver: cannot write {}", temp.string()));
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file_, ec);
  if (ec) engine::Log::Error(fmt::format("devserver: cannot replace {}: {}", file_.string(), ec.message()));
}

}  // namespace orlith::devserver
