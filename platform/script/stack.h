// platform/script/stack.h
#pragma once
// LuaStack: a plain owner of one Lua universe and the stack operations the layer
// builds on. It touches no engine state, so worker states use it on any thread
// (one thread at a time). LuaState (state.h) adds what the main state needs.

#include <optional>
#include <string>
#include <string_view>

#include "platform/script/lua.h"

namespace script {

class LuaStack {
 public:
  // Opens a fresh universe with no libraries.
  LuaStack();
  virtual ~LuaStack();
  LuaStack(const LuaStack&) = delete;
  LuaStack& operator=(const LuaStack&) = delete;

  // The native handle; null once closed.
  lua_State* L() const { return L_; }
  bool IsOpen() const { return L_ != nullptr; }

  // The standard libraries with the JIT on, the native modules, and the layer's
  // helpers (traceback handler, object identity cache, class support, the loader
  // searcher for `require`); moves package.path into the current loader.
  void OpenLibs();
  // Closes the universe; the handle reads null afterwards. Idempotent.
  virtual void Close();

  int Top() const { return lua_gettop(L_); }

  // Loads and runs text under the traceback handler; a ScriptError on failure.
  // The stack top is restored on every path.
  void DoString(std::string_view code, std::string_view chunkName = "chunk") const;
  // Runs the script the current loader finds for name; a ScriptError with
  // "cannot open {name}: No such file or directory" + FindFileError when none.
  // With loadError, a script that never loaded (not found or not compiling) also
  // leaves the message there, so a caller tells it from one that failed as it ran.
  void DoFile(std::string_view name, std::string* loadError = nullptr) const;

 protected:
  lua_State* L_ = nullptr;

 private:
  // Loads and runs; a load failure's message also goes to loadError when given.
  void Run(std::string_view code, std::string_view chunkName, std::string* loadError) const;
};

// Opens a universe routed through the layer's per-state data (see detail/state_data.h).
lua_State* NewUniverse();
// Closes a universe opened by NewUniverse and frees its data.
void CloseUniverse(lua_State* L);
// The libraries as LuaStack::OpenLibs opens them, for any universe from NewUniverse.
void OpenLibs(lua_State* L);

// The message handler: the message (converted with tostring) plus a traceback.
int Traceback(lua_State* L);
// Pushes the shared traceback handler (one registry read).
void PushTraceback(lua_State* L);

// Loads a chunk: 0 on success with the function pushed, else the Lua status with
// the message pushed.
int LoadChunk(lua_State* L, std::string_view bytes, std::string_view chunkName);

// Protected call of the function below nargs arguments under the traceback
// handler. On success leaves nresults (or all) results; on failure throws a
// ScriptError (message and traceback, the last native error as cause) after
// popping the function and arguments. The handler is pushed and removed here.
void ProtectedCall(lua_State* L, int nargs, int nresults);

// The error value on top as text ("(error object is a X value)" for non-strings).
std::string ErrorText(lua_State* L, int index = -1);

// Pushes the value at a dotted global path ("Rect.New"); nil when any part is
// missing. Returns whether the value is non-nil.
bool PushDotted(lua_State* L, std::string_view path);

// "LUA_TNIL", "LUA_TNUMBER", ... for a lua_type code; "LUA_TNONE" for -1.
std::string_view TypeCodeName(int type);
// "LUA_YIELD", "LUA_ERRRUN", ... for a status code; empty for 0 and unknown codes.
std::string_view StatusName(int status);

}  // namespace script
