// platform/canvas/toggle.h
#pragma once
// Toggle: a selectable that is on or off. A click with the primary button, or a
// submit, flips it while active and interactable. Its graphic (the checkmark) is
// shown while it is on: faded over 0.1 s of unscaled time with the Fade transition,
// at once with None. onValueChanged (listeners, then authored calls) is raised
// with the new value whenever the value changes, unless set without notifying.
//
// In a group (while the toggle and the group are active and enabled), turning one
// on turns the others off, and turning the last one off is refused unless the
// group allows switching off; a refused change raises nothing. Main thread only.

#include <vector>

#include "platform/canvas/selectable.h"
#include "platform/canvas/toggle_group.h"
#include "platform/engine/authored_event.h"
#include "platform/engine/enum_info.h"

namespace canvas {

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  ENGINE_OBJECT(Toggle, Selectable)

 public:
  enum class ToggleTransition : int32_t { None = 0, Fade = 1 };
  class ToggleEvent : public engine::AuthoredEvent<bool> {
    ENGINE_PLAIN(ToggleEvent)
  };

  Toggle() = default;

  bool isOn() const { return isOn_; }
  void set_isOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  engine::Ref<ToggleGroup> group() const { return group_; }
  void set_group(engine::Ref<ToggleGroup> group);
  engine::Ref<Graphic> graphic() const { return graphic_; }
  void set_graphic(engine::Ref<Graphic> graphic);
  ToggleTransition toggleTransition() const { return toggleTransition_; }
  void set_toggleTransition(ToggleTransition t) { toggleTransition_ = t; }
  ToggleEvent& onValueChanged() { return onValueChanged_; }

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  friend class ToggleGroup;

  void Set(bool value, bool sendCallback);
  void InternalToggle();
  // Leaves the registered group and joins `group` while active; setMember keeps it.
  void SetToggleGroup(ToggleGroup* group, bool setMember);
  void PlayEffect(bool instant);

  bool isOn_ = false;
  ToggleTransition toggleTransition_ = ToggleTransition::Fade;
  engine::Ref<Graphic> graphic_;
  engine::Ref<ToggleGroup> group_;
  ToggleEvent onValueChanged_;
  engine::Ref<ToggleGroup> registered_;  // the group this toggle is in now
};

ENGINE_DECLARE_ENUM(Toggle::ToggleTransition);

}  // namespace canvas
