/*
 * Builds the Lua side of native classes: a class table for functions and constants, getter and
 * setter tables, and a metatable for instances, each kept by a registry reference in a ClassInfo.
 * BeginClass finds or creates the class under the open modules' names and puts it on a stack; the
 * member calls then write to the class on top until EndClass takes it off and links it to its
 * base. Bases may be registered after the classes that name them, since unlinked classes are tried
 * again at each EndClass and in ResolveBases. ClassForType later maps an engine type to the
 * nearest registered class.
 */
#include "platform/script/registrar.h"

#include <stdexcept>
#include <string>

#include "platform/engine/object.h"
#include "platform/script/detail/classes.h"
#include "platform/script/objects.h"

namespace script {

using detail::ClassInfo;
using detail::Data;
using detail::StateData;

namespace {

// Empty module names add no dot: modules "A", "" and "B" with the name "C" give "A.B.C".
std::string Join(const std::vector<std::string>& modules, std::string_view name) {
  std::string full;
  for (const std::string& m : modules) {
    if (m.empty()) continue;
    full += m;
    full += '.';
  }
  full += name;
  return full;
}

std::string_view LastPart(std::string_view name) {
  size_t cut = name.rfind('.');
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Pushes the table at a dotted path below the globals, creating missing parts,
// except the last, which is set to the value on top of the stack (popped).
void SetDotted(lua_State* L, std::string_view path) {
  // Kept as an absolute index because the stack grows during the walk; the final lua_settop to one
  // below it drops the value together with the walk's last table.
  int value = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  while (true) {
    // For "UI.Button" the first round steps into the UI table and cuts the path to "Button"; the
    // second finds no dot and stores the value there.
    size_t cut = path.find('.');
    std::string part(path.substr(0, cut));
    if (cut == std::string_view::npos) {
      lua_pushvalue(L, value);
      lua_setfield(L, -2, part.c_str());
      break;
    }
    lua_getfield(L, -1, part.c_str());
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      // Two copies are needed: lua_setfield consumes one to store the new table in its parent, and
      // the other stays as the parent for the next round.
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, part.c_str());
    }
    lua_remove(L, -2);
    path.remove_prefix(cut + 1);
  }
  lua_settop(L, value - 1);
}

int NewRef(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

// The innermost open class, so a class opened inside another receives the members until its own
// EndClass.
ClassInfo* Current(lua_State* L) {
  StateData& d = Data(L);
  if (d.openClasses.empty()) throw std::logic_error("no class is open for registration");
  return d.openClasses.back();
}

// A class with no properties, no statics behind its table and no base needs no
// index chain: its class table itself serves as the instances' __index, which the
// VM (and the JIT) reads without calling a function. Anything that adds to the
// chain switches the class back to the chain's function.
void UpdateIndex(lua_State* L, ClassInfo* cls) {
  if (cls->isArray || cls->customIndex) return;  // arrays keep their element access
  // Each flag read here must be set before UpdateIndex is called, and whoever changes one has to
  // call it again, or instances keep an __index that skips the new lookups.
  bool plain = !cls->base && !cls->hasGetters && !cls->hasStaticGetters && !cls->hasIndexer;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metaRef);
  if (plain) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->tableRef);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->linkRef);
    lua_getfield(L, -1, "index");
    lua_remove(L, -2);
  }
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

void Link(lua_State* L, ClassInfo* cls, ClassInfo* base) {
  // A class that names itself as its base ends up here and simply stays without one.
  if (cls == base) return;
  // A cycle would make lookups loop forever.
  for (ClassInfo* b = base; b; b = b->base) {
    // If B already has base A, linking A to B walks from B to A, finds the class itself and throws
    // before anything is changed.
    if (b == cls) throw std::logic_error("class " + cls->luaName + " would be its own base");
  }
  // The base is recorded twice: here for native code, and through the support table's link
  // function for lookups from Lua. UpdateIndex must follow, because a class with a base can no
  // longer use its bare table as __index.
  cls->base = base;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->linkRef);
  lua_getfield(L, -1, "link");
  lua_rawgeti(L, LUA_REGISTRYINDEX, base->linkRef);
  lua_call(L, 1, 0);
  lua_pop(L, 1);
  UpdateIndex(L, cls);
}

