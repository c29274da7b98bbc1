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
  if (!self) throw std::invalid_argument(std::string(message));
  return self;
}

template <size_t N>
struct Word {
  char text[N];
  constexpr Word(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <Word W>
LuaServer* Reader(lua_State* L) {
  script::CheckCount(L, 1);
  LuaServer* self = script::CheckObject<LuaServer>(L, 1);
  if (!self) throw std::invalid_argument(fmt::format("LuaServer.get_{} first arg must LuaServer", W.text));
  return self;
}

template <Word W>
LuaServer* Writer(lua_State* L) {
  script::CheckCount(L, 2);
  LuaServer* self = script::CheckObject<LuaServer>(L, 1);
  if (!self) throw std::invalid_argument(fmt::format("LuaServer.set_{} first arg must LuaServer", W.text));
  return self;
}

[[noreturn]] void CountMismatch(std::string_view member, int n) {
  throw std::invalid_argument(fmt::format("LuaServer.{} arg count [{}] not match", member, n));
}

std::string Text(lua_State* L, int index) { return std::string(script::CheckString(L, index)); }

void PushSerial(lua_State* L, const std::optional<int32_t>& serial, int& results) {
  if (serial) {
    lua_pushinteger(L, *serial);
    results = 1;
  }
}

// ---- functions

int Configure(lua_State* L) {
  const int n = lua_gettop(L);
  if (n <= 3) CountMismatch("Configure", n);
  LuaServer* self = Self(L, "LuaServer.Configure first arg must be LuaServer");
  if (n > 7) CountMismatch("Configure", n);
  std::string host = Text(L, 2);
  int32_t port = script::CheckInteger(L, 3);
  std::string zone = Text(L, 4);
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
  if (self->NotReady()) return 0;
  std::string cmd = Text(L, 2);
  if (cmd.empty()) {
    engine::Log::Error("LuaServer.Send cmd can not be null or empty");
    return 0;
  }
  net::DataObjectPtr dat;
  int callback = 0;
  if (n > 2) {
    switch (lua_type(L, 3)) {
      case LUA_TSTRING: dat = DataObjectUtil::JsonToDataObject(script::CheckString(L, 3)); break;
      case LUA_TTABLE: dat = LuaServer::LuaTableToDataObject(L, 3); break;
      case LUA_TFUNCTION: callback = 3; break;
      case LUA_TUSERDATA:
        if (auto object = data_object_lua::ToDataObject(L, 3)) {
          dat = std::move(object);
        } else if (auto array = data_object_lua::ToDataArray(L, 3)) {
          dat = net::DataObject::Make();
          dat->PutDataArray("dat", std::move(array));
        }
        break;
      default: break;
    }
    if (n > 3 && lua_isfunction(L, 4)) callback = 4;
  }
  int results = 0;
  PushSerial(L, self->ScriptSend(L, cmd, std::move(dat), callback, n), results);
  return results;
}

int SendCom(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) CountMismatch("Function", n);
  LuaServer* self = Self(L, "LuaServer.Function first arg must be LuaServer");
  // Six or more arguments fit none of the call forms.
  if (n > 5) CountMismatch("Function", n);
  if (self->NotReady()) return 0;
  std::string cmd = self->cmdCom, func, args;
  int callback = 0;
  switch (n) {
    case 2: func = Text(L, 2); break;
    case 3:
      func = Text(L, 2);
      args = Text(L, 3);
      break;
    case 4:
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
  int32_t compress = n >= 3 ? script::CheckInteger(L, 3) : 0;
  bool encrypt = n >= 4 ? script::CheckBoolean(L, 4) : false;
  if (object) Server::DataObjectPutData(*object, text ? std::string(*text) : std::string(), compress, encrypt);
  return 0;
}

int Json2So(lua_State* L) {
  if (lua_gettop(L) != 1) throw std::invalid_argument("LuaServer.Json2So(string) arg not match");
  data_object_lua::PushDataObject(L, DataObjectUtil::JsonToDataObject(script::CheckString(L, 1)));
  return 1;
}

int So2Json(lua_State* L) {
  if (lua_gettop(L) != 1) {
    throw std::invalid_argument(fmt::format("LuaServer.So2Json({}) arg not match", net::DataObject::kTypeName));
  }
  net::DataObjectPtr object = data_object_lua::CheckDataObject(L, 1);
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
  if (lua_gettop(L) == 0) throw std::invalid_argument("LuaServer.get_luaTable need arg 1");
  Self(L, "LuaServer.get_luaTable first arg must be LuaServer")->PushTable(L);
  return 1;
}

int SetLuaTable(lua_State* L) {
  if (lua_gettop(L) < 2) throw std::invalid_argument("LuaServer.set_luaTable need arg 2");
  LuaServer* self = Self(L, "LuaServer.set_luaTable first arg must be LuaServer");
  if (lua_isnil(L, 2)) {
    self->OnDispose();
    return 0;
  }
  if (!lua_istable(L, 2)) {
    script::RaiseError(L, "LuaServer.set_luaTable(LuaTable table = null), the arg 2 must be LuaTable or nil");
  }
  lua_settop(L, 2);
  if (!self->BindTable(L)) {
    script::RaiseError(L, "LuaServer.set_luaTable(LuaTable table = null), the State was Disposed");
  }
  return 0;
}

// ---- properties

#define LUASERVER_INT_PROPERTY(Fn, WordText, GetExpr, SetStmt)  \
  int Get_##Fn(lua_State* L) {                                  \
    LuaServer* self = Reader<WordText>(L);                      \
    lua_pushinteger(L, (GetExpr));                              \
    return 1;                                                   \
  }                                                             \
  int Set_##Fn(lua_State* L) {                                  \
    LuaServer* self = Writer<WordText>(L);                      \
    int32_t v = script::CheckInteger(L, 2);                     \
    SetStmt;                                                    \
    return 0;                                                   \
  }

