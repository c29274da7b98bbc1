/*
 * Carries vectors, colours, rays, bounds, layer masks and 64-bit integers between C++ and Lua.
 * Structs become Lua tables with named fields, 64-bit integers become userdata boxes, and the
 * metatable tells the type in both cases. StateData keeps the link both ways: valueTypeByMeta
 * leads from a metatable's address to a code, valueTypeMetaRef from a code to the metatable. Push
 * attaches the metatable, and the Check functions compare its code before reading fields.
 * ValueType.Register fills both maps for table types, so it has to run before a pushed table can
 * pass its check.
 */
#include "platform/script/value_types.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/stack.h"

namespace script {

using detail::Data;
using detail::StateData;

namespace {

// Indexed by ValueTypeCode, so the order has to follow the codes. Slot 0 is empty because code 0
// means no value type.
const char* const kBuiltinNames[] = {"",      "Vector3", "Quaternion", "Vector2",    "Color",  "Vector4", "Ray",
                                     "Bounds", "Touch",   "LayerMask",  "RaycastHit", "Int64",  "UInt64"};

// Identifies a type by the address of its metatable, not by its contents. Without a metatable Lua
// pushes nothing, so the early return leaves the stack even.
int MetaCode(lua_State* L, int index) {
  if (!lua_getmetatable(L, index)) return 0;
  int code = Data(L).valueTypeByMeta.Find(lua_topointer(L, -1));
  lua_pop(L, 1);
  return code;
}

void SetMeta(lua_State* L, int code) {
  int ref = Data(L).valueTypeMetaRef[code];
  // Until a metatable is registered for the code, the value stays a plain table, which Expect
  // turns down.
  if (ref > 0) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setmetatable(L, -2);
  }
}

inline void SetNumber(lua_State* L, const char* key, double v) {
  lua_pushnumber(L, v);
  lua_setfield(L, -2, key);
}

// A missing or non-numeric field reads as 0, since lua_tonumber gives 0 for it. The push and pop
// balance, so a negative index still means the same slot on the next call.
inline float GetNumber(lua_State* L, int index, const char* key) {
  lua_getfield(L, index, key);
  auto v = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return v;
}

// The type test comes first so that a userdata box is refused even if its code matched.
void Expect(lua_State* L, int index, int code) {
  if (lua_type(L, index) != LUA_TTABLE || MetaCode(L, index) != code) TypeError(L, index, kBuiltinNames[code]);
}

engine::Vector3 ReadVector3(lua_State* L, int index) {
  return {GetNumber(L, index, "x"), GetNumber(L, index, "y"), GetNumber(L, index, "z")};
}

// A Vector3 field of a value-type table, checked.
engine::Vector3 FieldVector3(lua_State* L, int index, const char* key) {
  // The field is a value-type table of its own and has to carry the Vector3 metatable; a plain
  // table with x, y and z raises an error.
  lua_getfield(L, index, key);
  engine::Vector3 v = CheckVector3(L, -1);
  lua_pop(L, 1);
  return v;
}

// ---- 64-bit boxes --------------------------------------------------------

struct Int64Box {
  // Both members are the same eight bytes. The box does not know its sign; the code of its
  // metatable does.
  union {
    int64_t i;
    uint64_t u;
  };
};

bool IsInt64Box(lua_State* L, int index, int* code) {
  if (lua_type(L, index) != LUA_TUSERDATA) return false;
  int c = MetaCode(L, index);
  if (c != ValueTypeCode::Int64 && c != ValueTypeCode::UInt64) return false;
  if (code) *code = c;
  return true;
}

// Returns the raw 64 bits of a box, or a plain number converted as signed. isUnsigned is set but
// not cleared, so callers pass one flag for both operands, and a single UInt64 makes the whole
// operation unsigned.
int64_t Int64Operand(lua_State* L, int index, bool* isUnsigned) {
  int code = 0;
  if (IsInt64Box(L, index, &code)) {
    if (code == ValueTypeCode::UInt64) *isUnsigned = true;
    return static_cast<Int64Box*>(lua_touserdata(L, index))->i;
  }
  return NumberToInt64(CheckNumber(L, index));
}

// Works on unsigned values in both cases, because their overflow is defined and the low 64 bits of
// a sum, difference or product do not depend on the sign. UInt64 5 plus the number -1 wraps to
// UInt64 4.
template <class Op>
int Int64Arith(lua_State* L, Op op) {
  bool isUnsigned = false;
  int64_t a = Int64Operand(L, 1, &isUnsigned);
  int64_t b = Int64Operand(L, 2, &isUnsigned);
  if (isUnsigned) {
    PushUInt64(L, op(static_cast<uint64_t>(a), static_cast<uint64_t>(b)));
  } else {
    // Two's complement wrap, as the native type would.
    PushInt64(L, static_cast<int64_t>(op(static_cast<uint64_t>(a), static_cast<uint64_t>(b))));
  }
  return 1;
}

int Int64Add(lua_State* L) { return Int64Arith(L, [](uint64_t a, uint64_t b) { return a + b; }); }
int Int64Sub(lua_State* L) { return Int64Arith(L, [](uint64_t a, uint64_t b) { return a - b; }); }
int Int64Mul(lua_State* L) { return Int64Arith(L, [](uint64_t a, uint64_t b) { return a * b; }); }

// Signed results follow C++ and truncate towards zero: -7 and 2 give -3 and remainder -1, where
// Lua's own % on numbers gives 1.
int Int64DivMod(lua_State* L, bool mod) {
  bool isUnsigned = false;
  int64_t a = Int64Operand(L, 1, &isUnsigned);
  int64_t b = Int64Operand(L, 2, &isUnsigned);
  // Has to precede the divisions: an integer division by zero in C++ is undefined and may end the
  // process.
  if (b == 0) RaiseError(L, "attempt to divide a 64-bit integer by zero");
  if (isUnsigned) {
    auto ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    PushUInt64(L, mod ? ua % ub : ua / ub);
  } else if (b == -1) {
    PushInt64(L, mod ? 0 : static_cast<int64_t>(0 - static_cast<uint64_t>(a)));  // INT64_MIN / -1 wraps
  } else {
    PushInt64(L, mod ? a % b : a / b);
  }
  return 1;
}
int Int64Div(lua_State* L) { return Int64DivMod(L, false); }
int Int64Mod(lua_State* L) { return Int64DivMod(L, true); }

// Subtracting from zero as unsigned wraps instead of overflowing: UInt64 1 becomes
// 18446744073709551615, and the smallest Int64 stays itself.
int Int64Unm(lua_State* L) {
  bool isUnsigned = false;
  int64_t a = Int64Operand(L, 1, &isUnsigned);
  if (isUnsigned) {
    PushUInt64(L, 0 - static_cast<uint64_t>(a));
  } else {
    PushInt64(L, static_cast<int64_t>(0 - static_cast<uint64_t>(a)));
  }
  return 1;
}

// how selects the test: 0 for equal, 1 for less, 2 for less or equal. Lua does not call __eq for
// operands of different types, so box == 5 is false without coming here.
int Int64Compare(lua_State* L, int how) {
  bool isUnsigned = false;
  int64_t a = Int64Operand(L, 1, &isUnsigned);
  int64_t b = Int64Operand(L, 2, &isUnsigned);
  bool r;
  if (isUnsigned) {
    auto ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    r = how == 0 ? ua == ub : how == 1 ? ua < ub : ua <= ub;
  } else {
    r = how == 0 ? a == b : how == 1 ? a < b : a <= b;
  }
  lua_pushboolean(L, r);
  return 1;
}
int Int64Eq(lua_State* L) { return Int64Compare(L, 0); }
int Int64Lt(lua_State* L) { return Int64Compare(L, 1); }
int Int64Le(lua_State* L) { return Int64Compare(L, 2); }

int Int64ToString(lua_State* L) {
  int code = 0;
  if (!IsInt64Box(L, 1, &code)) TypeError(L, 1, "Int64");
  auto* box = static_cast<Int64Box*>(lua_touserdata(L, 1));
  // The longest texts, the smallest Int64 and the largest UInt64, take 20 characters plus the
  // terminator.
  char text[32];
  if (code == ValueTypeCode::UInt64) {
    std::snprintf(text, sizeof text, "%" PRIu64, box->u);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64, box->i);
  }
  lua_pushstring(L, text);
  return 1;
}

