// session/lua_server.h
#pragma once
// LuaServer: the game-server session as the scripts see it. It fills Server's hooks
// by calling functions of one Lua table, the session table, that the scripts bind
// through "luaTable"; every reply reaches the table's "OnGameEvent" with its task
// serial. It also converts Lua tables into data objects for "Send" and "Table2So".
//
// The session runs whether or not a table is bound; without one every hook only
// logs. A script error inside a hook leaves as script::ScriptError into Server's
// update (the engine logs it), with the Lua stack as it was.
//
// Ownership: the component owns the registry reference of the session table and
// releases it whenever it unbinds. Main thread only. The script class is registered by
// session/lua/lua_server_lua.h.

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "session/server.h"
#include "platform/engine/value.h"
#include "platform/net/data_object.h"
#include "platform/script/lua.h"
#include "platform/script/state_handle.h"

namespace orlith {

class LuaServer : public Server {
  ENGINE_SCRIPT(LuaServer, Server)

 public:
  static constexpr std::string_view FN_ON_DISCONNECT = "OnDisconnect";
  static constexpr std::string_view FN_LOGIN_DATA = "GetLoginData";
  static constexpr std::string_view FN_HEART_BEAT_DATA = "GetHeartBeatData";
  static constexpr std::string_view FN_ON_LOGIN = "OnLogin";
  static constexpr std::string_view FN_ON_ERROR = "OnError";
  static constexpr std::string_view FN_ON_GAME_EVENT = "OnGameEvent";
  static constexpr std::string_view FN_ON_TASK_ADD = "OnTaskAdd";
  static constexpr std::string_view FN_ON_TASK_START = "OnTaskStart";
  static constexpr std::string_view FN_ON_CLEAR_TASK = "OnClearTask";
  static constexpr std::string_view FN_ON_CHECK_TASK = "OnCheckTask";
  static constexpr std::string_view FN_DISPOSE = "Dispose";

  // The names of the table's functions the hooks call, in one list so that each is
  // made a Lua string once per binding, not once per call.
  static constexpr std::string_view kHookNames[] = {
      FN_ON_DISCONNECT, FN_LOGIN_DATA,    FN_HEART_BEAT_DATA, FN_ON_LOGIN,      FN_ON_ERROR, FN_ON_GAME_EVENT,
      FN_ON_TASK_ADD,   FN_ON_TASK_START, FN_ON_CLEAR_TASK,   FN_ON_CHECK_TASK, FN_DISPOSE,
  };
  static constexpr int kHookCount = static_cast<int>(std::size(kHookNames));
  static constexpr int HookIndex(std::string_view name) {
    for (int i = 0; i < kHookCount; ++i) {
      if (kHookNames[i] == name) return i;
    }
    return -1;
  }

  // One open level of the table conversion.
  struct TSB {
    int top = 0;               // stack index of this level's table
    net::DataObjectPtr obj;    // target of a map level
    net::DataArrayPtr arr;     // target of an array level
    int index = 0;             // array elements done
    int length = 0;            // array length: its largest positive whole key
  };

  LuaServer();
  ~LuaServer() override;

  // Extension command of "SendCom" calls that name none.
  std::string cmdCom = "com";
  // Set by the scripts when they have pending work of their own.
  bool mHasTask = false;

  // ---- the session table
  // Binds the table on the top of the stack (popped) in L's main state. A table
  // already bound is unbound first (OnDispose); a table its "Dispose" binds meanwhile
  // is released without a call. False when L belongs to no open main state.
  bool BindTable(lua_State* L);
  // Unbinds: releases the table and calls its "Dispose"; a table without one is
  // unbound all the same, with the warning "LuaServer.Dispose can not call".
  void OnDispose();
  // Ends the session with the scripts while their state still runs: the tasks are
  // cleared (native callbacks get 256, then the table's "OnClearTask"), the connection
  // is closed and the table unbound (its "Dispose"). Without a bound table the tasks
  // end with no hook called. The component stays: scripts may bind and start again.
  // A script error leaves after every step has run. Destroying the component does
  // this; the host's teardown asks for it first (game_main.cpp).
  void Shutdown();
  // Pushes the bound table, or nil.
  void PushTable(lua_State* L) const;
  int TableRef() const { return mTableRef; }
  // The main state's native handle while a table is bound, else null.
  lua_State* BoundState() const;

