#include "session/lua_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "session/lua/data_object_lua.h"
#include "session/data_object_util.h"
#include "platform/engine/log.h"
#include "platform/net/data_codec.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"
#include "platform/script/state.h"
#include "platform/script/universe_lock.h"
#include "platform/script/value_types.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaServer, "Orlith.LuaServer", "Orlith.Core")

namespace {

constexpr std::string_view kNotSet = "LuaServer.luaTable not set";

// Sets the stack top back on every way out. A hook is an entry into the universe:
// it is locked while runs may share it, and only then is the top ours to read.
class TopGuard {
 public:
  explicit TopGuard(lua_State* L) : L_(L), universe_(L), top_(L ? lua_gettop(L) : 0) {}
  // For a caller that read the top while it already held the universe.
  TopGuard(lua_State* L, int top) : L_(L), universe_(L), top_(top) {}
  ~TopGuard() {
    if (L_) lua_settop(L_, top_);
  }
  TopGuard(const TopGuard&) = delete;
  TopGuard& operator=(const TopGuard&) = delete;

  int top() const { return top_; }

 private:
  lua_State* L_;
  script::UniverseGuard universe_;
  int top_;
};

void EnsureStack(lua_State* L, int n) {
  if (!lua_checkstack(L, n)) throw std::runtime_error("LuaServer: the Lua stack cannot grow");
}

void PushText(lua_State* L, std::string_view text) { lua_pushlstring(L, text.data(), text.size()); }

// The default text of a double: 3 gives 3, 2.5 gives 2.5.
std::string NumberKey(double d) { return fmt::format("{}", d); }

// NumberKey written into `buffer` (the longest double text is 24 characters).
std::string_view NumberKey(double d, std::array<char, 32>& buffer) {
  const auto written = fmt::format_to_n(buffer.data(), buffer.size(), "{}", d);
  return {buffer.data(), std::min(written.size, buffer.size())};
}

// A 64-bit integer box (either sign) as its bits.
std::optional<int64_t> BoxedLong(lua_State* L, int index) {
  int code = script::ValueTypeOf(L, index);
  if (code == script::ValueTypeCode::Int64) return script::CheckInt64(L, index);
  if (code == script::ValueTypeCode::UInt64) return static_cast<int64_t>(script::CheckUInt64(L, index));
  return std::nullopt;
}

// A userdata value: a 64-bit box, a data object or array, a boxed dynamic value,
// anything else null.
net::TypedValue UserdataValue(lua_State* L, int index) {
  if (auto bits = BoxedLong(L, index)) return net::TypedValue::Long(*bits);
  if (auto object = data_object_lua::ToDataObject(L, index)) return net::TypedValue::Object(std::move(object));
  if (auto array = data_object_lua::ToDataArray(L, index)) return net::TypedValue::Array(std::move(array));
  if (const engine::Value* boxed = script::detail::ToValueBox(L, index)) return LuaServer::Object2DataValue(*boxed);
  return net::TypedValue::Null();
}

// What a table's value becomes: a Scalar has a data form of its own (a boolean,
// number, string, userdata or boxed 64-bit integer), a Table is descended into, and
// None has no data form (functions, threads, light userdata, nil): a map drops
// those, a sequence holds null for them.
enum class ValueKind { Scalar, Table, None };

ValueKind KindOf(lua_State* L, int index, int type) {
  switch (type) {
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
    case LUA_TUSERDATA: return ValueKind::Scalar;
    case LUA_TTABLE: return BoxedLong(L, index) ? ValueKind::Scalar : ValueKind::Table;
    default: return ValueKind::None;
  }
}

// Writes the data form of a Scalar (of Lua type `type`) into `out`, in place.
void WriteScalar(lua_State* L, int index, int type, net::TypedValue& out) {
  switch (type) {
    case LUA_TBOOLEAN: out = net::TypedValue::Bool(lua_toboolean(L, index) != 0); return;
    case LUA_TNUMBER: out = LuaServer::LuaNumber(lua_tonumber(L, index)); return;
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      out.Emplace<std::string>(net::DataType::UtfString).assign(s, n);
      return;
    }
    case LUA_TUSERDATA: out = UserdataValue(L, index); return;
    default: out = net::TypedValue::Long(BoxedLong(L, index).value_or(0)); return;
  }
}

