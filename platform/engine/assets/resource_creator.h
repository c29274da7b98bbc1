// platform/engine/assets/resource_creator.h
#pragma once
// Resource kinds that layers above the engine define (a sound set, ...). A layer
// registers a creator once at start-up, before packages open: its kind name as the
// manifest spells it, its file extensions, the engine type entries load as, the
// function that makes the object from an entry's bytes, and for the packer the
// function that checks the bytes and tells which other entries they name. The
// registered kinds take ResourceKind values from kFirstRegisteredKind on and work
// wherever a built-in kind does: manifests, `pack package`, the resource store.
// A package holding a kind that nobody registered leaves that entry out (logged),
// as it does any unknown kind. Registration is serialised; lookups may run on any
// thread once registration is over.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/assets/package.h"
#include "platform/engine/object.h"

namespace engine {

class Type;

inline constexpr uint8_t kFirstRegisteredKind = 32;

// Another entry of the same package (or, for the resource store, another store
// path) by name and kind; none when it is missing or does not load.
using EntryLookup = std::function<Ref<Object>(std::string_view name, ResourceKind kind)>;

// Entries that an entry names: (name, kind) pairs.
using EntryReferences = std::vector<std::pair<std::string, ResourceKind>>;

struct ResourceCreator {
  std::string kind;                     // "soeset": lower case, not a built-in kind's name
  std::vector<std::string> extensions;  // ".soeset": with the dot, compared without case
  const Type* type = nullptr;           // what the entries load as
  // The object from the bytes, named `name`; none with the reason in `error`.
  std::function<Ref<Object>(std::string_view bytes, const std::string& name, const EntryLookup& entries,
                            std::string* error)>
      create;
  // The entries the bytes name; false with the reason when the bytes are not this
  // kind's form. Optional: without it the packer takes any bytes.
  std::function<bool(std::string_view bytes, EntryReferences& names, std::string* error)> references;
};

// The kind's value. A second registration of the same name replaces the functions
// and type (keeping the first extensions) and gives the same value. None, logged,
// for a name or extension a built-in kind has, an empty name, no type or create
// function, or when too many kinds are registered.
std::optional<ResourceKind> RegisterResourceCreator(ResourceCreator creator);

// The creator of a registered kind; null for a built-in kind or an unknown value.
const ResourceCreator* FindResourceCreator(ResourceKind kind);
bool IsRegisteredKind(ResourceKind kind);
// Every registered kind, in registration order.
std::vector<ResourceKind> RegisteredKinds();

}  // namespace engine