// Starts at the type itself and climbs, so the nearest registered class wins; a null type gives
// null.
ClassInfo* RegisteredForType(StateData& d, const engine::Type* type) {
  for (; type; type = type->Base()) {
    auto it = d.classByType.find(type);
    if (it != d.classByType.end()) return it->second;
  }
  return nullptr;
}

// A base given by name takes precedence over the engine type's own chain. While that name is
// unknown the class stays unlinked, with no fallback to the type, and waits for another try. Once
// linked, it is skipped from then on.
void TryLink(lua_State* L, StateData& d, ClassInfo* cls) {
  if (cls->base || cls->isEnum) return;
  if (!cls->baseName.empty()) {
    auto it = d.classByName.find(cls->baseName);
    if (it != d.classByName.end()) Link(L, cls, it->second);
  } else if (cls->type && cls->type->Base()) {
    if (ClassInfo* base = RegisteredForType(d, cls->type->Base())) Link(L, cls, base);
  }
}

// publish: set the class table at its dotted name in the globals.
ClassInfo* CreateClass(lua_State* L, StateData& d, std::string fullName, const engine::Type* type,
                       std::string_view base, bool publish = true) {
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo* cls = owned.get();
  cls->luaName = std::move(fullName);
  cls->shortName = std::string(LastPart(cls->luaName));
  cls->type = type;
  cls->baseName = std::string(base);
  cls->isStatic = type == nullptr;

  int top = lua_gettop(L);
  lua_newtable(L);  // class table
  int table = lua_gettop(L);
  lua_newtable(L);
  lua_newtable(L);
  lua_newtable(L);
  lua_newtable(L);
  // The four tables were pushed right after the class table, so their indexes follow it. The loop
  // below relies on this order to pass all five to MakeClass, with the name as sixth argument.
  int getters = table + 1, setters = table + 2, sgetters = table + 3, ssetters = table + 4;

  lua_rawgeti(L, LUA_REGISTRYINDEX, d.classSupportRef);
  lua_getfield(L, -1, "MakeClass");
  lua_remove(L, -2);
  for (int i = table; i <= ssetters; ++i) lua_pushvalue(L, i);
  lua_pushlstring(L, cls->luaName.data(), cls->luaName.size());
  lua_call(L, 6, 1);
  int support = lua_gettop(L);

  // Instance metatable.
  lua_createtable(L, 0, 8);
  lua_getfield(L, support, "index");
  lua_setfield(L, -2, "__index");
  lua_getfield(L, support, "newindex");
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, detail::CollectObjectBox);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, Guarded<ObjectEquals>);
  lua_setfield(L, -2, "__eq");
  lua_pushcfunction(L, Guarded<ObjectToString>);
  lua_setfield(L, -2, "__tostring");
  lua_pushlstring(L, cls->luaName.data(), cls->luaName.size());
  lua_setfield(L, -2, "__name");
  // The metatable's address identifies the class of a userdata. It stays valid because metaRef
  // keeps the table alive and Lua does not move its objects.
  cls->metaPtr = lua_topointer(L, -1);
  int meta = lua_gettop(L);

  // The class table's own metatable: statics and the base's statics.
  lua_createtable(L, 0, 2);
  // Lua asks these handlers only for keys the class table lacks, so functions and constants stored
  // in it are read directly.
  lua_getfield(L, support, "staticIndex");
  lua_setfield(L, -2, "__index");
  lua_getfield(L, support, "staticNewIndex");
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, table);

  // References are made from copies because luaL_ref pops its argument, while the tables are still
  // needed at their fixed indexes until lua_settop.
  lua_pushvalue(L, meta);
  cls->metaRef = NewRef(L);
  lua_pushvalue(L, support);
  cls->linkRef = NewRef(L);
  lua_pushvalue(L, getters);
  cls->gettersRef = NewRef(L);
  lua_pushvalue(L, setters);
  cls->settersRef = NewRef(L);
  lua_pushvalue(L, sgetters);
  cls->staticGettersRef = NewRef(L);
  lua_pushvalue(L, ssetters);
  cls->staticSettersRef = NewRef(L);
  lua_pushvalue(L, table);
  cls->tableRef = NewRef(L);
  if (publish) {
    lua_pushvalue(L, table);
    SetDotted(L, cls->luaName);
  }
  lua_settop(L, top);

  // Reads metaRef, tableRef and linkRef, so it can only run once the references exist. It replaces
  // the __index set above where the class table alone will do.
  UpdateIndex(L, cls);
  d.classes.push_back(std::move(owned));
  // The stored number is the position counted from one, taken after the push: the first class gets
  // 1 and sits at classes[0].
  d.classByMeta.Set(cls->metaPtr, static_cast<int>(d.classes.size()));
  d.classByName[cls->luaName] = cls;
  if (type) {
    d.classByType[type] = cls;
    d.classByTypeCache.clear();  // a more derived class may now exist
  }
  return cls;
}

}  // namespace

