// platform/canvas/canvas_group.h
#pragma once
// CanvasGroup: settings shared by everything below an object. Its alpha multiplies
// the drawn alpha of every renderer below (at drawing time, never into vertices,
// so a fade costs no rebuild); interactable false makes the selectables below
// refuse interaction; blocksRaycasts false lets raycasts pass through the
// graphics below. Groups nest: alphas multiply and either refusal wins, up to
// and including a group that ignores its parent groups. Only enabled groups
// count. Main thread only.

#include "platform/canvas/graphic_raycaster.h"
#include "platform/engine/behaviour.h"

namespace canvas {

class CanvasGroup : public engine::Behaviour, public ICanvasRaycastFilter {
  ENGINE_OBJECT(CanvasGroup, engine::Behaviour)

 public:
  CanvasGroup() = default;

  // Kept as set; drawing clamps it to 0..1 (NaN draws as 0).
  float alpha() const { return alpha_; }
  void set_alpha(float a) { alpha_ = a; }
  bool interactable() const { return interactable_; }
  // A change re-evaluates the selectables below (enabling or disabling the group
  // does too).
  void set_interactable(bool i);
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void set_blocksRaycasts(bool b) { blocksRaycasts_ = b; }
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void set_ignoreParentGroups(bool i);

  bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) override {
    return blocksRaycasts_;
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Tells the selectables below that what the groups allow may have changed.
  void NotifySelectables();

  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

// Whether the groups above `t` (its own object's included) let a selectable there
// be interacted with. Selectables ask this when they decide whether they are
// interactable.
bool GroupsAllowInteraction(const engine::Transform* t);
// The product of the group alphas above `t` (its own object's included), each
// clamped to 0..1, as drawing applies it.
float GroupAlpha(const engine::Transform* t);

namespace detail {
// The drawn alpha below `t`'s object given the alpha above it: restarts at 1 when a
// group there ignores its parents, then multiplies that object's groups.
float GroupAlphaAt(const engine::Transform& t, float above);
// True when an enabled group on `t`'s object ignores its parents.
bool GroupsStopAt(const engine::Transform& t);
}  // namespace detail

}  // namespace canvas
