/*
 * Turns a UTF-8 text into labels and runs a timed pass of tweens over them. Change throws the old
 * labels away and builds new ones, either a single label for style None or one for each drawn
 * character at the positions WordLayout computes. Play gives every character label a fresh,
 * disabled tweener and resets playIndex and deltaTime; Update then starts the tweeners one at a
 * time. In the per-character case texts has one slot for each code point, empty for a newline or
 * NUL, so text, positions and playIndex share the same index. isPlay outlives a rebuild, which is
 * how Change knows to start the pass again.
 */
#include "widgets/effects/word_effect.h"

#include <algorithm>

#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "util/string_util.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using toolkit::Pivot;

ENGINE_DEFINE_TYPE(WordEffect, "Orlith.WordEffect", "Orlith.Widgets")
ENGINE_DEFINE_ENUM(WordEffect::EffectStyle, "Orlith.WordEffect.EffectStyle", "Orlith.Widgets",
                   {"None", WordEffect::EffectStyle::None}, {"Upper", WordEffect::EffectStyle::Upper},
                   {"Right", WordEffect::EffectStyle::Right}, {"Left", WordEffect::EffectStyle::Left},
                   {"UpperRight", WordEffect::EffectStyle::UpperRight},
                   {"UpperLeft", WordEffect::EffectStyle::UpperLeft},
                   {"Amplification", WordEffect::EffectStyle::Amplification},
                   {"Fade", WordEffect::EffectStyle::Fade})

ENGINE_REFLECT(WordEffect) {
  r.Field("font", &WordEffect::font);
  r.Field("fontSize", &WordEffect::fontSize);
  r.Field("text", &WordEffect::text);
  r.Field("width", &WordEffect::width);
  r.Field("color", &WordEffect::color);
  r.Field("effect", &WordEffect::effect);
  r.Field("sleep", &WordEffect::sleep);
  r.Field("rate", &WordEffect::rate);
  r.Field("sTime", &WordEffect::sTime);
  r.Field("pivot", &WordEffect::pivot);
  r.Field("depth", &WordEffect::depth);
  r.Field("vertical", &WordEffect::vertical);
  r.Field("lineSpace", &WordEffect::lineSpace);
}

// ---- layout

namespace {

// Pivot columns (0 left, 1 middle, 2 right) and rows (0 top, 1 middle, 2 bottom).
int Column(Pivot p) { return static_cast<int>(p) % 3; }
// With Column above, a pivot value of 5 gives column 2 and row 1: the right edge at middle height.
int Row(Pivot p) { return static_cast<int>(p) / 3; }

// The shared walk of both layouts, flat: each line (column) is its entries, then
// its length; `ends` holds the index of each line's length.
struct Lines {
  // With every character 10 wide, "ab", a newline and "c" give entries 10, 10, 0, 20, 10, 10 and
  // ends 3, 5: the values at 3 and 5 are the line lengths.
  std::vector<float> entries;
  std::vector<size_t> ends;
};

// Breaks between characters, not words. The longest line is only ever raised into `longest`, so
// the caller must set it to 0 first, as both layouts do by clearing size.
template <class Extent>
Lines Walk(const std::u32string& text, float limit, Extent extent, float& longest) {
  Lines lines;
  // Room for the characters plus a length for about every fourth one; more lines than that only
  // cost a reallocation.
  lines.entries.reserve(text.size() + text.size() / 4 + 2);
  float s = 0;
  const auto close = [&] {
    longest = std::max(longest, s);
    lines.ends.push_back(lines.entries.size());
    lines.entries.push_back(s);
    s = 0;
  };
  for (char32_t c : text) {
    if (c == U'\n') {
      // Keeps one entry for each character, so that position n in the result belongs to character
      // n of the text.
      lines.entries.push_back(0);  // the newline's own entry
      close();
      continue;
    }
    const float a = extent(c);
    // The test is strict, so a line filled exactly to the limit stays whole. With limit 50 and
    // characters 20 wide, the third would reach 60, so the line closes at 40 and that character
    // opens the next one. NUL never causes a break.
    if (c != 0 && limit > 0 && s + a > limit) close();
    lines.entries.push_back(a);
    s += a;
  }
  // The last line has no newline to close it. A text that ends in a newline therefore gets a final
  // empty line, which counts towards the block's size.
  close();
  return lines;
}

// Each line's entries but its length, with the line's index and length.
template <class Each>
void ForEachLine(const Lines& lines, Each each) {
  size_t begin = 0;
  for (size_t l = 0; l < lines.ends.size(); ++l) {
    const size_t end = lines.ends[l];
    // The end pointer is the address of the line's length, an element that exists even for an
    // empty line, where both pointers are equal.
    each(static_cast<int32_t>(l), lines.entries[end], &lines.entries[begin], &lines.entries[end]);
    begin = end + 1;
  }
}

// Gaps lie only between lines: three lines of size 24 with spacing 4 take 3 * 24 + 2 * 4 = 80. The
// count is at least 1, because Walk closes a line even when it meets no newline.
float Across(size_t lineCount, int32_t fontSize, float lineSpace) {
  const float k = static_cast<float>(lineCount - 1);
  return (k + 1) * static_cast<float>(fontSize) + k * lineSpace;
}

}  // namespace

