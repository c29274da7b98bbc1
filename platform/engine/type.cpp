/*
 * Keeps the process-wide table of modules and their types behind one mutex. Register files a type
 * under its module, creating the module when its name is new, and the lookups scan modules and
 * types in that order, so the first match wins. The table stores pointers, so a registered Type
 * must stay alive.
 */
#include "platform/engine/type.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace engine {

namespace {

struct Registry {
  std::mutex mutex;
  std::deque<Module> modules;  // deque: Module addresses stay put as it grows
};

Registry& GetRegistry() {
  static Registry* registry = new Registry();  // never destroyed: types outlive statics
  return *registry;
}

// The caller must hold the mutex. A new module goes to the end, so the order is that of first
// registration.
Module& ModuleLocked(Registry& r, std::string_view name) {
  for (Module& m : r.modules) {
    if (m.Name() == name) return m;
  }
  return r.modules.emplace_back(std::string(name));
}

std::string_view ShortName(std::string_view full) {
  // "Orlith.Timer+Looper" is cut after the '+' and gives "Looper"; a name without a separator is
  // returned whole.
  size_t cut = full.find_last_of(".+");
  return cut == std::string_view::npos ? full : full.substr(cut + 1);
}

}  // namespace

const Type* Module::FindType(std::string_view fullName) const {
  for (const Type* t : types_) {
    if (t->FullName() == fullName) return t;
  }
  return nullptr;
}

Type::Type(const Options& options)
    : fullName_(options.fullName),
      module_(options.module),
      base_(options.base),
      factory_(options.factory),
      depth_(options.base ? options.base->depth_ + 1 : 0) {
  // A view into this object's own fullName_, not into the caller's text, so it lives exactly as
  // long as the Type.
  name_ = ShortName(fullName_);
  if (base_) ancestors_ = base_->ancestors_;
  // Appending itself puts this type at index depth_, which lets IsA decide with a single lookup
  // instead of walking the bases.
  ancestors_.push_back(this);
}

std::string Type::QualifiedName() const {
  std::string s(fullName_);
  s += ", ";
  s += module_;
  return s;
}

void TypeRegistry::Register(const Type& type) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  Module& m = ModuleLocked(r, type.ModuleName());
  // Registering the same Type twice leaves one entry; the test is by address, not by name.
  if (std::find(m.types_.begin(), m.types_.end(), &type) == m.types_.end()) {
    m.types_.push_back(&type);
  }
}

const Type* TypeRegistry::Find(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  std::string_view moduleName;
  // "Engine.Time, Engine.CoreModule" is split here into the type name and the module name, with
  // the spaces around the comma dropped. With no module name, all modules are searched.
  size_t comma = name.find(',');
  if (comma != std::string_view::npos) {
    moduleName = name.substr(comma + 1);
    while (!moduleName.empty() && moduleName.front() == ' ') moduleName.remove_prefix(1);
    name = name.substr(0, comma);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  }
  for (const Module& m : r.modules) {
    if (!moduleName.empty() && m.Name() != moduleName) continue;
    if (const Type* t = m.FindType(name)) return t;
  }
  return nullptr;
}

const Type* TypeRegistry::FindByName(std::string_view name) {
  // Runs before the lock below is taken: Find locks the same mutex, which is not recursive. A full
  // name therefore wins over a short one.
  if (const Type* t = Find(name)) return t;
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  for (const Module& m : r.modules) {
    for (const Type* t : m.Types()) {
      if (t->Name() == name) return t;
    }
  }
  return nullptr;
}

const Module* TypeRegistry::FindModule(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  for (const Module& m : r.modules) {
    if (m.Name() == name) return &m;
  }
  return nullptr;
}

std::vector<const Module*> TypeRegistry::Modules() {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<const Module*> out;
  // The list is a snapshot, but its pointers stay valid when modules are added later.
  for (const Module& m : r.modules) out.push_back(&m);
  return out;
}

}  // namespace engine
