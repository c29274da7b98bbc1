// platform/toolkit/scroll/progress_bar.h
#pragma once
// ProgressBar: a value 0..1 shown by a foreground widget over a background one.
// A filled basic sprite as the foreground shows the value as its fill amount;
// any other foreground is laid over the background's span (same for the thumb,
// placed at the value's end). numberOfSteps > 1 snaps the value to that many
// stops. Every change of the value calls the onChange list in add order with
// `current` set to the bar (a throw is logged per call; handlers may add or
// remove entries while it runs).
//
// Scrollbar: a bar whose foreground is the thumb, `barSize` of the span long, at
// value x (1 - barSize) from the start; value 0 is the left (top for vertical
// bars that fill top to bottom).
//
// Pointer: the event camera sends OnPress(bool) and OnDrag(Vector2) to the
// object with the collider (put the bar there); the value follows the touch
// across the background (a scrollbar keeps the grab point under the touch when
// the thumb itself was pressed). A release calls onDragFinished. Main thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace toolkit {

class Widget;

class ProgressBar : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ProgressBar, engine::ScriptBehaviour)

 public:
  enum class FillDirection : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  using Handler = std::function<void()>;

  // The bar whose onChange list runs, or null.
  static ProgressBar* current;

  engine::Ref<Widget> foregroundWidget;
  engine::Ref<Widget> backgroundWidget;
  engine::Ref<engine::Transform> thumb;
  FillDirection fillDirection = FillDirection::LeftToRight;
  int32_t numberOfSteps = 0;
  Handler onDragFinished;

  float value() const;
  void set_value(float v);
  // The same change without calling the onChange list (a view keeping its bar in
  // step must not be told its own move back).
  void SetValueWithoutNotify(float v);
  float alpha() const;
  void set_alpha(float a);
  bool isHorizontal() const {
    return fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
  }
  bool isInverted() const {
    return fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
  }

  int AddOnChange(Handler fn);
  void RemoveOnChange(int id);
  bool HasOnChange(int id) const;

  // Redraws the foreground and thumb for the current value.
  void ForceUpdate();

  void OnPress(bool pressed);
  void OnDrag(engine::Vector2 delta);

 protected:
  ProgressBar() = default;
  void Start() override { ForceUpdate(); }

  // The span of the foreground along the bar, as fractions 0..1 from the start
  // (before inversion), and where the thumb sits.
  virtual std::pair<float, float> Span() const { return {0.0f, value()}; }
  virtual float ThumbAt() const { return value(); }
  // A filled sprite foreground shows the value as its fill amount.
  virtual bool FillsForeground() const { return true; }
  // The value for a touch at `at` (fraction along the bar, after inversion).
  virtual float ValueAt(float at, bool pressed) {
    (void)pressed;
    return at;
  }
  void NotifyChange();
  // Stores a changed value and redraws; true when it changed.
  bool StoreValue(float v);

  float value_ = 1;

 private:
  // Fraction along the background under the screen point, or < 0 when missed.
  bool TouchFraction(engine::Vector2 screen, float& at) const;

  struct Entry {
    int id;
    Handler fn;
  };
  std::vector<Entry> onChange_;
  int nextId_ = 1;
};

class Scrollbar : public ProgressBar {
  ENGINE_SCRIPT(Scrollbar, ProgressBar)

 public:
  float barSize() const { return size_; }
  void set_barSize(float s);
  void SetBarSizeWithoutNotify(float s);

 protected:
  Scrollbar() = default;
  std::pair<float, float> Span() const override;
  float ThumbAt() const override;
  bool FillsForeground() const override { return false; }
  float ValueAt(float at, bool pressed) override;

 private:
  bool StoreBarSize(float s);

  float size_ = 1;
  float grab_ = 0;  // touch minus thumb centre, kept while the thumb is dragged
};

}  // namespace toolkit
