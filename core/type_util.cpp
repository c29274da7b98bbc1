/*
 * Keeps one process-wide ordered list of modules and a list of taken names, and answers type
 * lookups and type walks from them. S() fills both on first use, and the public methods reach the
 * state through it. GetType asks PlatformLookup first and turns to the list just for plain names,
 * while both walks share Walk. Adding appends to the list and removing takes a module and its name
 * out together; neither touches the registry.
 */
#include "core/type_util.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/engine/log.h"

namespace orlith {

namespace {

// The two vectors are not parallel: the base framework module's name is taken without a module
// beside it, so an index into one says nothing about the other.
struct State {
  std::vector<const engine::Module*> modules;  // the search order
  std::vector<std::string> names;              // names taken, in the order taken
  bool started = false;
};

// Hands out the state without building the list. ResetTypeUtil needs this form, since S() could
// fill the list just before it is dropped.
State& RawState() {
  static State* state = new State();  // lookups may come from statics' teardown
  return *state;
}

bool Taken(const State& s, std::string_view name) {
  return std::find(s.names.begin(), s.names.end(), name) != s.names.end();
}

// A name is stored once, so two registered modules that share a name are both listed under a
// single entry.
void Take(State& s, std::string_view name) {
  if (!Taken(s, name)) s.names.emplace_back(name);
}

bool IsOrlith(std::string_view name) { return name.substr(0, TypeUtil::ANM_ORLITH_PREFIX.size()) == TypeUtil::ANM_ORLITH_PREFIX; }

State& S() {
  State& s = RawState();
  if (s.started) return s;
  // Set before the registry is read: if the read throws, the exception is logged once, whatever
  // was gathered stays, and later calls do not try again.
  s.started = true;
  s.modules.reserve(8);
  Take(s, TypeUtil::ANM_ORLITH_CORE);
  try {
    for (const engine::Module* m : engine::TypeRegistry::Modules()) {
      std::string_view name = m->Name();
      if (name == TypeUtil::ANM_ORLITH_CORE) continue;
      if (name == TypeUtil::ANM_GAME) {
        // Placed in front whatever the registry order, so GetType prefers the game's type when
        // another listed module has one of the same name.
        s.modules.insert(s.modules.begin(), m);
      } else if (name == TypeUtil::ANM_ENGINE) {
        s.modules.insert(s.modules.size() > 1 ? s.modules.begin() + 1 : s.modules.end(), m);
      } else if (IsOrlith(name)) {
        s.modules.push_back(m);
      } else {
        continue;
      }
      Take(s, name);
    }
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
  return s;
}

// Strips plain spaces only; a tab stays part of the name. The result is a view into the caller's
// text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The platform's own resolution: "Full.Name, Module[, ...]" in that module, a
// plain name in the base framework module (the core library holds no registered
// types here).
const engine::Type* PlatformLookup(std::string_view name) {
  size_t comma = name.find(',');
  if (comma == std::string_view::npos) {
    const engine::Module* own = engine::TypeRegistry::FindModule(TypeUtil::ANM_ORLITH_CORE);
    return own ? own->FindType(name) : nullptr;
  }
  // Just the part between the first and second comma names the module: "A.B, Game, Extra" gives
  // type "A.B" and module "Game", and the rest is ignored. With nothing after the first comma the
  // result is null.
  std::string_view moduleName = name.substr(comma + 1);
  moduleName = Trim(moduleName.substr(0, moduleName.find(',')));
  const engine::Module* m = moduleName.empty() ? nullptr : engine::TypeRegistry::FindModule(moduleName);
  return m ? m->FindType(Trim(name.substr(0, comma))) : nullptr;
}

void Walk(const TypeUtil::TypeAction& action, bool orlithOnly) {
  // An empty action leaves before S(), so it does not cause the list to be built.
  if (!action) return;
  // A copy of the order, so an action that changes the list walks on safely; the
  // types by index, as an action may register new ones.
  std::vector<const engine::Module*> modules = S().modules;
  // Counts from size - 1 down to 0; the test comes before the decrement takes effect, so the
  // unsigned index also ends correctly on an empty list.
  for (size_t i = modules.size(); i-- > 0;) {
    const engine::Module* m = modules[i];
    if (!m || (orlithOnly && m->Name() != TypeUtil::ANM_GAME && !IsOrlith(m->Name()))) continue;
    const std::vector<const engine::Type*>& types = m->Types();
    for (size_t t = 0; t < types.size(); ++t) action(*types[t]);
  }
}

// Appended modules are searched last by GetType but visited first by Walk, which runs backwards.
// The loop has no break, so every loaded module of that name is added.
void AddLocked(State& s, std::string_view name, const std::vector<const engine::Module*>& loaded) {
  if (name.empty() || Taken(s, name)) return;
  for (const engine::Module* m : loaded) {
    if (m->Name() != name) continue;
    s.modules.push_back(m);
    // Taken only on a match, so a name whose module is not registered yet can be added later.
    Take(s, name);
  }
}

}  // namespace

const engine::Type* TypeUtil::GetType(std::string_view typeName, bool throwOnError) {
  const engine::Type* type = typeName.empty() ? nullptr : PlatformLookup(typeName);
  // A name with a comma has already chosen its module, so a miss there is final and the list is
  // not searched.
  if (!type && !typeName.empty() && typeName.find(',') == std::string_view::npos) {
    for (const engine::Module* m : S().modules) {
      if (!m) continue;
      // The first hit ends the search, which makes list order decide between types of equal name.
      if ((type = m->FindType(typeName))) break;
    }
  }
  if (!type && throwOnError) {
    throw TypeLoadError("TypeUtil.GetType can not find type by name : " + std::string(typeName));
  }
  return type;
}

void TypeUtil::ForEachTypes(const TypeAction& action) { Walk(action, false); }

void TypeUtil::ForEachOrlithTypes(const TypeAction& action) { Walk(action, true); }

std::vector<std::string> TypeUtil::GetComAssembly() { return S().names; }

void TypeUtil::AddComAssembly(std::string_view assemblyName) {
  State& s = S();
  if (assemblyName.empty() || Taken(s, assemblyName)) return;
  try {
    AddLocked(s, assemblyName, engine::TypeRegistry::Modules());
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void TypeUtil::AddComAssembly(std::span<const std::string> assemblyNames) {
  if (assemblyNames.empty()) return;
  State& s = S();
  // One registry read serves the whole batch. A name repeated within the batch is added once, as
  // AddLocked finds it taken the second time.
  std::vector<const engine::Module*> loaded = engine::TypeRegistry::Modules();
  for (const std::string& name : assemblyNames) AddLocked(s, name, loaded);
}

bool TypeUtil::RemoveComAssembly(std::string_view assemblyName) {
  State& s = S();
  if (assemblyName.empty() || !Taken(s, assemblyName)) return false;
  auto it = std::find_if(s.modules.begin(), s.modules.end(),
                         [&](const engine::Module* m) { return m && m->Name() == assemblyName; });
  // Leaves before anything is erased, so a false result means both vectors are unchanged.
  if (it == s.modules.end()) return false;
  s.modules.erase(it);
  s.names.erase(std::find(s.names.begin(), s.names.end(), assemblyName));
  return true;
}

// The started flag stays set, so the next S() returns the empty list instead of building it again;
// later additions start from nothing.
void TypeUtil::ClearComAssembly() {
  State& s = S();
  s.modules.clear();
  s.names.clear();
}

namespace detail {
void ResetTypeUtil() {
  State& s = RawState();
  s.modules.clear();
  s.names.clear();
  s.started = false;
}
}  // namespace detail

}  // namespace orlith
