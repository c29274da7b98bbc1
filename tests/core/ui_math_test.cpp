/*
 * Checks the numeric helpers behind the UI: spring easing, colour products and gamma, rectangle
 * conversion, and the box around the graphics of a transform tree. The pure functions are compared
 * with values worked out in the test, often bit for bit, so the order of float operations matters.
 * The box tests build small trees under one canvas, then switch components and active flags to
 * show which nodes count.
 */
#include "core/ui_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/canvas/canvas.h"
#include "platform/canvas/image.h"
#include "platform/canvas/mask.h"
#include "platform/engine/math/spring.h"
#include "tests/platform/canvas/canvas_fixture.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

// The step count is dt in milliseconds, rounded, so 0.5 gives 0 steps and 1.5 gives 2. A negative
// dt takes no step and 5 seconds stops at 1000.
TEST(UIMathSpring, StepsRoundHalvesToEvenAndCapAtOneSecond) {
  struct Case {
    float dt;
    int steps;
  };
  const Case cases[] = {{0.0004f, 0}, {0.0005f, 0}, {0.0015f, 2}, {-1.0f, 0}, {5.0f, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    float f = 0;
    // Each step covers strength * 0.001 of what is left. With strength 10 that is 1%, so two steps
    // reach 0.01 and then 0.0199. The comparison below is exact, so this must keep the same float
    // arithmetic as the tested function.
    for (int i = 0; i < c.steps; ++i) f = f + (1 - f) * (10.0f * 0.001f);
    EXPECT_EQ(UIMath::SpringLerp(10.0f, c.dt), f);
  }
  EXPECT_EQ(UIMath::SpringLerp(10.0f, 5.0f), UIMath::SpringLerp(10.0f, 1.0f));
  // Strength 1000 and more takes the whole distance in one step.
  EXPECT_EQ(UIMath::SpringLerp(4000.0f, 0.001f), 1.0f);
}

// Computes the clamped factor once and applies it to each component, which the exact comparisons
// pin down. Strength -5 and the 3 second step are there to exercise the clamp and the cap. The
// Vector2 form has to agree with x and y of the Vector3 form.
TEST(UIMathSpring, VectorsMoveByTheWholeFactorNotStepByStep) {
  const float strengths[] = {10.0f, 300.0f, -5.0f, 4000.0f};
  const float dts[] = {0.016f, 0.0004f, 0.333f, 3.0f};
  const Vector3 from{1, -7, 30}, to{11, 50, -4};
  for (float s : strengths) {
    for (float dt : dts) {
      SCOPED_TRACE(std::to_string(s) + " " + std::to_string(dt));
      const float t = engine::Mathf::Clamp01(engine::Spring::Factor(s, dt));
      const Vector3 v = UIMath::SpringLerp(from, to, s, dt);
      EXPECT_EQ(v.x, from.x + (to.x - from.x) * t);
      EXPECT_EQ(v.y, from.y + (to.y - from.y) * t);
      EXPECT_EQ(v.z, from.z + (to.z - from.z) * t);
      const Vector2 w = UIMath::SpringLerp(Vector2(from), Vector2(to), s, dt);
      EXPECT_EQ(w.x, v.x);
      EXPECT_EQ(w.y, v.y);
    }
  }
  // The float form steps and so rounds differently from the factor: a vector
  // taking it per component would not give the values above.
  bool differs = false;
  // One differing dt is enough. Very short ones, such as 0.0004, may well agree because no step is
  // taken.
  for (float dt : dts) {
    const float t = engine::Spring::Factor(10.0f, dt);
    differs |= UIMath::SpringLerp(1.0f, 11.0f, 10.0f, dt) != 1.0f + 10.0f * t;
  }
  EXPECT_TRUE(differs);
}

// The quaternion has to equal a Slerp by the same factor, component by component. The angle check
// needs a tolerance because it goes through a conversion to Euler degrees. A dt of zero leaves the
// start rotation.
TEST(UIMathSpring, RotationsTurnAlongTheArcByTheFactor) {
  const Quaternion from = Quaternion::Euler(0, 0, 0), to = Quaternion::Euler(0, 0, 90);
  const float t = engine::Spring::Factor(10.0f, 0.1f);
  const Quaternion q = UIMath::SpringLerp(from, to, 10.0f, 0.1f);
  const Quaternion want = Quaternion::Slerp(from, to, t);
  EXPECT_EQ(q.x, want.x);
  EXPECT_EQ(q.y, want.y);
  EXPECT_EQ(q.z, want.z);
  EXPECT_EQ(q.w, want.w);
  EXPECT_NEAR(q.eulerAngles().z, 90.0f * t, 1e-3f);
  EXPECT_EQ(UIMath::SpringLerp(from, to, 10.0f, 0.0f).w, from.w);
}

// Each byte is multiplied by its float channel, rounded and cut to its low 8 bits instead of being
// clamped. In the last row 200 * 1.5 = 300 wraps to 300 - 256 = 44, 200 * -0.5 = -100 wraps to
// 156, NaN gives 0, and 200 * 2 = 400 wraps to 144.
TEST(UIMathColour, ProductsRoundHalvesToEvenAndKeepTheLowByte) {
  struct Case {
    Color32 c32;
    Color c;
    Color32 want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{200, 100, 50, 255}, {0.5f, 0.5f, 0.5f, 1}, {100, 50, 25, 255}},
      {{25, 27, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {12, 14, 0, 0}},  // 12.5 -> 12, 13.5 -> 14, 0.5 -> 0
      {{200, 200, 200, 200}, {1.5f, -0.5f, nan, 2}, {44, 156, 0, 144}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.ToString());
    EXPECT_EQ(UIMath::Color32Multi(c.c32, c.c), c.want);
  }
  // Only alpha is scaled, with the same rounding and wrapping: 12.5 becomes 12 and 300 becomes 44.
  EXPECT_EQ(UIMath::Color32MultiAlpha({10, 20, 30, 25}, 0.5f), Color32(10, 20, 30, 12));
  EXPECT_EQ(UIMath::Color32MultiAlpha({10, 20, 30, 200}, 1.5f), Color32(10, 20, 30, 44));
}

TEST(UIMathColour, LinearToGammaCurvesEveryChannelAlphaToo) {
  // sRGB encoding of byte / 255, times 255, rounded.
  EXPECT_EQ(UIMath::LinearToGammaSpace(Color32(0, 1, 128, 255)), Color32(0, 13, 188, 255));
  EXPECT_EQ(UIMath::LinearToGammaSpace(Color32(128, 128, 128, 128)), Color32(188, 188, 188, 188));
  // Runs through all byte values in the alpha channel, which is curved like the colours. Only byte
  // 0 falls on the linear part of the curve, since 1 / 255 is already above 0.0031308. Rounding to
  // the nearest byte is off by at most 0.5, and the extra 0.001 absorbs float error.
  for (int b = 0; b < 256; ++b) {
    const double x = b / 255.0;
    const double g = x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
    const uint8_t got = UIMath::LinearToGammaSpace(Color32(0, 0, 0, static_cast<uint8_t>(b))).a;
    EXPECT_NEAR(got, g * 255, 0.5 + 1e-3) << b;
  }
  const Color c = UIMath::LinearToGammaSpace(Color(0.5f, 0, 1, 0.5f));
  EXPECT_NEAR(c.r, 0.7354f, 1e-4f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_NEAR(c.b, 1.0f, 1e-6f);
  EXPECT_EQ(c.a, c.r);
}

// A region holds the two corners (xMin, yMin, xMax, yMax), while a Rect holds a corner and a size:
// (1, 2, 4, 8) has width 4 - 1 = 3 and height 8 - 2 = 6. The tolerance of RectEquals lies between
// the last two differences, about 0.00009 and 0.0001.
TEST(UIMathRect, RegionsAndTolerantEquality) {
  EXPECT_EQ(UIMath::MinMaxRect({1, 2, 4, 8}), Rect(1, 2, 3, 6));
  EXPECT_EQ(UIMath::RectRegion(Rect(1, 2, 3, 6)), engine::Vector4(1, 2, 4, 8));
  EXPECT_EQ(UIMath::MinMaxRect({5, 5, 1, 1}), Rect(5, 5, -4, -4));  // no normalising
  EXPECT_TRUE(UIMath::RectEquals({1, 2, 3, 4}, {1, 2, 3, 4.00009f}));
  EXPECT_FALSE(UIMath::RectEquals({1, 2, 3, 4}, {1, 2, 3, 4.0001f}));
}

// Trees of images under a canvas; every rect is placed by its bottom-left corner
// in its parent's bottom-left space.
class UIMathBounds : public canvas::testing::CanvasFixture {
 protected:
  void SetUp() override {
    CanvasFixture::SetUp();
    root_ = MakeCanvas();
    Place(static_cast<canvas::RectTransform*>(root_->transform()), {0, 0}, {64, 32});
  }

  // Adds an Image unless graphic is false. A node without one has a rectangle but adds nothing to
  // the measured box.
  canvas::RectTransform* Node(const std::string& name, engine::Transform* parent, Vector2 at, Vector2 size,
                              bool graphic = true) {
    canvas::RectTransform* rt = Place(MakeRect(name, parent), at, size);
    if (graphic) rt->gameObject()->AddComponent<canvas::Image>();
    return rt;
  }
  template <class T>
  static T* Get(engine::Transform* t) {
    return t->gameObject()->GetComponent<T>().Get();
  }

  canvas::Canvas* root_ = nullptr;
};

// The box of a alone is (0, 0)..(20, 10). With b at (-5, 15)..(-1, 19) and c it spans x from -5 to
// 41 and y from -20 to 19, hence 46 by 39. The node named hole has no graphic, yet the walk goes
// through it to c. Measured relative to the canvas, the same box moves by a's position (10, 10).
TEST_F(UIMathBounds, GraphicsOfTheSubtreeWidenTheBox) {
  canvas::RectTransform* a = Node("a", root_->transform(), {10, 10}, {20, 10});
  Node("b", a, {-5, 15}, {4, 4});  // (5, 25)..(9, 29) in the canvas
  canvas::RectTransform* hole = Node("hole", a, {30, 0}, {2, 2}, false);
  Node("c", hole, {10, -20}, {1, 1});  // (40, -20)..(41, -19) in a
  EXPECT_EQ(UIMath::CalculateUIRect(a), Rect(-5, -20, 46, 39));
  EXPECT_EQ(UIMath::CalculateUIRect(root_->transform(), a), Rect(5, -10, 46, 39));
  // considerChildren off: the node's own graphic only.
  EXPECT_EQ(UIMath::CalculateUIRect(a, false, false), Rect(0, 0, 20, 10));

  // Each case changes the hole node or its child, measures, and undoes the change so that the next
  // case starts from the same tree. When c drops out, a and b remain: x from -5 to 20 and y from 0
  // to 19, which is Rect(-5, 0, 25, 19).
  struct Case {
    const char* what;
    void (*change)(UIMathBounds&, canvas::RectTransform*);
    void (*undo)(UIMathBounds&, canvas::RectTransform*);
    Rect want;
  };
  const Case cases[] = {
      {"a disabled canvas drops its node and subtree",
       [](UIMathBounds&, canvas::RectTransform* h) { h->gameObject()->AddComponent<canvas::Canvas>()->set_enabled(false); },
       [](UIMathBounds&, canvas::RectTransform* h) { h->gameObject()->GetComponent<canvas::Canvas>()->DestroyImmediate(); },
       Rect(-5, 0, 25, 19)},
      {"an enabled canvas changes nothing",
       [](UIMathBounds&, canvas::RectTransform* h) { h->gameObject()->AddComponent<canvas::Canvas>(); },
       [](UIMathBounds&, canvas::RectTransform* h) { h->gameObject()->GetComponent<canvas::Canvas>()->DestroyImmediate(); },
       Rect(-5, -20, 46, 39)},
      {"an inactive node below an active content is skipped",
       [](UIMathBounds&, canvas::RectTransform* h) { h->gameObject()->SetActive(false); },
       [](UIMathBounds&, canvas::RectTransform* h) { h->gameObject()->SetActive(true); },
       Rect(-5, 0, 25, 19)},
      {"a disabled graphic does not count",
       [](UIMathBounds&, canvas::RectTransform* h) { Get<canvas::Image>(h->children()[0])->set_enabled(false); },
       [](UIMathBounds&, canvas::RectTransform* h) { Get<canvas::Image>(h->children()[0])->set_enabled(true); },
       Rect(-5, 0, 25, 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*this, hole);
    EXPECT_EQ(UIMath::CalculateUIRect(a), c.want);
    c.undo(*this, hole);
  }
}

// The children of a masked node are left out, so b no longer widens the box. Disabling the mask
// component brings b back without removing it.
TEST_F(UIMathBounds, AnEnabledMaskCountsItsGraphicButNotItsChildren) {
  canvas::RectTransform* a = Node("a", root_->transform(), {10, 10}, {20, 10});
  Node("b", a, {-5, 15}, {4, 4});
  canvas::Mask* mask = a->gameObject()->AddComponent<canvas::Mask>().Get();
  EXPECT_EQ(UIMath::CalculateUIRect(a), Rect(0, 0, 20, 10));
  mask->set_enabled(false);
  EXPECT_EQ(UIMath::CalculateUIRect(a), Rect(-5, 0, 25, 19));
}

// Without the second argument, the content's own active flag decides whether inactive nodes count.
// Switched off itself, a is measured with its subtree; switched on, it skips the inactive b.
// Passing true or false overrides that choice.
TEST_F(UIMathBounds, AnInactiveContentIsMeasuredWhenItIsTheContentsOwnFlag) {
  canvas::RectTransform* a = Node("a", root_->transform(), {10, 10}, {20, 10});
  canvas::RectTransform* b = Node("b", a, {-5, 15}, {4, 4});
  a->gameObject()->SetActive(false);
  EXPECT_EQ(UIMath::CalculateUIRect(a), Rect(-5, 0, 25, 19));
  EXPECT_EQ(UIMath::CalculateUIRect(a, false), Rect());
  a->gameObject()->SetActive(true);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(UIMath::CalculateUIRect(a), Rect(0, 0, 20, 10));
  EXPECT_EQ(UIMath::CalculateUIRect(a, true), Rect(-5, 0, 25, 19));
  // An inactive parent above the content: its own flag is on, so nothing counts.
  root_->gameObject()->SetActive(false);
  EXPECT_EQ(UIMath::CalculateUIRect(a), Rect());
}

TEST_F(UIMathBounds, TheBoxIsInTheSpaceOfRelativeTo) {
  canvas::RectTransform* a = Node("a", root_->transform(), {10, 10}, {20, 10});
  // A frame of zero size has its origin at the canvas's bottom-left corner whatever its pivot, so
  // the turn and scale below act around canvas (0, 0).
  canvas::RectTransform* frame = Node("frame", root_->transform(), {0, 0}, {0, 0}, false);
  frame->set_localRotation(Quaternion::Euler(0, 0, 90));
  frame->set_localScale({2, 2, 1});
  // Canvas (x, y) is frame-local (y / 2, -x / 2): a's (10..30, 10..20) becomes
  // (5..10, -15..-5).
  const Rect r = UIMath::CalculateUIRect(frame, a);
  EXPECT_NEAR(r.x, 5, 1e-4f);
  EXPECT_NEAR(r.y, -15, 1e-4f);
  EXPECT_NEAR(r.width, 5, 1e-4f);
  EXPECT_NEAR(r.height, 10, 1e-4f);
}

// A missing graphic, a null transform and a plain transform all give the zero Rect, so a caller
// can't tell these cases apart by the result.
TEST_F(UIMathBounds, NothingToMeasureGivesTheZeroRect) {
  canvas::RectTransform* empty = Node("empty", root_->transform(), {10, 10}, {20, 10}, false);
  engine::Ref<engine::GameObject> plain = engine::GameObject::Create("plain");
  Node("under plain", plain->transform(), {100, 100}, {5, 5});
  EXPECT_EQ(UIMath::CalculateUIRect(empty), Rect());
  EXPECT_EQ(UIMath::CalculateUIRect(nullptr, empty, true), Rect());
  EXPECT_EQ(UIMath::CalculateUIRect(static_cast<const engine::Transform*>(nullptr)), Rect());
  EXPECT_EQ(UIMath::CalculateUIRect(plain->transform()), Rect());  // no rect transform
  // A child that is no rect transform ends its branch, graphics below it included.
  canvas::RectTransform* a = Node("a", root_->transform(), {10, 10}, {20, 10});
  // The image below this plain node sits at (100, 100) and would widen the box far beyond a if the
  // walk went on through it.
  plain->transform()->SetParent(a, false);
  EXPECT_EQ(UIMath::CalculateUIRect(a), Rect(0, 0, 20, 10));
}

}  // namespace
}  // namespace orlith
