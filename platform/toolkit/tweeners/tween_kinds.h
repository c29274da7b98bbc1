// platform/toolkit/tweeners/tween_kinds.h
#pragma once
// The toolkit's tweeners of one value each, from `from` at factor 0 to `to` at
// factor 1 (the factor is the eased one, so an overshooting curve overshoots,
// except where a value has a range: alpha and volume stay in 0..1). Each has a
// static Begin(object, duration, target) that uses the generic begin, starts from
// the current value, and for a duration of 0 or less samples the end at once and
// disables itself. A delay is set on the returned tweener (it counts from the
// first step). Main thread only.

#include "platform/engine/audio/audio_source.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/tweeners/tweener.h"

namespace toolkit {

class Widget;

// The local position (the world one with worldSpace). An anchored rectangle is
// moved through its anchors so it stays anchored (the rectangle on the object is
// looked up once, at the first write).
class TweenPosition : public Tweener {
  ENGINE_SCRIPT(TweenPosition, Tweener)

 public:
  engine::Vector3 from{}, to{};
  bool worldSpace = false;

  engine::Vector3 value() const;
  void set_value(engine::Vector3 v);
  static TweenPosition* Begin(engine::GameObject* go, float duration, engine::Vector3 pos, bool worldSpace = false);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  void SetCurrentValueToStart() override { set_value(from); }
  void SetCurrentValueToEnd() override { set_value(to); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;

 private:
  engine::Ref<RectBase> rect_;
  bool rectLooked_ = false;
};

class TweenScale : public Tweener {
  ENGINE_SCRIPT(TweenScale, Tweener)

 public:
  engine::Vector3 from = engine::Vector3::one, to = engine::Vector3::one;

  engine::Vector3 value() const;
  void set_value(engine::Vector3 v);
  static TweenScale* Begin(engine::GameObject* go, float duration, engine::Vector3 scale);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  void SetCurrentValueToStart() override { set_value(from); }
  void SetCurrentValueToEnd() override { set_value(to); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Euler angles in degrees, interpolated per axis (so a turn of 360 turns once).
class TweenRotation : public Tweener {
  ENGINE_SCRIPT(TweenRotation, Tweener)

 public:
  engine::Vector3 from{}, to{};

  engine::Quaternion value() const;
  void set_value(engine::Quaternion q);
  static TweenRotation* Begin(engine::GameObject* go, float duration, engine::Quaternion rot);

  void SetStartToCurrentValue() override { from = value().eulerAngles(); }
  void SetEndToCurrentValue() override { to = value().eulerAngles(); }
  void SetCurrentValueToStart() override { set_value(engine::Quaternion::Euler(from)); }
  void SetCurrentValueToEnd() override { set_value(engine::Quaternion::Euler(to)); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// The alpha of the rectangle (widget or panel) on the object, else the first one
// below it.
class TweenAlpha : public Tweener {
  ENGINE_SCRIPT(TweenAlpha, Tweener)

 public:
  float from = 1, to = 1;

  float value() const;
  void set_value(float v);
  static TweenAlpha* Begin(engine::GameObject* go, float duration, float alpha);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  void SetCurrentValueToStart() override { set_value(from); }
  void SetCurrentValueToEnd() override { set_value(to); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;

 private:
  RectBase* Target() const;
  mutable engine::Ref<RectBase> rect_;
};

// The colour of the widget on the object, else the first one below it.
class TweenColor : public Tweener {
  ENGINE_SCRIPT(TweenColor, Tweener)

 public:
  engine::Color from = engine::Color::white, to = engine::Color::white;

  engine::Color value() const;
  void set_value(engine::Color c);
  static TweenColor* Begin(engine::GameObject* go, float duration, engine::Color color);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  void SetCurrentValueToStart() override { set_value(from); }
  void SetCurrentValueToEnd() override { set_value(to); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;

 private:
  Widget* Target() const;
  mutable engine::Ref<Widget> widget_;
};

// The volume (0..1) of the audio source on the object.
class TweenVolume : public Tweener {
  ENGINE_SCRIPT(TweenVolume, Tweener)

 public:
  float from = 0, to = 1;

  float value() const;
  void set_value(float v);
  static TweenVolume* Begin(engine::GameObject* go, float duration, float volume);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  void SetCurrentValueToStart() override { set_value(from); }
  void SetCurrentValueToEnd() override { set_value(to); }

 protected:
  void OnUpdate(float factor, bool isFinished) override;

 private:
  engine::AudioSource* Target() const;
  mutable engine::Ref<engine::AudioSource> source_;
};

}  // namespace toolkit
