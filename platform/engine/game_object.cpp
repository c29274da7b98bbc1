/*
 * Builds, searches, switches on and off, and tears down scene objects. MakeGameObject links a new
 * object into three places that must agree: its own component list with the transform in slot 0,
 * its scene's root list, and the world's object list at the index the object remembers. Activity
 * is a cached flag per object; a change goes through RefreshActive, which updates a whole
 * subtree's flags before running any component hook. The free Destroy only queues an object, while
 * OnDestroyObject undoes the links: components, children, hierarchy, transform, then the world's
 * list. Hooks and sent messages may change these lists, so loops that call them walk copies.
 */
#include "platform/engine/game_object.h"

#include <algorithm>
#include <string>

#include "platform/engine/detail/messages.h"
#include "platform/engine/detail/world.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace engine {

using detail::GameObjectAccess;
using detail::SceneAccess;
using detail::TransformAccess;

// Type::CreateRaw on the scene-object type makes a real one in the active scene.
ENGINE_DEFINE_TYPE_WITH(GameObject, "Engine.GameObject", "Engine.CoreModule",
                        ([]() -> ::engine::Object* {
                          return detail::MakeGameObject({}, detail::TargetScene()).Detach();
                        }))

// Members scripts reach (the script host binds them from these declarations). The
// object statics live here, beside the destruction they call.
ENGINE_REFLECT(Object) {
  r.Property("name", &Object::name, &Object::set_name);
  r.Method("GetInstanceID", &Object::GetInstanceID);
  // Destroy and its siblings are overloaded with templates, and a default argument is not part of
  // a function's type, so each form gets its own lambda with a fixed argument list.
  r.StaticMethod("Destroy", [](Object* o) { Destroy(o); });
  r.StaticMethod("Destroy", [](Object* o, float delay) { Destroy(o, delay); });
  r.StaticMethod("DestroyImmediate", [](Object* o) { DestroyImmediate(o); });
  r.StaticMethod("DontDestroyOnLoad", [](Object* o) { DontDestroyOnLoad(o); });
}

ENGINE_REFLECT(GameObject) {
  r.StaticMethod("Create", [] { return GameObject::Create(); });
  r.StaticMethod("Create", [](std::string name) { return GameObject::Create(std::move(name)); });
  r.StaticMethod("Find", &GameObject::Find);
  r.StaticMethod("FindWithTag", &GameObject::FindWithTag);
  r.Property("transform", &GameObject::transform);
  r.Property("layer", &GameObject::layer, &GameObject::set_layer);
  r.Property("tag", &GameObject::tag, &GameObject::set_tag);
  r.Property("activeSelf", &GameObject::activeSelf);
  r.Property("activeInHierarchy", &GameObject::activeInHierarchy);
  r.Method("SetActive", &GameObject::SetActive);
  r.Method("CompareTag", &GameObject::CompareTag);
  // AddComponent and GetComponent are overloaded; the casts pick the forms that take a class name.
  r.Method("AddComponent", static_cast<Ref<Component> (GameObject::*)(std::string_view)>(&GameObject::AddComponent));
  r.Method("GetComponent",
           static_cast<Ref<Component> (GameObject::*)(std::string_view) const>(&GameObject::GetComponent));
}