#define LUASERVER_BOOL_PROPERTY(Fn, WordText, GetExpr, SetStmt) \
  int Get_##Fn(lua_State* L) {                                  \
    LuaServer* self = Reader<WordText>(L);                      \
    lua_pushboolean(L, (GetExpr) ? 1 : 0);                      \
    return 1;                                                   \
  }                                                             \
  int Set_##Fn(lua_State* L) {                                  \
    LuaServer* self = Writer<WordText>(L);                      \
    bool v = script::CheckBoolean(L, 2);                        \
    SetStmt;                                                    \
    return 0;                                                   \
  }

#define LUASERVER_TEXT_PROPERTY(Fn, WordText, GetExpr, SetStmt) \
  int Get_##Fn(lua_State* L) {                                  \
    LuaServer* self = Reader<WordText>(L);                      \
    script::PushString(L, (GetExpr));                           \
    return 1;                                                   \
  }                                                             \
  int Set_##Fn(lua_State* L) {                                  \
    LuaServer* self = Writer<WordText>(L);                      \
    std::string_view v = script::CheckString(L, 2);             \
    SetStmt;                                                    \
    return 0;                                                   \
  }

#define LUASERVER_READ_ONLY(Fn, WordText, PushStmt) \
  int Get_##Fn(lua_State* L) {                      \
    LuaServer* self = Reader<WordText>(L);          \
    PushStmt;                                       \
    return 1;                                       \
  }

LUASERVER_INT_PROPERTY(ver, "version", self->Version(), self->set_Version(v))
LUASERVER_TEXT_PROPERTY(debugTag, "debugTag", self->debugTag, self->debugTag = std::string(v))
LUASERVER_BOOL_PROPERTY(useUdp, "useUdp", self->UseUdp(), self->set_UseUdp(v))
LUASERVER_INT_PROPERTY(stopKeepTime, "stopKeepTime", self->stopKeepTime, self->stopKeepTime = v)
LUASERVER_INT_PROPERTY(heartBeatInterval, "heartBeatInterval", self->heartBeatInterval, self->heartBeatInterval = v)
LUASERVER_INT_PROPERTY(reconnectCount, "reconnectCount", self->ReconnectCount(), self->set_ReconnectCount(v))
LUASERVER_INT_PROPERTY(connectDeltaTime, "connectDeltaTime", self->ConnectDeltaTime(),
                       self->set_ConnectDeltaTime(v))
