/*
 * Runs command handlers written in Lua and converts values between Lua tables and the server's
 * data objects. Load runs the scripts, whose devserver.on calls store functions in a table kept in
 * the Lua registry and note the command names on the C++ side. Call fetches a function from that
 * table, passes it the command, parameters and user, and turns a returned table into the reply.
 * Scripts reach the server through the other devserver functions, which forward to the actions
 * given to the constructor. All of this shares one lua_State, so the helpers must leave its stack
 * balanced.
 */
#include "apps/devserver/lua_handlers.h"

#include <fmt/core.h>
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/engine/log.h"

namespace orlith::devserver {

namespace {

// Longer texts go out as long text: the short form has a 2-byte length.
constexpr size_t kMaxUtfBytes = 32767;
// Counts the tables nested below the outermost one: 32 levels convert and the next fails. This is
// also what ends the walk of a table that holds itself.
constexpr int kMaxDepth = 32;
// Above this a double no longer holds every whole number.
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

// Registry key under which the constructor stores the address of the LuaHandlers object.
const char* const kSelfKey = "orlith.devserver.handlers";

// Lua 5.1 has no lua_absindex.
int AbsIndex(lua_State* L, int index) {
  // With 5 values on the stack, -1 becomes 5. Positive indexes and pseudo-indexes such as the
  // registry's do not move with the stack top and pass unchanged.
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// The functions that scripts call are static and get only the lua_State, so they find their object
// through the registry.
LuaHandlers* Self(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kSelfKey);
  auto* self = static_cast<LuaHandlers*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return self;
}

// Message handler for lua_pcall. It runs before the failed call's stack is unwound, which is the
// only time a traceback can still be taken; level 1 leaves this function itself out of it.
int Traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  luaL_traceback(L, L, message ? message : "(error object is not a string)", 1);
  return 1;
}

void PushNumber(lua_State* L, int64_t v) {
  // A long that a double cannot hold exactly is given as its decimal text.
  if (std::abs(static_cast<double>(v)) > kExactLimit) {
    // A handler that sends such a value back sends a string, not a long, because ToData goes by
    // the Lua type.
    std::string text = std::to_string(v);
    lua_pushlstring(L, text.data(), text.size());
  } else {
    lua_pushnumber(L, static_cast<lua_Number>(v));
  }
}

void PushValue(lua_State* L, const net::TypedValue& value);

template <class T>
void PushVector(lua_State* L, const std::vector<T>& items) {
  lua_createtable(L, static_cast<int>(items.size()), 0);
  for (size_t i = 0; i < items.size(); ++i) {
    if constexpr (std::is_same_v<T, std::string>) {
      lua_pushlstring(L, items[i].data(), items[i].size());
    } else if constexpr (std::is_same_v<T, bool>) {
      lua_pushboolean(L, items[i]);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      PushNumber(L, items[i]);
    } else {
      lua_pushnumber(L, static_cast<lua_Number>(items[i]));
    }
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// The position counts nulls as well, so later items keep their places: 5, null, 7 becomes t[1] = 5
// and t[3] = 7.
void PushArray(lua_State* L, const net::DataArray& array) {
  lua_createtable(L, static_cast<int>(array.Size()), 0);
  int i = 0;
  for (const net::TypedValue& item : array.Items()) {
    ++i;
    if (item.IsNull()) continue;  // a hole: nil cannot be stored
    PushValue(L, item);
    lua_rawseti(L, -2, i);
  }
}

void PushValue(lua_State* L, const net::TypedValue& value) {
  std::visit(
      [L](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The order of the tests matters: bool and int64_t are arithmetic types too, and must be
        // caught before the general number branch, or flags would arrive as numbers and large
        // longs would lose digits.
        if constexpr (std::is_same_v<T, std::monostate>) {
          lua_pushnil(L);
        } else if constexpr (std::is_same_v<T, bool>) {
          lua_pushboolean(L, v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          PushNumber(L, v);
        } else if constexpr (std::is_arithmetic_v<T>) {
          lua_pushnumber(L, static_cast<lua_Number>(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          lua_pushlstring(L, v.data(), v.size());
        } else if constexpr (std::is_same_v<T, net::DataArrayPtr>) {
          PushArray(L, *v);
        } else if constexpr (std::is_same_v<T, net::DataObjectPtr>) {
          PushDataObject(L, *v);
        } else if constexpr (std::is_same_v<T, net::ClassObjectPtr>) {
          PushDataObject(L, *v->fields);
          // Set after the fields, so the class name wins over a field that is itself called
          // "$class". ToData::Value reads the same key to build a class object again.
          lua_pushlstring(L, v->className.data(), v->className.size());
          lua_setfield(L, -2, "$class");
        } else {
          PushVector(L, v);
        }
      },
      value.value());
}

// Lua -> data object. One walk with a key path for the error message.
struct ToData {
  lua_State* L;
  std::string error;
  // Keys from the outermost table down to the value being converted. Each step is pushed before
  // Value is called and popped after it, so Fail must run while the path still stands: a function
  // in second place of "items" gives "items.2: a function cannot be sent".
  std::vector<std::string> path;

  bool Fail(std::string what) {
    std::string at;
    for (const std::string& p : path) at += (at.empty() ? "" : ".") + p;
    error = at.empty() ? what : fmt::format("{}: {}", at, what);
    return false;
  }

  static net::TypedValue Number(lua_Number n) {
    // 3 becomes an Int, 3000000000 a Long, and 2.5 a Double. NaN fails the first comparison and
    // infinity the second, so both stay Double and never reach the integer casts.
    if (n == std::floor(n) && std::abs(n) <= kExactLimit) {
      if (n >= INT32_MIN && n <= INT32_MAX) return net::TypedValue::Int(static_cast<int32_t>(n));
      return net::TypedValue::Long(static_cast<int64_t>(n));
    }
    return net::TypedValue::Double(n);
  }

  // Keys 1..n with no others (holes allowed) make an array.
  bool IsArray(int index, size_t& length) {
    // Needs an absolute index, since lua_next works with a key on top of the stack. An early
    // return must pop that key.
    size_t count = 0, highest = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
      lua_pop(L, 1);
      if (lua_type(L, -1) != LUA_TNUMBER) {
        lua_pop(L, 1);
        return false;
      }
      lua_Number k = lua_tonumber(L, -1);
      if (k < 1 || k != std::floor(k) || k > 1e9) {
        lua_pop(L, 1);
        return false;
      }
      // Keys 1 and 10 give count 2 and highest 10, within 2 * 2 + 8 = 12, so they make an array
      // with eight nulls between. Keys 1 and 13 make an object instead. An empty table has count 0
      // and is an object too.
      ++count;
      highest = std::max(highest, static_cast<size_t>(k));
    }
    length = highest;
    // Mostly holes reads as a keyed object rather than a long run of nulls.
    return count > 0 && highest <= 2 * count + 8;
  }

  bool Value(int index, int depth, net::TypedValue& out) {
    // The code below pushes more values, which would shift a relative index. On success and on
    // failure alike the stack is left as it was found.
    index = AbsIndex(L, index);
    switch (lua_type(L, index)) {
      case LUA_TBOOLEAN: out = net::TypedValue::Bool(lua_toboolean(L, index)); return true;
      case LUA_TNUMBER: out = Number(lua_tonumber(L, index)); return true;
      case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        out = n > kMaxUtfBytes ? net::TypedValue::Text(std::string(s, n)) : net::TypedValue::UtfString(std::string(s, n));
        return true;
      }
      case LUA_TTABLE: {
        if (depth >= kMaxDepth) return Fail("nested too deep (or a table holds itself)");
        size_t length = 0;
        if (IsArray(index, length)) {
          auto array = net::DataArray::Make();
          array->Reserve(length);
          for (size_t i = 1; i <= length; ++i) {
            lua_rawgeti(L, index, static_cast<int>(i));
            net::TypedValue item;
            path.push_back(std::to_string(i));
            // A hole is not converted: the item stays as constructed and is added anyway, so the
            // items after it keep their positions.
            bool ok = lua_isnil(L, -1) || Value(-1, depth + 1, item);
            path.pop_back();
            lua_pop(L, 1);
            if (!ok) return false;
            array->Add(std::move(item));
          }
          out = net::TypedValue::Array(std::move(array));
          return true;
        }
        net::DataObjectPtr object;
        std::optional<std::string> className;
        if (!Object(index, depth + 1, object, &className)) return false;
        if (className) {
          auto klass = net::ClassObject::Make(*className);
          klass->fields = std::move(object);
          out = net::TypedValue::Class(std::move(klass));
        } else {
          out = net::TypedValue::Object(std::move(object));
        }
        return true;
      }
      default: return Fail(fmt::format("a {} cannot be sent", luaL_typename(L, index)));
    }
  }

  // A nested table with a text "$class" is a class object; `className` takes its name.
  bool Object(int index, int depth, net::DataObjectPtr& out, std::optional<std::string>* className) {
    index = AbsIndex(L, index);
    // Entries are collected first and put into the object only after sorting, because lua_next
    // gives keys in no fixed order. `out` is set only on success.
    std::vector<std::pair<std::string, net::TypedValue>> entries;
    lua_pushnil(L);
    while (lua_next(L, index)) {
      std::string key;
      if (lua_type(L, -2) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -2, &n);
        key.assign(s, n);
      } else if (lua_type(L, -2) == LUA_TNUMBER) {
        // Read without lua_tolstring, which would change the key under lua_next.
        lua_Number k = lua_tonumber(L, -2);
        // 7 becomes "7" and 1.5 becomes "1.5". Whole numbers go through int64_t so that no
        // fraction or exponent shows in the key.
        key = k == std::floor(k) && std::abs(k) <= kExactLimit ? std::to_string(static_cast<int64_t>(k))
                                                               : fmt::format("{}", k);
      } else {
        std::string type = luaL_typename(L, -2);
        lua_pop(L, 2);
        return Fail(fmt::format("a {} key cannot be sent", type));
      }
      // TableToDataObject passes no className, so in the outermost table "$class" is an ordinary
      // key. It is also ordinary when its value is not text.
      if (className && key == "$class" && lua_type(L, -1) == LUA_TSTRING) {
        *className = lua_tostring(L, -1);
        lua_pop(L, 1);
        continue;
      }
      net::TypedValue value;
      path.push_back(key);
      bool ok = Value(-1, depth, value);
      path.pop_back();
      lua_pop(L, 1);
      if (!ok) {
        // The value is already popped; this removes the key that lua_next would have used for the
        // next step.
        lua_pop(L, 1);
        return false;
      }
      entries.emplace_back(std::move(key), std::move(value));
    }
    // Sorted keys, so a reply has the same order on every run.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorting has put equal keys side by side, so comparing neighbours is enough. Duplicates can
    // arise because the number 1 and the text "1" are different keys in Lua but the same key here.
    for (size_t i = 1; i < entries.size(); ++i)
      if (entries[i].first == entries[i - 1].first) return Fail(fmt::format("key \"{}\" given twice", entries[i].first));
    auto object = net::DataObject::Make();
    object->Reserve(entries.size());
    for (auto& [key, value] : entries) object->Put(key, std::move(value));
    out = std::move(object);
    return true;
  }
};

// A user given by a script: a name or an id.
bool CheckUser(lua_State* L, int index, UserRef& user) {
  // lua_type is used because lua_isstring also accepts numbers: the text "42" must stay a name
  // while the number 42 is an id.
  if (lua_type(L, index) == LUA_TSTRING) {
    user = std::string(lua_tostring(L, index));
    return true;
  }
  if (lua_type(L, index) == LUA_TNUMBER) {
    user = static_cast<int64_t>(lua_tonumber(L, index));
    return true;
  }
  return false;
}

void PushUser(lua_State* L, const UserInfo& user) {
  lua_createtable(L, 0, 3);
  lua_pushnumber(L, static_cast<lua_Number>(user.id));
  lua_setfield(L, -2, "id");
  lua_pushlstring(L, user.name.data(), user.name.size());
  lua_setfield(L, -2, "name");
  lua_pushlstring(L, user.zone.data(), user.zone.size());
  lua_setfield(L, -2, "zone");
}

}  // namespace

// Gives either an object or an error, and callers test the object. The outermost table is never
// read as an array: {10, 20} becomes an object with the keys "1" and "2".
LuaConversion TableToDataObject(lua_State* L, int index) {
  LuaConversion result;
  if (lua_type(L, index) != LUA_TTABLE) {
    result.error = fmt::format("expected a table, got a {}", luaL_typename(L, index));
    return result;
  }
  ToData walk{L, {}, {}};
  net::DataObjectPtr object;
  if (walk.Object(index, 0, object, nullptr)) result.object = std::move(object);
  else result.error = walk.error;
  return result;
}

// Leaves one new table on top of the stack. Null entries are left out, so a script reads them as
// nil, just like keys that were never sent. Keys are pushed with their length, which keeps any
// zero bytes in them.
void PushDataObject(lua_State* L, const net::DataObject& object) {
  lua_createtable(L, 0, static_cast<int>(object.Size()));
  for (const net::DataObject::Entry& entry : object.Entries()) {
    if (entry.value.IsNull()) continue;
    lua_pushlstring(L, entry.key.data(), entry.key.size());
    PushValue(L, entry.value);
    lua_rawset(L, -3);
  }
}

LuaHandlers::LuaHandlers(ScriptActions actions) : actions_(std::move(actions)) {
  L_ = luaL_newstate();
  luaL_openlibs(L_);
  // The address itself is stored, so this object must not move while the state is in use. It has
  // to be there before a script runs, since devserver.on looks it up.
  lua_pushlightuserdata(L_, this);
  lua_setfield(L_, LUA_REGISTRYINDEX, kSelfKey);
  lua_newtable(L_);
  // The reference keeps the table from being collected and lets it be fetched by number, out of
  // the scripts' sight.
  handlers_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  static const luaL_Reg kFunctions[] = {
      {"on", LuaOn}, {"push", LuaPush}, {"kick", LuaKick}, {"users", LuaUsers}, {"log", LuaLog}, {nullptr, nullptr}};
  lua_newtable(L_);
  luaL_register(L_, nullptr, kFunctions);
  lua_setglobal(L_, "devserver");
}

LuaHandlers::~LuaHandlers() {
  if (L_) lua_close(L_);
}

bool LuaHandlers::Load(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".lua") files.push_back(entry.path());
  if (ec) {
    error = fmt::format("{}: {}", folder.string(), ec.message());
    return false;
  }
  // Directory order is unspecified; sorting fixes the order in which scripts run. It matters when
  // two files register the same command, because the later one replaces the earlier.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    lua_pushcfunction(L_, Traceback);
    // The position of Traceback, passed to lua_pcall as its message handler. Cutting the stack to
    // base - 1 removes it along with whatever the load or call left above it.
    int base = lua_gettop(L_);
    int status = luaL_loadfile(L_, file.string().c_str());
    if (status == 0) status = lua_pcall(L_, 0, 0, base);
    if (status != 0) {
      const char* message = lua_tostring(L_, -1);
      // The text is copied before the stack is cut, since the pointer belongs to a Lua string that
      // may be collected afterwards. Loading ends at the first bad file; handlers registered
      // before it stay.
      error = fmt::format("{}: {}", file.string(), message ? message : "error");
      lua_settop(L_, base - 1);
      return false;
    }
    lua_settop(L_, base - 1);
    engine::Log::Info(fmt::format("devserver: loaded handlers from {}", file.filename().string()));
  }
  return true;
}

