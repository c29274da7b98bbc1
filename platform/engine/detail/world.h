// platform/engine/detail/world.h
#pragma once
// The engine's scene state behind the public classes: every live scene object, the
// scenes, the per-frame passes, the deferred destructions and the routines. One
// World per process; a Player clears it when it ends. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine {
class Scene;
class Transform;
}

namespace engine::detail {

// Component::state_ bits.
inline constexpr uint32_t kAwake = 1u << 0;      // Awake has run
inline constexpr uint32_t kEnabled = 1u << 1;    // OnEnable ran and OnDisable did not since
inline constexpr uint32_t kStarted = 1u << 2;    // Start has run
inline constexpr uint32_t kStartQueued = 1u << 3;
inline constexpr uint32_t kRunnable = kEnabled | kStarted;

// The per-frame and application passes, each a dense list in creation order.
enum PassId : int {
  kPassFixed,
  kPassUpdate,
  kPassLate,
  kPassPostRender,
  kPassGui,
  kPassFocus,
  kPassPause,
  kPassQuit,
  kPassCount
};

// An entry of a pass list; the run flag lives in World::runFlags[slot], dense, so
// a pass reads only the flags and the objects that run.
struct PassEntry {
  ScriptBehaviour* behaviour;
  uint32_t slot;
};
inline constexpr uint32_t kNoSlot = ~0u;

// The entries of a pass list whose run flags are set, in list order (`at`: each
// one's index in the pass list). Rebuilt before a pass when a flag changed since,
// so a frame in which nothing was switched walks only the components that run.
struct RunList {
  std::vector<ScriptBehaviour*> behaviours;
  std::vector<uint32_t> at;
};

struct Invocation {
  Behaviour* host;  // null once run or cancelled
  std::string method;
  double due;       // scaled time
  int32_t frame;    // frame it was asked in: never runs in that frame
};

struct World {
  // Every live scene object and template; index = GameObject::worldIndex_.
  std::vector<Ref<GameObject>> objects;
  // Destroyed objects whose memory stays until the end of the frame, so raw pointers
  // taken during the frame (pass lists, callers up the stack) never dangle.
  std::vector<Ref<Object>> graveyard;

  std::array<std::vector<PassEntry>, kPassCount> passes;
  bool passesDirty = false;
  // 1 while the component of the slot is enabled, active and started.
  std::vector<uint8_t> runFlags;
  std::array<RunList, kPassCount> runLists;
  uint32_t staleRunLists = 0;  // bit per pass
  // The end of the run-list walk in progress (the address past its last entry); a
  // flag change drops it to 0, which ends the walk after the current call (the
  // pass goes on checking each flag), and sets walkBroken.
  uintptr_t walkStop = 0;
  bool walkBroken = false;
  // The end of the checked walk that follows a broken one; 0 once the world is
  // cleared.
  size_t walkLimit = 0;
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> deadSlots;  // freed once the pass lists are compacted
  std::vector<ScriptBehaviour*> pendingStart;

  std::vector<Ref<Object>> destroyAtEnd;
  std::vector<std::pair<double, Ref<Object>>> destroyLater;  // (scaled time due, object)

  // Scenes: loaded ones in load order; the survivors' scene and the template space
  // are apart from the list until used.
  std::vector<Ref<Scene>> scenes;
  Ref<Scene> active;
  Ref<Scene> dontDestroy;
  Ref<Scene> templates;
  Scene* building = nullptr;  // scene under construction by a load

  std::vector<std::shared_ptr<RoutineState>> routines;
  bool routinesDirty = false;
  int64_t fixedPass = 0;      // fixed steps run
  int64_t endOfFramePass = 0; // end-of-frame points reached

  std::vector<Invocation> invocations;

  bool inFrame = false;
};

World& TheWorld();
// Destroys every object and scene and empties all lists (Player shut-down).
void ClearWorld();

// The scene new objects go to: the one being built, else the active one (made on
// first use).
Scene* TargetScene();
Scene* TemplateSpace();
Scene* DontDestroyScene();

// Keeps an object's memory until the end of the frame.
void Bury(Object* o);
// Drops destroyed entries from the pass lists, then the graveyard. End of frame.
void CompactAndRelease();

// Runs `fn`, logging an exception as the engine does for hooks. False on a throw.
template <class F>
bool Guard(F&& fn, const Object* where, const char* hook);

// Component life cycle.
struct ComponentAccess {
  static uint32_t& State(Component& c) { return c.state_; }
  static void SetGameObject(Component& c, GameObject* go) { c.gameObject_ = go; }
  static void CallAwake(Component& c) { c.Awake(); }
  static void CallOnEnable(Component& c) { c.OnEnable(); }
  static void CallOnDisable(Component& c) { c.OnDisable(); }
  static uint32_t Callbacks(const Component& c) { return c.callbacks_; }
  static uint32_t& Slot(Component& c) { return c.slot_; }
  static void SetCallbacks(Component& c, uint32_t m) { c.callbacks_ = m; }
  static void SetEnabledField(Behaviour& b, bool e) { b.enabled_ = e; }
  static std::vector<std::shared_ptr<RoutineState>>& Routines(Behaviour& b) { return b.routines_; }

