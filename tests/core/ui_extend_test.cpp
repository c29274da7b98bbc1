/*
 * Checks two helpers for canvas elements: setting a rectangle's size under stretched anchors, and
 * measuring text without touching the element's own layout. The fixture builds real rectangles, so
 * each expected size follows from the parent and the anchors.
 */
#include "core/ui_extend.h"

#include <gtest/gtest.h>

#include "platform/canvas/text.h"
#include "platform/engine/font.h"
#include "tests/platform/canvas/canvas_fixture.h"

namespace orlith {
namespace {

using engine::Vector2;

class UIExtendTest : public canvas::testing::CanvasFixture {};

TEST_F(UIExtendTest, SetSizeEndsWithThatSizeWhateverTheAnchors) {
  canvas::RectTransform* parent = Place(MakeRect("parent"), {0, 0}, {200, 100});
  canvas::RectTransform* rt = MakeRect("child", parent);
  rt->set_anchorMin({0.25f, 0});
  rt->set_anchorMax({0.75f, 1});
  rt->set_sizeDelta({-10, 4});
  // The anchors span half of the parent's width and all of its height, 100 by 100, and sizeDelta
  // is added to that: 100 - 10 = 90 and 100 + 4 = 104.
  EXPECT_EQ(UIExtend::GetSize(*rt), Vector2(90, 104));
  UIExtend::SetSize(*rt, {30, 50});
  EXPECT_EQ(UIExtend::GetSize(*rt), Vector2(30, 50));
  // Size minus anchor span: 30 - 100 = -70 and 50 - 100 = -50.
  EXPECT_EQ(rt->sizeDelta(), Vector2(-70, -50));
}

TEST_F(UIExtendTest, TextSizeWrapsOnlyWhenWiderThanAPositiveMaxWidth) {
  canvas::RectTransform* rt = Place(MakeRect("text"), {0, 0}, {10, 10});
  canvas::Text* text = rt->gameObject()->AddComponent<canvas::Text>().Get();
  text->set_font(engine::Font::GetBuiltin("Arial.ttf"));
  text->set_fontSize(16);
  // The rectangle is far narrower than the line, and its own wrap mode is wrap:
  // the measure overflows anyway.
  const Vector2 line = UIExtend::GetTextSize(*text, "several words on a line", 0);
  const Vector2 word = UIExtend::GetTextSize(*text, "several", 0);
  ASSERT_GT(line.x, 100);
  EXPECT_GT(line.x, word.x);
  EXPECT_EQ(line.y, word.y);
  EXPECT_EQ(UIExtend::GetTextSize(*text, "several words on a line", -5), line);
  // A limit equal to the line's own width must not wrap it.
  EXPECT_EQ(UIExtend::GetTextSize(*text, "several words on a line", line.x), line);
  const Vector2 wrapped = UIExtend::GetTextSize(*text, "several words on a line", line.x / 2);
  EXPECT_LE(wrapped.x, line.x / 2);
  // At least two lines; the 1 leaves room for rounding of heights.
  EXPECT_GE(wrapped.y, 2 * line.y - 1);
  // The drawn layout is not the one measured with.
  EXPECT_EQ(text->cachedTextGenerator().vertexCount(), 0);
}

}  // namespace
}  // namespace orlith