// Gives the left end of a line and its middle height, with the pivot at the origin and y pointing
// up. Two lines of size 20 with spacing 4 are 44 high; with a middle pivot top is 22, so the lines
// sit at 22 - 10 = 12 and 22 - 30 - 4 = -12.
Vector2 WordLayout::InitPos(float lineWidth, float height, int32_t lineIdx) const {
  const float b = (static_cast<float>(lineIdx) + 0.5f) * static_cast<float>(fontSize);
  const float top = Row(pivot) == 0 ? 0 : Row(pivot) == 1 ? height / 2 : height;
  const float x = Column(pivot) == 0 ? 0 : Column(pivot) == 1 ? -lineWidth / 2 : -lineWidth;
  return {x, top - b - lineSpace * static_cast<float>(lineIdx)};
}

// Gives the middle x of a column and its top y; columns run from left to right. Two columns of
// size 20 with spacing 4 are 44 wide, and with a middle pivot they stand at x = -12 and 12.
Vector2 WordLayout::InitVerticalPos(float w, float height, int32_t lineIdx) const {
  const float b = (static_cast<float>(lineIdx) + 0.5f) * static_cast<float>(fontSize);
  const float c = lineSpace * static_cast<float>(lineIdx);
  const float left = Column(pivot) == 0 ? 0 : Column(pivot) == 1 ? w / 2 : w;
  const float y = Row(pivot) == 0 ? 0 : Row(pivot) == 1 ? height / 2 : height;
  return {b + c - left, y};
}

std::vector<Vector2> WordLayout::Horizontal(const std::u32string& text, const Advance& advance32,
                                            Vector2& size) const {
  size = {};
  // One position comes back although there are no characters, so a caller can't take the result's
  // length as the character count.
  if (text.empty()) return {Vector2{}};
  const Lines lines = Walk(
      text, width,
      [&](char32_t c) {
        if (c == 0) return 0.0f;
        // Multiplied in 64 bits so a large size can't overflow, then cut to a whole number: an
        // advance of 17 at size 24 is 408 / 32, which gives 12.
        return static_cast<float>(int64_t{advance32(c)} * fontSize / 32);
      },
      size.x);
  size.y = Across(lines.ends.size(), fontSize, lineSpace);
  std::vector<Vector2> out;
  out.reserve(text.size());
  ForEachLine(lines, [&](int32_t l, float length, const float* e, const float* end) {
    // Each line is placed by its own length, so short lines are centred or right-aligned by
    // themselves under those pivots.
    Vector2 at = InitPos(length, size.y, l);
    for (; e != end; ++e) {
      // Half the advance before and half after puts each position at the character's middle. From
      // x = 0, widths 12 and 8 give 6 and 16.
      at.x += *e / 2;
      out.push_back(at);
      at.x += *e / 2;
    }
  });
  return out;
}