// A map's value under `key`: a new entry at the end, or the one a key of the same
// text (a number key and its string) already made, replaced in place.
void PutScalar(lua_State* L, int index, int type, net::DataObject& object, std::string_view key) {
  if (net::TypedValue* slot = object.AddSlot(key)) {
    WriteScalar(L, index, type, *slot);
    return;
  }
  net::TypedValue value;
  WriteScalar(L, index, type, value);
  object.Put(key, std::move(value));
}

// Room for the keys of a small request and the task serial the session adds, so that
// the common request allocates its object's entries once.
constexpr size_t kRequestRoom = 4;

// Sequence elements past this count could not travel: each takes at least one byte
// of a message.
constexpr double kMaxElements = static_cast<double>(net::kDefaultMaxMessageSize);

// The element count of the table at `table` taken as a sequence, 0 for a map. `#`
// decides which it is, but stops at a hole: the count runs to the largest positive
// whole key, so holes become nulls. The keys a sequence drops (of other kinds, or
// past kMaxElements) are named in a warning.
int SequenceLength(lua_State* L, int table) {
  if (lua_objlen(L, table) == 0) return 0;
  EnsureStack(L, 3);
  double highest = 0;
  std::string keys;
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (lua_type(L, -2) == LUA_TNUMBER) {
      const double d = lua_tonumber(L, -2);
      if (d >= 1 && d <= kMaxElements && std::floor(d) == d) {
        highest = std::max(highest, d);
        lua_settop(L, -2);
        continue;
      }
    }
    if (!keys.empty()) keys += ", ";
    switch (lua_type(L, -2)) {
      case LUA_TNUMBER: keys += NumberKey(lua_tonumber(L, -2)); break;
      case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L, -2, &n);
        keys.append(s, n);
        break;
      }
      default: keys += std::string("(") + lua_typename(L, lua_type(L, -2)) + ")";
    }
    lua_settop(L, -2);
  }
  const int length = static_cast<int>(highest);
  if (!keys.empty()) {
    engine::Log::Warning(fmt::format("LuaTable to {}, a table with {} elements in sequence drops its other keys: {}",
                                     net::DataObject::kTypeName, length, keys));
  }
  return length;
}

// Stack room a call takes from BeginCall on: the table, the handler, the function,
// the table as first argument and the hooks' arguments, the most being five.
constexpr int kCallRoom = 12;

// BeginCall with the handler and the field's name pushed by push.
template <class Push>
bool BeginWith(const LuaServer& server, lua_State* L, int top, Push push) {
  if (!L || !server.BoundState()) {
    engine::Log::Warning(kNotSet);
    return false;
  }
  EnsureStack(L, kCallRoom);
  if (lua_gettop(L) != top) lua_settop(L, top);
  lua_rawgeti(L, LUA_REGISTRYINDEX, server.TableRef());
  push();
  lua_gettable(L, top + 1);
  if (!lua_isfunction(L, -1)) return false;
  lua_pushvalue(L, top + 1);
  return true;
}

void WarnNested() {
  engine::Log::Warning(fmt::format("LuaTable to {}, table can not Nested", net::DataObject::kTypeName));
}

}  // namespace

LuaServer::LuaServer() = default;
LuaServer::~LuaServer() = default;

// ---------------------------------------------------------------------------
// The session table

lua_State* LuaServer::BoundState() const {
  if (!mLuaState || mTableRef <= 0) return nullptr;
  return mLuaState.L();
}

