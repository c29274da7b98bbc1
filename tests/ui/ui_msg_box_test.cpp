// The canvas message box: sizes from the screen, the button grid, the text cap,
// pooling by name, the fallback tween, exit times from the animator, the builders'
// styles and the box's own errors.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/timer.h"
#include "core/ui_extend.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/image.h"
#include "platform/canvas/toggle_group.h"
#include "platform/engine/animator.h"
#include "platform/engine/font.h"
#include "platform/engine/log.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/time.h"
#include "tests/platform/canvas/canvas_fixture.h"
#include "tests/support/png_frame.h"
#include "ui/msgbox/ui_msg_box.h"
#include "ui/ui_startup.h"
#include "tests/ui/msg_box_support.h"

namespace orlith {
namespace {

using engine::Vector2;
using engine::Vector3;

// Runs the message box on a real canvas and compares the sizes, positions, states and log lines it
// produces with values worked out by hand. MakeBox builds a box with one button, one toggle and
// one input template. Most tests then drive it through the static MsgBox calls and read it back
// through small helpers, while some call the box's own hooks directly. The screen size has to be
// set before a message is shown, since the layout is derived from it. MsgBox and the time scale
// are shared state, so a test that loops over cases puts them back with DropBox before the next
// one.
constexpr Vector2 kButton{100, 40};

class UIMsgBoxTest : public canvas::testing::CanvasFixture {
 protected:
  // Ends the box of one case of a table.
  void DropBox() {
    // The canvas and box go first, then a step passes, and only then is the static MsgBox state
    // reset. The next case therefore starts with neither an old box nor an old message. Afterwards
    // canvas_ and box_ are stale until MakeBox sets them again.
    engine::Destroy(box_->gameObject());
    engine::Destroy(canvas_->gameObject());
    player.Step(0.1f);
    MsgBox::ResetForTests();
  }

  // A text in a rect of `size` (kept inside the templates' own rects).
  canvas::Text* AddText(canvas::RectTransform* rt, Vector2 size = {20, 20}) {
    rt->set_sizeDelta(size);
    canvas::Text* text = rt->gameObject()->AddComponent<canvas::Text>().Get();
    text->set_font(engine::Font::GetBuiltin("Arial.ttf"));
    text->set_fontSize(16);
    return text;
  }

  // A template: a rect of `size` drawn by an image, centred pivot.
  engine::GameObject* Template(const std::string& name, Vector2 size) {
    engine::GameObject* go = engine::GameObject::CreateTemplate(name).Get();
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    rt->set_sizeDelta(size);
    go->AddComponent<canvas::Image>();
    return go;
  }