  // Pushes the table, the traceback handler, the table's field `name` and, when that
  // is a function, the table again as the call's first argument (top + 1 .. top + 4).
  // False, after the warning "LuaServer.luaTable not set" when no table is bound;
  // false without a message when the field is no function. The caller restores top.
  bool BeginCall(lua_State* L, std::string_view name, int top);
  // Protected call of what BeginCall and the caller pushed: nargs after the table,
  // the handler at top + 2. Throws script::ScriptError with the top restored.
  void EndCall(lua_State* L, int top, int nargs, int nresults);

  // ---- hooks
  bool HasTask() const override { return mHasTask || Server::HasTask(); }
  void OnDisconnect(const std::string& reason) override;
  void OnError(int32_t code, const std::string& msg) override;
  net::DataObjectPtr GetLoginData() override;
  void OnLoginSuccess(const net::DataObjectPtr& dat) override;
  void OnClearTask() override;
  void OnTaskStart(int32_t tsn) override;
  void OnCheckTask() override;
  net::DataObjectPtr GetHeartBeatData() override;
  engine::Value OnGameEvent(int32_t tsn, int32_t ret, const std::string& func,
                            const net::DataObjectPtr& dataObj) override;

  // ---- conversions
  // The table at `index` as a data object: a sequence (`#` above 0) goes under
  // "dat" as a data array running to its largest positive whole key, holes as null;
  // anything else becomes the object's keys. None when the value is no table. The
  // stack top is restored on every path, exceptions included.
  static net::DataObjectPtr LuaTableToDataObject(lua_State* L, int index);
  // int for whole numbers in 32 bits, long for larger whole numbers, else double.
  static net::TypedValue LuaNumber(double d);
  // A dynamic value as a typed value by its type code: numbers keep their width
  // class (8, 16, 32, 64 bits, float, double), texts and dates become text; none,
  // engine objects and values with no data form become null.
  static net::TypedValue Object2DataValue(const engine::Value& value);

  // The "Send" of scripts after its argument checks: the serial when above 0.
  // `callbackIndex` is the stack index of the reply callback, 0 for none; `cmdIndex`,
  // when above 0, the index where the script passed `cmd`.
  std::optional<int32_t> ScriptSend(lua_State* L, const std::string& cmd, net::DataObjectPtr dat,
                                    int callbackIndex, int top, int cmdIndex = 0);
  // The "SendCom" of scripts after its argument checks.
  std::optional<int32_t> ScriptSendCom(lua_State* L, const std::string& cmd, const std::string& func,
                                       const std::string& args, int callbackIndex, int top);

 protected:
  void OnDestroy() override;

 private:
  // Asks "OnTaskAdd" for a serial; none (logged) when the table cannot be called.
  // `firstIndex`, when above 0, is a stack index holding `first` as a Lua string.
  std::optional<int32_t> AddTask(lua_State* L, std::string_view first, int firstIndex, std::string_view second,
                                 bool secondNil, int callbackIndex, int top);
  // BeginCall for one of the table's own functions, by its place in kHookNames.
  bool BeginHook(lua_State* L, int hook, int top);
  // The state for a hook call, or null (after "LuaServer.luaTable not set" when
  // `warn`).
  lua_State* HookState(bool warn) const;
  // Calls a hook that takes no result; `warning` when it cannot be called.
  template <class PushArgs>
  void CallHook(int hook, std::string_view warning, PushArgs pushArgs);
  net::DataObjectPtr CallDataHook(int hook, std::string_view warning, bool warnUnbound);
  void ReleaseTable();
  // Drops the references of the table and those made with it (L may be null).
  void UnrefAll(lua_State* L);
  // Pushes a reply's command as a Lua string, kept by reference while it is among
  // the last kCommandRefs commands seen.
  void PushCommand(lua_State* L, const std::string& command);

  script::StateHandle mLuaState;
  int mTableRef = 0;
  // Registry references made while a table is bound, else 0: the interned
  // kHookNames, the traceback handler, the data-object metatable and recent commands.
  int mNameRefs[kHookCount] = {};
  int mTracebackRef = 0;
  int mObjectMetaRef = 0;
  struct TextRef {
    std::string text;
    int ref = 0;
  };
  static constexpr int kCommandRefs = 4;
  TextRef mCommandRefs[kCommandRefs];
  int mCommandNext = 0;
};

}  // namespace orlith