bool LuaServer::BindTable(lua_State* L) {
  script::LuaState* state = script::LuaState::From(L);
  if (!state || !state->L()) return false;
  OnDispose();
  // A "Dispose" that bound a table of its own loses to this binding; its references
  // go, or they would pin that table for the life of the state.
  ReleaseTable();
  mLuaState = state->Handle();
  mTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  // A reference left at 0 (no room on the stack) is made again at each call instead.
  if (lua_checkstack(L, 4)) {
    for (int i = 0; i < kHookCount; ++i) {
      PushText(L, kHookNames[i]);
      mNameRefs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    script::PushTraceback(L);
    mTracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    mObjectMetaRef = data_object_lua::RefObjectMeta(L);
  }
  return true;
}

void LuaServer::UnrefAll(lua_State* L) {
  script::UniverseGuard universe(L);  // also from outside any call (a shutdown)
  if (L && mTableRef > 0) luaL_unref(L, LUA_REGISTRYINDEX, mTableRef);
  mTableRef = 0;
  auto unref = [L](int& ref) {
    if (L && ref > 0) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    ref = 0;
  };
  for (int& ref : mNameRefs) unref(ref);
  unref(mTracebackRef);
  unref(mObjectMetaRef);
  for (TextRef& text : mCommandRefs) {
    unref(text.ref);
    text.text.clear();
  }
}

void LuaServer::PushCommand(lua_State* L, const std::string& command) {
  for (const TextRef& text : mCommandRefs) {
    if (text.ref > 0 && text.text == command) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, text.ref);
      return;
    }
  }
  PushText(L, command);
  // Replies mostly carry the few commands the scripts send: each is made a Lua
  // string once while it stays among the last few seen.
  TextRef& slot = mCommandRefs[mCommandNext];
  mCommandNext = (mCommandNext + 1) % kCommandRefs;
  if (slot.ref > 0) luaL_unref(L, LUA_REGISTRYINDEX, slot.ref);
  lua_pushvalue(L, -1);
  slot.ref = luaL_ref(L, LUA_REGISTRYINDEX);
  slot.text = slot.ref > 0 ? command : std::string();
}

void LuaServer::ReleaseTable() {
  UnrefAll(mLuaState ? mLuaState.L() : nullptr);
  mLuaState.Reset();
}

void LuaServer::OnDispose() {
  if (!mLuaState) return;
  lua_State* L = mLuaState.L();
  if (!L || mTableRef <= 0) {
    UnrefAll(L);
    mLuaState.Reset();
    return;
  }
  TopGuard guard(L);
  const bool callable = BeginHook(L, HookIndex(FN_DISPOSE), guard.top());
  // The binding goes first, also without "Dispose": the hooks must stop calling the
  // table. During the call the table stays on the stack, and a Dispose that binds
  // again starts clean.
  UnrefAll(L);
  mLuaState.Reset();
  if (callable) {
    EndCall(L, guard.top(), 0, 0);
  } else {
    engine::Log::Warning("LuaServer.Dispose can not call");
  }
}

void LuaServer::PushTable(lua_State* L) const {
  if (mTableRef > 0 && mLuaState && mLuaState.L()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
  } else {
    lua_pushnil(L);
  }
}

bool LuaServer::BeginCall(lua_State* L, std::string_view name, int top) {
  const int hook = HookIndex(name);
  if (hook >= 0) return BeginHook(L, hook, top);
  return BeginWith(*this, L, top, [&] {
    script::PushTraceback(L);
    PushText(L, name);
  });
}

bool LuaServer::BeginHook(lua_State* L, int hook, int top) {
  return BeginWith(*this, L, top, [&] {
    if (mTracebackRef > 0) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, mTracebackRef);
    } else {
      script::PushTraceback(L);
    }
    if (mNameRefs[hook] > 0) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, mNameRefs[hook]);
    } else {
      PushText(L, kHookNames[hook]);
    }
  });
}

