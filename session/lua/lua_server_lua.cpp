/*
 * Exposes LuaServer to Lua. Install stores Register in a named slot, and Register, given a state,
 * binds the functions and properties below. Most functions follow one pattern: check the argument
 * count, take the receiver through Self, convert the arguments and pass them to the LuaServer; the
 * So and Json functions work on data objects alone and need no receiver. Wrong calls are mostly
 * raised as std::invalid_argument, while an empty command is only logged and a server that is not
 * ready makes the send functions return nothing.
 */
#include "session/lua/lua_server_lua.h"

#include <fmt/format.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "session/lua/data_object_lua.h"
#include "session/lua_server.h"
#include "session/data_object_util.h"
#include "host/bind_list.h"
#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

// The receiver: a LuaServer userdata (another type raises the binding layer's type
// error), live, else the member's own message.
LuaServer* Self(lua_State* L, std::string_view message) {
  LuaServer* self = script::CheckObject<LuaServer>(L, 1);
  // A null here means the userdata was accepted by type but has no live object behind it.
  if (!self) throw std::invalid_argument(std::string(message));
  return self;
}

// The receiver of a property read (count 1, access "get") or write (count 2, "set"):
// as Self, with "LuaServer.{access}_{member} first arg must LuaServer".
LuaServer* PropertySelf(lua_State* L, int count, std::string_view access, std::string_view member) {
  // The count comes first, so a call with the wrong number of arguments gets the count error
  // whatever its receiver is.
  script::CheckCount(L, count);
  LuaServer* self = script::CheckObject<LuaServer>(L, 1);
  if (!self) throw std::invalid_argument(fmt::format("LuaServer.{}_{} first arg must LuaServer", access, member));
  return self;
}

// The receiver rule of the typed properties; W is the member's name in the texts.
template <script::Literal W>
struct Receiver {
  // The counts include the receiver: a read passes it alone, a write passes it and the new value.
  static LuaServer* Get(lua_State* L) { return PropertySelf(L, 1, "get", W); }
  static LuaServer* Set(lua_State* L) { return PropertySelf(L, 2, "set", W); }
};

[[noreturn]] void CountMismatch(std::string_view member, int n) {
  throw std::invalid_argument(fmt::format("LuaServer.{} arg count [{}] not match", member, n));
}

// Copies the text, so the result does not depend on the Lua value staying on the stack.
std::string Text(lua_State* L, int index) { return std::string(script::CheckString(L, index)); }

void PushSerial(lua_State* L, const std::optional<int32_t>& serial, int& results) {
  // Without a serial, results keeps the caller's 0 and the script gets no value at all, not a nil.
  if (serial) {
    lua_pushinteger(L, *serial);
    results = 1;
  }
}

// ---- functions

int Configure(lua_State* L) {
  const int n = lua_gettop(L);
  // n counts the receiver, so valid calls have 4 to 7 arguments. Too few are refused before the
  // receiver is looked at, too many only after it: eight arguments with a wrong receiver give the
  // receiver's error.
  if (n <= 3) CountMismatch("Configure", n);
  LuaServer* self = Self(L, "LuaServer.Configure first arg must be LuaServer");
  if (n > 7) CountMismatch("Configure", n);
  std::string host = Text(L, 2);
  int32_t port = script::CheckInteger(L, 3);
  std::string zone = Text(L, 4);
  // The last three arguments are optional from the right, and one left out means 0 or false.
  int32_t compress = n >= 5 ? script::CheckInteger(L, 5) : 0;
  bool encrypt = n >= 6 ? script::CheckBoolean(L, 6) : false;
  bool debug = n >= 7 ? script::CheckBoolean(L, 7) : false;
  self->Configure(host, port, zone, compress, encrypt, debug);
  return 0;
}

int Startup(lua_State* L) {
  script::CheckCount(L, 1);
  Self(L, "LuaServer.Startup first arg must be LuaServer")->Startup();
  return 0;
}

int Stop(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) CountMismatch("Stop", n);
  LuaServer* self = Self(L, "LuaServer.Stop first arg must be LuaServer");
  // Without a second argument the flag is false. Arguments past the second are ignored.
  self->Stop(n == 1 ? false : script::CheckBoolean(L, 2));
  return 0;
}