namespace {

// False for null as well as for the template space. Objects in either can never be active in the
// hierarchy.
bool IsRealScene(const Scene* s) { return s && !SceneAccess::IsTemplateSpace(*s); }

// A type's own name or any base's name equals `name` (short or full).
bool NamedAs(const Type& type, std::string_view name) {
  // The walk ends once Component itself has been compared, so its name matches every component,
  // while the names of classes above it match none.
  for (const Type* t = &type; t; t = t->Base()) {
    if (t->Name() == name || t->FullName() == name) return true;
    if (t == &Component::StaticType()) break;
  }
  return false;
}

Ref<Component> SearchDown(const GameObject& go, const Type& type, bool includeInactive) {
  // An inactive object ends the search of its whole subtree: its descendants cannot be active in
  // the hierarchy either.
  if (!includeInactive && !go.activeInHierarchy()) return {};
  for (const Ref<Component>& c : go.components()) {
    if (c->GetType().IsA(type)) return c;
  }
  if (Transform* t = go.transform()) {
    for (Transform* child : t->children()) {
      if (auto r = SearchDown(*child->gameObject(), type, includeInactive)) return r;
    }
  }
  return {};
}

// Only appends, as the recursion shares one output; callers clear it first.
void CollectDown(const GameObject& go, const Type& type, bool includeInactive, std::vector<Ref<Component>>& out) {
  if (!includeInactive && !go.activeInHierarchy()) return;
  for (const Ref<Component>& c : go.components()) {
    if (c->GetType().IsA(type)) out.push_back(c);
  }
  if (Transform* t = go.transform()) {
    for (Transform* child : t->children()) CollectDown(*child->gameObject(), type, includeInactive, out);
  }
}

// Depth-first search for the first active object that satisfies `match`. The const_cast only
// removes the const added by the parameter: roots and children are both reached through non-const
// pointers.
template <class F>
GameObject* FirstActive(const GameObject& go, const F& match) {
  if (!go.activeInHierarchy()) return nullptr;
  if (match(go)) return const_cast<GameObject*>(&go);
  for (Transform* child : go.transform()->children()) {
    if (GameObject* r = FirstActive(*child->gameObject(), match)) return r;
  }
  return nullptr;
}

// Loaded scenes in load order, then the survivors' scene.
template <class F>
void ForEachLoadedRoot(const F& fn) {
  // `fn` returns true to end the whole walk, not just the current scene. Only the scene pointers
  // are copied; each root list is walked in place, so `fn` must not add or remove roots.
  detail::World& w = detail::TheWorld();
  std::vector<Scene*> scenes;
  for (auto& s : w.scenes) scenes.push_back(s.Get());
  if (w.dontDestroy) scenes.push_back(w.dontDestroy.Get());
  for (Scene* s : scenes) {
    if (!s) continue;
    for (Transform* root : SceneAccess::Roots(*s)) {
      if (fn(*root->gameObject())) return;
    }
  }
}

}  // namespace

GameObject::GameObject() { Object::set_name(std::string(kDefaultName)); }

Ref<GameObject> GameObject::Create(std::string name) {
  return detail::MakeGameObject(std::move(name), detail::TargetScene());
}

Ref<GameObject> GameObject::CreateTemplate(std::string name) {
  return detail::MakeGameObject(std::move(name), detail::TemplateSpace());
}

void GameObject::set_name(std::string name) {
  Object::set_name(std::move(name));
  // Components carry a copy of their object's name, so a rename has to reach each of them. The
  // parameter has been moved from by now, hence the read through this->name().
  for (auto& c : components_) c->Object::set_name(this->name());
}

void GameObject::set_layer(int32_t layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("A game object can only be in one layer. The layer needs to be in the range [0...31]: " +
               std::to_string(layer));
    return;
  }
  layer_ = layer;
}

Scene* GameObject::scene() const { return IsRealScene(scene_) ? scene_ : nullptr; }

bool GameObject::isTemplate() const { return scene_ && SceneAccess::IsTemplateSpace(*scene_); }

void GameObject::SetActive(bool active) {
  if (destroyed() || destroying() || activeSelf_ == active) return;
  // RefreshActive raises this flag on all the objects it changes before the first hook runs, so a
  // hook cannot reverse one of them halfway. A call that asks for the state already set has
  // returned above without an error.
  if (changingActive_) {
    Log::Error("GameObject is already being activated or deactivated: " + ToString());
    return;
  }
  // The object's own flag changes even under an inactive parent. RefreshActive then finds the
  // hierarchy state unchanged and runs no hooks; the flag takes effect when the parent turns on.
  activeSelf_ = active;
  detail::RefreshActive(*this);
}

