/*
 * Exposes WebDownTask to Lua scripts. The functions follow one pattern: check the arguments, get
 * the task from stack slot 1 through Self, call the C++ member, and return how many values were
 * pushed. New is the exception, since it has no task yet and takes its first argument from slot 1.
 * Register ties the functions to their script names.
 */
#include "assets/web/lua/web_down_task_lua.h"

#include <string>

#include "assets/web/web_down_task.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"

namespace orlith {

namespace {

constexpr std::string_view kClass = "WebDownTask";

WebDownTask* Self(lua_State* L, std::string_view member) {
  // The count is tested first, so that CheckObject is asked about a slot that exists.
  if (lua_gettop(L) < 1) script::InvalidArguments(L, kClass, member);
  WebDownTask* self = script::CheckObject<WebDownTask>(L, 1);
  if (!self) script::InvalidArguments(L, kClass, member);
  return self;
}

int New(lua_State* L) {
  // lua_type is stricter than lua_isstring and lua_isnumber, which accept values Lua could
  // convert: a number is refused as url, and the text "64" as block.
  if (lua_gettop(L) != 3 || lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TSTRING ||
      lua_type(L, 3) != LUA_TNUMBER) {
    script::InvalidCtorArguments(L, kClass);
  }
  // The target file: a path the system would cut at a NUL is refused, and no task is made.
  const auto path = script::CheckPath(L, 2, "WebDownTask.New");
  if (!path) {
    lua_pushnil(L);
    return 1;
  }
  // The texts are copied into std::string, so the task does not depend on memory that Lua may
  // collect.
  auto task = WebDownTask::New(std::string(script::CheckString(L, 1)), std::string(*path), script::CheckInteger(L, 3));
  script::PushObject(L, task);
  return 1;
}

int Reset(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "Reset");
  Self(L, "Reset")->Reset();
  return 0;
}

int GetUrl(lua_State* L) {
  script::PushString(L, Self(L, "url")->url());
  return 1;
}
int SetUrl(lua_State* L) {
  // An assignment brings two values: the task in slot 1 and the new value in slot 2.
  script::CheckArgs(L, 2, kClass, "url");
  Self(L, "url")->set_url(std::string(script::CheckString(L, 2)));
  return 0;
}
int GetPath(lua_State* L) {
  script::PushString(L, Self(L, "path")->path());
  return 1;
}
int SetPath(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "path");
  // The task is checked before the path, so a wrong object raises an error before CheckPath can
  // warn.
  WebDownTask* self = Self(L, "path");
  // A refused path leaves the one the task had.
  if (const auto path = script::CheckPath(L, 2, "WebDownTask.path")) self->set_path(std::string(*path));
  return 0;
}
int GetBlock(lua_State* L) {
  lua_pushnumber(L, Self(L, "block")->block());
  return 1;
}
int SetBlock(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "block");
  Self(L, "block")->set_block(script::CheckInteger(L, 2));
  return 0;
}
int GetProcessMsg(lua_State* L) {
  script::PushString(L, Self(L, "processMsg")->processMsg());
  return 1;
}
int SetProcessMsg(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "processMsg");
  Self(L, "processMsg")->set_processMsg(std::string(script::CheckString(L, 2)));
  return 0;
}
int GetSize(lua_State* L) {
  // A double is exact for whole numbers only up to 2^53, so the byte count goes over as an Int64
  // value, unlike sizekb.
  script::PushInt64(L, Self(L, "size")->size());
  return 1;
}
int GetSizeKb(lua_State* L) {
  lua_pushnumber(L, Self(L, "sizekb")->sizekb());
  return 1;
}
int GetProcess(lua_State* L) {
  lua_pushnumber(L, Self(L, "process")->process());
  return 1;
}
int GetIsDone(lua_State* L) {
  lua_pushboolean(L, Self(L, "isDone")->isDone());
  return 1;
}
int GetIsTimeOut(lua_State* L) {
  lua_pushboolean(L, Self(L, "isTimeOut")->isTimeOut());
  return 1;
}
int GetError(lua_State* L) {
  lua_pushboolean(L, Self(L, "error")->error());
  return 1;
}

}  // namespace

void WebDownTaskLua::Register(lua_State* L) {
  script::Registrar r(L);
  // The Begin and End calls must nest: what is registered between BeginClass and EndClass belongs
  // to this class.
  r.BeginModule();
  r.BeginClass<WebDownTask>(kClass);
  r.Function("New", New);
  r.Function("Reset", Reset);
  r.Property("url", GetUrl, SetUrl);
  r.Property("path", GetPath, SetPath);
  r.Property("block", GetBlock, SetBlock);
  r.Property("processMsg", GetProcessMsg, SetProcessMsg);
  // From here on the properties have a getter only, so they are registered without a way to write
  // them.
  r.Property("size", GetSize);
  r.Property("sizekb", GetSizeKb);
  r.Property("process", GetProcess);
  r.Property("isDone", GetIsDone);
  r.Property("isTimeOut", GetIsTimeOut);
  r.Property("error", GetError);
  // Lua consults __eq when == compares two separate userdata, so two script handles are compared
  // by ObjectEquals and not just by handle identity.
  r.Metamethod("__eq", script::ObjectEquals);
  r.EndClass();
  r.EndModule();
}

}  // namespace orlith
