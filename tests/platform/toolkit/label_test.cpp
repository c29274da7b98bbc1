#include "platform/toolkit/label.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/template.h"
#include "toolkit_fixture.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

class LabelTest : public testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    font = engine::Font::GetBuiltin("Arial.ttf");
    ASSERT_TRUE(font.Live());
    panel = MakePanel();
  }

  Label* MakeLabel(const std::string& text, int w = 200, int h = 40,
                   Label::Overflow overflow = Label::Overflow::ClampContent) {
    Label* l = MakeWidget<Label>(panel->transform(), {0, 0}, w, h);
    l->set_trueTypeFont(font);
    l->set_overflowMethod(overflow);
    l->set_text(text);
    return l;
  }

  Ref<engine::Font> font;
  Panel* panel = nullptr;
};

TEST_F(LabelTest, PrintedSizeIsReadyWhenTheTextIsSet) {
  Label* l = MakeLabel("");
  EXPECT_EQ(l->printedSize(), Vector2(0, 0));
  l->set_text("Hello");
  const Vector2 one = l->printedSize();
  EXPECT_GT(one.x, 20);
  EXPECT_EQ(one.y, static_cast<float>(font->lineHeight(16)));
  l->set_text("Hello\nHello");
  EXPECT_EQ(l->printedSize().x, one.x);
  EXPECT_EQ(l->printedSize().y, 2 * one.y);
}

TEST_F(LabelTest, MarkupColoursAndLinksAreNeverDrawn) {
  Label* l = MakeLabel("[ff0000]ab[-]c[url=go]d[/url]");
  Frame();
  const UIGeometry& g = l->geometry();
  ASSERT_EQ(g.currentVertCount(), 4 * 4);
  EXPECT_EQ(g.colors()[0], Color32(255, 0, 0, 255));
  EXPECT_EQ(g.colors()[4], Color32(255, 0, 0, 255));
  EXPECT_EQ(g.colors()[8], Color32(255, 255, 255, 255));
  ASSERT_EQ(l->links().size(), 1u);
  EXPECT_EQ(l->links()[0], "go");

  // Positions over the raw text: 'b' is character 9, 'd' character 22.
  std::vector<Vector2> centres;
  std::vector<int32_t> indices;
  l->GetCharacterPositions(centres, indices);
  EXPECT_EQ(indices, (std::vector<int32_t>{8, 9, 13, 22}));
  const Vector3 b = l->transform()->TransformPoint({centres[1].x, centres[1].y, 0});
  EXPECT_EQ(l->GetCharacterIndexAtPosition(b, true), 9);
  const Vector3 d = l->transform()->TransformPoint({centres[3].x, centres[3].y, 0});
  EXPECT_EQ(l->GetUrlAtPosition(d), "go");
  EXPECT_EQ(l->GetUrlAtPosition(b), "");
  const Vector3 far = l->transform()->TransformPoint({500, -300, 0});
  EXPECT_EQ(l->GetCharacterIndexAtPosition(far, true), -1);
  EXPECT_EQ(l->GetCharacterIndexAtPosition(far, false), 22);  // nearest

  l->set_supportEncoding(false);
  Frame();
  EXPECT_EQ(l->geometry().currentVertCount(), 4 * 29);  // every character, brackets too
}