int HeartBeat(lua_State* L) {
  script::CheckCount(L, 1);
  Self(L, "LuaServer.HeartBeat first arg must LuaServer")->HeartBeat();
  return 0;
}

int Logout(lua_State* L) {
  script::CheckCount(L, 1);
  Self(L, "LuaServer.Logout first arg must LuaServer")->Logout();
  return 0;
}

int Send(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) CountMismatch("Send", n);
  LuaServer* self = Self(L, "LuaServer.Send first arg must be LuaServer");
  // Tested before the other arguments are read, so while the server is not ready a bad command or
  // bad data raises no error.
  if (self->NotReady()) return 0;
  std::string cmd = Text(L, 2);
  if (cmd.empty()) {
    engine::Log::Error("LuaServer.Send cmd can not be null or empty");
    return 0;
  }
  net::DataObjectPtr dat;
  int callback = 0;
  if (n > 2) {
    // The exact Lua type is tested, so a number is not taken as JSON text though Lua could convert
    // it. Types without a case, nil among them, leave dat null, and the message is still sent.
    switch (lua_type(L, 3)) {
      case LUA_TSTRING: dat = DataObjectUtil::JsonToDataObject(script::CheckString(L, 3)); break;
      case LUA_TTABLE: dat = LuaServer::LuaTableToDataObject(L, 3); break;
      // A function in the place of the data is the callback: Send(cmd, fn) sends without data.
      case LUA_TFUNCTION: callback = 3; break;
      case LUA_TUSERDATA:
        if (auto object = data_object_lua::ToDataObject(L, 3)) {
          dat = std::move(object);
        } else if (auto array = data_object_lua::ToDataArray(L, 3)) {
          // An array can not be sent as the root, so it goes under "dat", the same key
          // JsonToDataObject uses for a root that is no object.
          dat = net::DataObject::Make();
          dat->PutDataArray("dat", std::move(array));
        }
        break;
      default: break;
    }
    // A function in fourth place wins over one in third place.
    if (n > 3 && lua_isfunction(L, 4)) callback = 4;
  }
  int results = 0;
  // callback is a stack index, with 0 for none, so the arguments must still be in their places
  // when ScriptSend runs.
  PushSerial(L, self->ScriptSend(L, cmd, std::move(dat), callback, n, 2), results);
  return results;
}

int SendCom(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) CountMismatch("Function", n);
  LuaServer* self = Self(L, "LuaServer.Function first arg must be LuaServer");
  // Six or more arguments fit none of the call forms.
  if (n > 5) CountMismatch("Function", n);
  if (self->NotReady()) return 0;
  // cmd starts as the server's cmdCom, and only the longer call forms replace it.
  std::string cmd = self->cmdCom, func, args;
  int callback = 0;
  switch (n) {
    case 2: func = Text(L, 2); break;
    case 3:
      func = Text(L, 2);
      args = Text(L, 3);
      break;
    case 4:
      // Four arguments fit two forms, and the last one decides. ("f", "1,2", fn) after the
      // receiver is function, arguments and callback, sent with cmdCom. ("c", "f", "1,2") is
      // command, function and arguments. A nil in last place selects the first form without a
      // callback.
      if (lua_isnil(L, 4) || lua_isfunction(L, 4)) {
        func = Text(L, 2);
        args = Text(L, 3);
        if (lua_isfunction(L, 4)) callback = 4;
      } else {
        cmd = Text(L, 2);
        func = Text(L, 3);
        args = Text(L, 4);
      }
      break;
    // Only five arguments get here, since the counts below 2 and above 5 were refused. A fifth
    // argument that is no function is ignored.
    default:
      cmd = Text(L, 2);
      func = Text(L, 3);
      args = Text(L, 4);
      if (lua_isfunction(L, 5)) callback = 5;
      break;
  }
  // The server reads the call as "(args,ver,@out);": these would change the call it
  // sees, and the call text has no escape for them. Commas separate the arguments.
  if (const size_t at = args.find_first_of("();@"); at != std::string::npos) {
    throw std::invalid_argument(
        fmt::format("LuaServer.Function argument text can not hold '{}' (the call text has no escape)", args[at]));
  }
  // Tested after the switch, because the empty text can come from cmdCom as well as from the
  // script.
  if (cmd.empty()) {
    engine::Log::Error("LuaServer.Function cmd can not be null or empty");
    return 0;
  }
  int results = 0;
  PushSerial(L, self->ScriptSendCom(L, cmd, func, args, callback, n), results);
  return results;
}