std::vector<Vector2> WordLayout::Vertical(const std::u32string& text, Vector2& size) const {
  size = {};
  if (text.empty()) return {Vector2{}};
  const float cell = static_cast<float>(fontSize);
  // NUL takes a cell here, unlike in lines.
  std::u32string cells = text;
  std::replace(cells.begin(), cells.end(), U'\0', U' ');
  // Here width limits the column's height: with size 24 and width 100 a column holds four
  // characters, as a fifth would make 120.
  const Lines columns = Walk(cells, width, [&](char32_t) { return cell; }, size.y);
  size.x = Across(columns.ends.size(), fontSize, lineSpace);
  std::vector<Vector2> out;
  out.reserve(text.size());
  ForEachLine(columns, [&](int32_t l, float length, const float* e, const float* end) {
    // The column's own length is passed, not the block's height, so a short column is aligned by
    // itself.
    Vector2 at = InitVerticalPos(size.x, length, l);
    for (; e != end; ++e) {
      at.y -= *e / 2;
      out.push_back(at);
      at.y -= *e / 2;
    }
  });
  return out;
}

// ---- component

int32_t WordEffect::Advance32(engine::Font* f, const std::string& all, char32_t c) {
  if (!f) return 0;
  engine::CharacterInfo info;
  if (f->GetCharacterInfo(c, info, BASE_SIZE)) return info.advance;
  std::string request = all;
  std::erase(request, '\0');
  // Asks for the whole text rather than just c, so one miss can also serve the characters that
  // follow.
  f->RequestCharactersInTexture(request, BASE_SIZE);
  return f->GetCharacterInfo(c, info, BASE_SIZE) ? info.advance : 0;
}

WordLayout WordEffect::Layout() const { return {fontSize, width, lineSpace, pivot}; }

// Besides returning the positions, this overwrites size with the block's extent, as the vertical
// variant does.
std::vector<Vector2> WordEffect::GetLayout() {
  engine::Font* f = font.Get();
  return Layout().Horizontal(
      zorv::util::DecodeUtf8(text), [&](char32_t c) { return Advance32(f, text, c); }, size);
}

std::vector<Vector2> WordEffect::GetLayoutVertical() { return Layout().Vertical(zorv::util::DecodeUtf8(text), size); }

engine::Transform* WordEffect::CachedTransform() {
  if (!trans) trans = Ref<engine::Transform>(transform());
  return trans.Get();
}

void WordEffect::set_Font(Ref<engine::Font> f) { Rebuild(font, std::move(f)); }
void WordEffect::set_FontSize(int32_t v) { Rebuild(fontSize, v); }
void WordEffect::set_MaxWidth(float v) { Rebuild(width, v); }
void WordEffect::set_LineSpace(float v) { Rebuild(lineSpace, v); }
void WordEffect::set_Vertical(bool v) { Rebuild(vertical, v); }
void WordEffect::set_Effect(EffectStyle v) { Rebuild(effect, v); }
void WordEffect::set_Pivot(toolkit::Pivot v) { Rebuild(pivot, v); }

void WordEffect::set_Text(std::string v) {
  if (v == text) return;
  text = std::move(v);
  Change();
  // Change restarts a pass only if isPlay is already set; this call starts one for a new text even
  // when none was running.
  if (engine::Application::isPlaying()) Play();
}

void WordEffect::set_Color(engine::Color c) {
  const float dr = c.r - color.r, dg = c.g - color.g, db = c.b - color.b, da = c.a - color.a;
  // Compares the squared distance, so colours less than about 0.00001 apart count as equal. One
  // step of an 8-bit channel is about 0.004 and passes. The labels are recoloured in place,
  // without a rebuild.
  if (dr * dr + dg * dg + db * db + da * da < 1e-10f) return;
  color = c;
  for (auto& label : texts) {
    if (label) label->set_color(c);
  }
}

