// platform/engine/assets/detail/registered_kinds.h
#pragma once
// The extensions of a registered kind as views that live for the process (for
// ExtensionsOf); empty for any other value.

#include <span>
#include <string_view>

#include "platform/engine/assets/package.h"

namespace engine::detail {
std::span<const std::string_view> RegisteredExtensions(ResourceKind kind);
}
