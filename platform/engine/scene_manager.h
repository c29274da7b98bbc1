// platform/engine/scene_manager.h
#pragma once
// SceneManager: the loaded scenes, the active one, loading and unloading, and the
// scene events. Scenes come from builders registered in code or from scene files
// (scene_file.h). New scene objects go to the active scene. Main thread only.
//
// A Single load destroys every root object of the loaded scenes, except those in
// the "DontDestroyOnLoad" scene (DontDestroyOnLoad in game_object.h), then loads
// the new scene and makes it active. A load asked for during a frame happens at the
// end of that frame, after the deferred destructions; outside a frame at once.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace engine {

enum class LoadSceneMode : int32_t { Single = 0, Additive = 1 };

class SceneManager {
 public:
  // A builder makes the scene's objects; GameObject::Create inside it puts them in
  // the scene being loaded.
  using Builder = std::function<void(Scene& scene)>;

  static void RegisterScene(std::string name, Builder build);
  static void RegisterSceneFile(std::string name, std::string path);
  static bool HasScene(std::string_view name);

  // A new empty loaded scene (not active). Refused (logged, none) when a loaded
  // scene has that name.
  static Ref<Scene> CreateScene(std::string name);
  // Loads a registered scene; an unknown name is logged and nothing changes.
  static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  // Destroys the scene's objects. The last loaded scene cannot be unloaded.
  static bool UnloadScene(std::string_view name);
  static bool UnloadScene(Scene* scene);

  static Ref<Scene> GetActiveScene();
  // Refused when the scene is not loaded.
  static bool SetActiveScene(Scene* scene);
  // Loaded scenes, in load order ("DontDestroyOnLoad" not counted).
  static int sceneCount();
  static Ref<Scene> GetSceneAt(int index);
  static Ref<Scene> GetSceneByName(std::string_view name);
  // Moves a root object into another loaded scene.
  static void MoveGameObjectToScene(GameObject* go, Scene* scene);

  static Event<Ref<Scene>, LoadSceneMode>& sceneLoaded();
  static Event<Ref<Scene>, Ref<Scene>>& activeSceneChanged();  // (old, new)
};

// The first component of the type on an object active in the hierarchy in the
// loaded scenes (enabled or not), in scene, root and depth-first order.
Ref<Component> FindObjectOfType(const Type& type);
void FindObjectsOfType(const Type& type, std::vector<Ref<Component>>& out);
template <class T>
Ref<T> FindObjectOfType() {
  return RefCast<T>(FindObjectOfType(T::StaticType()));
}
template <class T>
std::vector<Ref<T>> FindObjectsOfType() {
  std::vector<Ref<Component>> all;
  FindObjectsOfType(T::StaticType(), all);
  std::vector<Ref<T>> out;
  out.reserve(all.size());
  for (auto& c : all) out.push_back(RefCast<T>(c));
  return out;
}

namespace detail {
// Loads queued during the frame; the Player runs them at the frame's end.
void RunQueuedSceneLoads();
// Drops loads still queued (Player shut-down).
void DropQueuedSceneLoads();
}  // namespace detail

}  // namespace engine