  // The box on an overlay canvas; the fader only when asked.
  UIMsgBox* MakeBox(bool fader = true, engine::Vector4 border = {0, 0, 0, 0}) {
    // Parents are made before the parts that hang from them: canvas, box, root, then the message
    // text inside the root. Each spacing has its own value (8, 10 by 5, 4 by 4, 6 by 6), so a
    // layout that mixed up two kinds of gap would give a different total.
    canvas_ = MakeCanvas();
    canvas::RectTransform* boxRt = MakeRect("box", canvas_->transform());
    engine::GameObject* go = boxRt->gameObject();
    if (fader) go->AddComponent<canvas::CanvasGroup>();
    box_ = go->AddComponent<UIMsgBox>().Get();
    box_->mRoot = engine::Ref<canvas::RectTransform>(MakeRect("root", boxRt));
    box_->mMsg = engine::Ref<canvas::Text>(AddText(MakeRect("msg", box_->mRoot.Get())));
    box_->cmpSpace = 8;
    box_->buttonSpace = {10, 5};
    box_->toggleSpace = {4, 4};
    box_->inputSpace = {6, 6};
    box_->border = border;

    engine::GameObject* btn = Template("btn", kButton);
    UIMsgButton* b = btn->AddComponent<UIMsgButton>().Get();
    canvas::RectTransform* label = MakeRect("label");
    label->SetParent(btn->transform(), false);
    b->mText = engine::Ref<canvas::Text>(AddText(label));
    // One template per kind means that style 0 is the sole valid style. The tests on styles and
    // missing templates rely on these lists being exactly this short.
    box_->mButtons = {engine::Ref<UIMsgButton>(b)};

    engine::GameObject* tgl = Template("tgl", {30, 30});
    tgl->AddComponent<canvas::Toggle>();
    canvas::RectTransform* tglLabel = MakeRect("label");
    tglLabel->SetParent(tgl->transform(), false);
    AddText(tglLabel);
    box_->mToggles = {tgl->GetComponent<canvas::Toggle>()};

    engine::GameObject* ipt = Template("ipt", {120, 30});
    canvas::InputField* field = ipt->AddComponent<canvas::InputField>().Get();
    canvas::RectTransform* hint = MakeRect("hint");
    hint->SetParent(ipt->transform(), false);
    field->set_placeholder(engine::Ref<canvas::Graphic>(AddText(hint)));
    // The title must be added after the hint. The styles test reads the title as the second child
    // of the built input, and the hint is reached through the placeholder instead.
    canvas::RectTransform* ttl = MakeRect("ttl");
    ttl->SetParent(ipt->transform(), false);
    AddText(ttl);
    box_->mInputs = {engine::Ref<canvas::InputField>(field)};
    return box_;
  }

  // Expected sizes are measured with the box's own message text, so the tests check the layout and
  // do not depend on fixed font metrics. MakeBox must have run first.
  Vector2 TextSize(const std::string& msg, float maxWidth) {
    return UIExtend::GetTextSize(*box_->mMsg, msg, maxWidth);
  }
  // The position is relative to the button's parent, and with the templates' centred pivots it is
  // the centre of the button.
  Vector3 PosOf(int32_t button) { return box_->GetButton<UIMsgButton>(button)->transform()->localPosition(); }
  Vector2 RootSize() { return box_->mRoot->sizeDelta(); }
  float Scale() { return box_->mRoot->localScale().x; }
  // Reads the group straight from the box's object, so it may be called just for boxes made with
  // the fader.
  float Alpha() { return box_->gameObject()->GetComponent<canvas::CanvasGroup>()->alpha(); }