// The checks run from the object's state to the type's, and the first that fails gives the text.
// An empty result means the type may be added, which AddComponent relies on before it touches
// anything.
std::string GameObject::AddComponentRefusal(const Type& type) const {
  if (destroyed() || destroying()) return "AddComponent on a destroyed game object: " + std::string(type.FullName());
  if (!type.IsA(Component::StaticType())) {
    return "AddComponent asking for \"" + std::string(type.FullName()) + "\" which is not a component type (" +
           name() + ")";
  }
  if (type.IsAbstract()) {
    return "Cannot add component of abstract type \"" + std::string(type.FullName()) + "\" to " + name();
  }
  // A Transform subclass (a layout transform) replaces the plain one in place;
  // anything else would be a second transform.
  if (type.IsA(Transform::StaticType()) &&
      (!transform_ || &transform_->GetType() != &Transform::StaticType() || &type == &Transform::StaticType())) {
    // With a plain Transform in place, a subclass passes and a second plain one is refused. Once a
    // subclass is in place, every transform type is refused.
    return "Cannot add a second transform (" + std::string(type.FullName()) + ") to " + name();
  }
  return {};
}

Ref<Component> GameObject::AddComponent(const Type& type) {
  if (std::string refusal = AddComponentRefusal(type); !refusal.empty()) {
    Log::Error(refusal);
    return {};
  }
  if (type.IsA(Transform::StaticType())) {
    Ref<Component> made(static_cast<Component*>(type.CreateRaw()));
    if (!made) return {};
    Transform* old = transform_;
    auto* fresh = static_cast<Transform*>(made.Get());
    // A reference to the old transform's own parent field, not a copy: setting it to null further
    // down is what unlinks the old transform.
    Transform*& parent = TransformAccess::Parent(*old);
    TransformAccess::Parent(*fresh) = parent;
    // A root has no parent, so its siblings are the scene's root list. Replacing the pointer in
    // place keeps the sibling order: [a, old, b] becomes [a, fresh, b].
    auto& siblings = parent ? TransformAccess::Children(*parent) : SceneAccess::Roots(*scene_);
    std::replace(siblings.begin(), siblings.end(), old, fresh);
    TransformAccess::Children(*fresh) = std::move(TransformAccess::Children(*old));
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; the old
    // transform must not go on listing children that now belong to the new one.
    TransformAccess::Children(*old).clear();
    parent = nullptr;
    // The children's back links still point at the old transform until this loop.
    for (Transform* child : TransformAccess::Children(*fresh)) TransformAccess::Parent(*child) = fresh;
    TransformAccess::CopyLocal(*fresh, *old);
    detail::ComponentAccess::SetGameObject(*fresh, this);
    fresh->Object::set_name(name());
    // Overwriting slot 0 drops the list's hold on the old transform; this handle keeps it alive
    // until it has been destroyed below.
    Ref<Component> oldRef = components_[0];
    components_[0] = made;
    ++componentsVersion_;
    transform_ = fresh;
    // The old transform now has no parent, children or owner, so it is destroyed as a loose
    // component. The member function is called directly, without the check that stops callers from
    // destroying a transform.
    detail::ComponentAccess::SetGameObject(*old, nullptr);
    old->DestroyImmediate();
    // Waking comes last, so hooks see the finished swap: the new transform in slot 0, linked to
    // its parent and children.
    if (activeInHierarchy_) detail::WakeComponent(*fresh);
    return made;
  }
  Object* raw = type.CreateRaw();
  if (!raw) return {};
  Ref<Component> c(static_cast<Component*>(raw));
  // Attaching comes before waking, so the component's hooks already find their owner, its name and
  // the component list. On an inactive object the wake is left to a later RefreshActive.
  GameObjectAccess::Attach(*this, c);
  if (activeInHierarchy_) detail::WakeComponent(*c);
  return c;
}

Ref<Component> GameObject::AddComponent(std::string_view className) {
  const Type* type = TypeRegistry::FindByName(className);
  if (!type) {
    Log::Error("AddComponent: no class named \"" + std::string(className) + "\" (" + name() + ")");
    return {};
  }
  return AddComponent(*type);
}

// The transform is in slot 0, so asking for Component itself gives the transform.
Ref<Component> GameObject::GetComponent(const Type& type) const {
  for (const Ref<Component>& c : components_) {
    if (c->GetType().IsA(type)) return c;
  }
  return {};
}

