/*
 * Keeps one list of components per motion kind and steps them from an engine hook after the Update
 * stage. The lists and the running flag are shared by joining, leaving and the pass itself, so
 * that a step may add or remove components, itself included, while the lists are being walked.
 */
#include "platform/toolkit/tweeners/motion_pass.h"

#include <array>
#include <exception>
#include <memory>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"

namespace toolkit {

float RealTime::deltaTime() { return engine::Time::unscaledDeltaTime(); }
double RealTime::time() { return engine::Time::unscaledTime(); }

namespace detail {
namespace {

struct Entry {
  engine::Ref<engine::Behaviour> who;
  MotionStepFn step = nullptr;
};

// byKind is indexed by MotionKind's values, which also set the order of the kinds. While running
// is true no entry may be erased, only cleared.
struct Lists {
  std::array<std::vector<Entry>, 3> byKind;
  bool running = false;
};
Lists& TheLists() {
  static Lists lists;
  return lists;
}


void EnsureFrameHook() {
  static engine::PlayerHook hook(engine::Player::Stage::AfterUpdate, [] { RunMotionPass(); });
  hook.Ensure();
}

void Compact(std::vector<Entry>& list) {
  std::erase_if(list, [](const Entry& e) { return !e.who.Live(); });
}

}  // namespace

void JoinMotion(MotionKind kind, engine::Behaviour* who, MotionStepFn step) {
  if (!who || !step) return;
  EnsureFrameHook();
  auto& list = TheLists().byKind[static_cast<size_t>(kind)];
  for (const Entry& e : list) {
    // Joining twice keeps the first entry, with its place and step function.
    if (e.who.Get() == who) return;
  }
  list.push_back({engine::Ref<engine::Behaviour>(who), step});
}

void LeaveMotion(MotionKind kind, const engine::Behaviour* who) {
  auto& list = TheLists().byKind[static_cast<size_t>(kind)];
  for (Entry& e : list) {
    // Cleared in place: the pass may be walking this list.
    if (e.who.Get() == who) e.who = {};
  }
  if (!TheLists().running) Compact(list);
}

void RunMotionPass() {
  Lists& lists = TheLists();
  if (lists.running) return;
  lists.running = true;
  for (auto& list : lists.byKind) {
    const size_t n = list.size();  // joined during the pass: next frame
    // Walked by index, since a step that joins a component may reallocate the vector.
    for (size_t i = 0; i < n && i < list.size(); ++i) {
      engine::Behaviour* who = list[i].who.Get();
      if (!who || !who->isActiveAndEnabled()) continue;
      MotionStepFn step = list[i].step;
      try {
        step(*who);
      } catch (const std::exception& e) {
        engine::Log::Exception(e);
      } catch (...) {
        engine::Log::Exception("unknown exception in a toolkit motion step");
      }
    }
  }
  // Entries cleared during the pass, or whose component has died, are erased here, once no walk
  // depends on their positions.
  for (auto& list : lists.byKind) Compact(list);
  lists.running = false;
}

}  // namespace detail
}  // namespace toolkit
