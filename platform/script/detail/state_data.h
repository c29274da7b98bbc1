// platform/script/detail/state_data.h
#pragma once
// What the layer keeps per Lua universe. Every state the layer opens routes its
// allocator through a StateData, so any thread or coroutine of the universe finds
// it in O(1) with lua_getallocf (while it closes, see ClosingData). Touched only by
// the thread that runs the state.

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/script/detail/pointer_map.h"
#include "platform/script/universe_lock.h"
#include "platform/script/lua.h"

namespace engine {
class Object;
class Type;
class Value;
}  // namespace engine

namespace script {
class LuaState;
class LuaRef;
class ScriptDelegate;
}  // namespace script

namespace script::detail {

struct StateLink;

// A registered class (or static table) in one state.
struct ClassInfo {
  std::string luaName;      // "Zorv.Security.CRC32"
  std::string shortName;    // "CRC32", used in messages
  const engine::Type* type = nullptr;  // set for engine classes
  std::string baseName;     // Lua name of the base; resolved at Start or when it appears
  ClassInfo* base = nullptr;
  bool isStatic = false;    // a static library table: no instances
  bool isEnum = false;
  bool isArray = false;     // the class of native arrays (its userdata are not objects)
  bool hasGetters = false;        // instance properties or events
  bool hasStaticGetters = false;  // static properties or events
  bool customIndex = false;       // "__index" set through Metamethod: left alone
  bool hasIndexer = false;        // obj[key] through the class's "this" indexer
  int tableRef = LUA_NOREF;    // the class table scripts see
  int metaRef = LUA_NOREF;     // instance metatable
  int gettersRef = LUA_NOREF;  // name -> getter(self)
  int settersRef = LUA_NOREF;  // name -> setter(self, value)
  int staticGettersRef = LUA_NOREF;  // name -> getter()
  int staticSettersRef = LUA_NOREF;  // name -> setter(value)
  int linkRef = LUA_NOREF;     // function(baseClass) wiring the index chains
  const void* metaPtr = nullptr;
};

// The box inside an engine-object userdata.
struct ObjectBox {
  engine::Object* object;  // counted while set; null once unlinked
  ClassInfo* cls;
  int entry;               // identity-cache entry, 0 when none
};

// One cached userdata: the weak cache table holds it at key `index`; while the
// object is pushed often it is also held by a registry reference (promoted), kept
// as the aux of the object's slot in objectIndex. Promotion is dropped in rounds by
// the late beat. Only the entry the index points at is ever promoted (a promoted
// userdata is never collected, so no newer entry can replace it).
//
// The first state to promote an object also claims the object's own script slot
// with its id and that reference (ObjectSlotWord), so its pushes read the registry
// without a probe; other states use the index. The claim lives exactly as long as
// the promotion: demotion, collection, unlinking and closing give it back.
struct CacheEntry {
  engine::Object* object = nullptr;
};

struct ValueTypeHook {
  std::string name;
  std::type_index type = typeid(void);
  void* push = nullptr;     // void (*)(lua_State*, const T&)
  void* check = nullptr;    // T (*)(lua_State*, int)
  void* to = nullptr;       // T (*)(lua_State*, int)
  bool (*isType)(lua_State*, int) = nullptr;
  bool (*isNullOrType)(lua_State*, int) = nullptr;
  engine::Value (*toValue)(lua_State*, int) = nullptr;  // the generic read; null: none
};

// The metatable of one kind of userdata box (detail/boxes.h): its registry reference
// and its address.
struct BoxMeta {
  int ref = LUA_NOREF;
  const void* ptr = nullptr;
};

struct StateData {
  lua_Alloc baseAlloc = nullptr;
  void* baseUd = nullptr;
  lua_State* main = nullptr;
  uint32_t id = 0;  // never reused; 0 (ids run out): claims no object slots
  LuaState* owner = nullptr;  // the main-state wrapper; null for plain stacks
  std::shared_ptr<StateLink> link;