// Answered from the C++ names alone, without touching the Lua stack.
bool LuaHandlers::Has(std::string_view command) const { return commands_.find(command) != commands_.end(); }

std::vector<std::string> LuaHandlers::Commands() const {
  std::vector<std::string> commands;
  lua_rawgeti(L_, LUA_REGISTRYINDEX, handlers_);
  lua_pushnil(L_);
  while (lua_next(L_, -2)) {
    lua_pop(L_, 1);
    // Reading the key with lua_tostring is harmless here because LuaOn stores text keys only; a
    // number key would be converted in place and upset lua_next.
    commands.emplace_back(lua_tostring(L_, -1));
  }
  lua_pop(L_, 1);
  std::sort(commands.begin(), commands.end());
  return commands;
}

LuaHandlers::Outcome LuaHandlers::Call(const std::string& command, const net::DataObject& params,
                                       const UserInfo& user) {
  Outcome outcome;
  int top = lua_gettop(L_);
  lua_pushcfunction(L_, Traceback);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, handlers_);
  lua_getfield(L_, -1, command.c_str());
  // Taking out the handlers table puts the function directly above Traceback, which sits at top +
  // 1. The three arguments pushed next must follow the function without a gap.
  lua_remove(L_, -2);
  if (!lua_isfunction(L_, -1)) {
    lua_settop(L_, top);
    outcome.error = fmt::format("no handler for \"{}\"", command);
    return outcome;
  }
  lua_pushlstring(L_, command.data(), command.size());
  PushDataObject(L_, params);
  PushUser(L_, user);
  // Three outcomes follow: a table becomes the reply, nil leaves both reply and error empty, and
  // anything else, a script error included, sets the error. The error text is copied before the
  // stack is reset below.
  if (lua_pcall(L_, 3, 1, top + 1) != 0) {
    const char* message = lua_tostring(L_, -1);
    outcome.error = message ? message : "error";
  } else if (lua_istable(L_, -1)) {
    LuaConversion reply = TableToDataObject(L_, -1);
    if (reply.object) outcome.reply = std::move(reply.object);
    else outcome.error = fmt::format("reply of \"{}\": {}", command, reply.error);
  } else if (!lua_isnil(L_, -1)) {
    outcome.error = fmt::format("handler of \"{}\" returned a {}; expected a table or nothing", command,
                                luaL_typename(L_, -1));
  }
  lua_settop(L_, top);
  return outcome;
}