int SoGetDat(lua_State* L) {
  if (lua_gettop(L) != 1) {
    throw std::invalid_argument(fmt::format("LuaServer.GetJsonDat({}) arg not match", net::DataObject::kTypeName));
  }
  net::DataObjectPtr object = data_object_lua::CheckDataObject(L, 1);
  // A nil argument and an object without data both end as nil for the script; exactly one value is
  // returned either way.
  std::optional<std::string> text = object ? Server::DataObjectGetData(*object) : std::nullopt;
  if (text) {
    script::PushString(L, *text);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int SoPutDat(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2 || n > 4) {
    throw std::invalid_argument(
        fmt::format("LuaServer.SoPutDat({}, string) arg not match", net::DataObject::kTypeName));
  }
  net::DataObjectPtr object = data_object_lua::CheckDataObject(L, 1);
  std::optional<std::string_view> text = script::CheckStringOrNil(L, 2);
  // The options are checked even when the object is nil, so a wrong type is raised in that case
  // too.
  int32_t compress = n >= 3 ? script::CheckInteger(L, 3) : 0;
  bool encrypt = n >= 4 ? script::CheckBoolean(L, 4) : false;
  // A nil object makes the call do nothing. A nil text is stored as an empty one.
  if (object) Server::DataObjectPutData(*object, text ? std::string(*text) : std::string(), compress, encrypt);
  return 0;
}

int Json2So(lua_State* L) {
  if (lua_gettop(L) != 1) throw std::invalid_argument("LuaServer.Json2So(string) arg not match");
  // JsonToDataObject gives null for an empty or refused text and for an empty root, and the push
  // turns that into nil.
  data_object_lua::PushDataObject(L, DataObjectUtil::JsonToDataObject(script::CheckString(L, 1)));
  return 1;
}

int So2Json(lua_State* L) {
  if (lua_gettop(L) != 1) {
    throw std::invalid_argument(fmt::format("LuaServer.So2Json({}) arg not match", net::DataObject::kTypeName));
  }
  net::DataObjectPtr object = data_object_lua::CheckDataObject(L, 1);
  // A nil argument becomes a null pointer here, for which DataObjectToJson gives no text, so nil
  // in gives nil out.
  if (auto text = DataObjectUtil::DataObjectToJson(object.get())) {
    script::PushString(L, *text);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int Table2So(lua_State* L) {
  if (lua_gettop(L) != 1 || !lua_istable(L, 1)) throw std::invalid_argument("LuaServer.Table2So(table) arg not match");
  data_object_lua::PushDataObject(L, LuaServer::LuaTableToDataObject(L, 1));
  return 1;
}

// ---- the session table

int GetLuaTable(lua_State* L) {
  // Only a minimum is asked for; further arguments are ignored.
  if (lua_gettop(L) == 0) throw std::invalid_argument("LuaServer.get_luaTable need arg 1");
  Self(L, "LuaServer.get_luaTable first arg must be LuaServer")->PushTable(L);
  return 1;
}

int SetLuaTable(lua_State* L) {
  if (lua_gettop(L) < 2) throw std::invalid_argument("LuaServer.set_luaTable need arg 2");
  LuaServer* self = Self(L, "LuaServer.set_luaTable first arg must be LuaServer");
  // Assigning nil is the way to let go of the table. It is handled before the type test below,
  // which would refuse it.
  if (lua_isnil(L, 2)) {
    self->OnDispose();
    return 0;
  }
  if (!lua_istable(L, 2)) {
    script::RaiseError(L, "LuaServer.set_luaTable(LuaTable table = null), the arg 2 must be LuaTable or nil");
  }
  // Drops any extra arguments, so the table is on top of the stack when BindTable runs.
  lua_settop(L, 2);
  if (!self->BindTable(L)) {
    script::RaiseError(L, "LuaServer.set_luaTable(LuaTable table = null), the State was Disposed");
  }
  return 0;
}

// ---- properties

bool IsLogined(const LuaServer& server) { return server.Stat() == Server::Status::Logined; }
// The setting takes whole seconds: a fraction is cut off.
void SetOfflineSleepTime(LuaServer& server, int32_t seconds) { server.offlineSleepTime = static_cast<float>(seconds); }

}  // namespace

void LuaServerLua::Register(lua_State* L) {
  // The registrar works on one open class: the entries must stand between BeginClass and EndClass.
  script::Registrar r(L);
  r.BeginClass<LuaServer>("LuaServer");
  r.Metamethod("__eq", LuaManager::op_Equality);
  r.Metamethod("__tostring", script::ObjectToString);
  r.Function<Configure>("Configure");
  r.Function<Startup>("Startup");
  r.Function<Stop>("Stop");
  r.Function<HeartBeat>("HeartBeat");
  r.Function<Logout>("Logout");
  r.Function<Send>("Send");
  r.Function<SendCom>("SendCom");
  r.Function<SoGetDat>("SoGetDat");
  r.Function<SoPutDat>("SoPutDat");
  r.Function<Json2So>("Json2So");
  r.Function<So2Json>("So2Json");
  r.Function<Table2So>("Table2So");
  r.Property("luaTable", GetLuaTable, SetLuaTable);
  using S = LuaServer;
  // The text given to Receiver appears only in error messages, while the last argument is the name
  // scripts use: a read of ver on a dead receiver reports "LuaServer.get_version first arg must
  // LuaServer".
  r.Property<Receiver<"version">, &S::Version, &S::set_Version>("ver");
  r.Property<Receiver<"debugTag">, &S::debugTag>("debugTag");
  r.Property<Receiver<"useUdp">, &S::UseUdp, &S::set_UseUdp>("useUdp");
  r.Property<Receiver<"stopKeepTime">, &S::stopKeepTime>("stopKeepTime");
  r.Property<Receiver<"heartBeatInterval">, &S::heartBeatInterval>("heartBeatInterval");
  r.Property<Receiver<"reconnectCount">, &S::ReconnectCount, &S::set_ReconnectCount>("reconnectCount");
  r.Property<Receiver<"connectDeltaTime">, &S::ConnectDeltaTime, &S::set_ConnectDeltaTime>("connectDeltaTime");
  r.Property<Receiver<"requestTimeout">, &S::RequestTimeout, &S::set_RequestTimeout>("requestTimeout");
  r.Property<Receiver<"emergencyInterval">, &S::EmergencyInterval, &S::set_EmergencyInterval>("emergencyInterval");
  r.Property<Receiver<"emergencyCount">, &S::EmergencyCount, &S::set_EmergencyCount>("emergencyCount");
  r.Property<Receiver<"cmdHeartBeat">, &S::CmdHeartBeat, &S::set_CmdHeartBeat>("cmdHeartBeat");
  r.Property<Receiver<"cmdCom">, &S::cmdCom>("cmdCom");
  // Reads take the float field directly, but writes go through the function that accepts whole
  // seconds.
  r.Property<Receiver<"offlineSleepTime">, &S::offlineSleepTime, &SetOfflineSleepTime>("offlineSleepTime");
  r.Property<Receiver<"isStop">, &S::IsStop>("isStop");
  // Computed from Stat() on each read, so it can not disagree with the status property.
  r.Property<Receiver<"isLogined">, &IsLogined>("isLogined");
  r.Property<Receiver<"isBackground">, &S::IsBackground>("isBackground");
  r.Property<Receiver<"status">, &S::Stat>("status");
  r.Property<Receiver<"compress">, &S::Compress, &S::set_Compress>("compress");
  r.Property<Receiver<"encrypt">, &S::Encrypt, &S::set_Encrypt>("encrypt");
  r.Property<Receiver<"debug">, &S::Debug, &S::set_Debug>("debug");
  r.Property<Receiver<"hasTask">, &S::mHasTask>("hasTask");
  r.EndClass();
}

// Stores just the function pointer and needs no Lua state; the binding itself is done when
// Register is called with one.
void LuaServerLua::Install() { LuaBindCustom::SetSlot("LuaServer", &LuaServerLua::Register); }

}  // namespace orlith
