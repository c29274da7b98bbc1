/*
 * Holds the process-wide registry of resource kinds that higher layers add. A creator's position
 * in the list fixes its kind value, so creators are appended or updated in place, not removed or
 * reordered. Registration compares names and extensions with the built-in kinds before it takes
 * the lock, because those lookups lock the same mutex. The lookups turn a kind back into its
 * position.
 */
#include "platform/engine/assets/resource_creator.h"

#include <deque>
#include <mutex>

#include <fmt/format.h>

#include "platform/engine/assets/detail/registered_kinds.h"
#include "platform/engine/log.h"
#include "util/string_util.h"

namespace engine {

namespace {

struct Registry {
  std::mutex mutex;
  // A deque: entries never move, so the creators and their extension views handed
  // out stay valid.
  std::deque<ResourceCreator> creators;
  // Runs in step with `creators`: the views at an index point into the extension strings of the
  // creator at that index.
  std::deque<std::vector<std::string_view>> extensionViews;
};

Registry& R() {
  static auto* registry = new Registry();
  return *registry;
}

// A kind is one byte, which leaves 256 - 32 = 224 values, from 32 to 255.
constexpr size_t kMaxRegistered = 256 - kFirstRegisteredKind;

ResourceKind KindAt(size_t index) { return static_cast<ResourceKind>(kFirstRegisteredKind + index); }

}  // namespace

namespace detail {
std::span<const std::string_view> RegisteredExtensions(ResourceKind kind) {
  Registry& r = R();
  std::lock_guard lock(r.mutex);
  // For a kind below 32 this wraps round to a huge number; the next line refuses such a kind
  // before the index is used.
  const size_t index = static_cast<size_t>(kind) - kFirstRegisteredKind;
  if (static_cast<uint8_t>(kind) < kFirstRegisteredKind || index >= r.extensionViews.size()) return {};
  return r.extensionViews[index];
}
}  // namespace detail

std::optional<ResourceKind> RegisterResourceCreator(ResourceCreator creator) {
  auto refuse = [&](std::string_view why) -> std::optional<ResourceKind> {
    Log::Error(fmt::format("resource kind '{}' is not registered: {}", creator.kind, why));
    return std::nullopt;
  };
  if (creator.kind.empty()) return refuse("no name");
  if (!creator.type || !creator.create) return refuse("no type or no create function");
  // The built-in kinds answer first, so their names and extensions cannot be taken.
  if (ResourceKindFromString(creator.kind) && !IsRegisteredKind(*ResourceKindFromString(creator.kind))) {
    return refuse("a built-in kind has that name");
  }
  for (const std::string& ext : creator.extensions) {
    std::optional<ResourceKind> other = ResourceKindFromExtension(ext);
    if (ext.empty() || ext.front() != '.') return refuse(fmt::format("extension '{}' does not start with '.'", ext));
    if (other && !IsRegisteredKind(*other)) return refuse(fmt::format("a built-in kind has extension '{}'", ext));
  }
  Registry& r = R();
  std::lock_guard lock(r.mutex);
  for (size_t i = 0; i < r.creators.size(); ++i) {
    ResourceCreator& old = r.creators[i];
    if (old.kind != creator.kind) continue;
    // The old extensions stay, because views into their strings may have been handed out. The
    // position stays too, and with it the kind's value.
    old.type = creator.type;
    old.create = std::move(creator.create);
    old.references = std::move(creator.references);
    return KindAt(i);
  }
  if (r.creators.size() >= kMaxRegistered) return refuse("too many kinds");
  r.creators.push_back(std::move(creator));
  std::vector<std::string_view> views;
  // The views are taken after the move, from the strings in their final place; views into the
  // argument could dangle once it is gone.
  for (const std::string& e : r.creators.back().extensions) views.push_back(e);
  r.extensionViews.push_back(std::move(views));
  return KindAt(r.creators.size() - 1);
}

const ResourceCreator* FindResourceCreator(ResourceKind kind) {
  Registry& r = R();
  std::lock_guard lock(r.mutex);
  if (static_cast<uint8_t>(kind) < kFirstRegisteredKind) return nullptr;
  const size_t index = static_cast<size_t>(kind) - kFirstRegisteredKind;
  return index < r.creators.size() ? &r.creators[index] : nullptr;
}

bool IsRegisteredKind(ResourceKind kind) { return FindResourceCreator(kind) != nullptr; }

std::vector<ResourceKind> RegisteredKinds() {
  Registry& r = R();
  std::lock_guard lock(r.mutex);
  std::vector<ResourceKind> out;
  for (size_t i = 0; i < r.creators.size(); ++i) out.push_back(KindAt(i));
  return out;
}

}  // namespace engine