// devserver.on(command, function)
int LuaHandlers::LuaOn(lua_State* L) {
  const char* command = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  if (!*command) return luaL_argerror(L, 1, "the command must not be empty");
  LuaHandlers* self = Self(L);
  // Registering a command again replaces its function, while the name is already known to
  // commands_.
  lua_rawgeti(L, LUA_REGISTRYINDEX, self->handlers_);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  size_t length = 0;
  lua_tolstring(L, 1, &length);  // a string by now: checkstring turned a number into one
  self->commands_.emplace(command, length);
  return 0;
}

// devserver.push(user, command, params) -> delivered
int LuaHandlers::LuaPush(lua_State* L) {
  UserRef user;
  if (!CheckUser(L, 1, user)) return luaL_argerror(L, 1, "expected a user name or id");
  const char* command = luaL_checkstring(L, 2);
  // Parameters left out or given as nil go out as an empty object, so the action always gets an
  // object.
  net::DataObjectPtr params = net::DataObject::Make();
  if (!lua_isnoneornil(L, 3)) {
    LuaConversion converted = TableToDataObject(L, 3);
    if (!converted.object) {
      lua_pushfstring(L, "devserver.push: %s", converted.error.c_str());
      return lua_error(L);
    }
    params = std::move(converted.object);
  }
  LuaHandlers* self = Self(L);
  // Without a push action the script is told false, the same as for a message that was not
  // delivered.
  bool delivered = self->actions_.push && self->actions_.push(user, command, std::move(params));
  lua_pushboolean(L, delivered);
  return 1;
}

