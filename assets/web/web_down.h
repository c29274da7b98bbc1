// assets/web/web_down.h
#pragma once
// WebDown: the scene component that drives the download tasks made through
// Create. One live instance at a time (_Instance), on a scene object "WebDown" kept
// across scene loads; made on demand by Create and gone in the first frame its list
// is empty. Each frame it reads isDone of the first MaxDownCount tasks (so they
// advance one step) and takes finished ones out of the list; the task that moves
// into a finished task's place is read in the same frame. Main thread only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/web/web_down_task.h"
#include "platform/engine/behaviour.h"

namespace orlith {

class WebDown final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WebDown, engine::ScriptBehaviour)

 public:
  static constexpr int32_t MaxDownCount = 4;
  static constexpr int32_t kBlock = 204800;

  // The host instance, or none.
  static engine::Ref<WebDown> _Instance();

  // None when either text is empty. The task already in the list for `url` (the
  // path is not compared); otherwise a new task of block kBlock, appended to the
  // host's list (the host made first when there is none).
  static engine::Ref<WebDownTask> Create(std::string_view url, std::string_view path);

  // The tasks in the list; none before the first Create on this host.
  const std::optional<std::vector<engine::Ref<WebDownTask>>>& mList() const { return list_; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  // The host removes itself at the end of a frame; from then on it counts as gone,
  // so a task made later in that frame goes to a new host instead of being lost.
  void Leave();
  bool Usable() const { return !leaving_ && !destroyed(); }

  std::optional<std::vector<engine::Ref<WebDownTask>>> list_;
  bool leaving_ = false;
};

}  // namespace orlith