void LuaServer::EndCall(lua_State* L, int top, int nargs, int nresults) {
  if (lua_pcall(L, 1 + nargs, nresults, top + 2) != 0) {
    std::string message = script::ErrorText(L, -1);
    lua_settop(L, top);
    throw script::ScriptError(message, script::TakeLastNativeError(L));
  }
}

// ---------------------------------------------------------------------------
// Hooks

lua_State* LuaServer::HookState(bool warn) const {
  if (!mLuaState) {
    if (warn) engine::Log::Warning(kNotSet);
    return nullptr;
  }
  return mLuaState.L();
}

template <class PushArgs>
void LuaServer::CallHook(int hook, std::string_view warning, PushArgs pushArgs) {
  if (!mLuaState) {
    engine::Log::Warning(kNotSet);
    return;
  }
  lua_State* L = mLuaState.L();
  if (!L) {
    BeginHook(nullptr, hook, 0);
    engine::Log::Warning(warning);
    return;
  }
  TopGuard guard(L);
  if (!BeginHook(L, hook, guard.top())) {
    engine::Log::Warning(warning);
    return;
  }
  int nargs = pushArgs(L);
  EndCall(L, guard.top(), nargs, 0);
}

net::DataObjectPtr LuaServer::CallDataHook(int hook, std::string_view warning, bool warnUnbound) {
  if (!mLuaState) {
    if (warnUnbound) engine::Log::Warning(kNotSet);
    return nullptr;
  }
  lua_State* L = mLuaState.L();
  TopGuard guard(L);
  if (!L || !BeginHook(L, hook, guard.top())) {
    engine::Log::Warning(warning);
    return nullptr;
  }
  EndCall(L, guard.top(), 0, 1);
  if (lua_isnil(L, -1)) return nullptr;
  if (auto object = data_object_lua::ToDataObject(L, -1)) return object;
  // Outside a Lua call a type error cannot be raised: it leaves as the script
  // error it would have been.
  throw script::ScriptError(
      fmt::format("{} expected, got {}", net::DataObject::kTypeName, script::ShortTypeName(L, -1)));
}

void LuaServer::OnDisconnect(const std::string& reason) {
  CallHook(HookIndex(FN_ON_DISCONNECT), "LuaServer.OnDisconnect can not call", [&](lua_State* L) {
    PushText(L, reason);
    return 1;
  });
}

void LuaServer::OnError(int32_t code, const std::string& msg) {
  CallHook(HookIndex(FN_ON_ERROR), "LuaServer.OnError can not call", [&](lua_State* L) {
    lua_pushinteger(L, code);
    PushText(L, msg);
    return 2;
  });
}

net::DataObjectPtr LuaServer::GetLoginData() {
  return CallDataHook(HookIndex(FN_LOGIN_DATA), "LuaServer.GetLoginData can not call", true);
}

net::DataObjectPtr LuaServer::GetHeartBeatData() {
  return CallDataHook(HookIndex(FN_HEART_BEAT_DATA), "LuaServer.mGetHeartBeatData can not call", false);
}

void LuaServer::OnLoginSuccess(const net::DataObjectPtr& dat) {
  CallHook(HookIndex(FN_ON_LOGIN), "LuaServer.OnLogin can not call", [&](lua_State* L) {
    data_object_lua::PushDataObject(L, dat);
    return 1;
  });
}

void LuaServer::OnClearTask() {
  Server::OnClearTask();
  CallHook(HookIndex(FN_ON_CLEAR_TASK), "LuaServer.OnClearTask can not call", [](lua_State*) { return 0; });
}

void LuaServer::OnTaskStart(int32_t tsn) {
  Server::OnTaskStart(tsn);
  CallHook(HookIndex(FN_ON_TASK_START), "LuaServer.OnTaskStart can not call", [&](lua_State* L) {
    lua_pushnumber(L, static_cast<double>(tsn));
    return 1;
  });
}