void WordEffect::set_Depth(int32_t d) {
  if (d == depth) return;
  depth = d;
  for (auto& label : texts) {
    if (label) label->set_depth(d);
  }
}

void WordEffect::Clear() {
  Dispose();
  text.clear();
}

void WordEffect::Dispose() {
  StopAllCoroutines();
  size = {};
  if (texts.empty()) return;
  for (auto& label : texts) {
    if (!label) continue;
    // Detached first, so the old label leaves this object's children right away and doesn't depend
    // on when Destroy takes effect.
    label->transform()->SetParent(nullptr, false);
    engine::Destroy(label->gameObject());
  }
  texts.clear();
}

void WordEffect::Change() {
  // The font has to be set before the text: without one, Clear empties the text as well as the
  // labels.
  if (!font || text.empty()) {
    Clear();
    return;
  }
  Dispose();
  const auto dress = [this](toolkit::Label* l, toolkit::Label::Overflow overflow, int32_t size) {
    l->set_overflowMethod(overflow);
    l->set_trueTypeFont(font);
    l->set_fontSize(size);
    l->set_supportEncoding(false);
    l->set_color(color);
    l->set_depth(depth);
  };
  // The single label does its own wrapping, so vertical and lineSpace have no effect in this
  // style, and size comes from the label instead of WordLayout.
  if (effect == EffectStyle::None) {
    Ref<toolkit::Label> l = ToolkitExtend::AddWidget<toolkit::Label>(gameObject(), "text");
    if (!l) return;
    dress(l.Get(), width > 0 ? toolkit::Label::Overflow::ResizeHeight : toolkit::Label::Overflow::ResizeFreely,
          fontSize);
    l->set_pivot(pivot);
    l->set_width(static_cast<int32_t>(width));
    l->set_text(text);
    l->transform()->set_localPosition({0, 0, 0});
    l->MarkAsChanged();
    size = l->printedSize();
    texts = {l};
    return;
  }
  const std::u32string chars = zorv::util::DecodeUtf8(text);
  const std::vector<Vector2> at = vertical ? GetLayoutVertical() : GetLayout();
  // Sized for all characters up front; slots skipped below stay empty, and every loop over texts
  // has to test for that.
  texts.assign(chars.size(), {});
  for (size_t n = 0; n < chars.size() && n < at.size(); ++n) {
    if (chars[n] == 0 || chars[n] == U'\n') continue;
    Ref<toolkit::Label> l = ToolkitExtend::AddWidget<toolkit::Label>(gameObject(), "word_" + std::to_string(n));
    if (!l) continue;
    // The glyph is set at BASE_SIZE, the size its advance was measured at, and confined to a
    // square of fontSize, the cell the layout worked with.
    dress(l.Get(), toolkit::Label::Overflow::ShrinkContent, BASE_SIZE);
    l->set_maxLineCount(1);
    l->set_width(fontSize);
    l->set_height(fontSize);
    l->transform()->set_localPosition({at[n].x, at[n].y, 0});
    std::string one;
    zorv::util::AppendUtf8(one, chars[n]);
    l->set_text(std::move(one));
    l->MarkAsChanged();
    texts[n] = l;
  }
  if (engine::Application::isPlaying() && isPlay) Play();
}