Ref<Component> GameObject::GetComponent(std::string_view className) const {
  for (const Ref<Component>& c : components_) {
    // Names of base classes match too, so a component can be found by the name of a class it
    // derives from.
    if (NamedAs(c->GetType(), className)) return c;
  }
  return {};
}

void GameObject::GetComponents(const Type& type, std::vector<Ref<Component>>& out) const {
  out.clear();
  for (const Ref<Component>& c : components_) {
    if (c->GetType().IsA(type)) out.push_back(c);
  }
}

Ref<Component> GameObject::GetComponentInChildren(const Type& type, bool includeInactive) const {
  return SearchDown(*this, type, includeInactive);
}

void GameObject::GetComponentsInChildren(const Type& type, bool includeInactive,
                                         std::vector<Ref<Component>>& out) const {
  out.clear();
  CollectDown(*this, type, includeInactive, out);
}

Ref<Component> GameObject::GetComponentInParent(const Type& type, bool includeInactive) const {
  for (Transform* t = transform_; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    // Skips this object but keeps climbing, unlike the downward searches: an inactive object can
    // still have active ancestors.
    if (!includeInactive && !go->activeInHierarchy()) continue;
    if (auto c = go->GetComponent(type)) return c;
  }
  return {};
}

void GameObject::GetComponentsInParent(const Type& type, bool includeInactive,
                                       std::vector<Ref<Component>>& out) const {
  out.clear();
  for (Transform* t = transform_; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (!includeInactive && !go->activeInHierarchy()) continue;
    for (const Ref<Component>& c : go->components()) {
      if (c->GetType().IsA(type)) out.push_back(c);
    }
  }
}

Ref<GameObject> GameObject::Find(std::string_view name) {
  GameObject* found = nullptr;
  size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    // A path: the first part names a root object.
    std::string_view first = name.substr(0, slash);
    // "a/b/c" splits into the root name "a" and the rest "b/c", which the root's transform
    // resolves.
    std::string_view rest = name.substr(slash + 1);
    if (first.empty()) {  // "/a/b" is rooted too
      // For "/a/b" the first slash is at 0, so rest is "a/b"; the next slash, at 1, gives first
      // "a" and rest "b". For "/a" there is no next slash: first is "a", rest is empty, and the
      // root itself is the target.
      size_t next = rest.find('/');
      first = rest.substr(0, next);
      rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    ForEachLoadedRoot([&](GameObject& root) {
      if (root.name() != first) return false;
      Transform* t = rest.empty() ? root.transform() : root.transform()->Find(rest);
      // Only the target's activity is tested, which covers its ancestors as well. A root with the
      // right name but no active match does not end the search, since another root may share the
      // name.
      if (t && t->gameObject()->activeInHierarchy()) {
        found = t->gameObject();
        return true;
      }
      return false;
    });
  } else {
    ForEachLoadedRoot([&](GameObject& root) {
      // Each root overwrites `found`, which stays null until a match ends the walk. The order is
      // therefore scene by scene, root by root, depth first.
      found = FirstActive(root, [name](const GameObject& go) { return go.name() == name; });
      return found != nullptr;
    });
  }
  return Ref<GameObject>(found);
}

Ref<GameObject> GameObject::FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  ForEachLoadedRoot([&](GameObject& root) {
    found = FirstActive(root, [tag](const GameObject& go) { return go.tag() == tag; });
    return found != nullptr;
  });
  return Ref<GameObject>(found);
}