// Also accepts a plain number and hands it back, so scripts need not know which they hold. A
// double is exact up to 2^53; larger boxes may be rounded.
int Int64ToNumber(lua_State* L) {
  int code = 0;
  if (!IsInt64Box(L, 1, &code)) {
    lua_pushnumber(L, CheckNumber(L, 1));
    return 1;
  }
  auto* box = static_cast<Int64Box*>(lua_touserdata(L, 1));
  lua_pushnumber(L, code == ValueTypeCode::UInt64 ? static_cast<double>(box->u) : static_cast<double>(box->i));
  return 1;
}

// Int64.New(x): a number (truncated), a decimal string, or a box.
template <bool Unsigned>
int Int64New(lua_State* L) {
  // Tests the exact type, because lua_isstring would also accept numbers, which belong to the
  // branch below.
  if (lua_type(L, 1) == LUA_TSTRING) {
    const char* s = lua_tostring(L, 1);
    char* end = nullptr;
    // The strto functions set errno on overflow but do not clear it, so an old value would look
    // like a failure.
    errno = 0;
    if (Unsigned) {
      if (*s == '-') RaiseError(L, "UInt64.New: negative text");
      unsigned long long v = std::strtoull(s, &end, 10);
      if (errno || end == s || *end) RaiseError(L, std::string("UInt64.New: not an integer: ") + s);
      PushUInt64(L, v);
    } else {
      long long v = std::strtoll(s, &end, 10);
      // Refuses overflow, text without digits and trailing text: "12a" stops with end at "a".
      if (errno || end == s || *end) RaiseError(L, std::string("Int64.New: not an integer: ") + s);
      PushInt64(L, v);
    }
    return 1;
  }
  if (Unsigned) {
    PushUInt64(L, CheckUInt64(L, 1));
  } else {
    PushInt64(L, CheckInt64(L, 1));
  }
  return 1;
}