void Registrar::BeginModule(std::string_view name) { Data(L_).openModules.emplace_back(name); }

void Registrar::EndModule() {
  StateData& d = Data(L_);
  if (!d.openModules.empty()) d.openModules.pop_back();
}

// The class is looked up by its full name, so "Button" inside module "UI" is "UI.Button". A second
// BeginClass for that name reopens the existing class and adds to its members; the type passed
// then is not used.
void Registrar::BeginClass(std::string_view name, const engine::Type* type, std::string_view base) {
  StateData& d = Data(L_);
  std::string full = Join(d.openModules, name);
  auto it = d.classByName.find(full);
  ClassInfo* cls = it != d.classByName.end() ? it->second : CreateClass(L_, d, full, type, base);
  if (it != d.classByName.end() && cls->baseName.empty() && !base.empty()) cls->baseName = std::string(base);
  d.openClasses.push_back(cls);
}

void Registrar::BeginEnum(std::string_view name) {
  BeginClass(name, nullptr);
  // Marks the class so that TryLink leaves it without a base.
  Current(L_)->isEnum = true;
}

void Registrar::EndClass() {
  StateData& d = Data(L_);
  if (d.openClasses.empty()) throw std::logic_error("EndClass without an open class");
  ClassInfo* cls = d.openClasses.back();
  // Taken off the stack before linking, so that a cycle error thrown by TryLink does not leave the
  // class open.
  d.openClasses.pop_back();
  TryLink(L_, d, cls);
  // Classes waiting for this one as their base.
  for (auto& other : d.classes) {
    // If "Button" names "Widget" as its base and is closed first, it finds nothing and stays
    // unlinked; closing "Widget" then links it here.
    if (!other->base && other.get() != cls) TryLink(L_, d, other.get());
  }
}

// Takes the full dotted name and ignores the open modules. On true the class needs a matching
// EndClass; on false nothing was opened.
bool Registrar::ReopenClass(std::string_view fullName) {
  StateData& d = Data(L_);
  auto it = d.classByName.find(std::string(fullName));
  if (it == d.classByName.end()) return false;
  d.openClasses.push_back(it->second);
  return true;
}

bool Registrar::HasOpenClass() const { return !Data(L_).openClasses.empty(); }

void Registrar::SetInTable(int ref, std::string_view name, lua_CFunction guarded) {
  lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
  lua_pushlstring(L_, name.data(), name.size());
  lua_pushcfunction(L_, guarded);
  // A raw set is needed because the class table has a __newindex, which would send the new key to
  // the static setters. The name is pushed by length, as a string_view need not end in a zero.
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
}

namespace {

// table[name] = f behind the exception guard, for the table a registry ref names;
// with data, f finds it as its second upvalue.
void SetGuarded(lua_State* L, int ref, std::string_view name, lua_CFunction f, void* data = nullptr) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushlstring(L, name.data(), name.size());
  if (data) {
    PushGuarded(L, f, data);
  } else {
    PushGuarded(L, f);
  }
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// A getter/setter pair into the class's tables; the first getter switches the class
// to the indexing path that looks getters up.
void AddProperty(lua_State* L, ClassInfo* cls, bool& hasGetters, int gettersRef, int settersRef,
                 std::string_view name, lua_CFunction getter, lua_CFunction setter, void* data = nullptr) {
  // hasGetters refers to the class's own flag, so it is already set when UpdateIndex reads it. A
  // setter alone needs no switch, since __newindex goes through the support function in any case.
  if (getter && !hasGetters) {
    hasGetters = true;
    UpdateIndex(L, cls);
  }
  if (getter) SetGuarded(L, gettersRef, name, getter, data);
  if (setter) SetGuarded(L, settersRef, name, setter, data);
}

}  // namespace

void Registrar::RawFunction(std::string_view name, lua_CFunction guarded) {
  SetInTable(Current(L_)->tableRef, name, guarded);
}