namespace {
// Sends to one object's components; true when one had the method.
bool SendTo(GameObject& go, std::string_view method, const Value& arg) {
  bool received = false;
  // A copy, because a called method may add or remove components. The handles keep the listed ones
  // in memory, those destroyed meanwhile are skipped, and those added meanwhile do not get this
  // message.
  std::vector<Ref<Component>> list = go.components();
  for (auto& c : list) {
    if (!c.Live()) continue;
    // A none value is passed as no argument at all. Any result but Missing counts as received, so
    // only a method that was not found leads to the no-receiver error.
    auto r = detail::CallMethod(*c, method, arg.IsNone() ? nullptr : &arg, "SendMessage");
    received |= r != detail::CallResult::Missing;
  }
  return received;
}

bool BroadcastTo(GameObject& go, std::string_view method, const Value& arg) {
  // Cuts off the whole inactive subtree. If the starting object is itself inactive, nothing is
  // received and RequireReceiver logs its error.
  if (!go.activeInHierarchy()) return false;
  bool received = SendTo(go, method, arg);
  // The child list is copied as well, since a method may reparent or destroy children during the
  // walk.
  std::vector<Transform*> kids = go.transform()->children();
  for (Transform* child : kids) {
    Ref<GameObject> hold(child->gameObject());
    if (hold) received |= BroadcastTo(*hold, method, arg);
  }
  return received;
}
}  // namespace

// Does not look at activity, so an inactive object's components get the message, unlike with
// BroadcastMessage.
void GameObject::SendMessage(std::string_view method, const Value& arg, SendMessageOptions options) {
  if (destroyed()) return;
  // A called method may destroy this object; the handle keeps it in memory for the name() in the
  // error below.
  Ref<GameObject> hold(this);
  if (!SendTo(*this, method, arg) && options == SendMessageOptions::RequireReceiver) {
    Log::Error("SendMessage " + std::string(method) + " has no receiver! (" + name() + ")");
  }
}

void GameObject::BroadcastMessage(std::string_view method, const Value& arg, SendMessageOptions options) {
  if (destroyed()) return;
  Ref<GameObject> hold(this);
  if (!BroadcastTo(*this, method, arg) && options == SendMessageOptions::RequireReceiver) {
    Log::Error("BroadcastMessage " + std::string(method) + " has no receiver! (" + name() + ")");
  }
}

void GameObject::OnDestroyObject() {
  detail::World& w = detail::TheWorld();
  detail::Bury(this);
  // Components in attach order (the transform last, as it links the hierarchy).
  for (int guard = 0; guard < 8 && components_.size() > 1; ++guard) {
    // Starts at 1 to leave the transform for later. Destroying can change the list, so each round
    // works on a copy and the condition looks again; the limit of 8 rounds ends the loop even if
    // the list never shrinks.
    std::vector<Ref<Component>> list(components_.begin() + 1, components_.end());
    for (auto& c : list) c->DestroyImmediate();
  }
  // Then each child's subtree, in sibling order.
  if (transform_) {
    for (int round = 0; round < 8 && !transform_->children().empty(); ++round) {
      std::vector<Transform*> kids = transform_->children();
      for (Transform* child : kids) {
        Ref<GameObject> hold(child->gameObject());
        if (hold) hold->DestroyImmediate();
      }
      // A child does not take itself off the list of a parent that is being destroyed (see the
      // owner check below), so the dead entries are removed here in one pass. Without this the
      // list would never empty and the loop would use up all its rounds.
      auto& list = TransformAccess::Children(*transform_);
      std::erase_if(list, [](Transform* t) { return t->destroyed() || !t->gameObject() || t->gameObject()->destroyed(); });
    }
    // Out of the hierarchy. A dying parent or a scene losing all its roots drops
    // the whole list afterwards, so a wide tree goes in linear time.
    if (Transform* parent = transform_->parent()) {
      GameObject* owner = parent->gameObject();
      if (!owner || !owner->destroying()) {
        auto& list = TransformAccess::Children(*parent);
        list.erase(std::remove(list.begin(), list.end(), transform_), list.end());
      }
      TransformAccess::Parent(*transform_) = nullptr;
    } else if (scene_ && !SceneAccess::Clearing(*scene_)) {
      auto& roots = SceneAccess::Roots(*scene_);
      roots.erase(std::remove(roots.begin(), roots.end(), transform_), roots.end());
    }
    // Last of the components, because the steps above still need its parent and child links.
    transform_->DestroyImmediate();
  }
  // Out of the world's list (swap with the last).
  if (worldIndex_ < w.objects.size() && w.objects[worldIndex_].Raw() == this) {
    Ref<GameObject> last = std::move(w.objects.back());
    w.objects.pop_back();
    if (last.Raw() != this) {
      GameObjectAccess::WorldIndex(*last) = worldIndex_;
      w.objects[worldIndex_] = std::move(last);
    }
  }
  activeInHierarchy_ = false;
}

