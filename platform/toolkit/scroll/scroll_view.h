// platform/toolkit/scroll/scroll_view.h
#pragma once
// ScrollView: sits on a clipping panel's object and scrolls the widgets under it.
// Scrolling moves the object and the panel's clip offset the opposite way
// (MoveRelative), so the content slides while the clip stays put on screen.
//
// Input comes as messages from the event camera: OnPress(bool), OnDrag(Vector2)
// and OnScroll(float) (also callable as Press, Drag, Scroll); the touch and the
// camera are read from CurrentInput while they run. A drag is measured on the
// panel's plane through the point first hit, so the content stays under the
// finger. Drags build momentum; after the release the momentum carries the
// content on, losing 0.001 x dampenStrength of itself each millisecond of real
// time (a strength of 0 or less stops it at once), stepped in the toolkit's
// motion pass after the springs. With restrictWithinPanel the content is kept
// covering the clip region (or inside it when smaller): at once while dragging
// without a spring, else by a SpringPanel (strength 8) when released or coasting.
// drag started fires on the first drag after a press (on the press without
// smoothDragStart), drag finished on the release of a drag that started.
//
// Bounds of the content (widgets under the object, in its space) are measured
// lazily and kept until InvalidateBounds, UpdateScrollbars(true) or a press.
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/math/plane.h"
#include "platform/engine/math/vector.h"

namespace toolkit {

class Panel;
class ProgressBar;

class ScrollView : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ScrollView, engine::ScriptBehaviour)

 public:
  enum class Movement : int32_t { Horizontal = 0, Vertical = 1, Unrestricted = 2, Custom = 3 };
  enum class DragEffect : int32_t { None = 0, Momentum = 1, MomentumAndSpring = 2 };
  using Handler = std::function<void()>;

  Movement movement = Movement::Horizontal;
  DragEffect dragEffect = DragEffect::MomentumAndSpring;
  bool restrictWithinPanel = true;
  // With it, a press does nothing while the content fits the clip region.
  bool disableDragIfFits = false;
  bool smoothDragStart = true;
  // Dragging past the edge moves the content half as far (with the spring).
  bool iOSDragEmulation = true;
  float scrollWheelFactor = 0.25f;
  float momentumAmount = 35;
  float dampenStrength = 9;
  engine::Vector2 customMovement{1, 0};
  engine::Ref<ProgressBar> horizontalScrollBar;
  engine::Ref<ProgressBar> verticalScrollBar;

  // The panel on this object, or null.
  Panel* panel() const;
  bool isDragging() const { return pressed_ && dragStarted_; }

  // World units per 1/60 s; setting it lets the view move again.
  engine::Vector3 currentMomentum() const { return momentum_; }
  void set_currentMomentum(engine::Vector3 m);
  // How far the current momentum will still carry the content (zero when the
  // dampening stops it at once).
  engine::Vector3 remainingTravel() const;

  const engine::Bounds& bounds();
  void InvalidateBounds() { boundsValid_ = false; }

  bool canMoveHorizontally() const;
  bool canMoveVertically() const;
  // Whether the content exceeds the clip region on an axis it may move along
  // (always true without disableDragIfFits).
  bool shouldMove();

  // Brings the content back within the clip region; true when it had to move.
  bool RestrictWithinBounds(bool instant) {
    return RestrictWithinBounds(instant, canMoveHorizontally(), canMoveVertically());
  }
  bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical);
  void DisableSpring();
  // Sets the scroll bars from the content's place in the clip region (nothing
  // without clipping).
  void UpdateScrollbars(bool recalculateBounds = true);
  // Scrolls to x, y of 0..1 (0 left and top, 1 right and bottom).
  void SetDragAmount(float x, float y, bool updateScrollbars);
  // Moves the content by a local / world offset.
  void MoveRelative(engine::Vector3 relative);
  void MoveAbsolute(engine::Vector3 absolute);

  void Press(bool pressed);
  void Drag();
  void Scroll(float delta);
  void OnPress(bool pressed) { Press(pressed); }
  void OnDrag(engine::Vector2 delta) {
    (void)delta;  // the view casts its own ray
    Drag();
  }
  void OnScroll(float delta) { Scroll(delta); }

  int AddDragStarted(Handler fn);
  void RemoveDragStarted(int id);
  int AddDragFinished(Handler fn);
  void RemoveDragFinished(int id);
  int32_t dragFinishedListeners() const { return static_cast<int32_t>(onDragFinished_.size()); }

  // The offset that brings content spanning min..max (this object's space) within
  // the clip region; zero without a clipping panel.
  engine::Vector3 ConstrainOffset(engine::Vector2 min, engine::Vector2 max) const;

 protected:
  ScrollView() = default;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Entry {
    int id;
    Handler fn;
  };
  friend struct ScrollViewAccess;

  static void StepMotion(engine::Behaviour& who);
  void StepMomentum();
  void Fire(std::vector<Entry>& list);
  void MoveContent(engine::Vector3 relative);
  void SyncBarHooks();
  void UnhookBars();
  void OnScrollBar();
  void SetBar(ProgressBar* bar, float hiddenBefore, float hiddenAfter, float contentSize, bool inverted);
  engine::Vector4 ViewRegion() const;  // clip region less softness

  mutable engine::Ref<Panel> panel_;
  engine::Bounds bounds_{};
  bool boundsValid_ = false;
  engine::Vector3 momentum_{};
  float scroll_ = 0;
  bool pressed_ = false;
  bool dragStarted_ = false;
  bool shouldMove_ = false;
  bool ignoreCallbacks_ = false;
  engine::Vector2 dragStartOffset_{};
  engine::Vector3 lastPos_{};
  engine::Plane plane_{};

  std::vector<Entry> onDragStarted_;
  std::vector<Entry> onDragFinished_;
  int nextId_ = 1;

  engine::Ref<ProgressBar> hookedH_, hookedV_;
  int hookH_ = 0, hookV_ = 0;
};

}  // namespace toolkit