void LuaServer::OnCheckTask() {
  Server::OnCheckTask();
  CallHook(HookIndex(FN_ON_CHECK_TASK), "LuaServer.OnCheckTask can not call", [](lua_State*) { return 0; });
}

engine::Value LuaServer::OnGameEvent(int32_t tsn, int32_t ret, const std::string& func,
                                     const net::DataObjectPtr& dataObj) {
  // A text payload is pushed where it lies; other forms are unpacked into a copy.
  const std::string* text = dataObj ? dataObj->GetUtfString(FN_DATA) : nullptr;
  std::optional<std::string> payload;
  if (dataObj && !text) {
    payload = DataObjectGetData(*dataObj);
    if (!payload && dataObj->ContainsKey(FN_DATA)) {
      // A packed payload that does not unpack: the scripts would read a reply
      // without its data as if it had none. Drop it; the session goes on.
      engine::Log::Error(fmt::format("{} <- taskSN={} func:{}: the payload does not unpack, reply dropped", debugTag,
                                     tsn, func));
      return {};
    }
  }
  CallHook(HookIndex(FN_ON_GAME_EVENT), "LuaServer.OnGameEvent can not call", [&](lua_State* L) {
    lua_pushinteger(L, tsn);
    lua_pushinteger(L, ret);
    PushCommand(L, func);
    if (text) {
      PushText(L, *text);
    } else if (payload) {
      PushText(L, *payload);
    } else {
      lua_pushnil(L);
    }
    data_object_lua::PushDataObject(L, dataObj, mObjectMetaRef);
    return 5;
  });
  return {};
}

void LuaServer::Shutdown() {
  // A Lua error unwinding through here is foreign to C++: it has no exception_ptr
  // to keep, and the state is in the middle of it, so no more script runs; the table
  // goes and the error passes on untouched.
  std::exception_ptr failure;
  if (BoundState()) {
    try {
      OnClearTask();
    } catch (...) {
      failure = std::current_exception();
      if (!failure) {
        ReleaseTable();
        throw;
      }
    }
    Close(false);
    try {
      OnDispose();
    } catch (...) {
      if (!std::current_exception()) {
        ReleaseTable();
        throw;
      }
      if (!failure) failure = std::current_exception();
    }
  } else {
    // No table to tell: the tasks still end, without a "luaTable not set" for it.
    Server::OnClearTask();
    Close(false);
  }
  // The component is gone: a table without "Dispose" must not keep its reference.
  ReleaseTable();
  if (failure) std::rethrow_exception(failure);
}

void LuaServer::OnDestroy() { Shutdown(); }

// ---------------------------------------------------------------------------
// Sending

std::optional<int32_t> LuaServer::AddTask(lua_State* L, std::string_view first, int firstIndex,
                                          std::string_view second, bool secondNil, int callbackIndex, int top) {
  TopGuard guard(L, top);
  if (!BeginHook(L, HookIndex(FN_ON_TASK_ADD), top)) {
    engine::Log::Error("LuaServer.OnTaskAdd can not call");
    return std::nullopt;
  }
  // The caller's own string, when it has one, is the same value without making it again.
  if (firstIndex > 0 && lua_type(L, firstIndex) == LUA_TSTRING) {
    lua_pushvalue(L, firstIndex);
  } else {
    PushText(L, first);
  }
  if (secondNil) {
    lua_pushnil(L);
  } else {
    PushText(L, second);
  }
  lua_pushvalue(L, callbackIndex);
  EndCall(L, top, 3, 1);
  return script::CheckInteger(L, -1);
}

std::optional<int32_t> LuaServer::ScriptSend(lua_State* L, const std::string& cmd, net::DataObjectPtr dat,
                                             int callbackIndex, int top, int cmdIndex) {
  int32_t serial = 0;
  if (callbackIndex > 0) {
    auto added = AddTask(L, cmd, cmdIndex, {}, true, callbackIndex, top);
    if (!added) return std::nullopt;
    serial = *added;
  }
  if (config() && config()->debug) {
    engine::Log::Info(fmt::format("{} -> send [{}] tsn:{} data:{}", debugTag, cmd, serial, MaskedDump(dat.get())));
  }
  InternalSend(cmd, std::move(dat), serial);
  if (serial > 0) return serial;
  return std::nullopt;
}