void WordEffect::AddTween(toolkit::Label* label) {
  engine::GameObject* go = label->gameObject();
  // The resting position becomes the tween's `from`, which Play reads back to undo a move that was
  // cut short.
  const Vector3 p = label->transform()->localPosition();
  const auto shape = [this](toolkit::Tweener* t) {
    t->duration = sTime;
    t->method = toolkit::Tweener::Method::EaseInOut;
    t->style = toolkit::Tweener::Style::PingPongOnce;
    t->set_enabled(false);
  };
  const auto move = [&](float dx, float dy) {
    toolkit::TweenPosition* t = go->AddComponent<toolkit::TweenPosition>().Get();
    t->from = p;
    t->to = {p.x + dx, p.y + dy, p.z};
    shape(t);
  };
  switch (effect) {
    case EffectStyle::Upper: move(0, 10); break;
    case EffectStyle::Right: move(10, 0); break;
    case EffectStyle::Left: move(-10, 0); break;
    case EffectStyle::UpperRight: move(5, 10); break;
    case EffectStyle::UpperLeft: move(-5, 10); break;
    case EffectStyle::Amplification: {
      toolkit::TweenScale* t = go->AddComponent<toolkit::TweenScale>().Get();
      const Vector3 s = label->transform()->localScale();
      t->from = s;
      t->to = {1.5f * s.x, 1.5f * s.y, s.z};
      shape(t);
      break;
    }
    // Starts later than the label appears, so the label is made transparent now. It runs one way
    // only, leaving the character shown.
    case EffectStyle::Fade: {
      toolkit::TweenAlpha* t = go->AddComponent<toolkit::TweenAlpha>().Get();
      t->from = 0;
      t->to = 1;
      t->duration = sTime;
      t->method = toolkit::Tweener::Method::Linear;
      t->style = toolkit::Tweener::Style::Once;
      t->set_enabled(false);
      label->set_color({color.r, color.g, color.b, 0});
      break;
    }
    case EffectStyle::None: break;
  }
}

void WordEffect::Play() {
  if (text.empty()) {
    Clear();
    return;
  }
  // Change may call Play itself when isPlay is set, but by then texts is filled, so the nesting
  // ends there.
  if (texts.empty()) Change();
  StopAllCoroutines();
  if (effect == EffectStyle::None) return;
  for (auto& label : texts) {
    if (!label) continue;
    std::vector<Ref<toolkit::Tweener>> old;
    label->gameObject()->GetComponents(old);
    for (auto& t : old) {
      // Put back before AddTween reads the position as its new base. A character replayed at 6
      // units into a hop would otherwise take 6 as its rest and drift further on each replay.
      if (auto* p = dynamic_cast<toolkit::TweenPosition*>(t.Get())) label->transform()->set_localPosition(p->from);
      if (auto* s = dynamic_cast<toolkit::TweenScale*>(t.Get())) label->transform()->set_localScale(s->from);
      // At once: a dying tweener must not be the one the pass plays.
      engine::DestroyImmediate(t);
    }
    AddTween(label.Get());
  }
  playIndex = 0;
  deltaTime = 0;
  isPlay = true;
}

void WordEffect::Update() {
  if (!isPlay || texts.empty()) return;
  const int32_t n = static_cast<int32_t>(texts.size());
  const float dt = engine::Time::deltaTime();
  if (playIndex < n) {
    // The wait also comes before the first character. With rate 0.1 and frames of 0.04, a
    // character starts on every fourth frame; with rate 0, on every frame.
    if (deltaTime >= rate) {
      if (toolkit::Label* l = texts[static_cast<size_t>(playIndex)].Get()) {
        if (Ref<toolkit::Tweener> t = l->GetComponent<toolkit::Tweener>()) t->PlayForward();
      }
      // An empty slot uses up its turn too, so a newline shows as a pause of one step.
      ++playIndex;
      deltaTime = 0;
    } else {
      deltaTime += dt;
    }
    return;
  }
  // Without a positive sleep the pass runs once. Clearing isPlay also keeps a later Change from
  // replaying it.
  if (!(sleep > 0)) {
    isPlay = false;
  } else if (deltaTime >= sleep + rate) {
    // Reached sleep + rate after the last turn: 1.1 seconds with the default values. The first
    // character then waits rate again.
    playIndex = 0;
    deltaTime = 0;
    // The moves and the swell run back to their start by themselves; a faded-in character stays
    // shown and has to be hidden before the next pass.
    if (effect != EffectStyle::Fade) return;
    for (auto& label : texts) {
      if (!label) continue;
      if (Ref<toolkit::Tweener> t = label->GetComponent<toolkit::Tweener>()) {
        t->ResetToBeginning();
        t->set_enabled(false);
      }
      label->set_color({color.r, color.g, color.b, 0});
    }
  } else {
    deltaTime += dt;
  }
}

}  // namespace orlith
