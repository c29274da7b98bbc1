/*
 * Copies object trees and puts the copies in place. Every Instantiate overload checks its input
 * with Usable and then calls CopyAndPlace, where Copier builds the tree in template space and
 * fills its fields. The root is then moved to its parent or target scene, given its pose and woken
 * by RefreshActive. That order matters: waking comes last, so hooks find fields, scene and
 * position already set.
 */
#include "platform/engine/template.h"

#include <string>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/detail/world.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"

namespace engine {

using detail::ComponentAccess;
using detail::GameObjectAccess;
using detail::SceneAccess;
using detail::TransformAccess;

namespace detail {

// Expects a root object: it is taken out of its scene's root list, not out of a former parent's
// children. With a parent, the `scene` argument is replaced by the parent's scene, so it may be
// null.
void PlaceTree(GameObject& root, Transform* parent, Scene* scene) {
  Transform* t = root.transform();
  Scene* from = GameObjectAccess::RawScene(root);
  auto& roots = SceneAccess::Roots(*from);
  roots.erase(std::remove(roots.begin(), roots.end(), t), roots.end());
  if (parent) {
    TransformAccess::Parent(*t) = parent;
    TransformAccess::Children(*parent).push_back(t);
    scene = GameObjectAccess::RawScene(*parent->gameObject());
  } else {
    SceneAccess::Roots(*scene).push_back(t);
  }
  SetSceneOfTree(*t, scene);
  TransformAccess::MarkChanged(*t);
}

}  // namespace detail

namespace {

// Works in two passes: Copy creates every object and records original and copy, then CopyAllFields
// fills them. A field may refer to an object later in the tree, so all copies must exist first.
struct Copier {
  // Original -> copy, sorted by original once the tree is copied (one allocation
  // instead of a node per object).
  std::vector<std::pair<const Object*, Object*>> map;
  // Components only, in the order they were copied; `map` also holds the game objects and is
  // reordered by the sort.
  std::vector<std::pair<const Component*, Component*>> pairs;

  // A binary search, valid only once CopyAllFields has sorted `map`. Returns null for an object
  // outside the copied tree.
  Object* Find(const Object* o) const {
    auto it = std::lower_bound(map.begin(), map.end(), o, [](const auto& e, const Object* k) { return e.first < k; });
    return it != map.end() && it->first == o ? it->second : nullptr;
  }

  Ref<GameObject> Copy(const GameObject& src, Transform* parentCopy) {
    Ref<GameObject> go = detail::MakeGameObject(src.name(), detail::TemplateSpace(), &src.transform()->GetType());
    go->set_layer(src.layer());
    go->set_tag(src.tag());
    go->set_hideFlags(src.hideFlags());
    // Sets the field directly; activation is left to RefreshActive at the end.
    GameObjectAccess::SetActiveSelfField(*go, src.activeSelf());
    if (parentCopy) detail::PlaceTree(*go, parentCopy, nullptr);
    TransformAccess::CopyLocal(*go->transform(), *src.transform());
    go->transform()->set_hideFlags(src.transform()->hideFlags());
    map.emplace_back(&src, go.Get());
    map.emplace_back(src.transform(), go->transform());
    pairs.emplace_back(src.transform(), go->transform());
    const auto& comps = src.components();
    // Starts at 1 because the transform, at index 0, was already made with the game object and
    // recorded above.
    for (size_t i = 1; i < comps.size(); ++i) {
      const Component* c = comps[i].Get();
      if (!c) continue;
      Object* raw = c->GetType().CreateRaw();
      // A type that cannot be created is skipped, and references to that component keep pointing
      // at the original.
      if (!raw) continue;
      Ref<Component> nc(static_cast<Component*>(raw));
      if (auto* b = Cast<Behaviour>(c)) ComponentAccess::SetEnabledField(*static_cast<Behaviour*>(nc.Get()), b->enabled());
      nc->set_hideFlags(c->hideFlags());
      map.emplace_back(c, nc.Get());
      pairs.emplace_back(c, nc.Get());
      GameObjectAccess::Attach(*go, std::move(nc));
    }
    for (Transform* child : src.transform()->children()) {
      // Each child is appended under its new parent in turn, so sibling order is kept.
      if (GameObject* cg = child->gameObject()) Copy(*cg, go->transform());
    }
    return go;
  }

