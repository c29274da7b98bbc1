// platform/canvas/toggle_group.h
#pragma once
// ToggleGroup: at most one of its toggles on; exactly one unless allowSwitchOff.
// Toggles join it while they are active and enabled. When the group starts or is
// enabled it makes its state valid: with none on (and switching off not allowed)
// the first toggle turns on, and with several on all but the first turn off. Main
// thread only.

#include <vector>

#include "platform/engine/behaviour.h"

namespace canvas {

class Toggle;  // platform/canvas/toggle.h, which brings this header too

class ToggleGroup : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ToggleGroup, engine::ScriptBehaviour)

 public:
  ToggleGroup() = default;

  bool allowSwitchOff() const { return allowSwitchOff_; }
  void set_allowSwitchOff(bool allow) { allowSwitchOff_ = allow; }

  // Turns every other toggle of the group off. A toggle not in the group is
  // refused (logged).
  void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  void EnsureValidState();
  bool AnyTogglesOn() const;
  // The toggles that are on, in the order they joined.
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  // Every toggle off, even when switching off is not allowed.
  void SetAllTogglesOff(bool sendCallback = true);

  const std::vector<engine::Ref<Toggle>>& toggles() const { return toggles_; }

 protected:
  void Start() override { EnsureValidState(); }
  void OnEnable() override { EnsureValidState(); }
  void ReleaseHeld() override;

 private:
  // Live members, in the order they joined.
  std::vector<Toggle*> Members() const;

  bool allowSwitchOff_ = false;
  std::vector<engine::Ref<Toggle>> toggles_;
};

}  // namespace canvas
