/*
 * Turns registered names into loaded scenes and keeps the loaded list and the active scene in the
 * shared World. LoadScene queues the request while a frame runs, otherwise it goes straight to
 * DoLoad, which clears the old scenes for a Single load, fills a new scene from its builder or
 * file and raises the events. Scenes hold their roots as raw Transform pointers, so destroying or
 * moving a root must keep those lists in step. The searches at the end walk the loaded list plus
 * the DontDestroyOnLoad scene.
 */
#include "platform/engine/scene_manager.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/engine/detail/world.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/transform.h"

namespace engine {

ENGINE_DEFINE_ABSTRACT_TYPE(Scene, "Engine.Scene", "Engine.CoreModule")

using detail::SceneAccess;
using detail::World;

// ---------------------------------------------------------------------------
// Scene

void Scene::GetRootGameObjects(std::vector<Ref<GameObject>>& out) const {
  out.clear();
  for (Transform* t : roots_) out.emplace_back(t->gameObject());
}

std::vector<Ref<GameObject>> Scene::GetRootGameObjects() const {
  std::vector<Ref<GameObject>> out;
  GetRootGameObjects(out);
  return out;
}

void Scene::OnDestroyObject() {
  // Roots go first, while the scene is still marked loaded and its hooks can still find it. After
  // UnloadScene there are normally none left.
  detail::SceneAccess::DestroyRoots(*this);
  loaded_ = false;
  // Destroyed from outside the scene manager: leave the loaded list too.
  World& w = detail::TheWorld();
  std::erase_if(w.scenes, [this](const Ref<Scene>& s) { return s.Raw() == this; });
  // The first remaining scene takes over, or none if the list is empty. This path does not raise
  // activeSceneChanged.
  if (w.active.Raw() == this) w.active = w.scenes.empty() ? Ref<Scene>() : w.scenes.front();
}

void Scene::ReleaseHeld() {
  roots_.clear();
  Object::ReleaseHeld();
}

namespace detail {
void SceneAccess::DestroyRoots(Scene& s) {
  // Roots made by destruction hooks meanwhile go in a later round.
  for (int round = 0; round < 8 && !s.roots_.empty(); ++round) {
    // Handles are copied because destruction hooks may change the root list during the loop.
    std::vector<Ref<GameObject>> roots = s.GetRootGameObjects();
    // The earlier value is put back afterwards, so a nested call from a hook does not end the
    // outer call's clearing state.
    bool outer = s.clearing_;
    s.clearing_ = true;
    for (auto& go : roots) go->DestroyImmediate();
    s.clearing_ = outer;
    // Only dead entries leave the list; roots added by hooks during this round stay for the next
    // one.
    std::erase_if(s.roots_, [](Transform* t) { return t->destroyed() || t->destroying(); });
  }
}

Ref<Scene> SceneAccess::Make(std::string name, bool templateSpace) {
  Ref<Scene> s(new Scene());
  s->set_name(std::move(name));
  s->isTemplateSpace_ = templateSpace;
  return s;
}
}  // namespace detail

// ---------------------------------------------------------------------------
// SceneManager

namespace {

// How to fill a scene: a set `build` wins, otherwise `path` is read as a scene file.
struct Entry {
  SceneManager::Builder build;
  std::string path;
};

// Allocated once and never deleted, so it outlives static destruction at exit. std::less<> lets
// find take a string_view without building a string.
std::map<std::string, Entry, std::less<>>& Registry() {
  static auto* registry = new std::map<std::string, Entry, std::less<>>();
  return *registry;
}

std::vector<std::pair<std::string, LoadSceneMode>>& Queue() {
  static auto* queue = new std::vector<std::pair<std::string, LoadSceneMode>>();
  return *queue;
}

// An exception that leaves Raise is logged with the event's name, so a throwing handler does not
// cut short the load or unload that raised it.
template <class... A>
void RaiseGuarded(const Event<A...>& event, const char* what, A... args) {
  try {
    event.Raise(args...);
  } catch (const std::exception& e) {
    Log::Exception(e, std::string("  at ") + what);
  } catch (...) {
    Log::Exception("unknown exception", std::string("  at ") + what);
  }
}

void DestroyRootsOf(Scene& s) { SceneAccess::DestroyRoots(s); }

// Both handles are taken by value because callers pass w.active itself as `old`; a reference would
// change with the assignment below. The new scene is active before handlers run, and switching to
// the same scene raises nothing.
void ChangeActive(Ref<Scene> next, Ref<Scene> old) {
  World& w = detail::TheWorld();
  if (old.Raw() == next.Raw()) return;
  w.active = next;
  RaiseGuarded(SceneManager::activeSceneChanged(), "activeSceneChanged", old, next);
}

void DoLoad(const std::string& name, LoadSceneMode mode) {
  auto it = Registry().find(name);
  if (it == Registry().end()) return;
  Entry entry = it->second;  // a builder may register scenes meanwhile
  World& w = detail::TheWorld();
  Ref<Scene> previous = w.active;  // the handle keeps its name after it unloads
  if (mode == LoadSceneMode::Single) {
    // Destroying a scene removes it from w.scenes, so the loops need their own copy. All roots of
    // all scenes go before the first scene object does.
    std::vector<Ref<Scene>> old = w.scenes;
    for (auto& s : old) DestroyRootsOf(*s);
    for (auto& s : old) s->DestroyImmediate();
    w.scenes.clear();
  }
  Ref<Scene> scene = SceneAccess::Make(name, false);
  // The scene is loaded and listed before it is filled, so its builder can already find it by name
  // or move objects into it.
  SceneAccess::SetLoaded(*scene, true);
  SceneAccess::SetPath(*scene, entry.path);
  w.scenes.push_back(scene);
  // Restored after filling, so a builder that loads another scene gets its own back: A, then B
  // while B is filled, then A again.
  Scene* outer = w.building;
  w.building = scene.Get();
  if (entry.build) {
    detail::Guard([&] { entry.build(*scene); }, scene.Get(), "scene builder");
  } else {
    LoadSceneFile(entry.path, *scene);
  }
  w.building = outer;
  // An Additive load leaves the active scene alone unless none is live. `previous` was taken
  // before the clearing because w.active changes as the old scenes go.
  if (mode == LoadSceneMode::Single || !w.active.Live()) ChangeActive(scene, previous);
  RaiseGuarded(SceneManager::sceneLoaded(), "sceneLoaded", scene, mode);
}

}  // namespace

// Registering a name again replaces the earlier entry, whether that was a builder or a file.
void SceneManager::RegisterScene(std::string name, Builder build) {
  Registry()[std::move(name)] = Entry{std::move(build), {}};
}

void SceneManager::RegisterSceneFile(std::string name, std::string path) {
  Registry()[std::move(name)] = Entry{nullptr, std::move(path)};
}

bool SceneManager::HasScene(std::string_view name) { return Registry().find(name) != Registry().end(); }

Ref<Scene> SceneManager::CreateScene(std::string name) {
  World& w = detail::TheWorld();
  if (GetSceneByName(name)) {
    Log::Error("CreateScene: a scene named \"" + name + "\" is loaded already");
    return {};
  }
  detail::TargetScene();  // the default scene stays first
  Ref<Scene> s = SceneAccess::Make(std::move(name), false);
  SceneAccess::SetLoaded(*s, true);
  w.scenes.push_back(s);
  return s;
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  if (!HasScene(name)) {
    Log::Error("Scene \"" + std::string(name) + "\" couldn't be loaded: no scene of that name is registered");
    return;
  }
  // The name is checked when the load is asked for; DoLoad looks it up again when the queue runs.
  if (detail::TheWorld().inFrame) {
    Queue().emplace_back(std::string(name), mode);
    return;
  }
  DoLoad(std::string(name), mode);
}

bool SceneManager::UnloadScene(std::string_view name) {
  Ref<Scene> s = GetSceneByName(name);
  return s && UnloadScene(s.Get());
}

bool SceneManager::UnloadScene(Scene* scene) {
  World& w = detail::TheWorld();
  auto it = std::find_if(w.scenes.begin(), w.scenes.end(), [scene](const Ref<Scene>& s) { return s.Raw() == scene; });
  if (!scene || it == w.scenes.end() || !scene->isLoaded()) return false;
  // Refusing here also ensures another scene is listed to take over as active.
  if (w.scenes.size() == 1) {
    Log::Error("Unloading the last loaded scene \"" + scene->name() + "\" is not supported");
    return false;
  }
  // Keeps the scene alive after its list entry is erased, since it is still used below.
  Ref<Scene> hold = *it;
  DestroyRootsOf(*scene);
  // Looked up again because hooks run by the root destruction may have changed the list, which
  // would invalidate `it`.
  w.scenes.erase(std::find_if(w.scenes.begin(), w.scenes.end(), [scene](const Ref<Scene>& s) { return s.Raw() == scene; }));
  // Switched before the scene object is destroyed, so handlers receive the old scene while it
  // still exists.
  if (w.active.Raw() == scene) ChangeActive(w.scenes.front(), w.active);
  scene->DestroyImmediate();
  return true;
}

Ref<Scene> SceneManager::GetActiveScene() {
  detail::TargetScene();
  return detail::TheWorld().active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
  World& w = detail::TheWorld();
  auto it = std::find_if(w.scenes.begin(), w.scenes.end(), [scene](const Ref<Scene>& s) { return s.Raw() == scene; });
  if (!scene || it == w.scenes.end() || !scene->isLoaded()) {
    Log::Error("SetActiveScene: the scene is not loaded");
    return false;
  }
  ChangeActive(*it, w.active);
  return true;
}

int SceneManager::sceneCount() {
  detail::TargetScene();
  return static_cast<int>(detail::TheWorld().scenes.size());
}

Ref<Scene> SceneManager::GetSceneAt(int index) {
  World& w = detail::TheWorld();
  if (index < 0 || index >= static_cast<int>(w.scenes.size())) return {};
  return w.scenes[static_cast<size_t>(index)];
}

// Additive loads do not check for a loaded scene of the same name, so names can repeat; the first
// in load order wins.
Ref<Scene> SceneManager::GetSceneByName(std::string_view name) {
  for (auto& s : detail::TheWorld().scenes) {
    if (s->name() == name) return s;
  }
  return {};
}

void SceneManager::MoveGameObjectToScene(GameObject* go, Scene* scene) {
  // These cases return without a log entry; only a non-root object is reported. Template trees can
  // be neither source nor target.
  if (!go || go->destroyed() || !scene || !scene->isLoaded() || SceneAccess::IsTemplateSpace(*scene)) return;
  if (go->transform()->parent()) {
    Log::Error("MoveGameObjectToScene: only root objects can be moved (" + go->name() + ")");
    return;
  }
  Scene* from = detail::GameObjectAccess::RawScene(*go);
  if (from == scene || !from || SceneAccess::IsTemplateSpace(*from)) return;
  auto& roots = SceneAccess::Roots(*from);
  // The root leaves one list and joins the end of the other, then SetSceneOfTree updates the scene
  // for the tree.
  roots.erase(std::remove(roots.begin(), roots.end(), go->transform()), roots.end());
  SceneAccess::Roots(*scene).push_back(go->transform());
  detail::SetSceneOfTree(*go->transform(), scene);
}

Event<Ref<Scene>, LoadSceneMode>& SceneManager::sceneLoaded() {
  static auto* event = new Event<Ref<Scene>, LoadSceneMode>();
  return *event;
}

Event<Ref<Scene>, Ref<Scene>>& SceneManager::activeSceneChanged() {
  static auto* event = new Event<Ref<Scene>, Ref<Scene>>();
  return *event;
}

// ---------------------------------------------------------------------------
// Finding

namespace {

// Depth-first visit that returns true once `fn` does, which stops the whole walk. An inactive
// object ends the visit for its entire subtree. The children are copied so that `fn` may change
// the hierarchy.
template <class F>
bool WalkActive(GameObject& go, const F& fn) {
  if (!go.activeInHierarchy()) return false;
  if (fn(go)) return true;
  std::vector<Transform*> kids = go.transform()->children();
  for (Transform* child : kids) {
    if (WalkActive(*child->gameObject(), fn)) return true;
  }
  return false;
}

template <class F>
void WalkLoaded(const F& fn) {
  World& w = detail::TheWorld();
  // A copy, so the DontDestroyOnLoad scene can be added last without entering the loaded list.
  std::vector<Ref<Scene>> scenes = w.scenes;
  if (w.dontDestroy) scenes.push_back(w.dontDestroy);
  for (auto& s : scenes) {
    for (auto& root : s->GetRootGameObjects()) {
      if (WalkActive(*root, fn)) return;
    }
  }
}

}  // namespace

Ref<Component> FindObjectOfType(const Type& type) {
  Ref<Component> found;
  WalkLoaded([&](GameObject& go) {
    found = go.GetComponent(type);
    return static_cast<bool>(found);
  });
  return found;
}

void FindObjectsOfType(const Type& type, std::vector<Ref<Component>>& out) {
  out.clear();
  WalkLoaded([&](GameObject& go) {
    for (const Ref<Component>& c : go.components()) {
      // IsA also accepts derived types, and one object can add several components.
      if (c->GetType().IsA(type)) out.push_back(c);
    }
    return false;
  });
}

namespace detail {
void RunQueuedSceneLoads() {
  // Loads queued by a load's own hooks run in the same call, in order.
  for (size_t i = 0; i < Queue().size(); ++i) {
    // Copied out because DoLoad may append to the queue and move its storage. With A queued and
    // A's hook queuing B, the size read again becomes 2 and B runs next.
    auto [name, mode] = Queue()[i];
    DoLoad(name, mode);
  }
  Queue().clear();
}

void DropQueuedSceneLoads() { Queue().clear(); }
}  // namespace detail

}  // namespace engine