// devserver.kick(user, code) -> found
int LuaHandlers::LuaKick(lua_State* L) {
  UserRef user;
  if (!CheckUser(L, 1, user)) return luaL_argerror(L, 1, "expected a user name or id");
  lua_Number code = luaL_checknumber(L, 2);
  // Tested before the cast to int, so 1.5 and 256 raise an error in the script instead of being
  // cut to another code.
  if (code != std::floor(code) || code < 0 || code > 255) return luaL_argerror(L, 2, "expected a code from 0 to 255");
  LuaHandlers* self = Self(L);
  bool found = self->actions_.kick && self->actions_.kick(user, static_cast<int>(code));
  lua_pushboolean(L, found);
  return 1;
}

// devserver.users() -> {{id, name, zone}, ...}
int LuaHandlers::LuaUsers(lua_State* L) {
  LuaHandlers* self = Self(L);
  std::vector<UserInfo> users;
  // Without a users action the script gets an empty table rather than nil, so it can loop over the
  // result untested.
  if (self->actions_.users) users = self->actions_.users();
  lua_createtable(L, static_cast<int>(users.size()), 0);
  for (size_t i = 0; i < users.size(); ++i) {
    PushUser(L, users[i]);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// devserver.log(text)
int LuaHandlers::LuaLog(lua_State* L) {
  size_t n = 0;
  // The length is taken along so that a text holding zero bytes is logged whole.
  const char* text = luaL_checklstring(L, 1, &n);
  engine::Log::Info(fmt::format("devserver: [lua] {}", std::string_view(text, n)));
  return 0;
}

}  // namespace orlith::devserver