std::optional<int32_t> LuaServer::ScriptSendCom(lua_State* L, const std::string& cmd, const std::string& func,
                                                const std::string& args, int callbackIndex, int top) {
  const bool debug = config() && config()->debug;
  if (debug) engine::Log::Info(fmt::format("{} -> call {}({},{},@out);", debugTag, func, args, Version()));
  int32_t serial = 0;
  if (callbackIndex > 0) {
    auto added = AddTask(L, cmd, 0, func, false, callbackIndex, top);
    if (!added) return std::nullopt;
    serial = *added;
  }
  std::string call = args.empty() ? std::string() : args + ",";
  call += std::to_string(Version());
  call += ",@out";
  net::DataObjectPtr dat = CreateDataObject(func, call);
  if (debug) {
    engine::Log::Info(fmt::format("{} -> send [{}] tsn:{} data:{}", debugTag, cmd, serial, MaskedDump(dat.get())));
  }
  InternalSend(cmd, std::move(dat), serial);
  if (serial > 0) return serial;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Conversions

net::TypedValue LuaServer::LuaNumber(double d) {
  // Truncation toward zero, saturating; NaN and infinities never compare equal
  // below, so they stay doubles.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (!(d >= -kTwo63 && d < kTwo63)) return net::TypedValue::Double(d);
  auto n = static_cast<int64_t>(d);
  if (static_cast<double>(n) != d) return net::TypedValue::Double(d);
  if (n >= INT32_MIN && n <= INT32_MAX) return net::TypedValue::Int(static_cast<int32_t>(n));
  return net::TypedValue::Long(n);
}

net::TypedValue LuaServer::Object2DataValue(const engine::Value& value) {
  using engine::TypeCode;
  const int64_t bits = value.IntegerBits().value_or(0);
  switch (value.PrimitiveCode()) {
    case TypeCode::Bool: return net::TypedValue::Bool(value.To<bool>().value_or(false));
    case TypeCode::Char:
    case TypeCode::Int32:
    case TypeCode::UInt32: return net::TypedValue::Int(static_cast<int32_t>(bits));
    case TypeCode::SByte:
    case TypeCode::Byte: return net::TypedValue::Byte(static_cast<uint8_t>(bits));
    case TypeCode::Int16:
    case TypeCode::UInt16: return net::TypedValue::Short(static_cast<int16_t>(bits));
    case TypeCode::Int64:
    case TypeCode::UInt64: return net::TypedValue::Long(bits);
    case TypeCode::Single: return net::TypedValue::Float(value.To<float>().value_or(0));
    case TypeCode::Double: return net::TypedValue::Double(value.To<double>().value_or(0));
    case TypeCode::Decimal:
      return net::TypedValue::Double(static_cast<double>(value.To<engine::Decimal>().value_or(engine::Decimal{}).value));
    case TypeCode::DateTime:
    case TypeCode::String: return net::TypedValue::UtfString(value.ToString());
    default: return net::TypedValue::Null();
  }
}

net::DataObjectPtr LuaServer::LuaTableToDataObject(lua_State* L, int index) {
  index = script::AbsIndex(L, index);
  TopGuard guard(L);
  if (!lua_istable(L, index)) return nullptr;
  EnsureStack(L, 4);
  // Work above everything on the stack, so the levels' keys never overwrite the
  // caller's values.
  lua_pushvalue(L, index);
  const int rootTop = lua_gettop(L);

  // Flat tables, the common case, never allocate the level stack.
  std::vector<TSB> levels;
  auto root = net::DataObject::Make();
  TSB cur;
  std::array<char, 32> keyText;

  // Starts the level of the table at `at`, targeting a new array or object (or the
  // root) that `place` puts where it belongs.
  auto open = [&](int at, auto place) {
    const int length = SequenceLength(L, at);
    cur = TSB{};
    cur.top = at;
    if (length > 0) {
      cur.arr = net::DataArray::Make();
      cur.arr->Reserve(static_cast<size_t>(length));
      cur.length = length;
      place(net::TypedValue::Array(cur.arr));
    } else {
      cur.obj = net::DataObject::Make();
      place(net::TypedValue::Object(cur.obj));
      EnsureStack(L, 3);
      lua_pushnil(L);
    }
  };
  // True when the table at `at` is one of the open levels' tables.
  auto isOpen = [&](int at) {
    if (lua_rawequal(L, at, cur.top)) return true;
    for (const TSB& level : levels) {
      if (lua_rawequal(L, at, level.top)) return true;
    }
    return false;
  };

  {
    const int length = SequenceLength(L, rootTop);
    cur.top = rootTop;
    if (length > 0) {
      cur.arr = net::DataArray::Make();
      cur.arr->Reserve(static_cast<size_t>(length));
      cur.length = length;
      root->Reserve(2);  // "dat" and the task serial
      root->PutDataArray("dat", cur.arr);
    } else {
      cur.obj = root;
      root->Reserve(kRequestRoom);
      lua_pushnil(L);
    }
  }

  for (;;) {
    bool descended = false;
    if (cur.obj) {
      for (;;) {
        lua_settop(L, cur.top + 1);
        if (lua_next(L, cur.top) == 0) break;
        const int keyType = lua_type(L, cur.top + 1);
        // A string key is read where it lies: it stays on the stack for this entry.
        std::string_view key;
        if (keyType == LUA_TNUMBER) {
          key = NumberKey(lua_tonumber(L, cur.top + 1), keyText);
        } else if (keyType == LUA_TSTRING) {
          size_t n = 0;
          const char* s = lua_tolstring(L, cur.top + 1, &n);
          key = {s, n};
        } else {
          continue;
        }
        const int v = cur.top + 2;
        const int type = lua_type(L, v);
        const ValueKind kind = KindOf(L, v, type);
        if (kind == ValueKind::Scalar) {
          PutScalar(L, v, type, *cur.obj, key);
          continue;
        }
        if (kind == ValueKind::None) continue;
        if (isOpen(v)) {
          WarnNested();
          continue;
        }
        if (levels.empty()) levels.reserve(16);
        levels.push_back(cur);
        net::DataObjectPtr parent = cur.obj;
        open(v, [&](net::TypedValue value) { parent->Put(key, std::move(value)); });
        descended = true;
        break;
      }
    } else {
      while (cur.index < cur.length) {
        const int k = cur.index + 1;
        lua_settop(L, cur.top);
        EnsureStack(L, 4);
        lua_rawgeti(L, cur.top, k);
        const int v = cur.top + 1;
        cur.index = k;
        const int type = lua_type(L, v);
        const ValueKind kind = KindOf(L, v, type);
        if (kind == ValueKind::Scalar) {
          WriteScalar(L, v, type, cur.arr->AddSlot());
        } else if (kind == ValueKind::None) {
          cur.arr->AddNull();
        } else if (isOpen(v)) {
          WarnNested();
        } else {
          if (levels.empty()) levels.reserve(16);
          levels.push_back(cur);
          net::DataArrayPtr parent = cur.arr;
          open(v, [&](net::TypedValue value) { parent->Add(std::move(value)); });
          descended = true;
          break;
        }
        lua_settop(L, cur.top);
      }
    }
    if (descended) continue;
    // This level is done: go back to the one that opened it.
    if (levels.empty()) break;
    cur = std::move(levels.back());
    levels.pop_back();
  }
  return root;
}

}  // namespace orlith