LUASERVER_INT_PROPERTY(requestTimeout, "requestTimeout", self->RequestTimeout(), self->set_RequestTimeout(v))
LUASERVER_INT_PROPERTY(emergencyInterval, "emergencyInterval", self->EmergencyInterval(),
                       self->set_EmergencyInterval(v))
LUASERVER_INT_PROPERTY(emergencyCount, "emergencyCount", self->EmergencyCount(), self->set_EmergencyCount(v))
LUASERVER_TEXT_PROPERTY(cmdHeartBeat, "cmdHeartBeat", self->CmdHeartBeat(), self->set_CmdHeartBeat(v))
LUASERVER_TEXT_PROPERTY(cmdCom, "cmdCom", self->cmdCom, self->cmdCom = std::string(v))
LUASERVER_INT_PROPERTY(compress, "compress", self->Compress(), self->set_Compress(v))
LUASERVER_BOOL_PROPERTY(encrypt, "encrypt", self->Encrypt(), self->set_Encrypt(v))
LUASERVER_BOOL_PROPERTY(debug, "debug", self->Debug(), self->set_Debug(v))
LUASERVER_BOOL_PROPERTY(hasTask, "hasTask", self->mHasTask, self->mHasTask = v)
LUASERVER_READ_ONLY(isStop, "isStop", lua_pushboolean(L, self->IsStop()))
LUASERVER_READ_ONLY(isLogined, "isLogined", lua_pushboolean(L, self->Stat() == Server::Status::Logined))
LUASERVER_READ_ONLY(isBackground, "isBackground", lua_pushboolean(L, self->IsBackground()))
LUASERVER_READ_ONLY(status, "status", lua_pushinteger(L, static_cast<int>(self->Stat())))

int Get_offlineSleepTime(lua_State* L) {
  LuaServer* self = Reader<"offlineSleepTime">(L);
  lua_pushnumber(L, self->offlineSleepTime);
  return 1;
}
int Set_offlineSleepTime(lua_State* L) {
  LuaServer* self = Writer<"offlineSleepTime">(L);
  self->offlineSleepTime = static_cast<float>(script::CheckInteger(L, 2));
  return 0;
}

}  // namespace

void LuaServerLua::Register(lua_State* L) {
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
#define LUASERVER_RW(Fn) r.Property(#Fn, Get_##Fn, Set_##Fn)
  LUASERVER_RW(ver);
  LUASERVER_RW(debugTag);
  LUASERVER_RW(useUdp);
  LUASERVER_RW(stopKeepTime);
  LUASERVER_RW(heartBeatInterval);
  LUASERVER_RW(reconnectCount);
  LUASERVER_RW(connectDeltaTime);
  LUASERVER_RW(requestTimeout);
  LUASERVER_RW(emergencyInterval);
  LUASERVER_RW(emergencyCount);
  LUASERVER_RW(cmdHeartBeat);
  LUASERVER_RW(cmdCom);
  LUASERVER_RW(offlineSleepTime);
#undef LUASERVER_RW
  r.Property("isStop", Get_isStop);
  r.Property("isLogined", Get_isLogined);
  r.Property("isBackground", Get_isBackground);
  r.Property("status", Get_status);
  r.Property("compress", Get_compress, Set_compress);
  r.Property("encrypt", Get_encrypt, Set_encrypt);
  r.Property("debug", Get_debug, Set_debug);
  r.Property("hasTask", Get_hasTask, Set_hasTask);
  r.EndClass();
}

void LuaServerLua::Install() { LuaBindCustom::SetSlot("LuaServer", &LuaServerLua::Register); }

}  // namespace orlith
