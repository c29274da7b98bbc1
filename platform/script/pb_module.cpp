// The "pb" module: protocol-buffer messages as Lua tables, by message name, from a
// binary descriptor set loaded at run time (libprotobuf's dynamic messages).
//
//   pb.load(bytes)            -> true, or false and the reason
//   pb.encode(name, table)    -> bytes (a Lua error for an unknown name or a bad field)
//   pb.decode(name, bytes)    -> table, or nil and the reason for bytes that do not parse
//
// Repeated fields are arrays, maps are tables, enums are numbers (names accepted on
// encode), 64-bit integers are numbers. Decoding lists the fields that are set.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/script/guard.h"
#include "platform/script/native_modules.h"

namespace script {

namespace {

namespace gp = google::protobuf;

// Both directions count from 0 at the top message and refuse a depth above this, so 64 levels
// below the top pass and the 65th raises. It also stops a Lua table that contains itself through a
// recursive message type.
constexpr int kMaxDepth = 64;

// The factory is built on the pool's address and must be declared after it: members are destroyed
// in reverse order, so the factory's prototypes go before the descriptors they refer to.
struct PbState {
  gp::DescriptorPool pool;
  gp::DynamicMessageFactory factory{&pool};
};

// Works only inside the closures OpenPb makes, whose first upvalue is the userdata holding the
// PbState pointer; hence the two dereferences.
PbState& State(lua_State* L) {
  return **static_cast<PbState**>(lua_touserdata(L, lua_upvalueindex(1)));
}

// One file can bring several errors. They are joined with "; " so that Load can return them as a
// single reason.
class Collector : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gp::Message*,
                ErrorLocation, const std::string& message) override {
    if (!text.empty()) text += "; ";
    text += filename + ": " + element + ": " + message;
  }
  std::string text;
};

// Files are built in the order the set lists them, and a file's imports must already be in the
// pool by then. When one fails, the files built before it stay in the pool.
int Load(lua_State* L) {
  size_t len = 0;
  const char* bytes = luaL_checklstring(L, 1, &len);
  gp::FileDescriptorSet set;
  if (!set.ParseFromArray(bytes, static_cast<int>(len))) {
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "pb.load: the bytes are not a descriptor set");
    return 2;
  }
  PbState& state = State(L);
  for (const gp::FileDescriptorProto& file : set.file()) {
    // A name already in the pool is skipped, so loading the same set twice gives true. A changed
    // file under an old name does not replace the first one.
    if (state.pool.FindFileByName(file.name())) continue;
    Collector errors;
    if (!state.pool.BuildFileCollectingErrors(file, &errors)) {
      lua_pushboolean(L, 0);
      std::string message = "pb.load: " + errors.text;
      lua_pushlstring(L, message.data(), message.size());
      return 2;
    }
  }
  lua_pushboolean(L, 1);
  return 1;
}

// The view points into Lua's own string and is good only while that value stays reachable. Callers
// check for a real string first, because lua_tolstring turns a number into a string in place,
// which would upset a running lua_next if it were the key.
std::string_view KeyText(lua_State* L, int index) {
  size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  return {s, len};
}

// The type named after "got" is read from the top of the stack, so callers must leave the
// offending value there.
[[noreturn]] void FieldError(lua_State* L, const gp::FieldDescriptor* f, const char* expected) {
  luaL_error(L, "pb.encode: field '%s' expects %s, got %s", f->full_name().c_str(), expected,
             luaL_typename(L, -1));
  __builtin_unreachable();
}

lua_Number CheckFieldNumber(lua_State* L, const gp::FieldDescriptor* f) {
  // The exact type is tested because lua_isnumber would also accept a numeric string such as "5".
  if (lua_type(L, -1) != LUA_TNUMBER) FieldError(L, f, "a number");
  return lua_tonumber(L, -1);
}

template <class T>
T CheckInteger(lua_State* L, const gp::FieldDescriptor* f, double lo, double hi) {
  lua_Number n = CheckFieldNumber(L, f);
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The test
  // has to come before the cast, since converting a double outside T's range is undefined. 3.5
  // passes the range but differs from its floor, 3.
  if (!(n >= lo && n <= hi) || n != std::floor(n)) FieldError(L, f, "an integer in range");
  return static_cast<T>(n);
}

void FillMessage(lua_State* L, int index, gp::Message& msg, int depth);