// Wrapped text of one-byte and of several-byte characters: the processed text has
// its breaks in the same places, and each drawn glyph's processed index names its
// own character there.
TEST_F(LabelTest, ProcessedTextAndIndicesHoldForAnyEncoding) {
  struct Case {
    const char* text;
    const char* processed;
  };
  const Case cases[] = {
      {"eee eee", "eee\neee"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA8\xC3\xA8\xC3\xA8", "\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA8\xC3\xA8\xC3\xA8"},
      // A wrap after a tag: the break follows the tag, the space stays.
      {"e\xC3\xA9" "e [ff0000]e\xC3\xA9[-]e", "e\xC3\xA9" "e [ff0000]\ne\xC3\xA9[-]e"},
      {"ab\ncd", "ab\ncd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Label* l = MakeLabel(c.text, 30, 100);
    EXPECT_EQ(l->processedText(), c.processed);
    const std::u32string raw = DecodeText(c.text), processed = DecodeText(l->processedText());
    std::vector<Vector2> centres;
    std::vector<int32_t> indices;
    l->GetCharacterPositions(centres, indices);
    ASSERT_FALSE(centres.empty());
    for (size_t i = 0; i < centres.size(); ++i) {
      const int32_t at = l->GetProcessedIndexAtPosition(l->transform()->TransformPoint({centres[i].x, centres[i].y, 0}), true);
      ASSERT_GE(at, 0);
      ASSERT_LT(static_cast<size_t>(at), processed.size());
      EXPECT_EQ(processed[static_cast<size_t>(at)], raw[static_cast<size_t>(indices[i])]);
    }
  }
}

TEST_F(LabelTest, OverflowModesWrapClampShrinkAndResize) {
  Label* wrapped = MakeLabel("aaa bbb", 30, 100);
  EXPECT_EQ(wrapped->processedText(), "aaa\nbbb");
  Label* broken = MakeLabel("mmmmmmmm", 30, 200);
  EXPECT_NE(broken->processedText().find('\n'), std::string::npos);  // no space: broken in the word

  Label* clamped = MakeLabel("one\ntwo\nthree", 200, 20);  // room for one line
  EXPECT_EQ(clamped->processedText(), "one");
  Label* capped = MakeLabel("one\ntwo\nthree", 200, 200);
  capped->set_maxLineCount(2);
  EXPECT_EQ(capped->processedText(), "one\ntwo");

  Label* shrunk = MakeLabel("a long line of text that will not fit", 60, 20, Label::Overflow::ShrinkContent);
  EXPECT_LT(shrunk->finalFontSize(), 16);
  EXPECT_LE(shrunk->printedSize().y, 20);

  Label* free = MakeLabel("Hello", 2, 2, Label::Overflow::ResizeFreely);
  EXPECT_EQ(free->width(), static_cast<int32_t>(std::ceil(free->printedSize().x)));
  EXPECT_EQ(free->height(), static_cast<int32_t>(std::ceil(free->printedSize().y)));

  Label* tall = MakeLabel("aaa bbb ccc", 30, 2, Label::Overflow::ResizeHeight);
  EXPECT_EQ(tall->width(), 30);
  EXPECT_EQ(tall->height(), 3 * font->lineHeight(16));
}

TEST_F(LabelTest, EffectsDrawFirstAndGradientTintsTopAndBottom) {
  struct Case { Label::Effect effect; int copies; };
  const Case cases[] = {{Label::Effect::None, 1}, {Label::Effect::Shadow, 2}, {Label::Effect::Outline, 5},
                        {Label::Effect::Outline8, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.effect));
    Label* l = MakeLabel("ab");
    l->set_effectStyle(c.effect);
    l->set_effectColor(Color(0, 0, 1, 0.5f));
    Frame();
    const UIGeometry& g = l->geometry();
    ASSERT_EQ(g.currentVertCount(), 8 * c.copies);
    if (c.copies > 1) {
      EXPECT_EQ(g.colors()[0], Color32(0, 0, 255, 128));
    }
    EXPECT_EQ(g.colors().back(), Color32(255, 255, 255, 255));  // the text itself last
  }
  EXPECT_EQ(static_cast<int>(Label::Effect::Outline8), 3);

  Label* l = MakeLabel("a");
  l->set_applyGradient(true);
  l->set_gradientTop(Color::white);
  l->set_gradientBottom(Color(0, 0, 0, 1));
  Frame();
  const UIGeometry& g = l->geometry();
  EXPECT_EQ(g.colors()[0], Color32(0, 0, 0, 255));        // bottom-left
  EXPECT_EQ(g.colors()[1], Color32(255, 255, 255, 255));  // top-left
}

// A copied label keeps its look (its state lives behind setters): size, pivot,
// depth, colour, font and text, and it draws what the original draws.
TEST_F(LabelTest, ACopiedLabelKeepsItsLookAndDrawsTheSame) {
  Label* l = MakeLabel("Copy me", 120, 30);
  l->set_pivot(Pivot::Center);
  l->set_depth(7);
  l->set_color(Color(1, 0.5f, 0, 1));
  l->set_fontSize(20);
  l->set_alignment(Label::Alignment::Right);
  Frame();
  Ref<engine::GameObject> copy = engine::Instantiate(l->gameObject(), panel->transform());
  Label* c = copy->GetComponent<Label>().Get();
  ASSERT_NE(c, nullptr);
  Frame();
  EXPECT_EQ(c->width(), 120);
  EXPECT_EQ(c->height(), 30);
  EXPECT_EQ(c->pivot(), Pivot::Center);
  EXPECT_EQ(c->worldCorners()[0], l->worldCorners()[0]);  // the pivot moved nothing
  EXPECT_EQ(c->depth(), 7);
  EXPECT_EQ(c->color(), Color(1, 0.5f, 0, 1));
  EXPECT_EQ(c->trueTypeFont(), font);
  EXPECT_EQ(c->fontSize(), 20);
  EXPECT_EQ(c->alignment(), Label::Alignment::Right);
  EXPECT_EQ(c->text(), "Copy me");
  ASSERT_EQ(c->geometry().currentVertCount(), l->geometry().currentVertCount());
  EXPECT_EQ(c->geometry().colors()[0], l->geometry().colors()[0]);
}

TEST_F(LabelTest, LabelsOfOneFontShareItsTextureAndADrawCall) {
  MakeLabel("one");
  Label* b = MakeLabel("two");
  Frame();
  EXPECT_TRUE(b->mainTexture().Live());
  EXPECT_EQ(panel->drawCallCount(), 1);
  EXPECT_EQ(panel->drawCalls()[0]->widgetCount, 2);
}

TEST_F(LabelTest, ARepackedFontTextureRefillsItsOtherLabels) {
  font = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");  // fresh: a small texture
  ASSERT_TRUE(font.Live());
  Label* early = MakeLabel("a");
  Frame();
  const Vector2 uvBefore = early->geometry().uvs()[0];
  int rebuilt = 0;
  int id = engine::Font::textureRebuilt().Add([&](const Ref<engine::Font>&) { ++rebuilt; });
  // Many large glyphs force the font to pack its texture anew.
  Label* big = MakeLabel("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 4000, 400);
  big->set_fontSize(120);
  Frame();
  Frame();
  engine::Font::textureRebuilt().Remove(id);
  ASSERT_GT(rebuilt, 0);
  engine::CharacterInfo info;
  ASSERT_TRUE(font->GetCharacterInfo('a', info, 16));
  EXPECT_EQ(early->geometry().uvs()[0], info.uvBottomLeft);
  EXPECT_EQ(early->geometry().uvs()[2], info.uvTopRight);
  EXPECT_NE(early->geometry().uvs()[0], uvBefore);  // it did move
  // Both draw with the font's current texture (a repack may make a new one).
  ASSERT_EQ(panel->drawCallCount(), 1);
  EXPECT_EQ(panel->drawCalls()[0]->mainTexture(), early->mainTexture());
  EXPECT_EQ(big->drawCall(), early->drawCall());
}

// A label keeps its font's glyph table and line metrics from layout to layout: a
// new font (and the old one again) and a new size must each read their own, so
// the label draws as a new label of that font and size does.
TEST_F(LabelTest, AChangedFontOrSizeLaysOutAsANewLabelOfIt) {
  Ref<engine::Font> mono = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_TRUE(mono.Live());
  const Ref<engine::Font> sans = font;
  Label* l = MakeLabel("Wide words", 300, 60);
  Frame();
  struct Step {
    Ref<engine::Font> font;
    int32_t size;
  };
  const Step steps[] = {{mono, 16}, {sans, 16}, {sans, 22}, {mono, 22}, {mono, 16}};
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(fmt::format("step {}", k));
    l->set_trueTypeFont(steps[k].font);
    l->set_fontSize(steps[k].size);
    font = steps[k].font;
    Label* fresh = MakeLabel("Wide words", 300, 60);
    fresh->set_fontSize(steps[k].size);
    Frame();
    EXPECT_EQ(l->printedSize(), fresh->printedSize());
    EXPECT_EQ(l->geometry().verts(), fresh->geometry().verts());
    EXPECT_EQ(l->geometry().uvs(), fresh->geometry().uvs());
    fresh->gameObject()->DestroyImmediate();
  }
  font = sans;
}

// A layout asks the font for glyphs only when the text needs some: when a drawn one
// is missing, or when the text holds characters it does not draw (markup, line
// breaks), which the font takes in as well. Either way the label draws with the
// glyphs' places after the request, a repack included, and reports its links once.
TEST_F(LabelTest, GlyphsAskedForByALayoutDrawFromWhereTheFontPutThem) {
  font = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");  // fresh: nothing in it yet
  ASSERT_TRUE(font.Live());
  int rebuilt = 0;
  const int id = engine::Font::textureRebuilt().Add([&](const Ref<engine::Font>&) { ++rebuilt; });
  auto label = [&](const std::string& text, int size) {
    Label* l = MakeWidget<Label>(panel->transform(), {0, 0}, 4000, 400);
    l->set_trueTypeFont(font);
    l->set_fontSize(size);
    l->set_text(text);
    return l;
  };
  auto expectDrawnFromTheFont = [&](Label* l, const std::string& drawn, int size) {
    Frame();
    const UIGeometry& g = l->geometry();
    ASSERT_EQ(g.currentVertCount(), static_cast<int32_t>(4 * drawn.size()));
    for (size_t i = 0; i < drawn.size(); ++i) {
      engine::CharacterInfo info;
      ASSERT_TRUE(font->GetCharacterInfo(static_cast<char32_t>(drawn[i]), info, size));
      EXPECT_EQ(g.uvs()[4 * i], info.uvBottomLeft) << drawn[i];
      EXPECT_EQ(g.uvs()[4 * i + 2], info.uvTopRight) << drawn[i];
    }
  };
  // Nothing in the texture: the first glyph is missing, so the text is asked for and
  // laid out again, its link read once.
  Label* first = label("[url=go]ab[/url]", 16);
  expectDrawnFromTheFont(first, "ab", 16);
  ASSERT_EQ(first->links(), std::vector<std::string>{"go"});
  engine::CharacterInfo info;
  EXPECT_TRUE(font->GetCharacterInfo('g', info, 16));  // the markup's characters went in too
  // A character the face lacks stays missing: the rest draws, from a fresh texture
  // size too.
  ASSERT_FALSE(font->HasCharacter('\t'));
  expectDrawnFromTheFont(label("x\ty", 16), "xy", 16);
  expectDrawnFromTheFont(label("x\ty", 30), "xy", 30);

  // Every drawn glyph is in the texture, but the link's address brings in enough
  // large glyphs to pack the texture anew: every place moved.
  label("ab", 120);
  const int before = rebuilt;
  Label* tagged = label("[url=ABCDEFGHIJKLMNOPQRSTUVWXYZcdefghijklmnopqrstuvwxyz0123456789]ab[/url]", 120);
  ASSERT_GT(rebuilt, before);
  expectDrawnFromTheFont(tagged, "ab", 120);
  EXPECT_EQ(tagged->links().size(), 1u);
  engine::Font::textureRebuilt().Remove(id);
}

// A label of another class: refilled by clearing and filling, as every widget is.
class ReferenceLabel : public Label {
  ENGINE_OBJECT(ReferenceLabel, Label)

 public:
  ReferenceLabel() = default;
};
ENGINE_DEFINE_TYPE(ReferenceLabel, "Tests.ToolkitReferenceLabel", "Tests")

// A label refills over the lists it holds: whatever they held before and whatever
// changed, it ends with what clearing and filling leaves, in every list, the
// panel-space list and its range of the draw call.
TEST_F(LabelTest, ALabelRefilledInPlaceEqualsTheFillThatAppends) {
  std::map<Label*, int> callbacks;
  struct Case {
    const char* name;
    std::function<void(Label&)> change;
    // Before the frame compared.
    std::function<void(Label&)> then = [](Label&) {};
  };
  const Case cases[] = {
      {"nothing", [](Label&) {}},
      {"a text of the same length", [](Label& l) { l.set_text("Hello, wurld"); }},
      {"a longer text", [](Label& l) { l.set_text("Hello, wide world"); }},
      {"a shorter text", [](Label& l) { l.set_text("Hi"); }},
      {"no text, then some", [](Label& l) { l.set_text(""); }, [](Label& l) { l.set_text("back"); }},
      {"a shadow", [](Label& l) { l.set_effectStyle(Label::Effect::Shadow); }},
      {"an outline, then none", [](Label& l) { l.set_effectStyle(Label::Effect::Outline8); },
       [](Label& l) { l.set_effectStyle(Label::Effect::None); }},
      {"a gradient and a colour tag",
       [](Label& l) {
         l.set_applyGradient(true);
         l.set_text("He[ff0000]llo[-], world");
       }},
      {"recoloured", [](Label& l) { l.set_color(Color(1, 0.5f, 0.25f, 0.75f)); }},
      {"centred, resized and pivoted",
       [](Label& l) {
         l.set_alignment(Label::Alignment::Center);
         l.set_width(150);
         l.set_pivot(Pivot::Center);
       }},
      {"lists grown from outside",
       [](Label& l) {
         l.geometry().AddRichVert({5, 5, 0}, Color32(9, 9, 9, 9), 0.5f, 0.5f);
         l.geometry().AddTriangle(4, 4, 4);
       }},
      {"lists cut from outside",
       [](Label& l) {
         l.geometry().mIndices->clear();
         l.geometry().mColors->pop_back();
         l.geometry().mUV0->pop_back();
       }},
      {"indices rewritten from outside", [](Label& l) { (*l.geometry().mIndices)[1] = 7; }},
      {"a post-fill callback", [&](Label& l) { callbacks[&l] = l.AddPostFill(testing::AppendQuad); },
       [&](Label& l) { l.RemovePostFill(callbacks[&l]); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Label* kept = MakeLabel("Hello, world");
    auto* reference = MakeWidget<ReferenceLabel>(panel->transform(), {0, 0}, 200, 40);
    reference->set_trueTypeFont(font);
    reference->set_overflowMethod(Label::Overflow::ClampContent);
    reference->set_text("Hello, world");
    Frame();
    for (Label* l : {kept, static_cast<Label*>(reference)}) {
      c.change(*l);
      l->MarkAsChanged();
    }
    Frame();
    for (Label* l : {kept, static_cast<Label*>(reference)}) {
      c.then(*l);
      l->MarkAsChanged();
    }
    Frame();
    testing::ExpectSameFillInOneCall(*kept, *reference);
    engine::DestroyImmediate(engine::Ref<engine::GameObject>(panel->gameObject()));
  }
}

// Seeded random labels over every layout input (markup, several-byte text, wraps,
// clamps, shrinking, resizing, alignment, pivot, spacing, effects, gradient), filled,
// then changed in ways that refill without a new layout (pivot, colour, size). The
// dump of what they drew and report must hash to the value the layout has always
// given; a mismatch writes the dump beside the test's temporary files.
TEST_F(LabelTest, RandomLabelsDrawAndReportAsTheyAlwaysHave) {
  font = engine::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");  // fresh: the same packing each run
  ASSERT_TRUE(font.Live());
  const char* const pieces[] = {"a", "W", "m", "i", " ", " ", "  ", "\n", "[ff0000]", "[00Ff80]", "[-]",
                                "[url=x]", "[/url]", "[zz]", "\xC3\xA9", "\xE2\x82\xAC", "\xff", "word", "12",
                                "\xEE\x80\x80"};  // the last: a private-use character the face lacks
  std::mt19937 rng(20261231);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::string dump;
  auto add = [&](float f) { dump += fmt::format("{} ", f); };
  auto report = [&](const Label& l) {
    const UIGeometry& g = l.geometry();
    for (const Vector3& v : g.verts()) add(v.x), add(v.y), add(v.z);
    for (const Vector2& u : g.uvs()) add(u.x), add(u.y);
    for (const Color32& c : g.colors()) dump += fmt::format("{:08x} ", std::bit_cast<uint32_t>(c));
    for (int32_t i : *g.mIndices) dump += fmt::format("{} ", i);
    dump += fmt::format("| {} {} {} {} {} [{}]", l.printedSize().x, l.printedSize().y, l.finalFontSize(), l.width(),
                        l.height(), l.processedText());
    std::vector<Vector2> centres;
    std::vector<int32_t> indices;
    l.GetCharacterPositions(centres, indices);
    for (size_t i = 0; i < centres.size(); ++i) {
      add(centres[i].x), add(centres[i].y);
      const Vector3 at = l.transform()->TransformPoint({centres[i].x, centres[i].y, 0});
      dump += fmt::format("{}:{}:{}:{} ", indices[i], l.GetCharacterIndexAtPosition(at, true),
                          l.GetProcessedIndexAtPosition(at, false), l.GetUrlAtPosition(at));
    }
    for (const std::string& link : l.links()) dump += link + ",";
    dump += "\n";
  };
  std::vector<Label*> labels;
  for (int n = 0; n < 80; ++n) {
    std::string text;
    for (int k = pick(14); k >= 0; --k) text += pieces[pick(static_cast<int>(std::size(pieces)))];
    const auto overflow = static_cast<Label::Overflow>(pick(4));
    Label* l = MakeLabel(text, 10 + pick(120), 10 + pick(60), overflow);
    l->set_alignment(static_cast<Label::Alignment>(pick(3)));
    l->set_pivot(static_cast<Pivot>(pick(9)));
    l->set_fontSize(8 + pick(20));
    if (pick(3) == 0) l->set_spacingX(pick(5) - 2);
    if (pick(3) == 0) l->set_spacingY(pick(5) - 2);
    if (pick(4) == 0) l->set_maxLineCount(1 + pick(3));
    if (pick(4) == 0) l->set_overflowWidth(20 + pick(60));
    if (pick(5) == 0) l->set_supportEncoding(false);
    l->set_effectStyle(static_cast<Label::Effect>(pick(4)));
    l->set_effectDistance({0.3f + static_cast<float>(pick(3)), 1.7f - static_cast<float>(pick(2))});
    l->set_effectColor(Color(0.2f, 0.4f, 0.9f, 0.6f));
    if (pick(3) == 0) {
      l->set_applyGradient(true);
      l->set_gradientBottom(Color(0.1f, 0.5f, 0.3f, 0.8f));
    }
    if (pick(2) == 0) l->set_color(Color(0.9f, 0.7f, 0.5f, 0.75f));
    labels.push_back(l);
  }
  Frame();
  for (const Label* l : labels) report(*l);
  // Refills without a new text: a new pivot, colour or size.
  for (size_t n = 0; n < labels.size(); ++n) {
    Label* l = labels[n];
    switch (n % 4) {
      case 0: l->set_pivot(static_cast<Pivot>((static_cast<int>(l->pivot()) + 4) % 9)); break;
      case 1: l->set_color(Color(0.3f, 1, 1, 0.5f)); break;
      case 2: l->set_width(l->width() + 17); break;
      case 3: l->set_height(l->height() + 9); break;
    }
  }
  Frame();
  for (const Label* l : labels) report(*l);
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char ch : dump) hash = (hash ^ ch) * 1099511628211ull;
  if (hash != 0x814337d877bf344eull) {
    const std::string path = ::testing::TempDir() + "label_layouts.txt";
    std::ofstream(path) << dump;
    ADD_FAILURE() << fmt::format("hash {:#x} of {} bytes; the dump is in {}", hash, dump.size(), path);
  }
}

TEST(LabelMarkup, ParsesTagsAndLeavesOtherBracketsAsText) {
  struct Case { const char* text; std::u32string drawn; };
  const Case cases[] = {
      {"[00ff00]x[-]y", U"xy"},
      {"[-][-]z", U"z"},              // more closes than opens
      {"[zz0000]a", U"[zz0000]a"},     // not hex
      {"[url=a]b", U"b"},              // an unclosed link still starts one
      {"[url=a b", U"[url=a b"},       // no closing bracket: text
      {"[ff0000", U"[ff0000"},
      {"\xff\xfe", U"\ufffd\ufffd"},    // malformed UTF-8
      // Several-byte characters in and around tags.
      {"[00ff00]\xC3\xA9[-]\xE2\x82\xAC", U"\u00e9\u20ac"},
      {"[ff00\xC3\xA9]a", U"[ff00\u00e9]a"},
      {"[url=\xC3\xA9]b[/url]c", U"bc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MarkedText m = ParseMarkup(c.text, true, Color32(1, 2, 3, 4));
    std::u32string drawn;
    for (const MarkedChar& mc : m.chars) drawn.push_back(mc.c);
    EXPECT_EQ(drawn, c.drawn);
  }
  MarkedText m = ParseMarkup("[00FF00]x[-]y", true, Color32(1, 2, 3, 4));
  EXPECT_EQ(m.chars[0].color, Color32(0, 255, 0, 4));
  EXPECT_EQ(m.chars[1].color, Color32(1, 2, 3, 4));
  // Indices count code points; a link keeps the ASCII of its address.
  MarkedText wide = ParseMarkup("\xC3\xA9[ff0000]x[url=a\xC3\xA9" "b]y", true, Color32(1, 2, 3, 4));
  ASSERT_EQ(wide.chars.size(), 3u);
  EXPECT_EQ(wide.chars[1].index, 9);
  EXPECT_EQ(wide.chars[1].color, Color32(255, 0, 0, 4));
  EXPECT_EQ(wide.chars[2].index, 19);
  EXPECT_EQ(wide.links, std::vector<std::string>{"ab"});
}

// Reading by runs gives every drawn character with the colour, link and index that
// reading one at a time gives, and the same links, the reader's flags telling
// whether a tag (one of another colour) was read.
TEST(LabelMarkup, RunsReadWhatCharactersRead) {
  struct Case {
    std::u32string text;
    bool markup, tagged, recoloured;
  };
  const Case cases[] = {
      {U"plain text", true, false, false},
      {U"[zz]a[b", true, false, false},                          // brackets that open no tag
      {U"[ff0000][00ff00]ab[-]c[-][-]", true, true, true},       // tags side by side, more closes
      {U"[url=x]a[/url][url=y][b[/url]", true, true, false},      // links, a bracket after a tag
      {U"[FFFFFF]w[-]", true, true, false},                      // a tag of the base colour
      {U"[ff0000]a\n[b", false, false, false},                  // markup off: all drawn
      {U"[url=a", true, false, false},
      {U"\u00e9[00ff00]\u20ac[", true, true, true},
      {U"", true, false, false},
  };
  const Color32 base(255, 255, 255, 255);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(fmt::format("case {}", k));
    std::vector<std::string> oneLinks, runLinks;
    std::vector<MarkedChar> one;
    MarkupReader<std::u32string_view> chars(c.text, c.markup, base, oneLinks);
    for (MarkedChar mc; chars.Next(mc);) one.push_back(mc);
    std::vector<MarkedChar> runs;
    MarkupReader<std::u32string_view> reader(c.text, c.markup, base, runLinks);
    for (MarkupReader<std::u32string_view>::Run run; reader.NextRun(run);) {
      EXPECT_LT(run.begin, run.end);
      for (size_t i = run.begin; i < run.end; ++i) {
        runs.push_back({c.text[i], static_cast<int32_t>(i), run.colour, run.link});
      }
    }
    ASSERT_EQ(runs.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
      EXPECT_EQ(runs[i].c, one[i].c);
      EXPECT_EQ(runs[i].index, one[i].index);
      EXPECT_EQ(runs[i].color, one[i].color);
      EXPECT_EQ(runs[i].link, one[i].link);
    }
    EXPECT_EQ(runLinks, oneLinks);
    EXPECT_EQ(reader.tagged(), c.tagged);
    EXPECT_EQ(reader.recoloured(), c.recoloured);
  }
}

// The test reads words, the last one overlapping: a byte of any value at any place
// of any length, short texts included, must be seen.
TEST(LabelMarkup, AsciiTestSeesEveryByte) {
  for (size_t n = 0; n <= 24; ++n) {
    const std::string plain(n, 'a');
    EXPECT_TRUE(IsAscii(plain)) << n;
    for (size_t at = 0; at < n; ++at) {
      for (const char high : {'\x80', '\xff'}) {
        std::string text = plain;
        text[at] = high;
        EXPECT_FALSE(IsAscii(text)) << n << " " << at;
        // Only the view is read, not the bytes after it.
        EXPECT_TRUE(IsAscii(std::string_view(text).substr(0, at))) << n << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace toolkit
