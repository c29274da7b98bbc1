/*
 * Gives scripts access to engine records, values that live inside some holder or are owned on
 * their own, through userdata that find the record anew on each use. BeginRecordClass must first
 * register a metatable for a type; the push functions then wrap a record in a RecordBox, and the
 * read functions go back through the box's resolver. Two registry tables carry the shared state:
 * metatables by type, and a weak cache that gives a record pushed again the same userdata while
 * the first is alive.
 */
#include "platform/script/record.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/script/checks.h"
#include "platform/script/detail/classes.h"
#include "platform/script/guard.h"

namespace script {

namespace {

// Holds no record address, only the means to get it: resolve(holder, index) runs at each read and
// gives null when there is no record. The keep pointer holds the count for as long as the userdata
// lives.
struct RecordBox {
  std::shared_ptr<const void> keep;  // the owner's count, or the owned record
  void* holder;
  size_t index;
  RecordResolve resolve;
  const engine::Type* type;
  std::string_view name;  // the class's short name, for tostring
};

// Registry keys: the table of record classes' metatables by type, and the
// weak-valued table of pushed records by (holder, type).
const char kMetaByTypeKey = 0;
// Only the addresses of these two constants serve as keys; their equal values do not matter.
const char kRecordCacheKey = 0;

// Leaves the table on top of the stack, creating it on first use. The mode counts only at
// creation; "v" lets the collector drop entries whose value nothing else holds.
void PushRegistryTable(lua_State* L, const char* key, const char* mode) {
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  if (mode) {
    lua_createtable(L, 0, 1);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
  }
  lua_pushlightuserdata(L, const_cast<char*>(key));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// "Orlith.NUIParticle.Particle" -> "Particle".
std::string_view ShortName(std::string_view full) {
  const size_t cut = full.rfind('.');
  return cut == std::string_view::npos ? full : full.substr(cut + 1);
}

// The "__record" mark in the metatable is checked before the memory is read as a box. Both pushed
// values are popped before the index is used again, so relative indexes work too.
RecordBox* ToBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  lua_getfield(L, -1, "__record");
  const bool ours = lua_toboolean(L, -1) != 0;
  lua_pop(L, 2);
  return ours ? static_cast<RecordBox*>(lua_touserdata(L, index)) : nullptr;
}

// Ends the box's life, which lets go of its count; Lua frees the memory itself.
int Collect(lua_State* L) {
  static_cast<RecordBox*>(lua_touserdata(L, 1))->~RecordBox();
  return 0;
}

int ToString(lua_State* L) {
  RecordBox* box = ToBox(L, 1);
  if (!box || !box->resolve(box->holder, box->index)) {
    lua_pushliteral(L, "null");
  } else {
    lua_pushlstring(L, box->name.data(), box->name.size());
  }
  return 1;
}

// Pushes the cached userdata for this record or makes one. The stack grows by one value on success
// and is restored before the throw.
void PushRecordBox(lua_State* L, RecordBox box) {
  const int top = lua_gettop(L);
  PushRegistryTable(L, &kRecordCacheKey, "v");
  const int cache = top + 1;
  // The key is the raw bytes of holder, index and type, 24 bytes on a 64-bit platform. The index
  // keeps elements of one holder apart, and the type keeps apart a record and a first member at
  // the same address.
  char key[sizeof box.holder + sizeof box.index + sizeof box.type];
  std::memcpy(key, &box.holder, sizeof box.holder);
  std::memcpy(key + sizeof box.holder, &box.index, sizeof box.index);
  std::memcpy(key + sizeof box.holder + sizeof box.index, &box.type, sizeof box.type);
  lua_pushlstring(L, key, sizeof key);
  lua_pushvalue(L, -1);
  lua_rawget(L, cache);
  // On a hit the new box is simply dropped with its count, since the cached userdata holds its
  // own.
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    PushRegistryTable(L, &kMetaByTypeKey, nullptr);
    lua_pushlightuserdata(L, const_cast<engine::Type*>(box.type));
    // Looks up the exact type: a base type's registration does not serve a derived one.
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
      lua_settop(L, top);
      throw std::logic_error("no script class for records of " + std::string(box.type->FullName()));
    }
    lua_getfield(L, -1, "__name");
    box.name = ShortName(lua_tostring(L, -1));  // the metatable keeps the string alive
    lua_pop(L, 1);
    void* memory = lua_newuserdata(L, sizeof(RecordBox));
    // The box is constructed before the metatable is set, so Collect never destroys raw memory.
    new (memory) RecordBox(std::move(box));
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);  // the table of metatables
    lua_pushvalue(L, cache + 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, cache);  // cache[key] = the new record
  }
  // Moves the result into the cache table's slot, then cuts off the key above it.
  lua_replace(L, cache);
  lua_settop(L, cache);
}

}  // namespace