  int tracebackRef = LUA_NOREF;
  int objectCacheRef = LUA_NOREF;  // weak-valued: entry index -> userdata
  int handleCacheRef = LUA_NOREF;  // weak-keyed: function/table -> registry ref
  int genericMetaRef = LUA_NOREF;  // metatable for objects of unregistered classes
  int classSupportRef = LUA_NOREF;  // the table class.lua returns
  int typeMetaRef = LUA_NOREF;       // metatable of type objects
  int typeCacheRef = LUA_NOREF;      // engine type (light userdata) -> type object

  // Identity cache.
  PointerMap objectIndex;  // object -> entry index, aux: its strong registry ref or 0
  std::vector<CacheEntry> entries{1};  // [0] unused
  std::vector<int> freeEntries;
  bool promote = false;
  size_t demoteCursor = 1;

  // Classes.
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::unordered_map<std::string, ClassInfo*> classByName;
  std::unordered_map<const engine::Type*, ClassInfo*> classByType;       // registered
  std::unordered_map<const engine::Type*, ClassInfo*> classByTypeCache;  // resolved lookups
  ClassInfo* plainObjectClass = nullptr;  // for objects of no registered class
  ClassInfo* arrayClass = nullptr;        // for native arrays
  const void* arrayMetaPtr = nullptr;
  int valueBoxMetaRef = LUA_NOREF;        // boxed engine values (see any.h)
  PointerMap classByMeta;  // metatable -> index into classes + 1
  std::vector<ClassInfo*> openClasses;  // registration stack
  std::vector<std::string> openModules;

  // Value types: metatable -> code; code -> metatable ref and hooks.
  PointerMap valueTypeByMeta;
  int valueTypeMetaRef[32] = {};
  std::unordered_map<int, ValueTypeHook> valueTypeHooks;
  std::unordered_map<std::type_index, int> valueTypeByCpp;

  // References: registry ref -> handle (weak), for one handle per function or table.
  std::unordered_map<int, std::weak_ptr<LuaRef>> handles;

  // Delegate wrappers by (function ref, self ref, with self), held weakly, and the
  // metatable of callback boxes (delegate_registry.h).
  std::map<std::tuple<int, int, bool>, std::weak_ptr<ScriptDelegate>> delegateWrappers;
  BoxMeta callbackMeta;
  BoxMeta nativeMeta;  // native objects that are not engine objects (native_object.h)

  std::exception_ptr lastError;
  // Entries from other threads (universe_lock.h): the lock, and whether runs may
  // exist. The only members touched by more than one thread.
  UniverseMutex universeLock;
  std::atomic<bool> shared{false};
};

// An object's script slot word while state `id` holds its userdata under registry
// reference `ref`: the id in the low half (an unclaimed word, 0, matches no state),
// the reference in the high half.
constexpr uint64_t ObjectSlotWord(uint32_t id, int ref) {
  return static_cast<uint64_t>(static_cast<uint32_t>(ref)) << 32 | id;
}

// The main thread of the universe this thread pushed objects in last, with its id,
// so a push finds its state without asking Lua. Only main threads are kept, never
// coroutines: a main thread lives as long as its universe and its id is never
// reused, so an entry left by a closed universe (even one whose address came back)
// names an id that no object slot holds any more. id is never 0 while L is set.
struct LastMain {
  lua_State* L = nullptr;
  uint32_t id = 0;
};
inline constinit thread_local LastMain tLastMain;

// The allocator of every open universe: the VM's own, reached through the StateData.
void* ForwardAlloc(void* ud, void* ptr, size_t osize, size_t nsize);
// While a universe closes its allocator is the VM's own again (the VM gives its heap
// back only to that one), and its finalizers, run on the closing thread, find the
// StateData here by the allocator's user value; null for any other.
StateData* ClosingData(void* ud);

inline StateData* TryData(lua_State* L) {
  void* ud = nullptr;
  if (lua_getallocf(L, &ud) == &ForwardAlloc) return static_cast<StateData*>(ud);
  return ClosingData(ud);
}

// Only for states opened by this layer.
inline StateData& Data(lua_State* L) {
  void* ud = nullptr;
  if (lua_getallocf(L, &ud) == &ForwardAlloc) [[likely]] return *static_cast<StateData*>(ud);
  return *ClosingData(ud);
}

}  // namespace script::detail
