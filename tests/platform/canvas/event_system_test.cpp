/*
 * Feeds pointer, key, scroll and touch input to an event system and compares the exact sequence of
 * events that reach the objects on a canvas. Recorder components append "object:event" strings to
 * one log through a global pointer that the fixture sets and clears, so events from several
 * objects keep their relative order. Input is only queued by the engine calls; it is handled when
 * a frame is stepped, which is why the helpers pair each input with a step. The remaining tests
 * look at raycasts: their order, filtering and the comparison behind it.
 */
#include "platform/canvas/event_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "platform/canvas/event_handlers.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"

namespace canvas {
namespace {

using engine::Ref;
using engine::Vector2;

class Target : public Graphic {
  ENGINE_OBJECT(Target, Graphic)

 public:
  Target() = default;
};
ENGINE_DEFINE_TYPE(Target, "Tests.EventTarget", "Tests")

std::vector<std::string>* gLog = nullptr;

// Logs every event it is handed as "object:event".
class Recorder : public engine::Behaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public IScrollHandler,
                 public ISelectHandler,
                 public IDeselectHandler,
                 public ISubmitHandler {
  ENGINE_OBJECT(Recorder, engine::Behaviour)

 public:
  Recorder() = default;
  bool throwOnDown = false;
  int lastClickCount = 0;
  // Starts as a non-null marker that is never dereferenced. A later nullptr therefore proves that
  // a press arrived without a camera, and not that no press arrived.
  engine::Camera* pressCamera = reinterpret_cast<engine::Camera*>(1);

  // Needs `gLog` to be set, which holds between the fixture's setup and teardown.
  void Note(const char* what) { gLog->push_back(gameObject()->name() + ":" + what); }
  void OnPointerEnter(PointerEventData&) override { Note("enter"); }
  void OnPointerExit(PointerEventData&) override { Note("exit"); }
  void OnPointerDown(PointerEventData& e) override {
    Note("down");
    // Noted before the throw, so a failing handler still leaves its trace.
    pressCamera = e.pressEventCamera();
    if (throwOnDown) throw std::runtime_error("down failed");
  }
  void OnPointerUp(PointerEventData&) override { Note("up"); }
  void OnPointerClick(PointerEventData& e) override {
    Note("click");
    lastClickCount = e.clickCount;
  }
  void OnBeginDrag(PointerEventData&) override { Note("begin"); }
  void OnDrag(PointerEventData&) override { Note("drag"); }
  void OnEndDrag(PointerEventData&) override { Note("end"); }
  void OnDrop(PointerEventData&) override { Note("drop"); }
  void OnScroll(PointerEventData&) override { Note("scroll"); }
  void OnSelect(BaseEventData&) override { Note("select"); }
  void OnDeselect(BaseEventData&) override { Note("deselect"); }
  void OnSubmit(BaseEventData&) override { Note("submit"); }
};
ENGINE_DEFINE_TYPE(Recorder, "Tests.EventRecorder", "Tests")

// Refuses every raycast below it.
class Blocker : public engine::Behaviour, public ICanvasRaycastFilter {
  ENGINE_OBJECT(Blocker, engine::Behaviour)

 public:
  Blocker() = default;
  bool IsRaycastLocationValid(Vector2, const engine::Camera*) override { return false; }
};
ENGINE_DEFINE_TYPE(Blocker, "Tests.RaycastBlocker", "Tests")

class EventSystemTest : public testing::CanvasFixture {
 protected:
  void SetUp() override {
    CanvasFixture::SetUp();
    // Set before any object exists, so no recorder can be handed an event while the pointer is
    // null.
    gLog = &log;
    engine::GameObject::Create("events")->AddComponent<EventSystem>();
    canvas = MakeCanvas();
    canvas->gameObject()->AddComponent<GraphicRaycaster>();
  }
  void TearDown() override {
    // The log is a member and dies with the fixture, so the global must not go on pointing at it.
    gLog = nullptr;
    CanvasFixture::TearDown();
  }