void BeginRecordClass(lua_State* L, std::string_view name, const engine::Type& type) {
  detail::StateData& d = detail::Data(L);
  detail::ClassInfo* cls = detail::RecordClass(L, d, name);
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metaRef);
  const int meta = top + 1;
  lua_pushcfunction(L, Collect);
  lua_setfield(L, meta, "__gc");
  lua_pushcfunction(L, Guarded<ToString>);
  lua_setfield(L, meta, "__tostring");
  // Lua then compares userdata by identity, which suffices because the cache gives one record one
  // userdata.
  lua_pushnil(L);
  lua_setfield(L, meta, "__eq");  // identity
  lua_pushboolean(L, 1);
  lua_setfield(L, meta, "__record");
  PushRegistryTable(L, &kMetaByTypeKey, nullptr);
  lua_pushlightuserdata(L, const_cast<engine::Type*>(&type));
  lua_pushvalue(L, meta);
  lua_rawset(L, -3);
  lua_settop(L, top);
  d.openClasses.push_back(cls);
}

// Takes one count on the owner, and the deleter gives it back when the last copy of the pointer
// goes. If creating the shared_ptr throws, the standard still runs the deleter, so the count stays
// balanced.
std::shared_ptr<const void> KeepOwner(const engine::Object& owner) {
  owner.AddRef();
  return std::shared_ptr<const void>(&owner, [](const void* o) { static_cast<const engine::Object*>(o)->Release(); });
}

void PushHeldRecord(lua_State* L, std::shared_ptr<const void> keep, void* holder, size_t index,
                    RecordResolve resolve, const engine::Type& type) {
  if (!resolve(holder, index)) {
    lua_pushnil(L);  // an empty holder
    return;
  }
  PushRecordBox(L, RecordBox{std::move(keep), holder, index, resolve, &type, {}});
}

void PushHeldRecord(lua_State* L, const engine::Object& owner, void* holder, RecordResolve resolve,
                    const engine::Type& type) {
  // Asked first so that an empty holder costs no count on the owner.
  if (!resolve(holder, 0)) {
    lua_pushnil(L);
    return;
  }
  PushHeldRecord(L, KeepOwner(owner), holder, 0, resolve, type);
}

void PushOwnedRecord(lua_State* L, std::shared_ptr<void> record, const engine::Type& type) {
  if (!record) {
    lua_pushnil(L);
    return;
  }
  // Read before the move below, which empties the pointer. The holder is the record itself, so its
  // resolver just returns it.
  void* at = record.get();
  PushRecordBox(L, RecordBox{std::move(record), at, 0, [](void* held, size_t) { return held; }, &type, {}});
}

// IsA lets a derived record pass for its base. Null means either a wrong value or a holder that is
// now empty.
void* ToRecord(lua_State* L, int index, const engine::Type& type) {
  RecordBox* box = ToBox(L, index);
  if (!box || !box->type->IsA(type)) return nullptr;
  return box->resolve(box->holder, box->index);
}

std::string_view RecordClassName(lua_State* L, int index) {
  RecordBox* box = ToBox(L, index);
  return box ? box->name : std::string_view();
}

// Falls back to "record" for a type without a registered class, where a push would throw.
std::string RecordClassNameOf(lua_State* L, const engine::Type& type) {
  const int top = lua_gettop(L);
  PushRegistryTable(L, &kMetaByTypeKey, nullptr);
  lua_pushlightuserdata(L, const_cast<engine::Type*>(&type));
  lua_rawget(L, -2);
  std::string name = "record";
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "__name");
    if (const char* full = lua_tostring(L, -1)) name = std::string(ShortName(full));
  }
  lua_settop(L, top);
  return name;
}

// Unlike CheckObject, nil and records that no longer resolve raise too, so callers get a non-null
// pointer.
void* CheckRecord(lua_State* L, int index, const engine::Type& type, std::string_view expected) {
  if (void* record = ToRecord(L, index, type)) return record;
  TypeError(L, index, expected);
}

}  // namespace script
