// apps/devserver/lua_handlers.h
#pragma once
// Extension handlers written in Lua. Every *.lua file of a folder runs once, in name
// order, in one LuaJIT state; a script registers handlers with
//   devserver.on(command, function(command, params, user) ... end)
// A handler gets its parameters as a table and the user as {id, name, zone}. It
// returns a table to reply, or nothing to stay silent; through the devserver table
// it can also push events to users, kick them with a reason code and list them.
//
// Not locked: the server calls every function of this class, and the scripts call
// back into the server, under the server's one lock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/net/data_object.h"

struct lua_State;

namespace orlith::devserver {

struct UserInfo {
  int64_t id = 0;
  std::string name;
  std::string zone;
};

// A user named by a script: by name (text) or by id (number).
using UserRef = std::variant<std::string, int64_t>;

// What scripts may ask of the server.
struct ScriptActions {
  std::function<bool(const UserRef& user, const std::string& command, net::DataObjectPtr params)> push;
  std::function<bool(const UserRef& user, int code)> kick;
  std::function<std::vector<UserInfo>()> users;
};

class LuaHandlers {
 public:
  explicit LuaHandlers(ScriptActions actions);
  ~LuaHandlers();
  LuaHandlers(const LuaHandlers&) = delete;
  LuaHandlers& operator=(const LuaHandlers&) = delete;

  // Runs the folder's scripts. False with `error` naming the file on the first failure.
  bool Load(const std::filesystem::path& folder, std::string& error);
  bool Has(std::string_view command) const;
  std::vector<std::string> Commands() const;

  struct Outcome {
    net::DataObjectPtr reply;  // null: the handler chose not to reply
    std::string error;         // set when the handler failed
  };
  Outcome Call(const std::string& command, const net::DataObject& params, const UserInfo& user);

 private:
  static int LuaOn(lua_State* L);
  static int LuaPush(lua_State* L);
  static int LuaKick(lua_State* L);
  static int LuaUsers(lua_State* L);
  static int LuaLog(lua_State* L);

  ScriptActions actions_;
  lua_State* L_ = nullptr;
  int handlers_ = 0;  // registry reference of the command -> function table
  // The table's keys: handlers are only ever added, and the table is not reachable from
  // scripts, so Has asks this instead of the state on every request.
  std::set<std::string, std::less<>> commands_;
};

// The Lua value at `index` as a data object: tables with keys 1..n become data
// arrays, other tables objects. Errors name the key path. For the handlers and their tests.
struct LuaConversion {
  net::DataObjectPtr object;
  std::string error;
};
LuaConversion TableToDataObject(lua_State* L, int index);
// Pushes a table holding the object's values (see docs/devserver.md for the mapping).
void PushDataObject(lua_State* L, const net::DataObject& object);

}  // namespace orlith::devserver