  Target* MakeTarget(const std::string& name, engine::Transform* parent, Vector2 at, Vector2 size,
                     bool record = true) {
    RectTransform* rt = Place(MakeRect(name, parent), at, size);
    // The recorder is optional; without it the target can be hit but leaves nothing in the log.
    if (record) rt->gameObject()->AddComponent<Recorder>();
    return rt->gameObject()->AddComponent<Target>().Get();
  }

  static Recorder* RecorderOf(Graphic* g) { return g->GetComponent<Recorder>().Get(); }

  // Casts directly, without a step, so the depths must come from a frame drawn earlier.
  std::vector<std::string> HitNames(Vector2 at) {
    std::vector<std::string> names;
    for (const RaycastResult& r : GraphicRaycaster::RaycastAll(at)) names.push_back(r.gameObject->name());
    return names;
  }

  void Frame(float dt = 0.05f) { player.Step(dt); }
  void MoveTo(Vector2 p, float dt = 0.05f) {
    engine::Input::MovePointer(p);
    Frame(dt);
  }
  void Press(int button = 0, float dt = 0.05f) {
    engine::Input::PressMouseButton(button);
    Frame(dt);
  }
  void Release(int button = 0, float dt = 0.05f) {
    engine::Input::ReleaseMouseButton(button);
    Frame(dt);
  }