  canvas::Canvas* canvas_ = nullptr;
  UIMsgBox* box_ = nullptr;
  testing::MsgBoxEnv env_;
  // A reference into env_, so it must stay declared after it: members are initialised in the order
  // of declaration.
  std::vector<std::string>& logs_ = env_.logs;
};

// The wrapping tests need this to fill several lines. The height test also asserts that it is
// taller than 70 when wrapped at 120.
constexpr const char* kLong =
    "A message long enough to wrap on every screen of these tests, and then some more words so that it "
    "spans a good number of lines: one, two, three, four, five, six, seven, eight, nine, ten, eleven.";

// The widest text is 0.8 of the width on a portrait screen and 0.6 on a landscape one, rounded to
// a whole number. The message is shown through Wait, which adds no buttons, so the root must be
// exactly as large as the text.
TEST_F(UIMsgBoxTest, TextWidthFollowsTheScreensShape) {
  struct Case {
    int32_t w, h;
    float maxWidth;
  };
  // 1080 x 0.8 is 864 and 1920 x 0.6 is 1152. 1081 x 0.8 is 864.8, which shows the rounding up to
  // 865. The square screen gives 500 x 0.8 = 400, so equal sides count as portrait.
  const Case cases[] = {{1080, 1920, 864}, {1920, 1080, 1152}, {1081, 1920, 865}, {500, 500, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    engine::Screen::SetSize(c.w, c.h);
    MakeBox();
    MsgBox::Wait(kLong);
    const Vector2 expected = TextSize(kLong, c.maxWidth);
    EXPECT_LE(expected.x, c.maxWidth);
    EXPECT_EQ(box_->mMsg->rectTransform()->sizeDelta(), expected);
    // No buttons: no cap, nothing but the text.
    EXPECT_EQ(RootSize(), expected);
    DropBox();
  }
}

// Works out the whole layout by hand for both shapes. The four border values all differ, so
// swapping two sides would show: x is left, y bottom, z right and w top, as the sums below use
// them.
TEST_F(UIMsgBoxTest, ButtonsFormACentredRowOrAGridOfRows) {
  struct Case {
    int32_t w, h;
    int columns, rows;
  };
  // 1000x600: max 600, three buttons (320) fit; 300x600: max 240, two columns.
  const Case cases[] = {{1000, 600, 3, 1}, {300, 600, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    engine::Screen::SetSize(c.w, c.h);
    MakeBox(true, {3, 4, 5, 6});
    MsgBox::Show("Hi", "A|B|C", {}, false);
    ASSERT_EQ(box_->ButtonCount(), 3);
    const Vector2 text = TextSize("Hi", 0);
    // Gaps lie between buttons and not around them. Three columns take 3 x 100 + 2 x 10 = 320 and
    // two take 210. Two rows take 2 x 40 + 5 = 85 in height.
    const float blockW = c.columns * kButton.x + (c.columns - 1) * 10.0f;
    const float contentH = text.y + 8 + c.rows * kButton.y + (c.rows - 1) * 5.0f;
    EXPECT_EQ(RootSize(), Vector2(std::max(text.x, blockW) + 3 + 5, contentH + 4 + 6));
    // The content area's centre and top; the buttons' pivots are centred.
    const float b = (3 - 5) * 0.5f, t = RootSize().y * 0.5f - 6;
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // Buttons fill row by row from the left. With two columns the third button lands in column 0
      // of row 1, so a short last row keeps to the left and is not centred.
      const int col = i % c.columns, row = i / c.columns;
      const Vector3 pos = PosOf(i);
      // With borders 3 and 5 the content centre is at -1. In one row of 320 the first button is
      // centred at -1 - 160 + 50 = -111 and the next ones follow 110 apart, at -1 and 109.
      EXPECT_FLOAT_EQ(pos.x, b - blockW / 2 + col * (kButton.x + 10) + kButton.x / 2);
      EXPECT_FLOAT_EQ(pos.y, t - (text.y + 8 + kButton.y) - row * (kButton.y + 5) + kButton.y / 2);
    }
    // The text's top-left corner sits at the content area's.
    const engine::Rect r = box_->mMsg->rectTransform()->rect();
    // The rect is taken relative to the text's own pivot, so adding its left and top edges to the
    // position checks the corner whatever that pivot is.
    const Vector3 tp = box_->mMsg->transform()->localPosition();
    EXPECT_FLOAT_EQ(tp.x + r.xMin(), -RootSize().x / 2 + 3);
    EXPECT_FLOAT_EQ(tp.y + r.yMax(), RootSize().y / 2 - 6);
    DropBox();
  }
}

// A 200 x 100 screen wraps the text at 120 and caps its height at 0.7 x 100 = 70. With a button
// the root is 70 + 8 + 40 = 118 high. The same text without buttons keeps its full height.
TEST_F(UIMsgBoxTest, TextHeightIsCappedOnlyWithButtons) {
  engine::Screen::SetSize(200, 100);
  MakeBox();
  const Vector2 text = TextSize(kLong, 120);
  // Without this the cap might not take effect, and the check below would not test it.
  ASSERT_GT(text.y, 70);
  MsgBox::Show(kLong, "OK", {}, false);
  EXPECT_FLOAT_EQ(RootSize().y, 0.7f * 100 + 8 + kButton.y);
  MsgBox::Exit();
  // Half a second outlasts the 0.3 s exit, so the first message is gone before the second one is
  // laid out.
  player.Step(0.5f);
  MsgBox::Wait(kLong);
  EXPECT_FLOAT_EQ(RootSize().y, text.y);
}

// Ten buttons are cleared and eight survive, still in their slots and in build order but moved
// under the pool. The last two are destroyed. Reuse goes by object name, so the next two builds
// must return the very same first and second buttons with new text.
TEST_F(UIMsgBoxTest, ClearingKeepsEightOfAKindInThePool) {
  engine::Screen::SetSize(1000, 600);
  MakeBox();
  MsgBox::Show("ten", "0|1|2|3|4|5|6|7|8|9", {}, false);
  ASSERT_EQ(box_->ButtonCount(), 10);
  std::vector<UIMsgButton*> first;
  std::vector<engine::Ref<engine::GameObject>> objects;
  for (int i = 0; i < 10; ++i) {
    first.push_back(box_->GetButton<UIMsgButton>(i));
    // These references read as empty once their object is destroyed, which is how the loop below
    // tells the kept ones from the others. The raw pointers in first cannot show that and are
    // followed for the first two alone.
    objects.emplace_back(first.back()->gameObject());
  }
  box_->OnClear();
  player.Step(0.1f);
  EXPECT_EQ(box_->ButtonCount(), 0);
  const auto& slots = box_->builtButtons();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    if (i < 8) {
      ASSERT_TRUE(objects[i]);
      EXPECT_EQ(slots[i].Get(), first[i]);
      EXPECT_EQ(objects[i]->transform()->parent(), box_->Pool());
    } else {
      EXPECT_FALSE(objects[i]);
      EXPECT_FALSE(slots[i]);
    }
  }
  // The pool's object is inactive, so the kept buttons under it do not show.
  EXPECT_FALSE(box_->Pool()->gameObject()->activeSelf());
  // The next message finds them again by name: nothing new is made.
  box_->BuildButton("x", nullptr);
  box_->BuildButton("y", nullptr);
  EXPECT_EQ(box_->GetButton<UIMsgButton>(0), first[0]);
  EXPECT_EQ(box_->GetButton<UIMsgButton>(1), first[1]);
  EXPECT_EQ(first[1]->Text()->text(), "y");
  EXPECT_EQ(first[1]->transform()->parent(), box_->mRoot.Get());
}

// The braces before a label carry its options: s3 asks for template 3, g1 puts a toggle in group
// 1, t switches it on, * makes a password field and c12 limits it to 12 characters. Text after the
// braces is the label.
TEST_F(UIMsgBoxTest, StylesPickTemplatesGroupsAndInputKinds) {
  engine::Screen::SetSize(1000, 600);
  MakeBox();
  MsgBox::Show("styled", "{s3}Far", "{g1 t}On|{g1}Off|Free", "{* c12}Password|{c0}", {}, false);
  EXPECT_EQ(logs_, std::vector<std::string>{"UIMsgBox prefab style out of range : UIMsgButton[3]"});
  // Style 0 served, under the name asked for.
  EXPECT_EQ(box_->GetButton<UIMsgButton>(0)->gameObject()->name(), "btn_3");

  ASSERT_EQ(box_->ToggleCount(), 3);
  EXPECT_EQ(box_->toggleGroupCount(), 1);
  // Both toggles marked g1 share one group object, made on first need and named by its number. The
  // toggle without options stays directly under the root and belongs to no group.
  engine::Transform* group = box_->builtToggleGroups()[0].Get();
  EXPECT_EQ(group->gameObject()->name(), "tgl_grp_1");
  auto* on = box_->GetToggle<canvas::Toggle>(0);
  auto* off = box_->GetToggle<canvas::Toggle>(1);
  auto* free = box_->GetToggle<canvas::Toggle>(2);
  EXPECT_EQ(on->transform()->parent(), group);
  EXPECT_EQ(off->transform()->parent(), group);
  EXPECT_EQ(on->group().Get(), group->gameObject()->GetComponent<canvas::ToggleGroup>().Get());
  EXPECT_EQ(free->transform()->parent(), box_->mRoot.Get());
  EXPECT_FALSE(free->group());
  EXPECT_TRUE(box_->CheckToggle(0));
  EXPECT_FALSE(box_->CheckToggle(1));
  // There are three toggles, so index 3 is past the end and reads as off.
  EXPECT_FALSE(box_->CheckToggle(3));
  EXPECT_EQ(on->gameObject()->GetComponentInChildren<canvas::Text>(true)->text(), "On");

  ASSERT_EQ(box_->InputCount(), 2);
  auto* pwd = box_->GetInput<canvas::InputField>(0);
  auto* plain = box_->GetInput<canvas::InputField>(1);
  EXPECT_EQ(pwd->contentType(), canvas::InputField::ContentType::Password);
  EXPECT_EQ(pwd->characterLimit(), 12);
  // A titled field gets its hint built from the title, while the untitled one below has an empty
  // hint.
  EXPECT_EQ(engine::Cast<canvas::Text>(pwd->placeholder().Get())->text(), "请输入Password");
  EXPECT_EQ(plain->contentType(), canvas::InputField::ContentType::Standard);
  // A limit of c0 reads back as -1.
  EXPECT_EQ(plain->characterLimit(), -1);
  EXPECT_EQ(engine::Cast<canvas::Text>(plain->placeholder().Get())->text(), "");
  EXPECT_EQ(pwd->transform()->children()[1]->gameObject()->GetComponent<canvas::Text>()->text(), "Password");
  // An empty field gives an empty string and a missing one gives no value, so callers can tell the
  // two apart. Asking for a component of the wrong type gives null.
  EXPECT_EQ(box_->CheckInput(1), std::optional<std::string>(""));
  EXPECT_EQ(box_->CheckInput(2), std::nullopt);
  EXPECT_EQ(box_->GetInput<canvas::Toggle>(0), nullptr);
}

// Three separate failures in one message: 65 buttons against a limit of 64, an empty toggle list,
// and an input list whose one entry is null. Each is logged once and the rest of the box is still
// built.
TEST_F(UIMsgBoxTest, MissingTemplatesAndTooManyComponentsAreLogged) {
  engine::Screen::SetSize(1000, 600);
  MakeBox();
  box_->mToggles.clear();
  box_->mInputs = {engine::Ref<canvas::InputField>()};
  std::string many;
  for (int i = 0; i < 65; ++i) many += (i ? "|" : "") + std::to_string(i);
  MsgBox::Show("many", many, "T", "I", {}, false);
  EXPECT_EQ(box_->ButtonCount(), 64);
  EXPECT_EQ(box_->ToggleCount(), 0);
  EXPECT_EQ(box_->InputCount(), 0);
  EXPECT_EQ(logs_, (std::vector<std::string>{"UIMsgBox OverflowException : UIMsgButton",
                                             "UIMsgBox prefab empty : Toggle",
                                             "UIMsgBox prefab missing : InputField[0]"}));
}

// The callback gets the button's position in the message, so clicking the third and then the first
// reports 2 and 0. A button the box did not build is logged and does not reach the callback.
TEST_F(UIMsgBoxTest, AClickReportsTheButtonsIndex) {
  engine::Screen::SetSize(1000, 600);
  MakeBox();
  std::vector<int32_t> clicks;
  MsgBox::Show("pick", "A|B|C", MsgBox::ClickBtn([&clicks](int32_t i, MsgBox*) { clicks.push_back(i); }), true);
  box_->GetButton<UIMsgButton>(2)->Click();
  box_->GetButton<UIMsgButton>(0)->Click();
  EXPECT_EQ(clicks, (std::vector<int32_t>{2, 0}));
  // A button not in use is refused.
  UIMsgButton* stray = engine::GameObject::Create("stray")->AddComponent<UIMsgButton>().Get();
  box_->OnClick(stray);
  EXPECT_EQ(logs_, std::vector<std::string>{"UIMsgBox Click UIButton invalid"});
}

TEST_F(UIMsgBoxTest, TheFallbackTweenScalesAndFadesInUnscaledSteps) {
  engine::Screen::SetSize(1000, 600);
  for (bool fader : {true, false}) {
    SCOPED_TRACE(fader);
    MakeBox(fader);
    engine::Time::set_timeScale(0);
    player.Step(0.05f);
    MsgBox::Show("fade", "OK", {}, false);
    // The first step at once.
    const float showScale[] = {0.7f, 0.8f, 0.9f, 1.0f, 1.0f};
    const float showAlpha[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(Scale(), showScale[i], 1e-5f);
      if (fader) {
        EXPECT_NEAR(Alpha(), showAlpha[i], 1e-5f);
      }
      player.Step(0.05f);
    }
    MsgBox::Exit();
    const float hideScale[] = {0.9f, 0.8f, 0.7f, 0.6f};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(Scale(), hideScale[i], 1e-5f);
      if (fader) {
        // Alpha goes 0.75, 0.5, 0.25, 0 and is kept from dropping below zero.
        EXPECT_NEAR(Alpha(), std::max(0.0f, 0.75f - 0.25f * i), 1e-5f);
      }
      player.Step(0.05f);
    }
    // The time scale is global and would otherwise stay at 0 for whatever runs next.
    engine::Time::set_timeScale(1);
    DropBox();
  }
}

// With the canvas inactive no stepping is expected: scale and alpha take their final values inside
// the call. The exit still reports its usual 0.3 s.
TEST_F(UIMsgBoxTest, UnderAnInactiveParentTheEndStateIsAppliedAtOnce) {
  engine::Screen::SetSize(1000, 600);
  MakeBox();
  canvas_->gameObject()->SetActive(false);
  MsgBox::Show("hidden", "OK", {}, false);
  EXPECT_EQ(Scale(), 1.0f);
  EXPECT_EQ(Alpha(), 1.0f);
  EXPECT_FLOAT_EQ(box_->OnExit(), 0.3f);
  EXPECT_EQ(Scale(), 0.6f);
  EXPECT_EQ(Alpha(), 0.0f);
  // The streamed text is evaluated just when the check fails, and then the list has a first entry.
  EXPECT_TRUE(logs_.empty()) << logs_.front();
}

// An animator counts once it has a controller and is enabled; otherwise the tween and its 0.3 s
// apply. The exit time is the longest length divided by speed among the states that do not loop.
TEST_F(UIMsgBoxTest, AnAnimatorPlaysByTriggersAndTimesTheExit) {
  engine::Screen::SetSize(1000, 600);
  MakeBox();
  auto* anim = box_->gameObject()->AddComponent<engine::Animator>().Get();
  // Unbound: the tween and its 0.3 s.
  MsgBox::Show("unbound", "OK", {}, false);
  EXPECT_FALSE(anim->IsTriggerSet("Show"));
  EXPECT_FLOAT_EQ(box_->OnExit(), 0.3f);

  anim->set_controller(engine::AnimatorController::Create("{}", "box"));
  anim->SetLayerStates(0, {1.0f, 2.0f, false}, {0.9f, 1.0f, false});
  anim->SetLayerStates(1, {5.0f, 1.0f, true});
  // Set beforehand so that showing has to clear it, as hiding must in turn clear Show.
  anim->SetTrigger("Hide");
  box_->OnShow("bound");
  EXPECT_TRUE(anim->IsTriggerSet("Show"));
  EXPECT_FALSE(anim->IsTriggerSet("Hide"));
  // The looping layer is skipped: 0.9 of the next state beats 1.0 / 2.0.
  EXPECT_FLOAT_EQ(box_->OnExit(), 0.9f);
  EXPECT_FALSE(anim->IsTriggerSet("Show"));
  EXPECT_TRUE(anim->IsTriggerSet("Hide"));
  // With nothing but looping states left there is no end to wait for, so the time is 0.
  anim->SetLayerStates(0, {1.0f, 1.0f, true});
  EXPECT_EQ(box_->OnExit(), 0.0f);
  // A state stopped at speed 0 would hold the queue for good.
  anim->SetLayerStates(0, {1.0f, 0.0f, false}, {0.4f, 1.0f, false});
  EXPECT_FLOAT_EQ(box_->OnExit(), 0.4f);
  anim->set_enabled(false);
  EXPECT_FLOAT_EQ(box_->OnExit(), 0.3f);
}

// The screen is landscape and would allow 600, but the camera covers half of it. Its 500 x 600
// pixels are portrait, so the text wraps at 500 x 0.8 = 400.
TEST_F(UIMsgBoxTest, ACameraCanvasSizesByItsCamerasPixels) {
  engine::Screen::SetSize(1000, 600);
  MakeBox();
  EXPECT_EQ(canvas_->pixelRect(), engine::Rect(0, 0, 1000, 600));
  engine::Camera* cam = engine::GameObject::Create("cam")->AddComponent<engine::Camera>().Get();
  cam->set_rect({0, 0, 0.5f, 1});  // 500 x 600: portrait
  canvas_->set_renderMode(canvas::RenderMode::ScreenSpaceCamera);
  canvas_->set_worldCamera(engine::Ref<engine::Camera>(cam));
  EXPECT_EQ(canvas_->pixelRect(), engine::Rect(0, 0, 500, 600));
  MsgBox::Wait(kLong);
  EXPECT_EQ(RootSize(), TextSize(kLong, 400));
}

// A grey panel with its text and three coloured buttons, drawn once the show has
// ended: one row in landscape, two rows in portrait.
TEST_F(UIMsgBoxTest, AThreeButtonBoxIsDrawnCentred) {
  struct Case {
    int32_t w, h;
    const char* fixture;
  };
  const Case cases[] = {{320, 180, "msgbox_320x180.png"}, {180, 320, "msgbox_180x320.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    engine::Screen::SetSize(c.w, c.h);
    MakeBox(true, {6, 6, 6, 6});
    // These sizes decide the rows. Three buttons take 3 x 60 + 2 x 6 = 192, exactly 0.6 of 320. At
    // 180 wide the limit is 144, which holds two buttons at 126.
    box_->buttonSpace = {6, 6};
    box_->mRoot->gameObject()->AddComponent<canvas::Image>()->set_color({0.3f, 0.3f, 0.3f, 1});
    box_->mButtons[0]->transform()->SetParent(nullptr, false);
    engine::GameObject* btn = box_->mButtons[0]->gameObject();
    btn->GetComponent<canvas::RectTransform>()->set_sizeDelta({60, 24});
    btn->GetComponent<canvas::Image>()->set_color({0.2f, 0.5f, 0.9f, 1});
    canvas::Text* label = btn->GetComponent<UIMsgButton>()->mText.Get();
    label->set_alignment(canvas::TextAnchor::MiddleCenter);
    label->rectTransform()->set_sizeDelta({56, 20});
    box_->mMsg->set_alignment(canvas::TextAnchor::UpperLeft);
    MsgBox::Show("Save the game?", "Yes|No|Later", {}, false);
    // 0.4 s is more than the show needs, so the picture is taken at full scale and alpha.
    for (int i = 0; i < 4; ++i) player.Step(0.1f);
    std::optional<engine::RenderTarget> got;
    // The request is answered during the next step. The frame is copied out so it can be compared
    // after the callback has returned.
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
    player.Step(0.1f);
    ASSERT_TRUE(got);
    test::ExpectFrameMatchesPng(*got, std::filesystem::path(ORLITH_UI_TEST_DATA) / c.fixture);
    DropBox();
  }
}

}  // namespace
}  // namespace orlith
