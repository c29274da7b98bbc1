// tests/platform/toolkit/input/event_camera_test.cpp
#include "platform/toolkit/input/event_camera.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "input_fixture.h"
#include "platform/engine/log.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/global_press.h"

namespace toolkit::testing {
namespace {

using engine::Vector2;
using Strings = std::vector<std::string>;

class EventCameraTest : public InputFixture {};

TEST_F(EventCameraTest, PressGoesToTheDeepestPanelThenTheDeepestWidget) {
  struct Case {
    const char* what;
    int panelA, depthA, panelB, depthB;
    const char* pressed;
  };
  const Case cases[] = {
      {"same panel, deeper widget wins", 0, 1, 0, 5, "b"},
      {"same panel, order of creation does not matter", 0, 7, 0, 2, "a"},
      {"deeper panel beats a deeper widget", 10, 0, 0, 99, "a"},
      {"equal depths: the nearer collider", 0, 3, 0, 3, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Panel* pa = MakePanel("pa");
    // Equal panel depths put both widgets on one panel, so widget depth or distance has to decide.
    // Different depths give b a panel of its own.
    Panel* pb = c.panelA == c.panelB ? pa : MakePanel("pb");
    pa->set_depth(c.panelA);
    pb->set_depth(c.panelB);
    QuadWidget* a = Target(pa, "a", {10, 10}, 20, 10, c.depthA);
    QuadWidget* b = Target(pb, "b", {15, 5}, 20, 10, c.depthB);
    b->transform()->set_localPosition({15, 5, 1});  // a little farther from the camera
    // The point lies in both colliders: a covers x 10..30 and y 10..20, b covers x 15..35 and y
    // 5..15. Only the ranking picks the winner. In the last row both depths tie at 3, so b's z of
    // 1 makes a the nearer one.
    MouseDown({20, 12});
    MouseUp({20, 12});
    // Only() empties the whole message list and not just the kind it returns, so the next case
    // starts with no leftovers.
    EXPECT_EQ(Only("OnPress"), (Strings{std::string(c.pressed) + ":OnPress(true)",
                                        std::string(c.pressed) + ":OnPress(false)"}));
    // The colliders must go before the next case, or they would compete for its hit at the same
    // point.
    engine::DestroyImmediate(a->gameObject());
    engine::DestroyImmediate(b->gameObject());
    engine::DestroyImmediate(pa->gameObject());
    // When the case shares one panel, pb is pa and has already been destroyed above.
    if (pb != pa) engine::DestroyImmediate(pb->gameObject());
  }
}

TEST_F(EventCameraTest, HitOutsideItsPanelClipFallsThroughToWhatIsBelow) {
  Panel* below = MakePanel("below");
  Target(below, "back", {0, 0}, 64, 32, 0);
  Panel* clipped = MakePanel("clipped");
  clipped->set_depth(5);
  clipped->set_clipping(Clipping::HardClip);
  // The region is given as centre and size: 16 - 16 = 0 to 16 + 16 = 32 across, and the same range
  // in y.
  clipped->set_baseClipRegion({16, 16, 32, 32});  // x 0..32 only
  Target(clipped, "front", {0, 0}, 64, 32, 0);

  struct Case {
    Vector2 at;
    const char* clicked;
  };
  // Both widgets cover the whole screen and front's panel is deeper (5), so front wins wherever
  // its clip lets the hit through. At x 50 it does not, and back gets the click.
  const Case cases[] = {{{10, 10}, "front:OnClick()"}, {{50, 10}, "back:OnClick()"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    MouseDown(c.at);
    MouseUp(c.at, 1.0f);
    EXPECT_EQ(Only("OnClick"), (Strings{c.clicked}));
  }
  // Moving the clip offset moves what is hit.
  clipped->set_clipOffset({32, 0});
  // The offset shifts the region from x 0..32 to 32..64, so the point that fell through to back a
  // moment ago now belongs to front.
  MouseDown({50, 10});
  MouseUp({50, 10}, 1.0f);
  EXPECT_EQ(Only("OnClick"), (Strings{"front:OnClick()"}));
}

TEST_F(EventCameraTest, DisabledReceiversStillGetTheirMessages) {
  Panel* panel = MakePanel();
  QuadWidget* w = Target(panel, "w", {0, 0}, 20, 20);
  // Disabling the component does not stop messages: the full sequence below still arrives.
  w->GetComponent<Recorder>()->set_enabled(false);
  MouseDown({5, 5});
  MouseUp({5, 5});
  // The whole list is compared, so the order counts: hover comes before the press it belongs to,
  // selection follows the press, and the release is reported before the click. No OnHover(false)
  // appears because the pointer stays on the widget.
  EXPECT_EQ(Take(), (Strings{"w:OnHover(true)", "w:OnPress(true)", "w:OnSelect(true)", "w:OnPress(false)",
                             "w:OnClick()"}));
}

TEST_F(EventCameraTest, DragAndClickFollowTheThresholds) {
  struct Case {
    const char* what;
    bool touch;
    float move;
    bool drags;
    bool clicks;
  };
  // Mouse: drag past 4 px, click up to 10 px; touch: 40 px for both.
  const Case cases[] = {
      {"mouse within both", false, 3, false, true},
      {"mouse drag that still clicks", false, 6, true, true},
      {"mouse past the click threshold", false, 12, true, false},
      {"touch within both", true, 30, false, true},
      {"touch past both", true, 45, true, false},
  };
  Panel* panel = MakePanel();
  Target(panel, "w", {0, 0}, 64, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The move is purely horizontal, so its length is c.move. A mouse move of 6 passes the drag
    // limit of 4 but stays within the click limit of 10, which is why that row expects both.
    const Vector2 from{4, 16}, to{4 + c.move, 16};
    if (c.touch) {
      engine::Input::AddTouch(1, from, engine::TouchPhase::Began);
      // Each phase gets a frame of its own, so the camera sees the touch begin, move and end one
      // after the other.
      Step();
      engine::Input::AddTouch(1, to, engine::TouchPhase::Moved);
      Step();
      engine::Input::AddTouch(1, to, engine::TouchPhase::Ended);
      Step(1.0f);
    } else {
      MouseDown(from);
      MouseTo(to);
      MouseUp(to, 1.0f);
      MouseTo({4, 16});  // back, without a button
    }
    const Strings got = Take();
    // Compares whole messages, so the OnDrag(x,y) reports and OnDoubleClick() cannot be taken for
    // the ones asked about.
    auto has = [&](const std::string& m) { return std::find(got.begin(), got.end(), m) != got.end(); };
    EXPECT_EQ(has("w:OnDragStart()"), c.drags);
    EXPECT_EQ(has("w:OnDragEnd()"), c.drags);
    EXPECT_EQ(has("w:OnClick()"), c.clicks);
  }
}

// A double click is sent in addition to the second OnClick, not in place of it. It needs both a
// short gap and the same object.
TEST_F(EventCameraTest, ASecondQuickClickOnTheSameObjectIsADoubleClick) {
  Panel* panel = MakePanel();
  Target(panel, "a", {0, 0}, 20, 20);
  Target(panel, "b", {30, 0}, 20, 20);
  struct Case {
    const char* what;
    Vector2 second;
    float gap;  // seconds from the first click to the second
    Strings clicks;
  };
  const Case cases[] = {
      {"quick, same object", {5, 5}, 0.1f, {"a:OnClick()", "a:OnClick()", "a:OnDoubleClick()"}},
      {"slow, same object", {5, 5}, 0.5f, {"a:OnClick()", "a:OnClick()"}},
      {"quick, other object", {35, 5}, 0.1f, {"a:OnClick()", "b:OnClick()"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MouseDown({5, 5});
    MouseUp({5, 5});
    // The gap is split evenly over the second press and release because clicks are sent on
    // release: 0.05 + 0.05 puts the two clicks 0.1 seconds apart.
    MouseDown(c.second, c.gap / 2);
    MouseUp(c.second, c.gap / 2);
    // Lets this case's last click grow too old to pair with the first click of the next case,
    // which lands on a again.
    Step(1.0f);
    Strings got;
    for (const std::string& m : Take()) {
      // Matches OnClick and OnDoubleClick alike and drops the hover, press and select messages.
      if (m.find("Click") != std::string::npos) got.push_back(m);
    }
    EXPECT_EQ(got, c.clicks);
  }
}

TEST_F(EventCameraTest, EveryPressAndReleaseRaisesTheGlobalPress) {
  Panel* panel = MakePanel();
  QuadWidget* w = Target(panel, "w", {0, 0}, 20, 20);
  std::vector<std::pair<engine::GameObject*, bool>> seen;
  // The listener writes to a local by reference, so it has to be removed before the test returns.
  const int id = OnGlobalPress().Add([&](engine::GameObject* go, bool pressed) { seen.emplace_back(go, pressed); });
  MouseDown({5, 5});
  MouseUp({5, 5});
  MouseDown({50, 25});  // over nothing
  MouseUp({50, 25});
  engine::Input::AddTouch(3, {6, 6}, engine::TouchPhase::Began);
  Step();
  engine::Input::AddTouch(3, {6, 6}, engine::TouchPhase::Ended);
  Step();
  OnGlobalPress().Remove(id);
  engine::GameObject* go = w->gameObject();
  // Three press and release pairs: the mouse on w, the mouse over empty space, and a finger on w.
  // A press that hits nothing is still raised, with a null object.
  const std::vector<std::pair<engine::GameObject*, bool>> want = {
      {go, true}, {go, false}, {nullptr, true}, {nullptr, false}, {go, true}, {go, false}};
  EXPECT_EQ(seen, want);
}

TEST_F(EventCameraTest, ReceiversReadTheTouchCameraAndHitWhileTheMessageRuns) {
  Panel* panel = MakePanel();
  QuadWidget* w = Target(panel, "w", {0, 0}, 64, 32);
  auto* collider = w->GetComponent<engine::BoxCollider2D>().Get();
  MouseDown({10, 10});
  // Throws away the messages of hovering and pressing; the drag is what gets checked at the end.
  Take();
  // Read through a global press listener and a message: both run inside dispatch.
  bool pressSeen = false;
  const int id = OnGlobalPress().Add([&](engine::GameObject*, bool pressed) {
    // Only the release is examined, since by then the drag has built up its total.
    if (pressed) return;
    pressSeen = true;
    // A failed ASSERT returns from this lambda only and the test body carries on. pressSeen is
    // checked separately to prove that the listener ran at all.
    ASSERT_NE(CurrentInput::touch, nullptr);
    EXPECT_EQ(CurrentInput::touch->totalDelta.x, 15);
    EXPECT_EQ(CurrentInput::camera, camera);
    EXPECT_EQ(CurrentInput::lastHit.collider.Get(), collider);
    EXPECT_FLOAT_EQ(CurrentInput::lastHit.point.x, 25);
  });
  MouseTo({18, 10});
  MouseTo({25, 10});
  ASSERT_NE(EventCamera::currentTouch(), nullptr);
  // delta covers the last frame only (25 - 18 = 7), while totalDelta counts from the press (25 -
  // 10 = 15).
  EXPECT_EQ(EventCamera::currentTouch()->delta.x, 7);
  EXPECT_EQ(EventCamera::currentTouch()->totalDelta.x, 15);
  // The mouse is reported as a touch with id -1, which keeps it apart from the finger ids 0, 1 and
  // 3 used in these tests.
  EXPECT_EQ(EventCamera::currentTouch()->id, -1);
  EXPECT_TRUE(EventCamera::isDragging());
  MouseUp({25, 10});
  OnGlobalPress().Remove(id);
  EXPECT_TRUE(pressSeen);
  EXPECT_FALSE(EventCamera::isDragging());
  // Each OnDrag carries its own frame's movement, 18 - 10 = 8 and then 25 - 18 = 7. The drag
  // threshold is not subtracted from the first one.
  EXPECT_EQ(Only("OnDrag"), (Strings{"w:OnDrag(8,0)", "w:OnDrag(7,0)"}));
}

TEST_F(EventCameraTest, AThrowingHandlerIsLoggedPerCallAndDispatchGoesOn) {
  engine::LogCapture log;
  Panel* panel = MakePanel();
  QuadWidget* w = Target(panel, "w", {0, 0}, 20, 20);
  w->GetComponent<Recorder>()->throwOn = "OnPress";
  // This Recorder leaves throwOn empty, so it never throws. It logs under the same object name,
  // which is why every message shows up twice below.
  w->gameObject()->AddComponent<Recorder>();  // a second receiver on the object
  MouseDown({5, 5});
  MouseUp({5, 5});
  // Recorder writes a message down before throwing, so the failing calls are listed too. The
  // second pair shows that the release arrives after the press handler threw.
  EXPECT_EQ(Only("OnPress"), (Strings{"w:OnPress(true)", "w:OnPress(true)", "w:OnPress(false)", "w:OnPress(false)"}));
  int thrown = 0;
  for (const auto& e : log.Entries()) thrown += e.message.find("OnPress broke") != std::string::npos;
  // The first Recorder throws once for the press and once for the release; the second adds
  // nothing.
  EXPECT_EQ(thrown, 2);
  // The release still clicked and the touch is free for the next press.
  MouseDown({5, 5});
  MouseUp({5, 5}, 1.0f);
  EXPECT_EQ(Only("OnClick"), (Strings{"w:OnClick()", "w:OnClick()"}));
}

TEST_F(EventCameraTest, HandlerDestroyingThePressedObjectEndsThePressCleanly) {
  Panel* panel = MakePanel();
  // Held, so the destroyed widget's memory stays readable for the check.
  engine::Ref<QuadWidget> w(Target(panel, "w", {0, 0}, 20, 20));
  // Destroys the hit object in the middle of dispatch, before OnPress has been sent to it.
  const int id = OnGlobalPress().Add([&](engine::GameObject* go, bool pressed) {
    if (pressed && go) engine::DestroyImmediate(go);
  });
  MouseDown({5, 5});
  OnGlobalPress().Remove(id);
  EXPECT_FALSE(w.Live());
  // Moves 10 pixels, well past the mouse drag limit of 4, so a press that still held the dead
  // object would start a drag here.
  MouseTo({15, 5});
  MouseUp({15, 5});
  EXPECT_EQ(Take(), (Strings{"w:OnHover(true)"}));  // from before the press
  EXPECT_FALSE(EventCamera::isDragging());
}

TEST_F(EventCameraTest, HoverScrollAndTooltipFollowTheMouse) {
  Panel* panel = MakePanel();
  Target(panel, "a", {0, 0}, 20, 20);
  Target(panel, "b", {30, 0}, 20, 20);
  MouseTo({5, 5});
  // Goes from a to b in one step: a is told it lost the hover before b is told it gained it.
  MouseTo({35, 5});
  MouseTo({60, 30});
  EXPECT_EQ(Take(), (Strings{"a:OnHover(true)", "a:OnHover(false)", "b:OnHover(true)", "b:OnHover(false)"}));

  MouseTo({5, 5});
  engine::Input::Scroll({0, -2});
  Step();
  EXPECT_EQ(Only("OnScroll"), (Strings{"a:OnScroll(-2)"}));

  // Resting a second shows the tooltip; moving hides it.
  MouseTo({6, 5});
  // Rest time adds up over frames: 0.5 is too short, and 0.5 + 0.6 = 1.1 passes the second.
  Step(0.5f);
  EXPECT_TRUE(Only("OnTooltip").empty());
  Step(0.6f);
  EXPECT_EQ(Only("OnTooltip"), (Strings{"a:OnTooltip(true)"}));
  MouseTo({7, 5});
  EXPECT_EQ(Only("OnTooltip"), (Strings{"a:OnTooltip(false)"}));
}

TEST_F(EventCameraTest, ReleaseAfterADragDropsOnTheSurfaceUnderThePointer) {
  Panel* panel = MakePanel();
  // item covers x 0..20 and slot x 40..60, so the move from 5 to 45 leaves the first and ends on
  // the second.
  Target(panel, "item", {0, 0}, 20, 20, 5);
  Target(panel, "slot", {40, 0}, 20, 20, 1);
  MouseDown({5, 5});
  MouseTo({45, 5});
  MouseUp({45, 5});
  const Strings got = Take();
  // Only the five messages of the release frame are compared; the hover, press and drag messages
  // before them are left out.
  const Strings tail(got.end() - 5, got.end());
  // The drop names the dragged object and comes before its release. Hover stays with item for the
  // whole drag and passes to slot only after the release. There is no OnClick, as 40 pixels is far
  // beyond the click limit.
  EXPECT_EQ(tail, (Strings{"item:OnDragEnd()", "slot:OnDrop(item)", "item:OnPress(false)", "item:OnHover(false)",
                           "slot:OnHover(true)"}));
}

TEST_F(EventCameraTest, SchemeAndScreenResizeAreNotified) {
  engine::LogCapture log;
  int schemes = 0, resizes = 0;
  // A listener that throws is logged and the next one still hears the change.
  const int bad = EventCamera::onScreenResize().Add([] { throw std::runtime_error("resize broke"); });
  const int a = EventCamera::onSchemeChange().Add([&] { ++schemes; });
  const int b = EventCamera::onScreenResize().Add([&] { ++resizes; });
  // A frame at the starting size comes first; it is not counted as a resize.
  Step();
  engine::Screen::SetSize(80, 40);
  Step();
  // A second frame at an unchanged size must not notify again, so the two SetSize calls give
  // exactly two resizes.
  Step();
  engine::Screen::SetSize(80, 50);
  Step();
  EXPECT_EQ(resizes, 2);
  EXPECT_EQ(log.Count(engine::LogType::Exception), 2);
  EventCamera::onScreenResize().Remove(bad);
  engine::Input::AddTouch(0, {5, 5}, engine::TouchPhase::Began);
  Step();
  EXPECT_EQ(EventCamera::currentScheme(), ControlScheme::Touch);
  engine::Input::AddTouch(0, {5, 5}, engine::TouchPhase::Ended);
  Step();
  // Moving the mouse is enough to switch the scheme back, with no button needed. Together with the
  // earlier touch that makes two changes.
  MouseTo({9, 9});
  EXPECT_EQ(EventCamera::currentScheme(), ControlScheme::Mouse);
  EXPECT_EQ(schemes, 2);
  EventCamera::onSchemeChange().Remove(a);
  EventCamera::onScreenResize().Remove(b);
}

TEST_F(EventCameraTest, TheEventMaskAndTheHighestCameraDecide) {
  Panel* panel = MakePanel();
  QuadWidget* w = Target(panel, "w", {0, 0}, 20, 20);
  w->gameObject()->set_layer(5);
  EXPECT_EQ(EventCamera::FindCameraForLayer(5), eventCamera);
  // Clears bit 5 alone, so the camera ignores w's layer and still accepts the others.
  eventCamera->eventReceiverMask = ~(1 << 5);
  EXPECT_EQ(EventCamera::FindCameraForLayer(5), nullptr);
  MouseDown({5, 5});
  MouseUp({5, 5});
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(EventCamera::Raycast({5, 5}));

  // A second camera with a higher depth comes first.
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("top");
  // Centred on the 64 x 32 screen with a half height of 16, this camera maps pixels to world units
  // one to one, as the fixture's camera does.
  go->transform()->set_position({32, 16, -10});
  auto cam = go->AddComponent<engine::Camera>();
  cam->set_orthographic(true);
  cam->set_orthographicSize(16);
  cam->set_depth(3);
  auto top = go->AddComponent<EventCamera>();
  ASSERT_EQ(EventCamera::list().size(), 2u);
  EXPECT_EQ(EventCamera::list().front(), top.Get());
  // The fixture's camera still masks layer 5 out, so this hit can only come from the new one.
  EXPECT_TRUE(EventCamera::Raycast({5, 5}));
  EXPECT_EQ(EventCamera::currentCamera(), cam.Get());
  EXPECT_EQ(EventCamera::hoveredObject(), w->gameObject());
}

TEST_F(EventCameraTest, PerspectiveCameraHitsABoxAndReportsTheWorldPoint) {
  engine::Ref<engine::GameObject> eye = engine::GameObject::Create("eye");
  eye->transform()->set_position({0, 0, -10});
  auto cam = eye->AddComponent<engine::Camera>();
  // Ranks this camera above the fixture's, so it is the one that takes the press.
  cam->set_depth(1);
  eye->AddComponent<EventCamera>();
  engine::Ref<engine::GameObject> box = engine::GameObject::Create("box");
  box->transform()->set_position({0, 0, 0});
  // The scale stretches the box to z -1..1, which puts the face towards the camera at z -1.
  box->transform()->set_localScale({2, 2, 2});
  auto collider = box->AddComponent<engine::BoxCollider>();
  box->AddComponent<Recorder>();
  // The middle of the screen, so the ray runs straight along the camera's axis and enters the box
  // at (0, 0, -1).
  MouseDown({32, 16});
  EXPECT_EQ(Only("OnPress"), (Strings{"box:OnPress(true)"}));
  EXPECT_EQ(EventCamera::currentCamera(), cam.Get());
  EXPECT_EQ(EventCamera::lastHit().collider.Get(), collider.Get());
  EXPECT_NEAR(EventCamera::lastHit().point.x, 0, 1e-4);
  EXPECT_NEAR(EventCamera::lastHit().point.y, 0, 1e-4);
  EXPECT_NEAR(EventCamera::lastHit().point.z, -1, 1e-4);
  MouseUp({32, 16});
}

}  // namespace
}  // namespace toolkit::testing