void GameObject::ReleaseHeld() {
  components_.clear();
  // The list has changed, so answers cached against the old version must expire.
  ++componentsVersion_;
  transform_ = nullptr;
  scene_ = nullptr;
  Object::ReleaseHeld();
}

// ---------------------------------------------------------------------------

namespace detail {

// The constructor is private; this befriended struct is the way in for MakeGameObject.
GameObject* GameObjectAccess::NewRaw() { return new GameObject(); }

// Sets owner and name, then appends. The list takes over the handle, so the raw pointer is read
// before the move. It does not wake the component; callers do that once the object is ready.
Component* GameObjectAccess::Attach(GameObject& go, Ref<Component> c) {
  ComponentAccess::SetGameObject(*c, &go);
  c->Object::set_name(go.name());
  Component* raw = c.Get();
  go.components_.push_back(std::move(c));
  ++go.componentsVersion_;
  return raw;
}

// The scene must not be null: its root list is used without a check. A transform type that is not
// a Transform or is abstract falls back to the plain one, so the object always gets a transform
// that can be created.
Ref<GameObject> MakeGameObject(std::string name, Scene* s, const Type* transformType) {
  World& w = TheWorld();
  Ref<GameObject> go(GameObjectAccess::NewRaw());
  if (!name.empty()) go->Object::set_name(std::move(name));
  const Type& tt = transformType && transformType->IsA(Transform::StaticType()) && !transformType->IsAbstract()
                       ? *transformType
                       : Transform::StaticType();
  Ref<Component> t(static_cast<Component*>(tt.CreateRaw()));
  auto* transform = static_cast<Transform*>(t.Get());
  // Must be the first attach, as other code takes slot 0 to be the transform. The raw pointer
  // taken above stays valid because the component list now holds the transform.
  GameObjectAccess::Attach(*go, std::move(t));
  GameObjectAccess::SetTransform(*go, transform);
  GameObjectAccess::SetScene(*go, s);
  SceneAccess::Roots(*s).push_back(transform);
  // The size before the push is the slot the object is about to get: with 7 objects listed it is
  // 7. OnDestroyObject depends on this index.
  GameObjectAccess::WorldIndex(*go) = static_cast<uint32_t>(w.objects.size());
  w.objects.push_back(go);
  // The flag can be set directly, since a new object has no parent or children and is active
  // itself. In the template space it stays false and the transform is not woken.
  GameObjectAccess::ActiveInHierarchy(*go) = IsRealScene(s);
  if (go->activeInHierarchy()) WakeComponent(*transform);
  return go;
}

void SetSceneOfTree(Transform& t, Scene* s) {
  GameObject* go = t.gameObject();
  // Stops where the scene already matches, which relies on a subtree sharing one scene with its
  // top object.
  if (!go || GameObjectAccess::RawScene(*go) == s) return;
  GameObjectAccess::SetScene(*go, s);
  for (Transform* child : t.children()) SetSceneOfTree(*child, s);
}

namespace {

bool ParentActive(GameObject& go) {
  Transform* parent = go.transform() ? go.transform()->parent() : nullptr;
  if (parent) return parent->gameObject() && parent->gameObject()->activeInHierarchy();
  // A root has no parent to ask, so its scene decides. Template roots give false here, which keeps
  // everything below them inactive.
  return IsRealScene(GameObjectAccess::RawScene(go));
}

void MarkActive(GameObject& go, std::vector<Ref<GameObject>>& changed) {
  bool want = go.activeSelf() && ParentActive(go);
  // When an object's state does not change, its children's cannot either, so the descent stops.
  // Turning off A, whose child B is already off by its own flag, changes A but skips B and all
  // below it.
  if (want == go.activeInHierarchy()) return;
  GameObjectAccess::ActiveInHierarchy(go) = want;
  changed.emplace_back(&go);
  if (Transform* t = go.transform()) {
    for (Transform* child : t->children()) {
      if (child->gameObject()) MarkActive(*child->gameObject(), changed);
    }
  }
}

}  // namespace

void RefreshActive(GameObject& root) {
  // Flags first for the whole subtree, so hooks see a consistent hierarchy; then the
  // hooks, object by object in depth-first order.
  std::vector<Ref<GameObject>> changed;
  MarkActive(root, changed);
  if (changed.empty()) return;
  // The first entry speaks for all: descendants are listed only because their parent changed, so
  // they change in the same direction.
  bool turningOn = changed.front()->activeInHierarchy();
  // Raised on the whole list before any hook runs, so that SetActive is refused even on objects
  // whose turn has not come yet.
  for (auto& go : changed) GameObjectAccess::ChangingActive(*go) = true;
  for (auto& go : changed) {
    // An earlier hook may have destroyed this object or changed its state again, for example by
    // moving it under another parent; hooks for the old direction must not run then.
    if (!go.Live() || go->activeInHierarchy() != turningOn) continue;
    std::vector<Ref<Component>> list = go->components();
    for (auto& c : list) {
      // The owner check catches a transform that a hook replaced through AddComponent: its owner
      // is null by then, though the copied list still holds it.
      if (!c.Live() || c->gameObject() != go.Get()) continue;
      if (turningOn) {
        WakeComponent(*c);
      } else {
        DisableComponent(*c);
        // Routines end with their object's activity (not with the behaviour's flag).
        if (auto* b = Cast<Behaviour>(c.Get())) StopAllRoutinesOf(*b);
      }
    }
  }
  for (auto& go : changed) GameObjectAccess::ChangingActive(*go) = false;
}

}  // namespace detail