  static void Start(ScriptBehaviour& s) { s.Start(); }
  static Routine StartRoutine(ScriptBehaviour& s) { return s.StartRoutine(); }
  static void FixedUpdate(ScriptBehaviour& s) { s.FixedUpdate(); }
  static void Update(ScriptBehaviour& s) { s.Update(); }
  static void LateUpdate(ScriptBehaviour& s) { s.LateUpdate(); }
  static void PostRender(ScriptBehaviour& s) { s.OnPostRender(); }
  static void Gui(ScriptBehaviour& s) { s.OnDrawGui(); }
  static void Focus(ScriptBehaviour& s, bool v) { s.OnApplicationFocus(v); }
  static void Pause(ScriptBehaviour& s, bool v) { s.OnApplicationPause(v); }
  static void Quit(ScriptBehaviour& s) { s.OnApplicationQuit(); }
};

// Every write of a run flag goes here, so the run lists learn of it.
inline void SetRunFlag(World& w, uint32_t slot, bool run) {
  uint8_t& flag = w.runFlags[slot];
  if (flag == static_cast<uint8_t>(run)) return;
  flag = run;
  w.staleRunLists = ~0u;
  w.walkStop = 0;
  w.walkBroken = true;
}

// Mirrors the component's enabled-and-started state into its run flag.
inline void SyncRunFlag(Component& c) {
  uint32_t slot = ComponentAccess::Slot(c);
  if (slot != kNoSlot) SetRunFlag(TheWorld(), slot, (ComponentAccess::State(c) & kRunnable) == kRunnable);
}

// Refills the run list of the pass from its list and the flags.
void RebuildRunList(PassId pass);

// Awake (once; registers per-frame passes) then OnEnable when due. For a component
// whose object is active in the hierarchy.
void WakeComponent(Component& c);
// OnEnable / OnDisable when the enabled-and-active state changed.
void EnableComponent(Component& c);
void DisableComponent(Component& c);

struct GameObjectAccess {
  static GameObject* NewRaw();
  static void SetScene(GameObject& go, Scene* s) { go.scene_ = s; }
  static Scene* RawScene(const GameObject& go) { return go.scene_; }
  static void SetTransform(GameObject& go, Transform* t) { go.transform_ = t; }
  // For editing the list: counts as a change of it.
  static std::vector<Ref<Component>>& Components(GameObject& go) {
    ++go.componentsVersion_;
    return go.components_;
  }
  static void SetActiveSelfField(GameObject& go, bool a) { go.activeSelf_ = a; }
  static bool& ActiveInHierarchy(GameObject& go) { return go.activeInHierarchy_; }
  static bool& ChangingActive(GameObject& go) { return go.changingActive_; }
  static uint32_t& WorldIndex(GameObject& go) { return go.worldIndex_; }
  // Attaches a component without any hook (templates, copies, loads).
  static Component* Attach(GameObject& go, Ref<Component> c);
};

// A new scene object in scene `s` (a root there), with a Transform of `transformType`.
Ref<GameObject> MakeGameObject(std::string name, Scene* s, const Type* transformType = nullptr);
// After an object moved in the hierarchy or changed its own flag: recomputes
// activeInHierarchy of its subtree and runs the hooks that became due.
void RefreshActive(GameObject& go);
// Sets the scene of a subtree.
void SetSceneOfTree(Transform& t, Scene* s);
// Moves a root (of the template space) under `parent`, or to the roots of `scene`,
// without waking anything; RefreshActive afterwards runs the hooks.
void PlaceTree(GameObject& root, Transform* parent, Scene* scene);

// Routines and delayed calls, resumed by the Player.
void ResumeRoutines(Wait::Kind pass);
void StopRoutine(const std::shared_ptr<RoutineState>& s);
void StopAllRoutinesOf(Behaviour& host);
void RunDueInvocations();
void CancelInvocationsOf(const Behaviour* host);

}  // namespace engine::detail

#include "platform/engine/log.h"

namespace engine::detail {

void LogHookException(const std::exception* e, const Object* where, const char* hook);

template <class F>
bool Guard(F&& fn, const Object* where, const char* hook) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    LogHookException(&e, where, hook);
  } catch (...) {
    LogHookException(nullptr, where, hook);
  }
  return false;
}

}  // namespace engine::detail
