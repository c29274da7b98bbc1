// ToolkitExtend: default names, adding and cloning widgets, the pressed-link
// colouring and byte index on real labels, scrolling to edges and positions,
// sprite record scaling and atlases built from textures.

#include "widgets/layout/toolkit_extend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/scroll/springs.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "widgets/layout/binders.h"
#include "widgets_fixture.h"

namespace orlith {

// A widget class whose name begins "UI", as the old widget classes' did.
class UIThing : public toolkit::Widget {
  ENGINE_OBJECT(UIThing, toolkit::Widget)

 public:
  UIThing() = default;
};
ENGINE_DEFINE_TYPE(UIThing, "UIThing", "Tests")

namespace {

using engine::Color32;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using toolkit::Pivot;
using toolkit::testing::QuadWidget;

// Every test gets its own panel, made in SetUp, and Root hangs new objects under it so that their
// widgets have a panel to be drawn by.
class ToolkitExtendTest : public testing::WidgetsFixture {
 protected:
  Ref<engine::GameObject> Root(const std::string& name = "root") {
    Ref<engine::GameObject> go = engine::GameObject::Create(name);
    // Passing false keeps the local values rather than the world ones, so the new object sits at
    // the panel's origin.
    go->transform()->SetParent(panel->transform(), false);
    return go;
  }
  void SetUp() override {
    // The base set-up comes first because MakePanel belongs to the base fixture.
    WidgetsFixture::SetUp();
    panel = MakePanel();
  }
  toolkit::Panel* panel = nullptr;
};

// A leading "UI" is dropped, so UIThing gives "Thing", while BindPanel keeps its qualifier; the
// result is therefore not always the bare class name.
TEST_F(ToolkitExtendTest, DefaultChildNames) {
  struct Case {
    const engine::Type* type;
    const char* name;
  } cases[] = {
      {&UIThing::StaticType(), "Thing"},
      {&engine::Transform::StaticType(), "Transform"},
      {&toolkit::Label::StaticType(), "Label"},
      {&BindPanel::StaticType(), "Orlith.BindPanel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type->FullName()));
    EXPECT_EQ(ToolkitExtend::DefaultChildName(*c.type), c.name);
  }
}

TEST_F(ToolkitExtendTest, AddedWidgetsTakeSizeDepthAndLayerOnlyWhenWidgets) {
  Ref<engine::GameObject> parent = Root();
  parent->set_layer(5);
  // This widget at depth 7 is what the new sprite must go above, hence the depth 8 expected below.
  MakeWidget(parent->transform(), {0, 0}, 10, 10, 7);
  Ref<toolkit::Sprite> sprite = ToolkitExtend::AddWidget<toolkit::Sprite>(parent.Get());
  ASSERT_TRUE(sprite.Live());
  EXPECT_EQ(sprite->gameObject()->name(), "Sprite");
  EXPECT_EQ(sprite->width(), 100);
  EXPECT_EQ(sprite->height(), 100);
  EXPECT_EQ(sprite->depth(), 8);
  EXPECT_EQ(sprite->gameObject()->layer(), 5);
  EXPECT_EQ(sprite->transform()->parent(), parent->transform());

  Ref<engine::Component> binder = ToolkitExtend::AddWidget(parent.Get(), &BindPanel::StaticType(), "b");
  ASSERT_TRUE(binder.Live());
  EXPECT_EQ(binder->gameObject()->name(), "b");
  // A null type or a null parent yields an empty reference, which callers have to check before
  // use.
  EXPECT_FALSE(ToolkitExtend::AddWidget(parent.Get(), nullptr).Live());
  EXPECT_FALSE(ToolkitExtend::AddWidget<toolkit::Sprite>(nullptr).Live());
}

TEST_F(ToolkitExtendTest, CloneCopiesPublicPropertiesAndJoinsItsOwnPanel) {
  Ref<engine::GameObject> top = engine::GameObject::Create("top");
  // The object has no parent, so with null passed as the parent there is nowhere to put a clone
  // and the result is empty.
  Ref<QuadWidget> alone(top->AddComponent<QuadWidget>().Get());
  EXPECT_FALSE(ToolkitExtend::CloneWidget(alone.Get(), nullptr).Live());  // no parent anywhere

  Ref<toolkit::Atlas> atlas = toolkit::Atlas::Create("a");
  atlas->set_spriteList({{.name = "star", .width = 4, .height = 4}});
  toolkit::Sprite* source = MakeWidget<toolkit::Sprite>(Root()->transform(), {3, 4}, 40, 20, 6, "icon");
  source->set_atlas(atlas);
  source->set_spriteName("star");
  source->set_color({1, 0, 0, 0.5f});
  source->set_type(toolkit::BasicSprite::Type::Filled);
  source->set_fillAmount(0.25f);
  source->transform()->set_localScale({2, 2, 1});
  // The source is drawn once before it is cloned, so the clone is taken from a widget that already
  // has a panel and geometry, and any sharing of them would show up below.
  Frame();

  toolkit::Panel* other = MakePanel("other");
  Ref<toolkit::Sprite> clone = ToolkitExtend::CloneWidget(source, other->gameObject());
  ASSERT_TRUE(clone.Live());
  EXPECT_EQ(clone->gameObject()->name(), "icon(Clone)");
  // The atlas is compared by pointer: both sprites refer to one atlas, which is not duplicated.
  EXPECT_EQ(clone->atlas().Raw(), atlas.Raw());
  EXPECT_EQ(clone->spriteName(), "star");
  EXPECT_EQ(clone->width(), 40);
  EXPECT_EQ(clone->depth(), 6);
  EXPECT_EQ(clone->color(), source->color());
  EXPECT_EQ(clone->fillAmount(), 0.25f);
  EXPECT_EQ(clone->transform()->localScale(), Vector3(2, 2, 1));
  // The local position is carried over, not the world position, so under a parent placed elsewhere
  // the clone appears elsewhere.
  EXPECT_EQ(clone->transform()->localPosition(), source->transform()->localPosition());
  Frame();
  // Its own panel, draw call and geometry: nothing of the original's.
  EXPECT_EQ(clone->panel(), other);
  EXPECT_EQ(source->panel(), panel);
  EXPECT_NE(&clone->geometry(), &source->geometry());
  EXPECT_TRUE(clone->geometry().hasVertices());

  // No parent given: under the widget's own parent.
  Ref<toolkit::Sprite> sibling = ToolkitExtend::CloneWidget(source, nullptr);
  ASSERT_TRUE(sibling.Live());
  EXPECT_EQ(sibling->transform()->parent(), source->transform()->parent());
}

TEST_F(ToolkitExtendTest, SetEnableReachesInactiveChildrenAndChangePanelMoves) {
  QuadWidget* a = MakeWidget(Root()->transform(), {0, 0}, 10, 10);
  QuadWidget* b = MakeWidget(a->transform(), {0, 0}, 10, 10);
  // With b inactive, SetEnable has to search inactive children as well; otherwise b would keep its
  // old enabled state.
  b->gameObject()->SetActive(false);
  ToolkitExtend::SetEnable(a, false);
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  ToolkitExtend::SetEnable(a, true);
  EXPECT_TRUE(b->enabled());

  Frame();
  toolkit::Panel* other = MakePanel("other");
  ToolkitExtend::ChangePanel(a, other);
  EXPECT_EQ(a->panel(), other);
  // The widget has to be flagged as changed, since its new panel has not drawn it yet.
  EXPECT_TRUE(a->mChanged);
  Frame();
  // Only a is counted: its child b is still inactive and does not join the panel.
  EXPECT_EQ(other->widgets().size(), 1u);
  ToolkitExtend::ChangePanel(a, nullptr);
  // A null panel is ignored and the widget stays where it was.
  EXPECT_EQ(a->panel(), other);
}

TEST(UrlPressColorText, ColoursAndUncoloursTheLinkUnderTheHit) {
  const Color32 red(255, 0, 0, 255);
  struct Case {
    const char* text;
    // An offset into the text: in the first row, 11 is the "l" of link, after the 4 characters of
    // "see " and the 7 of "[url=a]". In the row starting with é, the "x" is character 8 but byte
    // 9.
    int32_t hit;
    const char* pressed;  // what pressing gives; releasing that gives the text back
  } cases[] = {
      {"see [url=a]link[/url] now", 11, "see [url=a][FF0000]link[-][/url] now"},
      {"see [url=a]link[/url] now", 22, "see [url=a]link[/url] now"},  // past the link
      {"see [url=a]link[/url] now", 1, "see [url=a]link[/url] now"},   // before any link
      {"plain text", 3, "plain text"},                                 // no "[url="
      {"[url=a]open", 8, "[url=a][FF0000]open"},                       // no "[/url]"
      {"[url=a", 3, "[url=a"},                                         // no "]"
      {"é[url=a]x[/url]", 8, "é[url=a][FF0000]x[-][/url]"},           // a 2-byte char before
      {"ab", 2, "ab"},                                                 // at the end
      {"ab", -1, "ab"},
      {"a\xff[url=a]x[/url]", 9, "a\xff[url=a]x[/url]"},               // malformed: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string down = ToolkitExtend::UrlPressColorText(c.text, c.hit, red, true);
    EXPECT_EQ(down, c.pressed);
    // Releasing uses the same hit on the longer, coloured text. In the first row, offset 11 now
    // falls on the inserted "[FF0000]", which still lies within the link, so the tags are found
    // and removed.
    EXPECT_EQ(ToolkitExtend::UrlPressColorText(down, c.hit, red, false), c.text);
  }
}

// The characters take 1, 2, 3, 4 and 1 bytes, so the running totals are 0, 1, 3, 6, 10 and 11. A
// count past the end, a negative one and a sequence cut short all give 0, which a caller cannot
// tell from a count of zero.
TEST(Utf8ByteCount, CountsBytesOfLeadingCodePoints) {
  const std::string s = "aé中😀b";
  const int32_t expected[] = {0, 1, 3, 6, 10, 11};
  for (int32_t n = 0; n <= 5; ++n) EXPECT_EQ(ToolkitExtend::Utf8ByteCount(s, n), expected[n]) << n;
  EXPECT_EQ(ToolkitExtend::Utf8ByteCount(s, 9), 0);  // beyond the text
  EXPECT_EQ(ToolkitExtend::Utf8ByteCount(s, -1), 0);
  EXPECT_EQ(ToolkitExtend::Utf8ByteCount("a\xc3", 2), 0);  // cut sequence
}

class LabelExtendTest : public ToolkitExtendTest {
 protected:
  toolkit::Label* MakeLabel(const std::string& text) {
    toolkit::Label* l = MakeWidget<toolkit::Label>(panel->transform(), {0, 0}, 300, 40);
    l->set_trueTypeFont(engine::Font::GetBuiltin("Arial.ttf"));
    l->set_overflowMethod(toolkit::Label::Overflow::ClampContent);
    l->set_text(text);
    return l;
  }
  // World centre of the i-th drawn character.
  static Vector3 CentreOf(const toolkit::Label* l, size_t i) {
    std::vector<Vector2> centres;
    std::vector<int32_t> indices;
    l->GetCharacterPositions(centres, indices);
    // The positions come in the label's own space, while the functions under test take world
    // points.
    return l->transform()->TransformPoint({centres.at(i).x, centres.at(i).y, 0});
  }
};

TEST_F(LabelExtendTest, ByteIndexCountsUtf8BytesOfTheProcessedText) {
  toolkit::Label* l = MakeLabel("aé中😀b");
  std::vector<Vector2> centres;
  std::vector<int32_t> indices;
  l->GetCharacterPositions(centres, indices);
  // Guards the indexing below: the tests need "a", "é" and a last character, whatever else the
  // font can draw.
  ASSERT_GE(indices.size(), 3u);
  // Whatever glyphs the font lacks, the last drawn one is the "b" after 10 bytes.
  EXPECT_EQ(ToolkitExtend::GetByteIndexAtPosition(l, CentreOf(l, 0), true), 0);
  EXPECT_EQ(ToolkitExtend::GetByteIndexAtPosition(l, CentreOf(l, 1), true), 1);
  // The "b" follows 1 + 2 + 3 + 4 = 10 bytes.
  EXPECT_EQ(ToolkitExtend::GetByteIndexAtPosition(l, CentreOf(l, indices.size() - 1), true), 10);
  // With precise matching a point off the text gives 0, the same answer as a hit on the first
  // character.
  EXPECT_EQ(ToolkitExtend::GetByteIndexAtPosition(l, {900, -900, 0}, true), 0);   // nothing there
  EXPECT_EQ(ToolkitExtend::GetByteIndexAtPosition(l, {900, -900, 0}, false), 10);  // nearest

  // Wrapped: the processed text holds a line break where the space was.
  toolkit::Label* w = MakeLabel("ab cd");
  w->set_width(24);
  w->set_height(200);
  w->set_text("ab cd ");
  w->set_text("ab cd");
  // Wrapping depends on the font's widths, so this stops the test if the narrow label did not
  // break where the next check assumes.
  ASSERT_EQ(w->processedText(), "ab\ncd");
  // Drawn character 2 is the "c", but the line break counts as a byte in the processed text: a, b,
  // break, c, so index 3.
  EXPECT_EQ(ToolkitExtend::GetByteIndexAtPosition(w, CentreOf(w, 2), true), 3);

  // The literal is split in two because "b" is a hex digit and would otherwise be read as part of
  // the escape.
  toolkit::Label* bad = MakeLabel("a\xff" "b");
  EXPECT_EQ(ToolkitExtend::GetByteIndexAtPosition(bad, CentreOf(bad, 0), false), 0);
  EXPECT_EQ(ToolkitExtend::GetByteIndexAtPosition(nullptr, {}, true), 0);
}

TEST_F(LabelExtendTest, PressedLinkUnderTheLastHitIsColouredAndRestored) {
  toolkit::Label* l = MakeLabel("go [url=x]here[/url]!");
  const std::string original = l->text();
  // UrlPressColor takes no position; it reads the point of the last hit from this shared static.
  // The drawn text is "go here!", so index 3 is the "h".
  toolkit::CurrentInput::lastHit.point = CentreOf(l, 3);  // the "h"
  ToolkitExtend::UrlPressColor(l, Color32(0x12, 0xAB, 0xEF, 255), true);
  // The colour is written as six upper-case hex digits, without the alpha.
  EXPECT_EQ(l->text(), "go [url=x][12ABEF]here[-][/url]!");
  ToolkitExtend::UrlPressColor(l, Color32(0x12, 0xAB, 0xEF, 255), false);
  EXPECT_EQ(l->text(), original);
  // With encoding off the tags are plain characters, so a press must leave the text alone.
  l->set_supportEncoding(false);
  ToolkitExtend::UrlPressColor(l, Color32(0x12, 0xAB, 0xEF, 255), true);
  EXPECT_EQ(l->text(), original);
  // The last hit outlives the test, so it is cleared to keep it from leaking into the next one.
  toolkit::CurrentInput::lastHit = {};
}

class ScrollExtendTest : public ToolkitExtendTest {
 protected:
  // A 100 x 100 clip at `at` with a 200 x 160 content widget under its scroll view.
  toolkit::ScrollView* MakeView(Vector3 at, bool soft) {
    toolkit::Panel* p = MakePanel("view");
    p->transform()->set_localPosition(at);
    p->set_clipping(soft ? toolkit::Clipping::SoftClip : toolkit::Clipping::HardClip);
    p->set_baseClipRegion({0, 0, 100, 100});
    // The softness differs between the axes so that mixing them up would fail a check.
    if (soft) p->set_clipSoftness({4, 6});
    auto* view = p->gameObject()->AddComponent<toolkit::ScrollView>().Get();
    view->movement = toolkit::ScrollView::Movement::Unrestricted;
    MakeWidget(p->transform(), {-30, -50}, 200, 160);
    return view;
  }
  // Content edges (min x, max x, min y, max y, centre) less the view's, in the view's space.
  struct Gaps {
    float left, right, bottom, top, cx, cy;
  };
  // A positive gap means the content's edge lies inside the view's. The clip region holds its
  // centre in x and y and its size in z and w. With the region still centred on 0, left is -30 +
  // 50 = 20 and right is 50 - 170 = -120.
  static Gaps GapsOf(toolkit::ScrollView* view) {
    engine::Transform* t = view->transform();
    const engine::Bounds b = toolkit::Widget::CalculateRelativeWidgetBounds(t, t, true);
    const engine::Vector4 r = view->panel()->finalClipRegion();
    return {b.min().x - (r.x - r.z / 2), (r.x + r.z / 2) - b.max().x, b.min().y - (r.y - r.w / 2),
            (r.y + r.w / 2) - b.max().y, b.center.x - r.x,          b.center.y - r.y};
  }
};

TEST_F(ScrollExtendTest, ConstraintPivotMeetsEachEdgeInsideTheSoftness) {
  for (bool soft : {false, true}) {
    for (int pivot = 0; pivot <= 8; ++pivot) {
      SCOPED_TRACE(::testing::Message() << "soft " << soft << " pivot " << pivot);
      toolkit::ScrollView* view = MakeView({10, 20, 0}, soft);
      const Gaps before = GapsOf(view);
      ToolkitExtend::ConstraintPivot(view, static_cast<Pivot>(pivot), true, false);
      const Gaps g = GapsOf(view);
      const float sx = soft ? 4 : 0, sy = soft ? 6 : 0;
      const int col = pivot % 3, row = pivot / 3;
      // The centre pivot is checked apart because it centres both axes, whereas a middle column or
      // row in the other pivots leaves its axis untouched.
      if (pivot == 4) {
        EXPECT_NEAR(g.cx, 0, 1e-3);
        EXPECT_NEAR(g.cy, 0, 1e-3);
        continue;
      }
      // The gap that must come out on each axis: on the pivot's side 1 unit inside the
      // softness, unchanged on a middle column or row.
      const float x = col == 0 ? g.left : col == 2 ? g.right : g.left - before.left;
      const float y = row == 0 ? g.top : row == 2 ? g.bottom : g.top - before.top;
      // For pivot 2 with softness, the right gap must be 4 + 1 = 5 and the top gap 6 + 1 = 7.
      EXPECT_NEAR(x, col == 1 ? 0 : sx + 1, 1e-3);
      EXPECT_NEAR(y, row == 1 ? 0 : sy + 1, 1e-3);
    }
  }
}

TEST_F(ScrollExtendTest, AnimatedMoveToLandsWhereTheInstantOneDoes) {
  // The second position moves the whole view, to show that the target is taken in the view's own
  // space and the panel's place does not alter the result.
  for (Vector3 at : {Vector3(0, 0, 0), Vector3(40, -25, 0)}) {
    SCOPED_TRACE(::testing::Message() << at.x << "," << at.y);
    toolkit::ScrollView* instant = MakeView(at, true);
    toolkit::ScrollView* animated = MakeView(at, true);
    ToolkitExtend::MoveTo(instant, {60, 99, 5}, true);
    ToolkitExtend::MoveTo(animated, {60, 99, 5}, false);
    // The animated move needs frames to settle and only approaches its end, hence the looser
    // tolerance of 0.01 when the two are compared.
    for (int i = 0; i < 80; ++i) Frame();
    EXPECT_NEAR(animated->transform()->localPosition().x, instant->transform()->localPosition().x, 0.01);
    EXPECT_NEAR(animated->transform()->localPosition().y, instant->transform()->localPosition().y, 0.01);
    // The view's centre can range over x from -30 + 46 = 16 to 170 - 46 = 124, so 60 is kept, and
    // over y from -50 + 44 = -6 to 110 - 44 = 66, so 99 is cut to 66.
    const Gaps g = GapsOf(instant);
    // Centred on x 60 of content centred on x 70; y 99 clamped to 66, where the view
    // (less its softness) meets the content's top.
    EXPECT_NEAR(g.cx, 10, 1e-3);
    EXPECT_NEAR(g.cy, 30 - 66, 1e-3);
  }
  // Content smaller than the view: centred whatever is asked.
  toolkit::ScrollView* small = MakeView({}, false);
  // Child 0 is the content widget; at 20 x 20 it fits inside the 100 x 100 clip on both axes.
  small->transform()->GetChild(0)->gameObject()->GetComponent<QuadWidget>()->set_width(20);
  small->transform()->GetChild(0)->gameObject()->GetComponent<QuadWidget>()->set_height(20);
  ToolkitExtend::MoveTo(small, {500, -500, 0}, true);
  const Gaps g = GapsOf(small);
  EXPECT_NEAR(g.cx, 0, 1e-3);
  EXPECT_NEAR(g.cy, 0, 1e-3);
}

TEST_F(ToolkitExtendTest, ResetToInitSamplesTheStartOrTheEnd) {
  Ref<engine::GameObject> go = Root();
  toolkit::TweenPosition* t = toolkit::TweenPosition::Begin(go.Get(), 1, {10, 0, 0});
  // The start is set by hand so that the check on the first end does not depend on what Begin
  // picked.
  t->from = {0, 0, 0};
  Frame();
  // False samples the end and true the start. The position is checked with no frame in between, so
  // the sample has to be applied at once.
  ToolkitExtend::ResetToInit(t, false);
  EXPECT_EQ(t->tweenFactor(), 1);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(10, 0, 0));
  ToolkitExtend::ResetToInit(t, true);
  EXPECT_EQ(t->tweenFactor(), 0);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(0, 0, 0));
  EXPECT_TRUE(t->enabled());
}

// 1.5 gives 2, 2.5 gives 2 and 3.5 gives 4; rounding halves up would turn 2.5 into 3. The sign
// does not matter, as -1.5 gives -2.
TEST(ToolkitExtendScale, RoundsHalvesToEven) {
  struct Case {
    int32_t value;
    float by;
    int32_t got;
  } cases[] = {{3, 0.5f, 2}, {5, 0.5f, 2}, {7, 0.5f, 4}, {10, 1.5f, 15}, {-3, 0.5f, -2}};
  for (const Case& c : cases) {
    toolkit::SpriteData s;
    // These four fields are horizontal and scale by the x factor; y scales by the other one, 8 *
    // 0.25 = 2. The record is changed in place.
    s.x = s.width = s.borderLeft = s.paddingRight = c.value;
    s.y = 8;
    ToolkitExtend::Scale(s, {c.by, 0.25f});
    EXPECT_EQ(s.x, c.got) << c.value << " x " << c.by;
    EXPECT_EQ(s.width, c.got);
    EXPECT_EQ(s.borderLeft, c.got);
    EXPECT_EQ(s.paddingRight, c.got);
    EXPECT_EQ(s.y, 2);
  }
}

class CreatAtlasTest : public ToolkitExtendTest {
 protected:
  // Starts fully transparent and then sets the listed pixels, so those alone decide the trimmed
  // area. Their red varies with x, which lets a colour check notice a pixel taken from a
  // neighbouring column.
  static Ref<engine::Texture2D> Texture(const std::string& name, int w, int h,
                                        std::vector<std::pair<int, int>> opaque, bool readable = true) {
    Ref<engine::Texture2D> t = engine::Texture2D::Create(w, h, engine::TextureFormat::RGBA32, false);
    t->set_name(name);
    t->SetPixels32(std::vector<Color32>(static_cast<size_t>(w * h), Color32(0, 0, 0, 0)));
    for (auto [x, y] : opaque) t->SetPixel(x, y, {0.2f * static_cast<float>(x % 5), 1, 0.5f, 1});
    // Applying with readable false drops the copy of the pixels that the processor can read.
    t->Apply(false, !readable);
    return t;
  }
  // The atlas pixel under record pixel (x, y from the record's bottom-left).
  static Color32 AtlasPixel(const toolkit::Atlas& atlas, const toolkit::SpriteData& s, int x, int y) {
    auto* tex = dynamic_cast<engine::Texture2D*>(atlas.texture().Get());
    // A record's y counts from the top of the atlas, but raw pixels are stored from the bottom row
    // up. In an atlas 64 high, a record at y 10 with height 2 has its lowest row at 64 - 10 - 2 =
    // 52.
    const int row = tex->height() - s.y - s.height + y;
    return tex->rawPixels().at(static_cast<size_t>(row * tex->width() + s.x + x));
  }
};

TEST_F(CreatAtlasTest, TrimsToOpaquePixelsAndKeepsMarginsAsPaddings) {
  Ref<engine::Texture2D> dot = Texture("dot", 16, 16, {{4, 7}});
  Ref<engine::Texture2D> bar = Texture("bar", 8, 4, {{1, 1}, {2, 1}, {3, 2}});
  Ref<engine::Texture2D> empty = Texture("empty", 6, 5, {});
  Ref<engine::Texture2D> locked = Texture("locked", 3, 3, {{1, 1}}, false);
  // Taken before the atlas is built, so the comparison does not rely on the sources afterwards.
  const Color32 dotColour = dot->GetPixel32(4, 7), barColour = bar->GetPixel32(3, 2);
  std::vector<Ref<engine::Texture2D>> list{dot, bar, empty, locked};
  Ref<toolkit::Atlas> atlas = ToolkitExtend::CreatAtlas(list, true, false);
  ASSERT_TRUE(atlas.Live());
  const std::vector<toolkit::SpriteData>& s = atlas->spriteList();
  ASSERT_EQ(s.size(), 4u);
  struct Want {
    const char* name;
    int w, h, l, r, b, t;
  } want[] = {{"dot", 1, 1, 4, 11, 7, 8}, {"bar", 3, 2, 1, 4, 1, 1}, {"empty", 6, 5, 0, 0, 0, 0},
              {"locked", 3, 3, 0, 0, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(s[i].name, want[i].name);
    EXPECT_EQ(s[i].width, want[i].w);
    EXPECT_EQ(s[i].height, want[i].h);
    EXPECT_EQ(s[i].paddingLeft, want[i].l);
    EXPECT_EQ(s[i].paddingRight, want[i].r);
    EXPECT_EQ(s[i].paddingBottom, want[i].b);
    EXPECT_EQ(s[i].paddingTop, want[i].t);
  }
  EXPECT_EQ(AtlasPixel(*atlas, s[0], 0, 0), dotColour);
  // Record pixel (2, 1) is source pixel (3, 2) once the paddings of 1 on the left and below are
  // added.
  EXPECT_EQ(AtlasPixel(*atlas, s[1], 2, 1), barColour);
  EXPECT_TRUE(dot.Live());  // sources stay unless asked
  EXPECT_FALSE(ToolkitExtend::CreatAtlas({}, true, false).Live());
}

TEST_F(CreatAtlasTest, UntrimmedRecordsCoverTheirTextures) {
  Ref<engine::Texture2D> a = Texture("a", 5, 3, {{0, 0}, {4, 2}});
  // Trimming would cut this texture to 1 x 1, so reading its pixel (1, 6) back through the record
  // shows that the full area was kept.
  Ref<engine::Texture2D> b = Texture("b", 2, 7, {{1, 6}});
  std::vector<Ref<engine::Texture2D>> list{a, b};
  Ref<toolkit::Atlas> atlas = ToolkitExtend::CreatAtlas(list, false, false);
  const std::vector<toolkit::SpriteData>& s = atlas->spriteList();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].width, 5);
  EXPECT_EQ(s[0].height, 3);
  EXPECT_FALSE(s[0].hasPadding());
  EXPECT_EQ(AtlasPixel(*atlas, s[0], 4, 2), a->GetPixel32(4, 2));
  EXPECT_EQ(AtlasPixel(*atlas, s[1], 1, 6), b->GetPixel32(1, 6));
}

}  // namespace
}  // namespace orlith
