// AssetLink: the registry of link targets, ApplyAsset, and the engine's own targets.

#include <unordered_map>

#include "assets/links/asset_link.h"
#include "assets/links/asset_link_target.h"
#include "platform/engine/animator.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/renderer.h"

namespace orlith {

namespace {

using Registry = std::unordered_map<const engine::Type*, std::shared_ptr<IAssetLinkTarget>>;

// Declared ahead because Targets calls it, while its body needs Put further down.
void RegisterBuiltIns(Registry& r);

Registry& Targets() {
  // Lives for the run; filled at start and only read afterwards.
  static Registry* registry = [] {
    auto* r = new Registry();
    r->reserve(16);
    // Gets the map passed in. Going through SetLinkTarget would call Targets again while its
    // static is still being initialised.
    RegisterBuiltIns(*r);
    return r;
  }();
  return *registry;
}

bool IsGenericBase(const engine::Type* type) {
  return type == &engine::Component::StaticType() || type == &engine::Behaviour::StaticType() ||
         type == &engine::ScriptBehaviour::StaticType();
}

// Without a type the target's own is used. Component itself and classes not derived from it are
// ignored, as is a null target. A second registration for the same type replaces the first.
void Put(Registry& r, std::shared_ptr<IAssetLinkTarget> target, const engine::Type* type) {
  if (!target) return;
  if (!type) type = &target->targetType();
  if (type == &engine::Component::StaticType() || !type->IsA(engine::Component::StaticType())) return;
  r[type] = std::move(target);
}

void RegisterBuiltIns(Registry& r) {
  Put(r,
      std::make_shared<AssetLinkTarget<engine::Animator>>(
          "m_Controller",
          [](engine::Animator* a, const ResWrap& to) { a->set_controller(to.Get<engine::AnimatorController>()); }),
      nullptr);
  Put(r,
      std::make_shared<AssetLinkTargetArray<engine::Renderer>>(
          "m_Materials",
          [](engine::Renderer* renderer, int32_t index, const ResWrap& to) {
            // The renderer takes its materials as a whole array, so one element is changed in a
            // copy and the copy is written back.
            std::vector<engine::Ref<engine::Material>> materials = renderer->sharedMaterials();
            // The index has not been checked yet: a forced apply skips the comparison, and an
            // index out of range reads as none, which matches an empty `from`.
            if (index < 0 || static_cast<size_t>(index) >= materials.size()) return;
            materials[static_cast<size_t>(index)] = to.Get<engine::Material>();
            renderer->set_sharedMaterials(std::move(materials));
          }),
      nullptr);
}

}  // namespace

void AssetLink::SetLinkTarget(std::shared_ptr<IAssetLinkTarget> target, const engine::Type* type) {
  Put(Targets(), std::move(target), type);
}

// The nearest registered class wins, so a class derived from Renderer gets the Renderer target
// unless something closer is registered.
IAssetLinkTarget* AssetLink::GetLinkTarget(const engine::Type* type) {
  const Registry& r = Targets();
  for (const engine::Type* t = type; t; t = t->Base()) {
    auto it = r.find(t);
    if (it != r.end()) return it->second.get();
    // Stops before the generic bases. A target registered for Behaviour is thus found for exactly
    // that type, not for every class derived from it.
    if (!t->Base() || IsGenericBase(t->Base())) break;
  }
  return nullptr;
}

std::optional<std::string> AssetLink::GetLinkFieldName(const engine::Type* type) {
  IAssetLinkTarget* target = GetLinkTarget(type);
  if (!target) return std::nullopt;
  return target->fieldName();
}

void AssetLink::ApplyAsset(engine::Component* cmp, std::string_view path, engine::Ref<engine::Object>& from,
                           const ResWrap& to) {
  if (!cmp || cmp->destroyed() || path.empty()) return;
  if (IAssetLinkTarget* target = GetLinkTarget(&cmp->GetType())) {
    // True means handled, not written: a target also returns it when the field holds something
    // other than `from`. Reflection runs only for paths the target does not take.
    if (target->Apply(cmp, path, from, to)) return;
  }
  ReflectApply(cmp, path, from, to);
}

}  // namespace orlith