// ---------------------------------------------------------------------------

namespace {
// True means refused and already logged. A transform may go once its object is being destroyed or
// when it has no object.
bool RefuseTransform(Object* obj) {
  if (auto* t = Cast<Transform>(obj); t && t->gameObject() && !t->gameObject()->destroying()) {
    Log::Error("Destroying the transform component is not permitted; destroy the game object instead: " +
               t->ToString());
    return true;
  }
  return false;
}
}  // namespace

void Destroy(Object* obj, float delay) {
  // RefuseTransform comes last because it logs; objects that are gone or going are ignored
  // silently.
  if (!obj || obj->destroyed() || obj->destroying() || RefuseTransform(obj)) return;
  detail::World& w = detail::TheWorld();
  if (delay > 0) {
    // Stores an absolute time: at time 10 a delay of 2 gives 12. Zero and negative delays go to
    // the end-of-frame list instead. In both queues a handle keeps the object in memory until its
    // turn.
    w.destroyLater.emplace_back(detail::MutableTime().time + delay, Ref<Object>(obj));
  } else {
    w.destroyAtEnd.emplace_back(obj);
  }
}

void DestroyImmediate(Object* obj) {
  if (!obj || obj->destroyed() || RefuseTransform(obj)) return;
  obj->DestroyImmediate();
}

void DontDestroyOnLoad(Object* obj) {
  GameObject* go = Cast<GameObject>(obj);
  if (!go) {
    // A component stands for the object it sits on, which must itself be a root to be moved.
    if (auto* c = Cast<Component>(obj)) go = c->gameObject();
  }
  if (!go || go->destroyed() || go->destroying()) return;
  if (go->transform()->parent()) {
    Log::Warning("DontDestroyOnLoad only works for root game objects: " + go->ToString());
    return;
  }
  Scene* from = GameObjectAccess::RawScene(*go);
  if (!IsRealScene(from)) return;  // templates stay where they are
  Scene* to = detail::DontDestroyScene();
  if (from == to) return;
  auto& roots = SceneAccess::Roots(*from);
  // The root leaves one list before joining the end of the other, so it is never listed in two
  // scenes. The stored scene pointers follow last, for the object and its whole subtree.
  roots.erase(std::remove(roots.begin(), roots.end(), go->transform()), roots.end());
  SceneAccess::Roots(*to).push_back(go->transform());
  detail::SetSceneOfTree(*go->transform(), to);
}

}  // namespace engine