// The functions must already carry the exception guard, as they are stored unchanged. A getter is
// required; a null setter leaves no setter entry.
void Registrar::TypedProperty(std::string_view name, lua_CFunction guardedGetter, lua_CFunction guardedSetter,
                              bool isStatic) {
  ClassInfo* cls = Current(L_);
  bool& hasGetters = isStatic ? cls->hasStaticGetters : cls->hasGetters;
  if (!hasGetters) {
    hasGetters = true;
    UpdateIndex(L_, cls);
  }
  SetInTable(isStatic ? cls->staticGettersRef : cls->gettersRef, name, guardedGetter);
  if (guardedSetter) SetInTable(isStatic ? cls->staticSettersRef : cls->settersRef, name, guardedSetter);
}

void Registrar::Function(std::string_view name, lua_CFunction f) { SetGuarded(L_, Current(L_)->tableRef, name, f); }

void Registrar::Property(std::string_view name, lua_CFunction getter, lua_CFunction setter) {
  ClassInfo* cls = Current(L_);
  AddProperty(L_, cls, cls->hasGetters, cls->gettersRef, cls->settersRef, name, getter, setter);
}

void Registrar::StaticProperty(std::string_view name, lua_CFunction getter, lua_CFunction setter) {
  ClassInfo* cls = Current(L_);
  AddProperty(L_, cls, cls->hasStaticGetters, cls->staticGettersRef, cls->staticSettersRef, name, getter, setter);
}

void Registrar::Function(std::string_view name, lua_CFunction f, void* data) {
  SetGuarded(L_, Current(L_)->tableRef, name, f, data);
}

void Registrar::Property(std::string_view name, lua_CFunction getter, lua_CFunction setter, void* data) {
  ClassInfo* cls = Current(L_);
  AddProperty(L_, cls, cls->hasGetters, cls->gettersRef, cls->settersRef, name, getter, setter, data);
}

void Registrar::StaticProperty(std::string_view name, lua_CFunction getter, lua_CFunction setter, void* data) {
  ClassInfo* cls = Current(L_);
  AddProperty(L_, cls, cls->hasStaticGetters, cls->staticGettersRef, cls->staticSettersRef, name, getter, setter,
              data);
}

// Stored as a plain field of the class table, so reading it calls no getter.
void Registrar::Constant(std::string_view name, double value) {
  lua_rawgeti(L_, LUA_REGISTRYINDEX, Current(L_)->tableRef);
  lua_pushlstring(L_, name.data(), name.size());
  lua_pushnumber(L_, value);
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
}

void Registrar::Constant(std::string_view name, std::string_view value) {
  lua_rawgeti(L_, LUA_REGISTRYINDEX, Current(L_)->tableRef);
  lua_pushlstring(L_, name.data(), name.size());
  lua_pushlstring(L_, value.data(), value.size());
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
}

void Registrar::Constant(std::string_view name, bool value) {
  lua_rawgeti(L_, LUA_REGISTRYINDEX, Current(L_)->tableRef);
  lua_pushlstring(L_, name.data(), name.size());
  lua_pushboolean(L_, value);
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
}

namespace {

void AddEvent(lua_State* L, std::string_view name, lua_CFunction add, lua_CFunction remove, bool isStatic) {
  ClassInfo* cls = Current(L);
  StateData& d = Data(L);
  // An event is read through a getter, so it takes the class off the plain __index just as a
  // property does.
  bool& flag = isStatic ? cls->hasStaticGetters : cls->hasGetters;
  if (!flag) {
    flag = true;
    UpdateIndex(L, cls);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.classSupportRef);
  lua_getfield(L, -1, "MakeEvent");
  lua_remove(L, -2);
  PushGuarded(L, add);
  PushGuarded(L, remove);
  lua_pushlstring(L, cls->shortName.data(), cls->shortName.size());
  lua_pushlstring(L, name.data(), name.size());
  lua_pushboolean(L, isStatic);
  lua_call(L, 5, 2);  // getter, setter
  lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls->staticSettersRef : cls->settersRef);
  lua_pushlstring(L, name.data(), name.size());
  // The stack holds getter, setter, table, name, so -3 is the setter. The pop of two then removes
  // the table and the setter, which leaves the getter at -3 for the same steps below.
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls->staticGettersRef : cls->gettersRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

}  // namespace

void Registrar::Event(std::string_view name, lua_CFunction add, lua_CFunction remove) {
  AddEvent(L_, name, add, remove, false);
}

