// game/ui/advisor_tag_drag.h
#pragma once
// AdvisorTagDrag drives the advisor marker of a hero line-up: a row of slots, where a
// slot whose object is tagged "HeroSelected" holds a chosen hero. The marker sits on
// one chosen slot; dragged (drawn 10 depths above `panel` in a panel of its own) and
// dropped strictly inside a chosen, active slot's area it springs there, else back
// to its slot, and then returns into `panel`. Hidden, it is inactive at slot 0's
// marker place (with no slots it stays where it is). Slot positions are captured at
// first use. It leaves the drag's status event when destroyed, and a spring that
// ends after it is gone does nothing. Main thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/input/drag_object.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class AdvisorTagDrag : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(AdvisorTagDrag, engine::ScriptBehaviour)

 public:
  static constexpr const char* kSelectedTag = "HeroSelected";
  static constexpr int32_t kDragDepth = 10;
  static constexpr float kSpringStrength = 13;

  AdvisorTagDrag() = default;

  engine::Ref<toolkit::Panel> panel;
  engine::Vector3 offect{0, 0, 0};
  engine::Vector2 itemSize{0, 0};
  std::vector<engine::Ref<engine::Transform>> heros;
  engine::Ref<toolkit::DragObject> drag;
  engine::Ref<toolkit::Widget> widget;
  // Stored only: read at the next CheckBelong or CurSelect.
  bool HasAdvisor = false;

  // Re-checks the marked slot against the line-up, then gives it.
  int32_t CurSelect();
  void set_CurSelect(int32_t value);
  void CheckBelong();
  // The slots' local positions, captured at the first call.
  const std::vector<engine::Vector3>& positions();
  int32_t index() const { return mIndex; }

  void OnDragStatus(toolkit::DragObject* source, int32_t status);
  void OnSpringPosEnd();
  void DisableSpring();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool Selected(int32_t slot) const;
  engine::Vector3 MarkerPos(int32_t slot);
  void Hide();
  void Drop();
  // Springs there when shown; else puts it there and shows it.
  void ShowAt(int32_t slot);

  int32_t mIndex = -1;
  std::optional<std::vector<engine::Vector3>> mPositions;
  engine::Ref<toolkit::DragObject> subscribed_;
  int statusId_ = 0;
};

}  // namespace orlith
