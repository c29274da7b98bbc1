#include "platform/script/stack.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/script/detail/classes.h"
#include "platform/script/detail/embedded.h"
#include "platform/script/detail/state_data.h"
#include "platform/script/guard.h"
#include "platform/script/loader.h"
#include "platform/script/native_modules.h"
#include "platform/script/script_error.h"
#include "platform/script/universe_lock.h"

namespace script {

namespace {

// The universes this thread is closing, innermost last: a finalizer may close another.
// Plain storage, so universes closed by destructors that run after this thread's own
// (at exit) still find it.
struct Closing {
  static constexpr int kMost = 8;
  detail::StateData* data[kMost];
  int count;
};
constinit thread_local Closing tClosing{};

// The `require` searcher: asks the current loader for "a/b" when given "a.b".
int LoaderSearcher(lua_State* L) {
  size_t len = 0;
  const char* raw = luaL_checklstring(L, 1, &len);
  std::string name(raw, len);
  for (char& c : name) {
    if (c == '.') c = '/';
  }
  Loader& loader = Loader::Current();
  std::optional<std::string> bytes = loader.ReadFile(name);
  if (!bytes) {
    std::string error = loader.FindFileError(name);
    lua_pushlstring(L, error.data(), error.size());
    return 1;
  }
  if (LoadChunk(L, *bytes, "@" + name) != 0) {
    std::string message = ErrorText(L);
    RaiseError(L, "error loading module '" + std::string(raw, len) + "' from the script loader:\n" + message);
  }
  return 1;
}

// The `require` searcher of package.preload (upvalue 1: the package table). The VM's
// own searcher also asks the dynamic linker for bytecode linked in under a
// "luaJIT_BC_<name>" symbol; nothing here links such symbols, and that look-up
// walks the symbol table of every loaded library on each require.
int PreloadSearcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "preload");
  if (!lua_istable(L, -1)) return luaL_error(L, "'package.preload' must be a table");
  lua_getfield(L, -1, name);
  if (lua_isnil(L, -1)) lua_pushfstring(L, "\n\tno field package.preload['%s']", name);
  return 1;
}

// Moves the ";"-separated entries of package.path into the current loader.
void MovePackagePath(lua_State* L) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "path");
  size_t len = 0;
  const char* path = lua_tolstring(L, -1, &len);
  std::string_view all = path ? std::string_view(path, len) : std::string_view();
  lua_pop(L, 1);
  Loader& loader = Loader::Current();
  while (!all.empty()) {
    size_t cut = all.find(';');
    std::string_view entry = all.substr(0, cut);
    if (!entry.empty()) loader.AddSearchPath(entry);
    if (cut == std::string_view::npos) break;
    all.remove_prefix(cut + 1);
  }
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "path");
  // The Lua file searcher (position 2) gives way to the loader.
  lua_getfield(L, -1, "loaders");
  lua_pushvalue(L, -2);
  lua_pushcclosure(L, PreloadSearcher, 1);
  lua_rawseti(L, -2, 1);
  PushGuarded(L, LoaderSearcher);
  lua_rawseti(L, -2, 2);
  lua_pop(L, 2);
}

int NewWeakTable(lua_State* L, const char* mode) {
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushstring(L, mode);
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

void* detail::ForwardAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* d = static_cast<detail::StateData*>(ud);
#ifndef NDEBUG
  // Nearly every entry into the VM allocates: where the lock discipline is broken,
  // debug builds stop here rather than in a corrupted heap much later.
  if (d->shared.load(std::memory_order_relaxed) && !d->universeLock.HeldByMe()) detail::EnteredWrongly();
#endif
  return d->baseAlloc(d->baseUd, ptr, osize, nsize);
}

detail::StateData* detail::ClosingData(void* ud) {
  for (int i = tClosing.count - 1; i >= 0; --i) {
    if (tClosing.data[i]->baseUd == ud) return tClosing.data[i];
  }
  return nullptr;
}

lua_State* NewUniverse() {
  // Ids are never reused: an old id may still sit in another thread's tLastMain.
  static std::atomic<uint64_t> nextId{1};
  auto* d = new detail::StateData();
  uint64_t id = nextId.fetch_add(1, std::memory_order_relaxed);
  d->id = id <= UINT32_MAX ? static_cast<uint32_t>(id) : 0;
  lua_State* L = luaL_newstate();
  if (!L) {
    delete d;
    return nullptr;
  }
  d->baseAlloc = lua_getallocf(L, &d->baseUd);
  lua_setallocf(L, detail::ForwardAlloc, d);
  d->main = L;
  return L;
}

void CloseUniverse(lua_State* L) {
  if (!L) return;
  detail::StateData* d = &detail::Data(L);
  // Give back every object slot first, and claim none while finalizers run, so no
  // object keeps a word of this universe.
  d->promote = false;
  detail::DemoteObjectCache(L, *d, 0);
  // The VM releases its heap at close only to its own allocator; under the forwarding
  // one every closed universe kept its whole heap. (Closes nested deeper than the
  // room here keep forwarding, and keep their heap.)
  if (tClosing.count < Closing::kMost) {
    tClosing.data[tClosing.count++] = d;
    lua_setallocf(L, d->baseAlloc, d->baseUd);
    lua_close(L);
    --tClosing.count;
  } else {
    lua_close(L);
  }
  if (detail::tLastMain.L == L) detail::tLastMain = {};
  delete d;
}

