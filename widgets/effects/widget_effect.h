// widgets/effects/widget_effect.h
#pragma once
// WidgetEffect: breaks a textured widget into fragments and animates them away.
// Detonate cuts the widget's drawing rectangle into a jittered grid whose pieces fly
// outwards (MomentumMove); Elimination cuts a regular grid whose cells shrink and
// fade in one of thirteen sweep patterns. Triangle cuts the widget's last filled
// geometry along one triangle (the polygons a fragment draws); InPoint is one
// crossing of a widget edge with the cutting triangle.
//
// Random draws come from engine::Random, in a fixed order (docs/effect-widgets.md),
// so a seeded run repeats. The component owns the fragments of its current run and
// destroys them. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"
#include "platform/script/delegate_registry.h"
#include "platform/toolkit/widget.h"

struct lua_State;

namespace toolkit {
class Tweener;
}

namespace orlith {

class WidgetEffect : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WidgetEffect, engine::ScriptBehaviour)

 public:
  enum class Method : int32_t { Detonate = 0, Elimination = 1 };
  using OnFinished = script::Callback<"Action_WidgetEffect", void(WidgetEffect*)>;

  // Grids above this many points are refused (logged): (sepX + 1) * (sepY + 1).
  static constexpr int64_t kMaxGridPoints = int64_t{1} << 20;

  struct InPoint {
    int32_t index = 0;  // crossed edge of the cutting triangle: 0 f0-f1, 1 f1-f2, 2 f2-f0
    engine::Vector2 point;
    InPoint() = default;
    InPoint(int32_t i, engine::Vector2 p) : index(i), point(p) {}
  };

  // The widget geometry inside one clockwise cutting triangle, as convex polygons of
  // 3 to 6 points (those of 4 and more ordered clockwise about their centroid). The
  // geometry is read as quads of four vertices, as far as all three lists reach;
  // widget triangles of no area or with non-finite positions are skipped.
  class Triangle {
   public:
    Triangle() = default;
    Triangle(std::span<const engine::Vector2> cut, std::span<const engine::Vector3> positions,
             std::span<const engine::Vector2> uvs, std::span<const engine::Color32> colours);

    // None when the cut has not 3 points, or when 2 or fewer points were kept.
    std::optional<std::vector<engine::Vector3>> verts;
    std::optional<std::vector<engine::Vector2>> uvs;
    std::optional<std::vector<engine::Color32>> cols;
    // None only when the cut has not 3 points.
    std::optional<std::vector<int32_t>> counts;
  };

  Method method = Method::Detonate;
  engine::Ref<toolkit::Widget> widget;
  int32_t elimination = 0;
  float eliminationTime = 1;
  int32_t sepX = 2;
  int32_t sepY = 2;
  float lost = 0;
  float minMomentum = 10;
  float maxMomentum = 30;
  bool playOnAwake = false;
  bool destroyWidget = false;
  OnFinished onFinished;
  std::vector<engine::Ref<engine::GameObject>> fragments;

  static WidgetEffect* Detonate(toolkit::Widget* widget, int32_t sepX, int32_t sepY, float delay, bool destroyWidget,
                                float minMomentum, float maxMomentum, float lost);
  static WidgetEffect* Elimination(toolkit::Widget* widget, int32_t sepX, int32_t sepY, float delay,
                                   bool destroyWidget, float time, int32_t method, float lost);

  void Detonate();
  void Elimination();
  void Dispose();
  void OnFragmentFinished(engine::GameObject* fragment);
  void OnEliminationFinished(toolkit::Tweener* tweener);

  // The delay of cell (i, j) and the step b of a sweep pattern (any other value is 0).
  struct Sweep {
    float step;
    float delay;
  };
  static Sweep EliminationDelay(int32_t pattern, int32_t X, int32_t Y, float T, int32_t i, int32_t j);

  // The script class "WidgetEffect" (base "Engine.Behaviour").
  static void Register(lua_State* L);

 protected:
  void Start() override;
  void ReleaseHeld() override;

 private:
  // The shared start; false when nothing is to be done. Fills the grid points.
  bool BeginRun(bool jitter, std::vector<engine::Vector2>& points);
  void GenerateDetonateFragment(std::vector<Triangle> triangles);
  void SwitchWidgetOff();
  void FragmentGone(engine::GameObject* fragment);
};
ENGINE_DECLARE_ENUM(WidgetEffect::Method);

// The flight of one Detonate fragment: it moves along drect and spins about axis
// while its momentum decays by 0.995 a simulated millisecond; its widget's alpha
// follows momentum * 20 / Imomentum (unclamped). At momentum 0.01 the flight ends.
class MomentumMove : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(MomentumMove, engine::ScriptBehaviour)

 public:
  std::function<void(engine::GameObject*)> onFinished;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<toolkit::Widget> widget;
  float momentum = 0;
  float Imomentum = 0;
  engine::Vector3 drect;
  engine::Vector3 axis;
  bool action = false;

  float Momentum() const { return momentum; }
  void set_Momentum(float m);
  void ApplyData(float momentum, engine::Vector3 drect, engine::Vector3 axis,
                 std::function<void(engine::GameObject*)> onFinished);

 protected:
  void Start() override;
  void Update() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