  void CopyAllFields() {
    std::sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // If A and its child B are copied, A's field naming B gets B's copy, while a field naming an
    // outside object C still names C. Null stays null.
    Remap remap = [this](Object* o) -> Object* {
      Object* copy = Find(o);
      return copy ? copy : o;
    };
    for (auto& [from, to] : pairs) {
      CopyFields(*from, *to, remap);
    }
  }
};

bool Usable(const Object* original, Transform* parent) {
  if (!original || original->destroyed()) {
    Log::Error("Instantiate: the object to copy is none or destroyed");
    return false;
  }
  if (parent && (parent->destroyed() || !parent->gameObject())) {
    Log::Error("Instantiate: the parent is destroyed");
    return false;
  }
  return true;
}

// Copies the tree of `original` and places it; returns the copy of `want`.
Object* CopyAndPlace(const GameObject& original, const Object* want, Transform* parent, bool keepWorld,
                     const Vector3* position, const Quaternion* rotation) {
  Copier copier;
  Ref<GameObject> root = copier.Copy(original, nullptr);
  root->set_name(original.name() + "(Clone)");
  copier.CopyAllFields();
  Transform* src = original.transform();
  Transform* t = root->transform();
  detail::PlaceTree(*root, parent, detail::TargetScene());
  if (position) {
    // `rotation` is read whenever `position` is given, so callers pass both or neither. The scale
    // stays the original's local one.
    t->SetPositionAndRotation(*position, *rotation);
  } else if (keepWorld) {
    t->SetPositionAndRotation(src->position(), src->rotation());
    Vector3 ws = src->lossyScale();
    Vector3 ps = parent ? parent->lossyScale() : Vector3::one;
    auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    // Local scale is the wanted world scale divided by the parent's: 6 under a parent of 2 gives
    // 3. A parent scale of 0 on an axis gives 0 instead of dividing by zero.
    t->set_localScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
  }
  // Wake the copies: Awake after their fields are in, then OnEnable.
  detail::RefreshActive(*root);
  // For a component overload `want` is the component, so the caller gets its counterpart in the
  // new tree.
  return copier.Find(want);
}

}  // namespace

Ref<GameObject> Instantiate(const GameObject* original) {
  if (!Usable(original, nullptr)) return {};
  // The copy becomes a root. A child's local values are relative to its parent, so its world pose
  // must be worked out; a root's local values can be used as they are.
  bool child = original->transform()->parent() != nullptr;
  return Ref<GameObject>(Cast<GameObject>(CopyAndPlace(*original, original, nullptr, child, nullptr, nullptr)));
}

Ref<GameObject> Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!Usable(original, parent)) return {};
  return Ref<GameObject>(
      Cast<GameObject>(CopyAndPlace(*original, original, parent, worldPositionStays, nullptr, nullptr)));
}

Ref<GameObject> Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
  if (!Usable(original, parent)) return {};
  return Ref<GameObject>(Cast<GameObject>(CopyAndPlace(*original, original, parent, false, &position, &rotation)));
}

Ref<Component> Instantiate(const Component* original) {
  if (!Usable(original, nullptr) || !original->gameObject()) return {};
  const GameObject& go = *original->gameObject();
  bool child = go.transform()->parent() != nullptr;
  return Ref<Component>(Cast<Component>(CopyAndPlace(go, original, nullptr, child, nullptr, nullptr)));
}

Ref<Component> Instantiate(const Component* original, Transform* parent, bool worldPositionStays) {
  if (!Usable(original, parent) || !original->gameObject()) return {};
  return Ref<Component>(
      Cast<Component>(CopyAndPlace(*original->gameObject(), original, parent, worldPositionStays, nullptr, nullptr)));
}

Ref<Component> Instantiate(const Component* original, Vector3 position, Quaternion rotation, Transform* parent) {
  if (!Usable(original, parent) || !original->gameObject()) return {};
  return Ref<Component>(
      Cast<Component>(CopyAndPlace(*original->gameObject(), original, parent, false, &position, &rotation)));
}

}  // namespace engine
