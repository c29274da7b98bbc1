// platform/toolkit/rect_base.h
#pragma once
// RectBase: what widgets and panels share. Four side anchors (a target transform,
// a relative point 0..1 along the target's span and an absolute pixel offset),
// an alpha and the final alpha (own alpha times every rectangle above, panels
// included), corners in the order bottom-left, top-left, top-right, bottom-right,
// sides (left, top, right, bottom), SetRect, and the two region forms other code
// compares: the local region (in the rect's own space: x, y of the bottom-left
// corner, width, height) and the anchor region (in the parent's space: centre,
// width, height), which layouts and springs read and write.
//
// Corner and side arrays are shared per object and rewritten on each call: copy
// them to keep them. Anchors are applied in the Update pass. Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace toolkit {

class RectBase : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(RectBase, engine::ScriptBehaviour)

 public:
  struct AnchorPoint {
    engine::Ref<engine::Transform> target;
    float relative = 0;    // 0 the target's left (bottom) side, 1 its right (top)
    int32_t absolute = 0;  // pixels added after
    void Set(engine::Transform* t, float rel, int32_t abs) {
      target = engine::Ref<engine::Transform>(t);
      relative = rel;
      absolute = abs;
    }
  };
  struct AnchorRegion {
    engine::Vector2 centre;
    float width = 0;
    float height = 0;
    bool operator==(const AnchorRegion&) const = default;
  };
  using Corners = std::array<engine::Vector3, 4>;

  AnchorPoint leftAnchor, rightAnchor, bottomAnchor, topAnchor;

  // Any side with a live target.
  bool isAnchored() const;
  // False for rects that place themselves (particle and trail widgets): SetAnchor
  // and UpdateAnchors leave them alone.
  virtual bool canBeAnchored() const { return true; }
  // Anchors every side to `t` with the given offsets (relative 0 left/bottom, 1
  // right/top); null clears them.
  void SetAnchor(engine::Transform* t, int32_t left, int32_t bottom, int32_t right, int32_t top);
  // Shifts the absolute offsets, so an anchored rect moves by `delta` and stays
  // anchored; an unanchored one moves its transform.
  void MoveAnchoredBy(engine::Vector2 delta);
  // Applies the anchors now (the Update pass does it every frame it can be anchored).
  virtual void UpdateAnchors();
  // Keeps each anchored side where it is: its relative point stays and its absolute
  // offset becomes the side's distance from that point, rounded to whole pixels.
  void ResetAnchors();

  virtual float alpha() const = 0;
  virtual void set_alpha(float value) = 0;
  // alpha x the final alpha of the nearest rect above (1 without one).
  virtual float finalAlpha() const;
  // Moves at every change that may alter some rect's final alpha other than a move
  // in the hierarchy (which the transforms' change counts show): an alpha set or a
  // rect destroyed (a new rect's alpha starts at 1 and alters no product). Widgets
  // keep their parents' final alpha by it.
  static uint64_t alphaRound() { return alphaRound_; }
  // The nearest RectBase on a parent object (not this object), or null. The answer
  // kept from the last call stands while the parent object and its component list
  // do (read inline: fills ask at every refill).
  RectBase* parentRect() const {
    const engine::Transform* self = transform();
    const engine::Transform* up = self ? self->parent() : nullptr;
    if (!up) return nullptr;
    const engine::GameObject* upObject = up->gameObject();
    if (upObject == upObject_ && upObject->componentsVersion() == upComponents_ && upRect_.Live()) return upRect_.Raw();
    return FindParentRect();
  }
  // The rects that have this one as their parent rect, in the order they first
  // arrived (were enabled below it). A rect keeps its place while it is disabled
  // and enabled again; one moved elsewhere leaves at its next enable below another
  // rect (or when read here, once its parent rect is another). Destroyed ones drop
  // out. The list is pruned as it is read; copy it to keep it.
  const std::vector<engine::Ref<RectBase>>& childRects() const;

  // In this object's space / in world space.
  virtual const Corners& localCorners() const = 0;
  virtual const Corners& worldCorners() const;
  // Copies of the two, for scripts.
  std::vector<engine::Vector3> localCornerList() const;
  std::vector<engine::Vector3> worldCornerList() const;
  // Left, top, right, bottom midpoints, in `relativeTo`'s space (world when null).
  const Corners& GetSides(const engine::Transform* relativeTo) const;

  // Places the rect's bottom-left corner at (x, y) of its parent's space with the
  // given size.
  virtual void SetRect(float x, float y, float width, float height) = 0;

  // x, y of the bottom-left corner (local), width, height.
  engine::Rect localRegion() const;
  // The local position plus the own-space centre, and the size.
  virtual AnchorRegion anchorRegion() const;
  // SetRect(centre.x - width / 2, centre.y - height / 2, width, height).
  virtual void set_anchorRegion(const AnchorRegion& region);

 protected:
  RectBase() = default;
  // Subclasses call it whenever their alpha changes.
  static void AlphaChanged() { ++alphaRound_; }
  void Update() override;
  void OnDestroyObject() override;
  // Joins the child list of the parent rect (subclasses call it from OnEnable).
  void OnEnable() override;
  // Leaves the old parent rect's list for the current one's end (none: no list);
  // already listed there, it keeps its place.
  void JoinParentRect();

  // The rect's edges (left, bottom, right, top) in its parent's space.
  std::array<float, 4> ParentEdges() const;

  mutable Corners worldCorners_{};
  mutable Corners sides_{};

  // A parent's list holds its child rects and each child its parent: destroyed
  // rects drop both so they never keep each other alive.
  void ReleaseHeld() override;

 private:
  // Walks up for parentRect, keeping the answer when it sits on the parent object.
  RectBase* FindParentRect() const;
  // parentRect's answer when it sat on the parent object, kept with that object and
  // the version of its component list: most rects sit right below their parent rect.
  mutable engine::Ref<RectBase> upRect_;
  mutable const engine::GameObject* upObject_ = nullptr;
  mutable uint64_t upComponents_ = 0;
  mutable std::vector<engine::Ref<RectBase>> childRects_;
  engine::Ref<RectBase> listedIn_;  // the rect whose list holds this one
  static inline uint64_t alphaRound_ = 1;
};

// a + b held to the int range (render queues, depths and offsets set from scripts
// or files must not overflow).
int32_t SaturatingAdd(int32_t a, int32_t b);

// The path of names from the scene root ("root/child/leaf"); empty for none.
std::string GetHierarchy(const engine::GameObject* go);

}  // namespace toolkit