// Builds the metatable of one box type and a global class table of the same name, then records the
// metatable in both maps. The stack ends as it began, which PushBox relies on.
void MakeInt64Meta(lua_State* L, int code, const char* name) {
  StateData& d = Data(L);
  lua_createtable(L, 0, 12);
  const struct { const char* name; lua_CFunction f; } methods[] = {
      {"__add", Guarded<Int64Add>}, {"__sub", Guarded<Int64Sub>}, {"__mul", Guarded<Int64Mul>},
      {"__div", Guarded<Int64Div>}, {"__mod", Guarded<Int64Mod>}, {"__unm", Guarded<Int64Unm>},
      {"__eq", Guarded<Int64Eq>},   {"__lt", Guarded<Int64Lt>},   {"__le", Guarded<Int64Le>},
      {"__tostring", Guarded<Int64ToString>}};
  for (const auto& m : methods) {
    lua_pushcfunction(L, m.f);
    lua_setfield(L, -2, m.name);
  }
  lua_pushstring(L, name);
  lua_setfield(L, -2, "__name");
  // The class table doubles as __index: n:ToNumber(), n:ToString().
  lua_createtable(L, 0, 3);
  lua_pushcfunction(L, code == ValueTypeCode::UInt64 ? Guarded<Int64New<true>> : Guarded<Int64New<false>>);
  lua_setfield(L, -2, "New");
  lua_pushcfunction(L, Guarded<Int64ToNumber>);
  lua_setfield(L, -2, "ToNumber");
  lua_pushcfunction(L, Guarded<Int64ToString>);
  lua_setfield(L, -2, "ToString");
  // Copied because the class table is used twice: lua_setglobal pops one, and lua_setfield pops
  // the other into __index.
  lua_pushvalue(L, -1);
  lua_setglobal(L, name);
  lua_setfield(L, -2, "__index");
  d.valueTypeByMeta.Set(lua_topointer(L, -1), code);
  if (d.valueTypeMetaRef[code] > 0) luaL_unref(L, LUA_REGISTRYINDEX, d.valueTypeMetaRef[code]);
  // The registry reference keeps the metatable alive, so the address stored in valueTypeByMeta
  // stays its own. luaL_ref also pops it.
  d.valueTypeMetaRef[code] = luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushBox(lua_State* L, int code, uint64_t bits) {
  auto* box = static_cast<Int64Box*>(lua_newuserdata(L, sizeof(Int64Box)));
  box->u = bits;
  int ref = Data(L).valueTypeMetaRef[code];
  // The first box may be pushed before OpenValueTypes has run, so the metatable is made on demand.
  // The box stays on top meanwhile, and the reference is read again.
  if (ref <= 0) {
    MakeInt64Meta(L, code, kBuiltinNames[code]);
    ref = Data(L).valueTypeMetaRef[code];
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_setmetatable(L, -2);
}

// ValueType.Register(metatable, code)
int RegisterLua(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int code = CheckInteger(L, 2);
  // The code indexes valueTypeMetaRef, so it must be in range before the lines below use it.
  if (code < 1 || code > ValueTypeCode::Max) RaiseError(L, "ValueType.Register: code out of range");
  StateData& d = Data(L);
  d.valueTypeByMeta.Set(lua_topointer(L, 1), code);
  if (d.valueTypeMetaRef[code] > 0) luaL_unref(L, LUA_REGISTRYINDEX, d.valueTypeMetaRef[code]);
  // luaL_ref pops what it stores, so it gets a copy and the argument stays in place.
  lua_pushvalue(L, 1);
  d.valueTypeMetaRef[code] = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

// ValueType.GetCode(value)
int GetCodeLua(lua_State* L) {
  lua_pushinteger(L, ValueTypeOf(L, 1));
  return 1;
}

}  // namespace

int ValueTypeOf(lua_State* L, int index) {
  int t = lua_type(L, index);
  // Strings can have a metatable too; they and other kinds are ruled out before the lookup.
  if (t != LUA_TTABLE && t != LUA_TUSERDATA) return 0;
  return MetaCode(L, index);
}

std::string ValueTypeName(lua_State* L, int code) {
  if (code <= 0) return {};
  // Codes past the built-in names get theirs from an installed hook, or an empty string when there
  // is none.
  if (code < static_cast<int>(std::size(kBuiltinNames))) return kBuiltinNames[code];
  const detail::ValueTypeHook* h = detail::FindHook(L, code);
  return h ? h->name : std::string();
}

void Push(lua_State* L, const engine::Vector2& v) {
  lua_createtable(L, 0, 2);
  SetNumber(L, "x", v.x);
  SetNumber(L, "y", v.y);
  SetMeta(L, ValueTypeCode::Vector2);
}

void Push(lua_State* L, const engine::Vector3& v) {
  lua_createtable(L, 0, 3);
  SetNumber(L, "x", v.x);
  SetNumber(L, "y", v.y);
  SetNumber(L, "z", v.z);
  SetMeta(L, ValueTypeCode::Vector3);
}

void Push(lua_State* L, const engine::Vector4& v) {
  lua_createtable(L, 0, 4);
  SetNumber(L, "x", v.x);
  SetNumber(L, "y", v.y);
  SetNumber(L, "z", v.z);
  SetNumber(L, "w", v.w);
  SetMeta(L, ValueTypeCode::Vector4);
}

void Push(lua_State* L, const engine::Quaternion& q) {
  lua_createtable(L, 0, 4);
  SetNumber(L, "x", q.x);
  SetNumber(L, "y", q.y);
  SetNumber(L, "z", q.z);
  SetNumber(L, "w", q.w);
  SetMeta(L, ValueTypeCode::Quaternion);
}

void Push(lua_State* L, const engine::Color& c) {
  lua_createtable(L, 0, 4);
  SetNumber(L, "r", c.r);
  SetNumber(L, "g", c.g);
  SetNumber(L, "b", c.b);
  SetNumber(L, "a", c.a);
  SetMeta(L, ValueTypeCode::Color);
}

// The inner Push leaves a complete Vector3 table on top, and lua_setfield moves it into the ray.
// Because both fields carry their metatable, CheckRay accepts them on the way back.
void Push(lua_State* L, const engine::Ray& r) {
  lua_createtable(L, 0, 2);
  Push(L, r.origin());
  lua_setfield(L, -2, "origin");
  Push(L, r.direction());
  lua_setfield(L, -2, "direction");
  SetMeta(L, ValueTypeCode::Ray);
}

void Push(lua_State* L, const engine::Bounds& b) {
  lua_createtable(L, 0, 2);
  Push(L, b.center);
  lua_setfield(L, -2, "center");
  Push(L, b.extents);
  lua_setfield(L, -2, "extents");
  SetMeta(L, ValueTypeCode::Bounds);
}

void PushLayerMask(lua_State* L, int32_t mask) {
  lua_createtable(L, 0, 1);
  SetNumber(L, "value", mask);
  SetMeta(L, ValueTypeCode::LayerMask);
}

engine::Vector2 CheckVector2(lua_State* L, int index) {
  Expect(L, index, ValueTypeCode::Vector2);
  return {GetNumber(L, index, "x"), GetNumber(L, index, "y")};
}

engine::Vector3 CheckVector3(lua_State* L, int index) {
  Expect(L, index, ValueTypeCode::Vector3);
  return ReadVector3(L, index);
}

engine::Vector4 CheckVector4(lua_State* L, int index) {
  Expect(L, index, ValueTypeCode::Vector4);
  return {GetNumber(L, index, "x"), GetNumber(L, index, "y"), GetNumber(L, index, "z"), GetNumber(L, index, "w")};
}

engine::Quaternion CheckQuaternion(lua_State* L, int index) {
  Expect(L, index, ValueTypeCode::Quaternion);
  return {GetNumber(L, index, "x"), GetNumber(L, index, "y"), GetNumber(L, index, "z"), GetNumber(L, index, "w")};
}

engine::Color CheckColor(lua_State* L, int index) {
  Expect(L, index, ValueTypeCode::Color);
  return {GetNumber(L, index, "r"), GetNumber(L, index, "g"), GetNumber(L, index, "b"), GetNumber(L, index, "a")};
}

engine::Ray CheckRay(lua_State* L, int index) {
  Expect(L, index, ValueTypeCode::Ray);
  // Fixes the index as absolute before the nested reads push onto the stack.
  int at = AbsIndex(L, index);
  return {FieldVector3(L, at, "origin"), FieldVector3(L, at, "direction")};
}

engine::Bounds CheckBounds(lua_State* L, int index) {
  Expect(L, index, ValueTypeCode::Bounds);
  int at = AbsIndex(L, index);
  engine::Bounds b;
  b.center = FieldVector3(L, at, "center");
  b.extents = FieldVector3(L, at, "extents");
  return b;
}

int32_t CheckLayerMask(lua_State* L, int index) {
  // A plain number serves as the mask itself, so scripts may pass either 5 or a LayerMask table
  // whose value is 5.
  if (lua_type(L, index) == LUA_TNUMBER) return NumberToInt(lua_tonumber(L, index));
  Expect(L, index, ValueTypeCode::LayerMask);
  lua_getfield(L, index, "value");
  int32_t v = NumberToInt(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return v;
}

void PushInt64(lua_State* L, int64_t v) { PushBox(L, ValueTypeCode::Int64, static_cast<uint64_t>(v)); }
void PushUInt64(lua_State* L, uint64_t v) { PushBox(L, ValueTypeCode::UInt64, v); }

int64_t CheckInt64(lua_State* L, int index) {
  // A box of either sign is accepted and its bits are reread, not converted: the largest UInt64
  // comes out as -1.
  if (IsInt64Box(L, index, nullptr)) return static_cast<Int64Box*>(lua_touserdata(L, index))->i;
  if (lua_type(L, index) == LUA_TNUMBER) return NumberToInt64(lua_tonumber(L, index));
  TypeError(L, index, "Int64");
}

uint64_t CheckUInt64(lua_State* L, int index) {
  if (IsInt64Box(L, index, nullptr)) return static_cast<Int64Box*>(lua_touserdata(L, index))->u;
  if (lua_type(L, index) == LUA_TNUMBER) {
    double n = lua_tonumber(L, index);
    // Written as a negation so that NaN gives 0 along with negative numbers. Large numbers are
    // clamped next, since casting an out-of-range double is undefined.
    if (!(n >= 0)) return 0;
    if (n >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(n);
  }
  TypeError(L, index, "UInt64");
}

// A hook with its own isType decides alone; the metatable's code is compared only without one.
bool IsValueType(lua_State* L, int index, int code) {
  if (const detail::ValueTypeHook* h = detail::FindHook(L, code); h && h->isType) return h->isType(L, index);
  return ValueTypeOf(L, index) == code;
}

bool IsNullOrValueType(lua_State* L, int index, int code) {
  if (const detail::ValueTypeHook* h = detail::FindHook(L, code); h && h->isNullOrType) {
    return h->isNullOrType(L, index);
  }
  return lua_type(L, index) == LUA_TNIL || ValueTypeOf(L, index) == code;
}

namespace detail {

void InstallHook(lua_State* L, int code, ValueTypeHook hook) {
  StateData& d = Data(L);
  // Reads hook.type before the next line moves the hook away.
  d.valueTypeByCpp[hook.type] = code;
  d.valueTypeHooks[code] = std::move(hook);
}

// Goes from the C++ type to the code and then to the hook, so both overloads end at the same
// entry. The result points into the state's map and is null for an unknown type.
const ValueTypeHook* FindHook(lua_State* L, std::type_index type) {
  StateData& d = Data(L);
  auto it = d.valueTypeByCpp.find(type);
  if (it == d.valueTypeByCpp.end()) return nullptr;
  return FindHook(L, it->second);
}

const ValueTypeHook* FindHook(lua_State* L, int code) {
  StateData& d = Data(L);
  auto it = d.valueTypeHooks.find(code);
  return it == d.valueTypeHooks.end() ? nullptr : &it->second;
}

void OpenValueTypeTable(lua_State* L) {
  lua_getglobal(L, "ValueType");
  // A ValueType table that already exists is kept, so a repeated call does not drop entries added
  // to it.
  if (lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pop(L, 1);
  lua_createtable(L, 0, 16);
  lua_pushcfunction(L, Guarded<RegisterLua>);
  lua_setfield(L, -2, "Register");
  lua_pushcfunction(L, Guarded<GetCodeLua>);
  lua_setfield(L, -2, "GetCode");
  // Publishes each name as its code, so ValueType.Vector3 is 1. The loop starts at 1 to skip the
  // empty name; Rect is not in the array and is added separately.
  for (int code = 1; code < static_cast<int>(std::size(kBuiltinNames)); ++code) {
    lua_pushinteger(L, code);
    lua_setfield(L, -2, kBuiltinNames[code]);
  }
  lua_pushinteger(L, ValueTypeCode::Rect);
  lua_setfield(L, -2, "Rect");
  lua_setglobal(L, "ValueType");
}

void OpenValueTypes(lua_State* L) {
  OpenValueTypeTable(L);
  MakeInt64Meta(L, ValueTypeCode::Int64, "Int64");
  MakeInt64Meta(L, ValueTypeCode::UInt64, "UInt64");
}

}  // namespace detail

}  // namespace script