// Sets (or adds, for repeated fields) the value on top of the stack.
void SetField(lua_State* L, gp::Message& msg, const gp::FieldDescriptor* f, int depth) {
  const gp::Reflection* r = msg.GetReflection();
  // Chooses between Add and Set in each case below. FillMessage calls once per array element for a
  // repeated field, so each call appends one value.
  bool rep = f->is_repeated();
  switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32: {
      auto v = CheckInteger<int32_t>(L, f, -2147483648.0, 2147483647.0);
      rep ? r->AddInt32(&msg, f, v) : r->SetInt32(&msg, f, v);
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_INT64: {
      // The upper bound is 2^63 - 1024, the largest double below 2^63. The int64 maximum itself
      // would round up to 2^63 as a double and let through a value that does not fit.
      auto v = CheckInteger<int64_t>(L, f, -9223372036854775808.0, 9223372036854774784.0);
      rep ? r->AddInt64(&msg, f, v) : r->SetInt64(&msg, f, v);
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_UINT32: {
      auto v = CheckInteger<uint32_t>(L, f, 0, 4294967295.0);
      rep ? r->AddUInt32(&msg, f, v) : r->SetUInt32(&msg, f, v);
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_UINT64: {
      // The same idea for unsigned: 2^64 - 2048 is the largest double below 2^64.
      auto v = CheckInteger<uint64_t>(L, f, 0, 18446744073709549568.0);
      rep ? r->AddUInt64(&msg, f, v) : r->SetUInt64(&msg, f, v);
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_DOUBLE: {
      double v = CheckFieldNumber(L, f);
      rep ? r->AddDouble(&msg, f, v) : r->SetDouble(&msg, f, v);
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_FLOAT: {
      auto v = static_cast<float>(CheckFieldNumber(L, f));
      rep ? r->AddFloat(&msg, f, v) : r->SetFloat(&msg, f, v);
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_BOOL: {
      // Only real booleans pass; lua_toboolean alone would read 0 and "" as true.
      if (lua_type(L, -1) != LUA_TBOOLEAN) FieldError(L, f, "a boolean");
      bool v = lua_toboolean(L, -1) != 0;
      rep ? r->AddBool(&msg, f, v) : r->SetBool(&msg, f, v);
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_STRING: {
      // This case serves both string and bytes fields. The value is copied with its length, so
      // embedded zero bytes survive.
      if (lua_type(L, -1) != LUA_TSTRING) FieldError(L, f, "a string");
      std::string v(KeyText(L, -1));
      rep ? r->AddString(&msg, f, std::move(v)) : r->SetString(&msg, f, std::move(v));
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_ENUM: {
      const gp::EnumValueDescriptor* e = nullptr;
      if (lua_type(L, -1) == LUA_TSTRING) {
        e = f->enum_type()->FindValueByName(std::string(KeyText(L, -1)));
        if (!e) luaL_error(L, "pb.encode: field '%s' has no enum value '%s'", f->full_name().c_str(), lua_tostring(L, -1));
        rep ? r->AddEnum(&msg, f, e) : r->SetEnum(&msg, f, e);
      } else {
        // A number only has to fit an int32; it is not compared with the enum's declared values
        // here.
        auto v = CheckInteger<int32_t>(L, f, -2147483648.0, 2147483647.0);
        rep ? r->AddEnumValue(&msg, f, v) : r->SetEnumValue(&msg, f, v);
      }
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_MESSAGE: {
      if (lua_type(L, -1) != LUA_TTABLE) FieldError(L, f, "a table");
      // MutableMessage marks the field as present, so even an empty table encodes as a set, empty
      // submessage.
      gp::Message* sub = rep ? r->AddMessage(&msg, f) : r->MutableMessage(&msg, f);
      // The index is passed as an absolute position, because FillMessage pushes onto the stack and
      // -1 would then name another value.
      FillMessage(L, lua_gettop(L), *sub, depth + 1);
      break;
    }
  }
}

// Through reflection a map is a repeated field of entry messages, each with a singular key and
// value, so every Lua pair adds one entry and fills it with two SetField calls. A message value
// ends two depth levels below the message that owns the map: one added by FillMessage, one by
// SetField. The index must be absolute.
void FillMap(lua_State* L, int index, gp::Message& msg, const gp::FieldDescriptor* f, int depth) {
  const gp::Descriptor* entry = f->message_type();
  const gp::FieldDescriptor* keyField = entry->map_key();
  const gp::FieldDescriptor* valueField = entry->map_value();
  lua_pushnil(L);
  while (lua_next(L, index)) {
    gp::Message* e = msg.GetReflection()->AddMessage(&msg, f);
    // SetField reads the top of the stack, and the conversion below works in place. Changing the
    // original key instead of a copy would break lua_next.
    lua_pushvalue(L, -2);  // key on top
    // For example, {[5] = "x"} in a map with string keys is sent with the key "5". There is no
    // conversion the other way: a string key for an integer map raises.
    if (keyField->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING && lua_type(L, -1) == LUA_TNUMBER) {
      lua_tostring(L, -1);  // numeric keys of string maps
    }
    SetField(L, *e, keyField, depth);
    // Drops the key's copy so that the pair's value is on top for the next call.
    lua_pop(L, 1);
    SetField(L, *e, valueField, depth);
    lua_pop(L, 1);
  }
}

// Walks the table's pairs and matches each key to a field by name, so the table drives the work
// and fields it does not mention stay unset. The index must be absolute.
void FillMessage(lua_State* L, int index, gp::Message& msg, int depth) {
  if (depth > kMaxDepth) luaL_error(L, "pb.encode: tables nested too deeply");
  // Lua guarantees a C function only a limited number of free slots, and each nested level keeps
  // its key and value on the stack while it recurses.
  luaL_checkstack(L, 8, "pb.encode");
  const gp::Descriptor* d = msg.GetDescriptor();
  lua_pushnil(L);
  while (lua_next(L, index)) {
    // Tested before the key is read as text: converting a numeric key in place would break
    // lua_next.
    if (lua_type(L, -2) != LUA_TSTRING) {
      luaL_error(L, "pb.encode: message '%s' has a key that is not a field name", d->full_name().c_str());
    }
    std::string name(KeyText(L, -2));
    const gp::FieldDescriptor* f = d->FindFieldByName(name);
    if (!f) luaL_error(L, "pb.encode: message '%s' has no field '%s'", d->full_name().c_str(), name.c_str());
    // Map fields also answer true to is_repeated, so this test must come first.
    if (f->is_map()) {
      if (lua_type(L, -1) != LUA_TTABLE) FieldError(L, f, "a table");
      FillMap(L, lua_gettop(L), msg, f, depth + 1);
    } else if (f->is_repeated()) {
      if (lua_type(L, -1) != LUA_TTABLE) FieldError(L, f, "an array table");
      int array = lua_gettop(L);
      // Only elements 1 to the table's length are read; other keys are ignored. A hole within that
      // length arrives as nil and raises in SetField.
      size_t n = lua_objlen(L, array);
      for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, array, static_cast<int>(i));
        SetField(L, msg, f, depth);
        lua_pop(L, 1);
      }
    } else {
      SetField(L, msg, f, depth);
    }
    lua_pop(L, 1);
  }
}

void PushMessage(lua_State* L, const gp::Message& msg, int depth);

// A negative i reads a singular field, which is also how map keys and values are read; otherwise i
// is the zero-based element. Pushes exactly one value.
void PushField(lua_State* L, const gp::Message& msg, const gp::FieldDescriptor* f, int i, int depth) {
  const gp::Reflection* r = msg.GetReflection();
  bool rep = i >= 0;
  switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32:
      lua_pushnumber(L, rep ? r->GetRepeatedInt32(msg, f, i) : r->GetInt32(msg, f));
      break;
    case gp::FieldDescriptor::CPPTYPE_INT64:
      // Lua numbers here are doubles, so integers beyond 2^53 may round: 9007199254740993 comes
      // out as 9007199254740992.
      lua_pushnumber(L, static_cast<lua_Number>(rep ? r->GetRepeatedInt64(msg, f, i) : r->GetInt64(msg, f)));
      break;
    case gp::FieldDescriptor::CPPTYPE_UINT32:
      lua_pushnumber(L, rep ? r->GetRepeatedUInt32(msg, f, i) : r->GetUInt32(msg, f));
      break;
    case gp::FieldDescriptor::CPPTYPE_UINT64:
      lua_pushnumber(L, static_cast<lua_Number>(rep ? r->GetRepeatedUInt64(msg, f, i) : r->GetUInt64(msg, f)));
      break;
    case gp::FieldDescriptor::CPPTYPE_DOUBLE:
      lua_pushnumber(L, rep ? r->GetRepeatedDouble(msg, f, i) : r->GetDouble(msg, f));
      break;
    case gp::FieldDescriptor::CPPTYPE_FLOAT:
      lua_pushnumber(L, rep ? r->GetRepeatedFloat(msg, f, i) : r->GetFloat(msg, f));
      break;
    case gp::FieldDescriptor::CPPTYPE_BOOL:
      lua_pushboolean(L, rep ? r->GetRepeatedBool(msg, f, i) : r->GetBool(msg, f));
      break;
    case gp::FieldDescriptor::CPPTYPE_STRING: {
      // The returned reference may point into the message or into scratch, so scratch must live
      // until the bytes are pushed.
      std::string scratch;
      const std::string& s = rep ? r->GetRepeatedStringReference(msg, f, i, &scratch)
                                 : r->GetStringReference(msg, f, &scratch);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case gp::FieldDescriptor::CPPTYPE_ENUM:
      // Read as a number, so a value the enum has no name for still comes through.
      lua_pushnumber(L, rep ? r->GetRepeatedEnumValue(msg, f, i) : r->GetEnumValue(msg, f));
      break;
    case gp::FieldDescriptor::CPPTYPE_MESSAGE:
      PushMessage(L, rep ? r->GetRepeatedMessage(msg, f, i) : r->GetMessage(msg, f), depth + 1);
      break;
  }
}

// ListFields gives only the fields that are present, so the table has no key for the others. A
// proto3 scalar without explicit presence that equals its default, such as 0, is therefore
// missing.
void PushMessage(lua_State* L, const gp::Message& msg, int depth) {
  // Parsing has already succeeded by now, so this is a Lua error and not Decode's nil with a
  // reason.
  if (depth > kMaxDepth) luaL_error(L, "pb.decode: messages nested too deeply");
  luaL_checkstack(L, 8, "pb.decode");
  const gp::Reflection* r = msg.GetReflection();
  std::vector<const gp::FieldDescriptor*> fields;
  r->ListFields(msg, &fields);
  lua_createtable(L, 0, static_cast<int>(fields.size()));
  for (const gp::FieldDescriptor* f : fields) {
    if (f->is_map()) {
      int n = r->FieldSize(msg, f);
      lua_createtable(L, 0, n);
      for (int i = 0; i < n; ++i) {
        const gp::Message& e = r->GetRepeatedMessage(msg, f, i);
        // The getters give defaults for an entry without a key or value, so neither is nil and the
        // rawset below has a usable key.
        PushField(L, e, f->message_type()->map_key(), -1, depth);
        PushField(L, e, f->message_type()->map_value(), -1, depth);
        lua_rawset(L, -3);
      }
    } else if (f->is_repeated()) {
      int n = r->FieldSize(msg, f);
      lua_createtable(L, n, 0);
      for (int i = 0; i < n; ++i) {
        PushField(L, msg, f, i, depth);
        // Protobuf counts elements from 0, Lua arrays from 1.
        lua_rawseti(L, -2, i + 1);
      }
    } else {
      PushField(L, msg, f, -1, depth);
    }
    lua_setfield(L, -2, f->name().c_str());
  }
}

// The name must be the full one, package included, and its file must have been loaded through Load
// first.
const gp::Descriptor* CheckMessageType(lua_State* L, const char* what) {
  const char* name = luaL_checkstring(L, 1);
  const gp::Descriptor* d = State(L).pool.FindMessageTypeByName(name);
  if (!d) luaL_error(L, "pb.%s: unknown message '%s'", what, name);
  return d;
}

int Encode(lua_State* L) {
  const gp::Descriptor* d = CheckMessageType(L, "encode");
  luaL_checktype(L, 2, LUA_TTABLE);
  std::unique_ptr<gp::Message> msg(State(L).factory.GetPrototype(d)->New());
  FillMessage(L, 2, *msg, 0);
  std::string out;
  if (!msg->SerializeToString(&out)) luaL_error(L, "pb.encode: message '%s' is incomplete", d->full_name().c_str());
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int Decode(lua_State* L) {
  const gp::Descriptor* d = CheckMessageType(L, "decode");
  size_t len = 0;
  const char* bytes = luaL_checklstring(L, 2, &len);
  std::unique_ptr<gp::Message> msg(State(L).factory.GetPrototype(d)->New());
  // A failed parse is returned as nil and a reason, while an unknown message name has already
  // raised in CheckMessageType.
  if (!msg->ParseFromArray(bytes, static_cast<int>(len))) {
    lua_pushnil(L);
    std::string message = "pb.decode: the bytes are not a valid '" + d->full_name() + "'";
    lua_pushlstring(L, message.data(), message.size());
    return 2;
  }
  PushMessage(L, *msg, 0);
  return 1;
}

int Collect(lua_State* L) {
  auto** p = static_cast<PbState**>(lua_touserdata(L, 1));
  delete *p;
  *p = nullptr;
  return 0;
}

}  // namespace

int OpenPb(lua_State* L) {
  lua_createtable(L, 0, 3);
  // The pool lives in a userdata shared by the three functions as their upvalue.
  auto** box = static_cast<PbState**>(lua_newuserdata(L, sizeof(PbState*)));
  *box = new PbState();
  // The metatable is attached only after the pointer is stored, so Collect cannot run on an unset
  // box.
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, Collect);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  const struct { const char* name; lua_CFunction f; } fns[] = {
      {"load", Guarded<Load>}, {"encode", Guarded<Encode>}, {"decode", Guarded<Decode>}};
  for (const auto& fn : fns) {
    // Each closure gets its own copy of the userdata value, so all three share one PbState. With
    // the closure on top, the module table is at -3.
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, fn.f, 1);
    lua_setfield(L, -3, fn.name);
  }
  // The closures' upvalues now keep the userdata alive; the state is deleted once none of them is
  // reachable.
  lua_pop(L, 1);
  return 1;
}

}  // namespace script