  std::vector<std::string> log;
  Canvas* canvas = nullptr;
};

TEST_F(EventSystemTest, RaycastsRunTopmostFirst) {
  MakeTarget("first", canvas->transform(), {0, 0}, {20, 20});
  MakeTarget("second", canvas->transform(), {0, 0}, {20, 20});
  Target* off = MakeTarget("off", canvas->transform(), {0, 0}, {20, 20});
  off->set_raycastTarget(false);
  RectTransform* box = Place(MakeRect("box", canvas->transform()), {0, 0}, {64, 32});
  MakeTarget("boxed", box, {0, 0}, {20, 20});
  Target* under = MakeTarget("nested", canvas->transform(), {0, 0}, {20, 20});
  Canvas* nested = under->gameObject()->AddComponent<Canvas>().Get();
  nested->set_overrideSorting(true);
  nested->set_sortingOrder(-1);
  MoveTo({63, 31});  // the mouse away from both, and both drawn once, so the graphics have their depth

  // Within the root canvas later objects come first, and "boxed" is the last of them. "nested"
  // sorts at -1 and so comes after all, while "off" is no raycast target and is missing.
  EXPECT_EQ(HitNames({5, 5}), (std::vector<std::string>{"boxed", "second", "first", "nested"}));
  box->gameObject()->AddComponent<Blocker>();
  EXPECT_EQ(HitNames({5, 5}), (std::vector<std::string>{"second", "first", "nested"}));
  // (30, 5) lies inside the box's rect, but that object has no graphic and so cannot be hit.
  EXPECT_TRUE(HitNames({30, 5}).empty());

  // A camera canvas lies below every overlay one.
  Ref<engine::GameObject> camGo = engine::GameObject::Create("camera");
  camGo->transform()->set_position({0, 0, -10});
  Canvas* seen = MakeCanvas("seen");
  seen->set_renderMode(RenderMode::ScreenSpaceCamera);
  seen->set_worldCamera(camGo->AddComponent<engine::Camera>());
  // Far higher than the orders of the overlay canvases, to show that sorting order does not lift a
  // camera canvas above them.
  seen->set_sortingOrder(100);
  seen->gameObject()->AddComponent<GraphicRaycaster>();
  MakeTarget("through camera", seen->transform(), {0, 0}, {20, 20});
  Frame();
  auto names = HitNames({5, 5});
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "through camera");
  EXPECT_EQ(names.front(), "second");
}

TEST_F(EventSystemTest, PressClickAndThePressCameraPerRenderMode) {
  Target* button = MakeTarget("button", canvas->transform(), {0, 0}, {20, 20});
  std::vector<engine::Object*> downs;
  // Captures a local list by reference, so it has to be removed before the test ends.
  int listener = engine::Input::pointerDown().Add([&](const Ref<engine::Object>& o) { downs.push_back(o.Get()); });
  MoveTo({5, 5});
  Press();
  Release();
  // Selection comes before the down event, and the click follows the up event.
  EXPECT_EQ(log, (std::vector<std::string>{"button:enter", "button:select", "button:down", "button:up",
                                           "button:click"}));
  EXPECT_EQ(RecorderOf(button)->pressCamera, nullptr);  // an overlay canvas
  EXPECT_EQ(downs, (std::vector<engine::Object*>{button->gameObject()}));
  // A press on nothing deselects and is not delivered.
  log.clear();
  // The target ends at x 20, so this press hits nothing: the pointer leaves it first, and the
  // press then clears the selection.
  MoveTo({40, 5});
  Press();
  Release();
  EXPECT_EQ(log, (std::vector<std::string>{"button:exit", "button:deselect"}));
  EXPECT_EQ(downs.size(), 1u);
  engine::Input::pointerDown().Remove(listener);

  Ref<engine::GameObject> camGo = engine::GameObject::Create("camera");
  camGo->transform()->set_position({0, 0, -10});
  auto cam = camGo->AddComponent<engine::Camera>();
  canvas->set_renderMode(RenderMode::ScreenSpaceCamera);
  canvas->set_worldCamera(cam);
  // A step after the change of render mode lets the canvas fit itself to the camera before it is
  // clicked.
  Frame();
  MoveTo({5, 5});
  Press();
  Release();
  // The same recorder held nullptr after the overlay press, so this value comes from the new one.
  EXPECT_EQ(RecorderOf(button)->pressCamera, cam.Get());
}

TEST_F(EventSystemTest, PressesWithinTheMultiClickTimeCountUp) {
  Target* button = MakeTarget("button", canvas->transform(), {0, 0}, {20, 20});
  MoveTo({5, 5});
  struct Step {
    float wait;  // unscaled seconds since the last release
    int clicks;
  };
  // A wait plus the press step puts 0.1 s between a release and the next press, and the count
  // rises from 1 to 3. The wait of 0.5 s makes that 0.55 s and starts again at 1, after which
  // another quick press gives 2.
  const Step steps[] = {{0.05f, 1}, {0.05f, 2}, {0.05f, 3}, {0.5f, 1}, {0.05f, 2}};
  for (const Step& s : steps) {
    Frame(s.wait);
    Press();
    Release();
    EXPECT_EQ(RecorderOf(button)->lastClickCount, s.clicks) << s.wait;
  }
}

TEST_F(EventSystemTest, ADragBeginsPastTheThresholdAndDropsInsteadOfClicking) {
  MakeTarget("source", canvas->transform(), {0, 0}, {20, 20});
  MakeTarget("sink", canvas->transform(), {40, 0}, {20, 20});
  MoveTo({5, 5});
  Press();
  // Drops the enter, select and down entries, so only the drag itself is compared.
  log.clear();
  MoveTo({15, 5});  // 10 pixels: not yet
  EXPECT_TRUE(log.empty());
  // 10.5 pixels from the press at x 5, which is past the threshold; exactly 10 was not enough.
  MoveTo({15.5f, 5});
  MoveTo({45, 5});
  Release();
  // The source goes on receiving drag events while the pointer is over the sink. On release the
  // drop goes to the sink between the source's up and end events, and no click is sent.
  EXPECT_EQ(log, (std::vector<std::string>{"source:begin", "source:drag", "source:exit", "sink:enter", "source:drag",
                                           "source:up", "sink:drop", "source:end"}));
}

TEST_F(EventSystemTest, ScrollSubmitAndAThrowingHandler) {
  Target* a = MakeTarget("a", canvas->transform(), {0, 0}, {20, 20});
  MoveTo({5, 5});
  // This click selects the object, which gives the submit key a target later.
  Press();
  Release();
  log.clear();
  // Scroll and key are queued for the same step, and the scroll is delivered first.
  engine::Input::Scroll({0, 1});
  engine::Input::PressKey(engine::KeyCode::Return);
  Frame();
  engine::Input::ReleaseKey(engine::KeyCode::Return);
  EXPECT_EQ(log, (std::vector<std::string>{"a:scroll", "a:submit"}));
  RecorderOf(a)->throwOnDown = true;
  log.clear();
  engine::LogCapture capture;
  Press();
  Release();
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "down failed"));
  // The failing down handler does not break off the press: up and click still follow. No select
  // appears because the object was already selected.
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up", "a:click"}));
}

