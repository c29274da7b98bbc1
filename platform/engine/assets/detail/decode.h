// platform/engine/assets/detail/decode.h
#pragma once
// Turns the bytes of a package entry or store file into an object of its kind.
// Materials, sprites and atlases name their texture; `textures` finds it (an entry
// of the same package, or a store path). Failures are logged with `source` and the
// name and give none. Loaded objects get positive instance numbers. A registered
// kind (resource_creator.h) goes to its creator, which finds the entries it names
// through `entries`. Main thread.

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/assets/package.h"
#include "platform/engine/assets/resource_creator.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/object.h"

namespace engine::detail {

using TextureLookup = std::function<Ref<Texture2D>(std::string_view name)>;

Ref<Object> DecodeResource(ResourceKind kind, std::string bytes, const std::string& name, std::string_view source,
                           const TextureLookup& textures, const EntryLookup& entries = {});

// The texture names a JSON kind refers to (for the writer's check); false with the
// reason when the text is not that kind's JSON form.
bool TextureReferences(ResourceKind kind, std::string_view text, std::vector<std::string>& names, std::string* error);

}  // namespace engine::detail