void OpenLibs(lua_State* L) {
  detail::StateData& d = detail::Data(L);
  luaL_openlibs(L);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);

  if (d.tracebackRef == LUA_NOREF) {
    lua_pushcfunction(L, Traceback);
    d.tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    d.objectCacheRef = NewWeakTable(L, "v");
    d.handleCacheRef = NewWeakTable(L, "k");
    lua_newtable(L);
    d.typeCacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  OpenNativeModules(L);
  MovePackagePath(L);
  if (d.classSupportRef == LUA_NOREF) {
    detail::RunEmbedded(L, "class", 1);
    d.classSupportRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
}

// ---------------------------------------------------------------------------
// LuaStack

LuaStack::LuaStack() : L_(NewUniverse()) {
  if (!L_) throw std::bad_alloc();
}

LuaStack::~LuaStack() {
  if (L_) CloseUniverse(std::exchange(L_, nullptr));
}

void LuaStack::OpenLibs() { script::OpenLibs(L_); }

void LuaStack::Close() {
  if (L_) CloseUniverse(std::exchange(L_, nullptr));
}

void LuaStack::DoString(std::string_view code, std::string_view chunkName) const {
  Run(code, chunkName, nullptr);
}

void LuaStack::Run(std::string_view code, std::string_view chunkName, std::string* loadError) const {
  if (!L_) throw ScriptError("the Lua state is closed");
  UniverseGuard universe(L_);  // loading allocates in the universe too
  int top = lua_gettop(L_);
  if (LoadChunk(L_, code, chunkName) != 0) {
    std::string message = ErrorText(L_);
    lua_settop(L_, top);
    if (loadError) *loadError = message;
    throw ScriptError(message, TakeLastNativeError(L_));
  }
  try {
    ProtectedCall(L_, 0, 0);
  } catch (...) {
    lua_settop(L_, top);
    throw;
  }
  lua_settop(L_, top);
}

void LuaStack::DoFile(std::string_view name, std::string* loadError) const {
  if (!L_) throw ScriptError("the Lua state is closed");
  Loader& loader = Loader::Current();
  std::optional<std::string> bytes = loader.ReadFile(name);
  if (!bytes) {
    std::string message =
        "cannot open " + std::string(name) + ": No such file or directory" + loader.FindFileError(name);
    if (loadError) *loadError = message;
    throw ScriptError(message);
  }
  Run(*bytes, "@" + std::string(name), loadError);
}

// ---------------------------------------------------------------------------
// Calls and errors

int Traceback(lua_State* L) {
  if (!lua_isstring(L, 1)) {
    // Objects with __tostring keep their text; anything else is named by type.
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
      lua_replace(L, 1);
    } else {
      lua_settop(L, 1);
      lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
      lua_replace(L, 1);
    }
  }
  luaL_traceback(L, L, lua_tostring(L, 1), 1);
  return 1;
}

void PushTraceback(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, detail::Data(L).tracebackRef);
}

int LoadChunk(lua_State* L, std::string_view bytes, std::string_view chunkName) {
  std::string name(chunkName);
  return luaL_loadbuffer(L, bytes.data(), bytes.size(), name.c_str());
}

void detail::RunEmbedded(lua_State* L, std::string_view name, int nresults) {
  for (const EmbeddedScript& s : EmbeddedScripts()) {
    if (name != s.name) continue;
    if (LoadChunk(L, std::string_view(s.chunk, s.size), "@" + std::string(name) + ".lua") != 0) {
      std::string message = ErrorText(L);
      lua_pop(L, 1);
      throw ScriptError(message);
    }
    ProtectedCall(L, 0, nresults);
    return;
  }
  throw ScriptError("missing built-in script " + std::string(name));
}

void ProtectedCall(lua_State* L, int nargs, int nresults) {
  UniverseGuard universe(L);
  AssertEntered(L);
  int base = lua_gettop(L) - nargs;  // the function
  PushTraceback(L);
  lua_insert(L, base);
  if (lua_pcall(L, nargs, nresults, base) != 0) {
    std::string message = ErrorText(L);
    lua_settop(L, base - 1);
    throw ScriptError(message, TakeLastNativeError(L));
  }
  lua_remove(L, base);
}

std::string ErrorText(lua_State* L, int index) {
  size_t len = 0;
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
    const char* s = lua_tolstring(L, index, &len);
    return std::string(s, len);
  }
  return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

bool PushDotted(lua_State* L, std::string_view path) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  while (true) {
    size_t cut = path.find('.');
    std::string_view part = path.substr(0, cut);
    if (!lua_istable(L, -1) && !lua_isuserdata(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return false;
    }
    lua_pushlstring(L, part.data(), part.size());
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return !lua_isnil(L, -1);
}

std::string_view TypeCodeName(int type) {
  switch (type) {
    case LUA_TNONE: return "LUA_TNONE";
    case LUA_TNIL: return "LUA_TNIL";
    case LUA_TBOOLEAN: return "LUA_TBOOLEAN";
    case LUA_TLIGHTUSERDATA: return "LUA_TLIGHTUSERDATA";
    case LUA_TNUMBER: return "LUA_TNUMBER";
    case LUA_TSTRING: return "LUA_TSTRING";
    case LUA_TTABLE: return "LUA_TTABLE";
    case LUA_TFUNCTION: return "LUA_TFUNCTION";
    case LUA_TUSERDATA: return "LUA_TUSERDATA";
    case LUA_TTHREAD: return "LUA_TTHREAD";
    default: return "LUA_TNONE";
  }
}

std::string_view StatusName(int status) {
  switch (status) {
    case LUA_YIELD: return "LUA_YIELD";
    case LUA_ERRRUN: return "LUA_ERRRUN";
    case LUA_ERRSYNTAX: return "LUA_ERRSYNTAX";
    case LUA_ERRMEM: return "LUA_ERRMEM";
    case LUA_ERRERR: return "LUA_ERRERR";
    default: return {};
  }
}

}  // namespace script