TEST_F(EventSystemTest, EachTouchIsAPointerOfItsOwn) {
  MakeTarget("left", canvas->transform(), {0, 0}, {20, 20});
  MakeTarget("right", canvas->transform(), {40, 0}, {20, 20});
  MoveTo({63, 31});  // the mouse away from both, and both drawn once
  engine::Input::AddTouch(1, {5, 5}, engine::TouchPhase::Began);
  engine::Input::AddTouch(2, {45, 5}, engine::TouchPhase::Began);
  Frame();
  // Both touches are handled in one step, one after the other. They share a single selection, so
  // the second press deselects what the first had selected.
  EXPECT_EQ(log, (std::vector<std::string>{"left:enter", "left:select", "left:down", "right:enter", "left:deselect",
                                           "right:select", "right:down"}));
  log.clear();
  engine::Input::AddTouch(1, {25, 5}, engine::TouchPhase::Moved);  // 20 pixels: a drag
  engine::Input::AddTouch(2, {45, 5}, engine::TouchPhase::Ended);
  Frame();
  // The first touch is at x 25, outside its target's 0 to 20, yet its exit is expected only once
  // that touch is over. The second ends where it began and so clicks, and its end also brings an
  // exit.
  EXPECT_EQ(log, (std::vector<std::string>{"left:begin", "left:drag", "right:up", "right:click", "right:exit"}));
  log.clear();
  engine::Input::AddTouch(1, {25, 5}, engine::TouchPhase::Canceled);
  Frame();
  // A cancelled touch closes its press and drag with up and end, but gives neither a click nor a
  // drop.
  EXPECT_EQ(log, (std::vector<std::string>{"left:up", "left:end", "left:exit"}));
}

// Each neighbouring pair of rows differs in the key that should decide. Overlay beats camera, then
// camera depth decides (2 over 1 although the sorting is -5 against 3), then sorting order (5 over
// 0 although the depth is 0 against 9), and last the depth. Every pair is compared in both
// directions, since a standard sort needs a comparison that never holds both ways or for an item
// against itself.
TEST(GraphicRaycasterOrder, IsAStrictWeakOrderingTopmostFirst) {
  auto hit = [](bool overlay, float cameraDepth, int32_t sorting, int32_t depth) {
    RaycastResult r;
    r.overlay = overlay;
    r.cameraDepth = cameraDepth;
    r.sortingOrder = sorting;
    r.depth = depth;
    return r;
  };
  // Each row above the next.
  const RaycastResult rows[] = {hit(true, 0, 5, 0), hit(true, 0, 0, 9), hit(true, 0, 0, 1), hit(false, 2, -5, 0),
                                hit(false, 1, 3, 0), hit(false, 1, 3, -1)};
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_FALSE(GraphicRaycaster::Above(rows[i], rows[i])) << i;  // irreflexive
    for (size_t j = i + 1; j < std::size(rows); ++j) {
      EXPECT_TRUE(GraphicRaycaster::Above(rows[i], rows[j])) << i << " over " << j;
      EXPECT_FALSE(GraphicRaycaster::Above(rows[j], rows[i])) << j << " under " << i;
    }
  }
}

}  // namespace
}  // namespace canvas
