// core/type_util.h
#pragma once
// TypeUtil: type names given as text (by scripts, asset metadata, component
// bindings) resolved to registered types, through the platform's own lookup and
// then a short ordered list of program modules; and walks over those modules'
// types.
//
// The list is built on first use from the modules registered by then: the game's
// module first, the engine's core module second, then the framework's "Orlith."
// modules in registry order. The framework's own module (which holds this class)
// is never in the list but its name is taken, so it cannot be added twice.
//
// Main thread: the list has no lock, so a lookup from another thread must not
// overlap a change (lookups themselves only read).

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/type.h"

namespace orlith {

// A type name that nothing resolves, when the caller asked for a failure.
class TypeLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TypeUtil {
 public:
  // The game's own code and its generated script bindings.
  static constexpr std::string_view ANM_GAME = "Game";
  // The engine's core module.
  static constexpr std::string_view ANM_ENGINE = "Engine.CoreModule";
  static constexpr std::string_view ANM_ORLITH_PREFIX = "Orlith.";
  // The base framework module: this class and the core services' types.
  static constexpr std::string_view ANM_ORLITH_CORE = "Orlith.Core";

  // "Full.Name, Module" is looked up in that module only; a plain name in the base
  // framework module, then in each listed module in order. Nothing found: throws
  // TypeLoadError("TypeUtil.GetType can not find type by name : " + name) when
  // throwOnError, else null.
  static const engine::Type* GetType(std::string_view typeName, bool throwOnError = false);

  using TypeAction = std::function<void(const engine::Type&)>;
  // Every type of every listed module, the last module first, each module's types
  // in definition order. A throw from the action ends the walk and propagates.
  static void ForEachTypes(const TypeAction& action);
  // The same, limited to the game's module and the "Orlith." modules.
  static void ForEachOrlithTypes(const TypeAction& action);

  // The names taken, the base framework module's included.
  static std::vector<std::string> GetComAssembly();
  // Appends the registered modules of that name (nothing for an empty name, a name
  // already taken or one without a module).
  static void AddComAssembly(std::string_view assemblyName);
  static void AddComAssembly(std::span<const std::string> assemblyNames);
  // Drops the first listed module of that name; false for an empty name, one not
  // taken, or the base framework module's (whose name then stays taken).
  static bool RemoveComAssembly(std::string_view assemblyName);
  // Forgets every module and name: lookups then see only the platform's own.
  static void ClearComAssembly();
};

namespace detail {
// For tests: forget the list so the next use builds it again from the modules
// registered by then.
void ResetTypeUtil();
}  // namespace detail

}  // namespace orlith
