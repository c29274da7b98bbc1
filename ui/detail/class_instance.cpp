/*
 * Switches an object on or off at once, or queues the request while the object is in the middle of
 * changing its active state. The queue holds one entry per object and is emptied by a timer
 * callback.
 */
#include "ui/detail/class_instance.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/timer.h"

namespace orlith::detail {

namespace {

std::vector<std::pair<engine::Ref<engine::GameObject>, bool>>& Waiting() {
  static std::vector<std::pair<engine::Ref<engine::GameObject>, bool>> waiting;
  return waiting;
}

void ApplyWaiting() {
  // Emptied first, so requests made during SetActive go to a fresh list, not the one being walked.
  auto waiting = std::exchange(Waiting(), {});
  for (auto& [go, active] : waiting) {
    if (go.Live()) go->SetActive(active);
  }
}

}  // namespace

void SetInstanceActive(engine::GameObject* go, bool active) {
  if (!go) return;
  auto& waiting = Waiting();
  auto it = std::find_if(waiting.begin(), waiting.end(), [go](const auto& w) { return w.first.Raw() == go; });
  if (!go->changingActive()) {
    if (it != waiting.end()) waiting.erase(it);
    go->SetActive(active);
    return;
  }
  if (it != waiting.end()) {
    it->second = active;
  } else {
    waiting.emplace_back(engine::Ref<engine::GameObject>(go), active);
  }
  static const Callback<void()> apply(&ApplyWaiting);
  Timer::CallLater(apply);
}

}  // namespace orlith::detail
