#include "host/lua_file_loader.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>

#include "assets/core/asset_manager.h"
#include "core/thread_manager.h"
#include "host/script_pack.h"
#include "platform/engine/application.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "platform/script/universe_lock.h"
#include "util/io/kfile.h"

namespace orlith {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

std::string ToText(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string_view DropLuaEnding(std::string_view name) {
  constexpr std::string_view kExt = ".lua";
  if (name.size() >= kExt.size() && name.substr(name.size() - kExt.size()) == kExt) {
    name.remove_suffix(kExt.size());
  }
  return name;
}

std::string WithLuaEnding(std::string_view name) {
  std::string out(name);
  if (DropLuaEnding(name).size() == name.size()) out += ".lua";
  return out;
}

// The asset system's sub-package folder ("_s/<name>/"), empty when none is selected.
// The asset system's own value belongs to the main thread; other threads read the
// copy the main thread last took.
struct SubDirCopy {
  std::mutex mutex;
  std::string value;
};
SubDirCopy& SubDirShared() {
  static SubDirCopy copy;
  return copy;
}
std::string SubDir() {
  SubDirCopy& copy = SubDirShared();
  if (engine::IsMainThread()) {
    std::string now = AssetManager::subDir();
    std::lock_guard lock(copy.mutex);
    copy.value = now;
    return now;
  }
  std::lock_guard lock(copy.mutex);
  return copy.value;
}

// A built-in resource's bytes, none when it does not exist. Main thread.
std::optional<Bytes> ReadBuiltinResource(std::string_view path) { return AssetManager::LoadInData(path, false); }

// The packed bytes of one downloaded script are needed only until they are unpacked,
// so each thread reads file after file into one buffer. A read that starts while the
// thread's buffer is taken (a script required from within a read, say by a log
// handler), or after the thread's buffer is gone (a read from a destructor at exit),
// gets a buffer of its own. A buffer grown by an unusually large file is let go
// afterwards rather than kept for the thread's life.
class ReadBuffer {
 public:
  ReadBuffer() {
    if (tGone) return;
    Shared& shared = Thread();
    if (!shared.taken) {
      shared.taken = true;
      lease_ = &shared;
    }
  }
  ~ReadBuffer() {
    if (!lease_) return;
    if (lease_->bytes.capacity() > kKeptBytes) Bytes().swap(lease_->bytes);
    lease_->taken = false;
  }
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  Bytes& bytes() { return lease_ ? lease_->bytes : own_; }

 private:
  static constexpr size_t kKeptBytes = 1u << 20;
  struct Shared {
    Bytes bytes;
    bool taken = false;
    ~Shared() { tGone = true; }
  };
  static constinit inline thread_local bool tGone = false;
  static Shared& Thread() {
    thread_local Shared shared;
    return shared;
  }
  Shared* lease_ = nullptr;
  Bytes own_;
};

// A read done on the main thread; from another thread the caller waits for it.
template <class F>
std::optional<Bytes> OnMainThread(F read) {
  if (engine::IsMainThread()) return read();
  struct Box {
    std::mutex mutex;
    std::optional<Bytes> bytes;
  };
  // Shared: after a time-out the call still runs later and writes into the box.
  auto box = std::make_shared<Box>();
  // A pooled run gives up its universe while it waits: the main thread may need to
  // enter it before it gets to the read.
  script::BlockingSection blocking;
  ThreadManager::CallOnMainThread([box, read] {
    std::optional<Bytes> bytes = read();
    std::lock_guard lock(box->mutex);
    box->bytes = std::move(bytes);
  });
  std::lock_guard lock(box->mutex);
  return box->bytes;
}

// ---------------------------------------------------------------------------
// Trust in crc/ files

struct Trust {
  std::mutex mutex;
  bool configured = false;  // a key was asked for (key may still be unusable)
  std::optional<Ed25519Key> key;
  bool allowUnsigned = false;

  // The last manifest read, and what it was read from.
  bool cached = false;
  std::string path;
  bool exists = false;
  uintmax_t size = 0;
  fs::file_time_type modified{};
  std::optional<ScriptManifest> manifest;
  std::string problem;  // why there is no manifest
};

Trust& GetTrust() {
  static Trust trust;
  return trust;
}

void RefreshManifest(Trust& t, const std::string& path) {
  std::error_code ec;
  bool exists = fs::is_regular_file(path, ec);
  uintmax_t size = exists ? fs::file_size(path, ec) : 0;
  fs::file_time_type modified = exists ? fs::last_write_time(path, ec) : fs::file_time_type{};
  if (t.cached && t.path == path && t.exists == exists && t.size == size && t.modified == modified) return;
  t.cached = true;
  t.path = path;
  t.exists = exists;
  t.size = size;
  t.modified = modified;
  t.manifest.reset();
  const std::string name = "crc/" + std::string(ScriptManifest::kFileName);
  if (!exists) {
    t.problem = name + " is missing";
    return;
  }
  if (size > ScriptManifest::kMaxBytes) {
    t.problem = name + " is too large";
    return;
  }
  std::optional<std::string> text = script::ReadWholeFile(path);
  if (!text) {
    t.problem = name + " cannot be read";
    return;
  }
  ManifestRead read = ReadManifest(*text, *t.key);
  if (read.error == ManifestError::Malformed) {
    t.problem = name + " is malformed (line " + std::to_string(read.line) + ")";
  } else if (read.error == ManifestError::BadSignature) {
    t.problem = name + " has a bad signature";
  } else if (read.error != ManifestError::None) {
    t.problem = name + " is " + std::string(ToString(read.error));
  } else {
    t.manifest = std::move(read.manifest);
    t.problem.clear();
  }
}

// Whether the bytes of crc/<relative> may run; a refusal is logged (without a key,
// once per loader through `warned`).
bool Trusted(std::string_view relative, std::span<const uint8_t> bytes, std::atomic<bool>& warned) {
  Trust& t = GetTrust();
  std::lock_guard lock(t.mutex);
  if (!t.configured) {
    if (t.allowUnsigned) return true;
    if (!warned.exchange(true)) {
      engine::Log::Warning("downloaded scripts in crc/ do not run without a script signing key (--script-key); "
                           "the built-in copies run instead (--allow-unsigned-scripts runs them unverified, for "
                           "development)");
    }
    return false;
  }
  std::string why;
  if (!t.key) {
    why = "no usable script signing key";
  } else {
    RefreshManifest(t, LuaConst::luaResDir() + std::string(ScriptManifest::kFileName));
    if (!t.manifest) {
      why = t.problem;
    } else if (auto it = t.manifest->entries.find(relative); it == t.manifest->entries.end()) {
      why = "not listed in the signed manifest";
    } else if (it->second != Sha256(bytes)) {
      why = "its digest does not match the signed manifest";
    } else {
      return true;
    }
  }
  engine::Log::Error("downloaded script crc/" + std::string(relative) + " refused: " + why);
  return false;
}

void SetKey(std::optional<Ed25519Key> key) {
  Trust& t = GetTrust();
  std::lock_guard lock(t.mutex);
  t.configured = true;
  t.key = std::move(key);
  t.cached = false;
  t.manifest.reset();
}

}  // namespace

std::string LuaConst::luaDir() { return engine::Application::dataPath() + "/Lua"; }
std::string LuaConst::luaResDir() { return engine::Application::persistentDataPath() + "/crc/"; }
std::string LuaConst::zbsDir() { return luaResDir() + "/mobdebug/"; }

// ---------------------------------------------------------------------------
// LuaFileLoader

void LuaFileLoader::Create() {
  if (dynamic_cast<LuaFileLoader*>(&script::Loader::Current())) return;
  script::Loader::Install(std::make_unique<LuaFileLoader>());
}

bool LuaFileLoader::SetPublicKey(std::string_view pem) {
  std::string why;
  std::optional<Ed25519Key> key = Ed25519Key::PublicFromPem(pem, &why);
  if (!key) engine::Log::Error("script signing key refused (" + why + "): every downloaded script will be refused");
  bool ok = key.has_value();
  SetKey(std::move(key));
  return ok;
}

bool LuaFileLoader::SetPublicKeyFile(const std::string& path) {
  std::optional<std::string> pem = script::ReadWholeFile(path);
  if (!pem) {
    engine::Log::Error("script signing key file " + path + " cannot be read: every downloaded script will be refused");
    SetKey(std::nullopt);
    return false;
  }
  return SetPublicKey(*pem);
}

void LuaFileLoader::ClearPublicKey() {
  Trust& t = GetTrust();
  std::lock_guard lock(t.mutex);
  t.configured = false;
  t.key.reset();
  t.cached = false;
  t.manifest.reset();
}

bool LuaFileLoader::HasPublicKey() {
  Trust& t = GetTrust();
  std::lock_guard lock(t.mutex);
  return t.configured;
}

void LuaFileLoader::AllowUnsignedScripts(bool allow) {
  Trust& t = GetTrust();
  std::lock_guard lock(t.mutex);
  t.allowUnsigned = allow;
}

bool LuaFileLoader::UnsignedScriptsAllowed() {
  Trust& t = GetTrust();
  std::lock_guard lock(t.mutex);
  return t.allowUnsigned;
}

void LuaFileLoader::RefreshSubDir() { SubDir(); }

std::optional<std::string> LuaFileLoader::ReadFile(std::string_view fileName) {
  if (fileName.empty()) return std::nullopt;
  if (!HasPublicKey() && UnsignedScriptsAllowed() && !warnedUnverified_.exchange(true)) {
    engine::Log::Warning("downloaded scripts are not verified: no script signing key is set");
  }
  const std::string key = ScriptKey(fileName);
  const std::string sub = SubDir();

  // 1. Downloaded: the first non-empty file, in the sub-directory first.
  const std::string crc = LuaConst::luaResDir();
  {
    ReadBuffer buffer;
    for (const std::string& relative : {sub.empty() ? std::string() : sub + key, key}) {
      if (relative.empty()) continue;
      Bytes& packed = buffer.bytes();
      if (!zorv::io::KFile::ReadFile(crc + relative, packed)) continue;
      if (Trusted(relative, packed, warnedUnsigned_)) {
        std::optional<std::string> source = UnpackScriptTextInPlace(packed);
        if (source && !source->empty()) return source;
      }
      break;
    }
  }

  // 2. Built-in.
  const std::string builtin = std::string(LuaConst::luaInDir) + "/" + key;
  if (std::optional<Bytes> packed = OnMainThread([builtin] { return ReadBuiltinResource(builtin); })) {
    std::optional<std::string> source = UnpackScriptTextInPlace(*packed);
    if (source && !source->empty()) return source;
  }

  // 3. The search paths, by name.
  std::optional<Bytes> packed;
  std::string found;
  for (const std::string& name : {sub.empty() ? std::string() : sub + std::string(fileName), std::string(fileName)}) {
    if (name.empty()) continue;
    std::optional<std::string> path = FindFile(DropLuaEnding(name));
    if (!path) continue;
    packed = zorv::io::KFile::ReadFile(*path);
    if (packed) {
      found = *path;
      break;
    }
  }
  if (!packed) return std::nullopt;
  std::optional<std::string> source = UnpackScriptTextInPlace(*packed);
  if (!source) {
    // The script then fails as not found: say what was found instead.
    engine::Log::Error("script " + std::string(fileName) + ": " + found +
                       " is not a packed script file (plain .lua files on a search path do not run; "
                       "pack scripts packs them)");
    return std::nullopt;
  }
  return source;
}

// ---------------------------------------------------------------------------
// LuaResLoader

std::optional<std::string> LuaResLoader::ReadFile(std::string_view fileName) {
  if (std::optional<std::string> bytes = ReadDownLoadFile(fileName)) return bytes;
  if (std::optional<std::string> bytes = ReadResourceFile(fileName)) return bytes;
  return script::Loader::ReadFile(fileName);
}

std::optional<std::string> LuaResLoader::ReadDownLoadFile(std::string_view fileName) {
  std::string name = WithLuaEnding(fileName);
  if (fs::path(name).is_absolute()) return script::ReadWholeFile(name);
  std::string path = LuaConst::luaResDir() + "/" + name;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::optional<std::string> bytes = script::ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  if (!Trusted(name, view, warnedUnsigned_)) return std::nullopt;
  return bytes;
}

std::optional<std::string> LuaResLoader::ReadResourceFile(std::string_view fileName) {
  const std::string path = std::string(LuaConst::luaInDir) + "/" + WithLuaEnding(fileName);
  auto read = [path]() -> std::optional<Bytes> {
    engine::Ref<engine::TextAsset> asset = engine::Resources::Load<engine::TextAsset>(path);
    if (!asset) return std::nullopt;
    Bytes bytes(asset->bytes().begin(), asset->bytes().end());
    engine::Resources::UnloadAsset(asset.Get());
    return bytes;
  };
  std::optional<Bytes> bytes = OnMainThread(read);
  if (!bytes) return std::nullopt;
  return ToText(*bytes);
}

std::string LuaResLoader::FindFileError(std::string_view fileName) {
  if (fs::path(fileName).is_absolute()) return std::string(fileName);
  const std::string name(DropLuaEnding(fileName));
  std::string text;
  for (const std::string& pattern : SearchPaths()) {
    text += "\n\tno file '" + pattern + "'";
  }
  text += "\n\tno file './Resources/" + name + ".lua'";
  text += "\n\tno file '" + LuaConst::luaResDir() + "/" + name + ".lua'";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '?') {
      out += name;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace orlith
