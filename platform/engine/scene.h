// platform/engine/scene.h
#pragma once
// Scene: a named set of root scene objects. Scenes are made, loaded and unloaded
// through SceneManager (scene_manager.h); an unloaded scene reads as none.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

class GameObject;
class Transform;

namespace detail {
struct SceneAccess;
}

class Scene final : public Object {
  ENGINE_OBJECT(Scene, Object)

 public:
  // The file it was loaded from, empty for scenes built in code.
  const std::string& path() const { return path_; }
  bool isLoaded() const { return loaded_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  // The root objects in order, into `out` (replaced).
  void GetRootGameObjects(std::vector<Ref<GameObject>>& out) const;
  std::vector<Ref<GameObject>> GetRootGameObjects() const;

 protected:
  void OnDestroyObject() override;
  void ReleaseHeld() override;

 private:
  friend struct detail::SceneAccess;
  Scene() = default;

  std::string path_;
  std::vector<Transform*> roots_;
  bool loaded_ = false;
  bool isTemplateSpace_ = false;
  bool clearing_ = false;  // all roots are going: they need not leave the list one by one
};

namespace detail {
struct SceneAccess {
  static Ref<Scene> Make(std::string name, bool templateSpace);
  static std::vector<Transform*>& Roots(Scene& s) { return s.roots_; }
  static void SetLoaded(Scene& s, bool loaded) { s.loaded_ = loaded; }
  static void SetPath(Scene& s, std::string path) { s.path_ = std::move(path); }
  static bool IsTemplateSpace(const Scene& s) { return s.isTemplateSpace_; }
  // Destroys every root object, in order.
  static void DestroyRoots(Scene& s);
  static bool Clearing(const Scene& s) { return s.clearing_; }
};
}  // namespace detail

}  // namespace engine