void Registrar::StaticEvent(std::string_view name, lua_CFunction add, lua_CFunction remove) {
  AddEvent(L_, name, add, remove, true);
}

void Registrar::Indexer(lua_CFunction get, lua_CFunction set) {
  ClassInfo* cls = Current(L_);
  if (!cls->hasIndexer) {
    cls->hasIndexer = true;
    UpdateIndex(L_, cls);
  }
  lua_rawgeti(L_, LUA_REGISTRYINDEX, cls->linkRef);
  lua_getfield(L_, -1, "setIndexer");
  PushGuarded(L_, get);
  if (set) {
    PushGuarded(L_, set);
  } else {
    // MakeGuarded functions are not involved for a null setter: setIndexer gets nil in its place,
    // so it always receives two arguments.
    lua_pushnil(L_);
  }
  lua_call(L_, 2, 0);
  lua_pop(L_, 1);
}

void Registrar::Metamethod(std::string_view name, lua_CFunction f) {
  // Set so that later calls of UpdateIndex, from a new property or a base link, do not overwrite
  // the handler stored here.
  if (name == "__index") Current(L_)->customIndex = true;
  SetGuarded(L_, Current(L_)->metaRef, name, f);
}

// Can be called repeatedly, since classes that already have a base are skipped.
void Registrar::ResolveBases(lua_State* L) {
  StateData& d = Data(L);
  for (auto& cls : d.classes) TryLink(L, d, cls.get());
}

void Registrar::PushClassTable(lua_State* L, std::string_view fullName) {
  StateData& d = Data(L);
  auto it = d.classByName.find(std::string(fullName));
  if (it == d.classByName.end()) {
    lua_pushnil(L);
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, it->second->tableRef);
}

ClassInfo* detail::PlainObjectClass(lua_State* L, StateData& d) {
  if (!d.plainObjectClass) {
    // Objects of no registered class still get identity, __eq and __tostring.
    ClassInfo* plain = CreateClass(L, d, "__PlainObject", nullptr, {}, false);
    // CreateClass marks every class without an engine type as static; this one has instances, so
    // the mark is taken back.
    plain->isStatic = false;
    plain->shortName = "Object";
    d.classByName.erase(plain->luaName);
    d.plainObjectClass = plain;
  }
  return d.plainObjectClass;
}

ClassInfo* detail::ArrayClass(lua_State* L, StateData& d) {
  if (!d.arrayClass) {
    ClassInfo* plain = PlainObjectClass(L, d);
    ClassInfo* cls = CreateClass(L, d, "Array", nullptr, {}, false);
    d.classByName.erase(cls->luaName);
    d.classByMeta.Erase(cls->metaPtr);  // its userdata are arrays, not object boxes
    cls->isStatic = false;
    // Must be set before Link, whose UpdateIndex would otherwise replace the arrays' element
    // access with the general chain.
    cls->isArray = true;
    d.arrayClass = cls;
    d.arrayMetaPtr = cls->metaPtr;
    SetUpArrayClass(L, *cls);
    Link(L, cls, plain);
  }
  return d.arrayClass;
}

// The name is used as given, without the open modules. The first request creates the class and
// publishes it in the globals; later ones find it by name.
ClassInfo* detail::RecordClass(lua_State* L, StateData& d, std::string_view name) {
  auto it = d.classByName.find(std::string(name));
  if (it != d.classByName.end()) return it->second;
  ClassInfo* cls = CreateClass(L, d, std::string(name), nullptr, {});
  d.classByMeta.Erase(cls->metaPtr);  // its userdata are records, not object boxes
  cls->isStatic = false;
  return cls;
}

// Opens the shared array class for members, creating it on first use; EndClass closes it like any
// other.
void Registrar::BeginArrayClass() { Data(L_).openClasses.push_back(detail::ArrayClass(L_, Data(L_))); }

ClassInfo* detail::ClassForType(lua_State* L, StateData& d, const engine::Type* type) {
  auto hit = d.classByTypeCache.find(type);
  if (hit != d.classByTypeCache.end()) return hit->second;
  ClassInfo* cls = RegisteredForType(d, type);
  if (!cls) cls = PlainObjectClass(L, d);
  // The fallback is cached as well, so a type without a class costs one climb. CreateClass empties
  // the cache when it adds a class with a type, which lets such a type find a nearer class next
  // time.
  d.classByTypeCache[type] = cls;
  return cls;
}

}  // namespace script
