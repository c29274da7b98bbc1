#include "platform/engine/detail/world.h"

#include <algorithm>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"

namespace engine::detail {

World& TheWorld() {
  static World* world = new World();  // outlives static destructors that hold handles
  return *world;
}

Scene* TargetScene() {
  World& w = TheWorld();
  if (w.building) return w.building;
  if (!w.active.Live()) {
    // Always a scene to put new objects in, as an engine has.
    Ref<Scene> s = SceneAccess::Make("Untitled", false);
    SceneAccess::SetLoaded(*s, true);
    w.scenes.push_back(s);
    w.active = s;
  }
  return w.active.Get();
}

Scene* TemplateSpace() {
  World& w = TheWorld();
  if (!w.templates) w.templates = SceneAccess::Make("Templates", true);
  return w.templates.Get();
}

Scene* DontDestroyScene() {
  World& w = TheWorld();
  if (!w.dontDestroy) {
    w.dontDestroy = SceneAccess::Make("DontDestroyOnLoad", false);
    SceneAccess::SetLoaded(*w.dontDestroy, true);
  }
  return w.dontDestroy.Get();
}

void Bury(Object* o) {
  if (o) TheWorld().graveyard.emplace_back(o);
}

void RebuildRunList(PassId pass) {
  World& w = TheWorld();
  RunList& run = w.runLists[pass];
  const auto& list = w.passes[pass];
  const size_t n = list.size();
  run.behaviours.resize(n);
  run.at.resize(n);
  // Every entry is written and the count moves only for those that run: no
  // branch to mispredict when flags are mixed.
  ScriptBehaviour** behaviours = run.behaviours.data();
  uint32_t* at = run.at.data();
  const uint8_t* flags = w.runFlags.data();
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    behaviours[kept] = list[i].behaviour;
    at[kept] = static_cast<uint32_t>(i);
    kept += flags[list[i].slot];
  }
  run.behaviours.resize(kept);
  run.at.resize(kept);
  w.staleRunLists &= ~(1u << pass);
}

void CompactAndRelease() {
  World& w = TheWorld();
  if (w.passesDirty) {
    for (auto& list : w.passes) {
      std::erase_if(list, [](const PassEntry& e) { return e.behaviour->destroyed(); });
    }
    w.staleRunLists = ~0u;  // the indices moved
    std::erase_if(w.pendingStart, [](ScriptBehaviour* s) { return s->destroyed(); });
    w.passesDirty = false;
    // No list names the dead slots any more: they may be handed out again.
    w.freeSlots.insert(w.freeSlots.end(), w.deadSlots.begin(), w.deadSlots.end());
    w.deadSlots.clear();
  }
  if (w.routinesDirty) {
    std::erase_if(w.routines, [](const auto& r) { return r->done; });
    w.routinesDirty = false;
  }
  // Releasing may free objects whose memory others in the graveyard point at; swap
  // out first so a destructor that buries nothing sees a consistent list.
  while (!w.graveyard.empty()) {
    std::vector<Ref<Object>> dead;
    dead.swap(w.graveyard);
  }
}

void ClearWorld() {
  World& w = TheWorld();
  // Stop routines first: their frames may hold handles to the objects below.
  for (auto& r : std::vector(w.routines)) StopRoutine(r);
  // Every scene object dies with its hooks, roots first, scene by scene.
  auto destroyRoots = [](Scene* s) {
    if (s) SceneAccess::DestroyRoots(*s);
  };
  for (int round = 0; round < 4 && !w.objects.empty(); ++round) {
    for (auto& s : std::vector(w.scenes)) destroyRoots(s.Get());
    destroyRoots(w.dontDestroy.Get());
    destroyRoots(w.templates.Get());
  }
  // Objects created by OnDestroy hooks meanwhile, or left without a scene.
  while (!w.objects.empty()) {
    Ref<GameObject> go = w.objects.back();
    go->DestroyImmediate();
    if (!w.objects.empty() && w.objects.back() == go) w.objects.pop_back();
  }
  for (auto& s : std::vector(w.scenes)) s->DestroyImmediate();
  if (w.dontDestroy) w.dontDestroy->DestroyImmediate();
  if (w.templates) w.templates->DestroyImmediate();
  for (auto& entry : w.destroyLater) entry.second = nullptr;

  w.scenes.clear();
  w.active = nullptr;
  w.dontDestroy = nullptr;
  w.templates = nullptr;
  w.building = nullptr;
  for (auto& list : w.passes) list.clear();
  w.runFlags.clear();
  for (auto& run : w.runLists) {
    run.behaviours.clear();
    run.at.clear();
  }
  w.staleRunLists = 0;
  w.walkStop = 0;
  w.walkBroken = true;
  w.walkLimit = 0;
  w.freeSlots.clear();
  w.deadSlots.clear();
  w.pendingStart.clear();
  w.passesDirty = false;
  w.destroyAtEnd.clear();
  w.destroyLater.clear();
  w.routines.clear();
  w.routinesDirty = false;
  w.fixedPass = 0;
  w.endOfFramePass = 0;
  w.invocations.clear();
  w.inFrame = false;
  while (!w.graveyard.empty()) {
    std::vector<Ref<Object>> dead;
    dead.swap(w.graveyard);
  }
}

void LogHookException(const std::exception* e, const Object* where, const char* hook) {
  std::string stack = "  at ";
  stack += hook;
  if (where) {
    stack += " of ";
    stack += where->ToString();
  }
  if (e) {
    std::string trace = CaptureStackText(2);
    if (!trace.empty()) {
      stack += '\n';
      stack += trace;
    }
    Log::Exception(*e, stack);
  } else {
    Log::Exception("unknown exception", stack);
  }
}

}  // namespace engine::detail
