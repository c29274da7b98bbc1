/*
 * Turns immediate-mode GUI calls into a list of controls and a list of draw commands, and later
 * into draw items. The layout calls share one State through Pass, which starts the lists anew when
 * the frame or pass number changes. A pressable control measures its text, takes a rect with
 * Place, tests it with Pressed, then adds itself through AddCmd and Record. The callback
 * registered in S() moves the lists to published and drawn, and BuildItems turns the commands into
 * quads. Begin and End calls must pair up within one pass, because the group stacks are emptied
 * between passes.
 */
#include "platform/engine/gui/gui.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "platform/engine/assets/material.h"
#include "platform/engine/font.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/render/draw_item.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "util/string_util.h"

namespace engine {

// Declared here because BuildItems needs it before its definition; a declaration inside the
// unnamed namespace would name a different function.
std::string PlainTextOf(std::string_view rich);

namespace {

constexpr float kSpacing = 4;
constexpr float kPadding = 6;
constexpr float kTitleHeight = 20;
constexpr float kScrollBar = 8;

const Color32 kWindowColor{38, 38, 42, 235};
const Color32 kTitleColor{58, 58, 66, 255};
const Color32 kBoxColor{24, 24, 28, 220};
const Color32 kButtonColor{78, 78, 88, 255};
const Color32 kOnColor{70, 120, 200, 255};
const Color32 kTextColor{235, 235, 235, 255};

struct Group {
  bool horizontal = false;
  Rect area;  // where children go; height may be infinite inside a scroll view
  Vector2 cursor;
  float cross = 0;  // largest child across the direction of travel
};

struct Scroll {
  Rect view;
  Vector2 position;
  size_t ordinal = 0;
  float top = 0;  // content origin
};

struct Cmd {
  bool text = false;
  Rect rect;  // top-left origin
  Color32 color;
  std::string label;
  bool clipped = false;
  Rect clip;
};

struct State {
  int64_t passKey = -1;
  std::vector<Group> groups;
  std::vector<Scroll> scrolls;
  // `controls` and `cmds` belong to the pass being recorded; `published` and `drawn` hold the last
  // finished frame, so a reader does not see half a pass.
  std::vector<Gui::Control> controls, published;
  std::vector<Cmd> cmds, drawn;
  std::vector<float> extents, nextExtents;  // content heights of scroll views by ordinal
  size_t scrollOrdinal = 0;
  // The frame whose click was already taken; `wheelFrame` does the same for the wheel. They stop a
  // second control or pass from using the same input.
  int32_t pressFrame = -1;
  int32_t wheelFrame = -1;
  int source = 0;
};

Ref<Font> GuiFont() { return Font::GetBuiltin("Arial.ttf"); }

// Characters the built-in font lacks (the product's Chinese labels) come from a CJK
// font where the system has one; without it they are left out.
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Looks for the file once and remembers a miss. It tries again only when a font had been loaded
// and its object has since died: Raw still set, Live no longer.
Ref<Font> FallbackFont() {
  static Ref<Font> font;
  static bool tried = false;
  if (!tried || (font.Raw() && !font.Live())) {
    tried = true;
    std::error_code ec;
    font = std::filesystem::exists(kFallbackFile, ec) ? Font::Load(kFallbackFile) : Ref<Font>();
  }
  return font;
}

// The font that draws `c`, or null.
Font* FontFor(char32_t c, const Ref<Font>& main, const Ref<Font>& extra) {
  if (main.Live() && main->HasCharacter(c)) return main.Get();
  if (extra.Live() && extra->HasCharacter(c)) return extra.Get();
  return nullptr;
}

void BuildItems(State& s, std::vector<DrawItem>& out);

// Creates the state on first use and registers the render callback once. The object is never
// deleted, so the callback can still use it while other statics are being destroyed.
State& S() {
  static auto* state = new State();
  if (state->source == 0) {
    state->source = RenderFrame::AddSource([](std::vector<DrawItem>* out) {
      State& s = *state;
      // What the frame's last pass recorded is what counts.
      s.published = std::move(s.controls);
      s.drawn = std::move(s.cmds);
      s.controls.clear();
      s.cmds.clear();
      // A pass without scroll views leaves the old heights in place, so a view that comes back can
      // clamp against them.
      if (!s.nextExtents.empty()) s.extents = s.nextExtents;
      s.passKey = -1;
      s.groups.clear();
      s.scrolls.clear();
      if (out) BuildItems(s, *out);
    });
  }
  return *state;
}

// Starts a new recording when a new pass (or frame) makes its first call.
State& Pass() {
  State& s = S();
  Player* p = Player::Current();
  // Frame and pass share one number: frame 10, pass 2 gives 10 * 64 + 2 = 642, and frame 11 begins
  // at 704. Keys stay distinct while pass indices are below 64. No player, or a negative index,
  // counts as pass 0.
  int64_t key = static_cast<int64_t>(Time::frameCount()) * 64 + (p ? std::max(p->guiPassIndex(), 0) : 0);
  if (key != s.passKey) {
    s.passKey = key;
    s.controls.clear();
    s.cmds.clear();
    s.groups.clear();
    s.scrolls.clear();
    s.scrollOrdinal = 0;
    s.nextExtents.clear();
  }
  return s;
}

// Input counts y up from the bottom, the layout down from the top: on a screen 600 high, a pointer
// at y 580 becomes 20.
Vector2 Pointer() {
  Vector3 m = Input::mousePosition();
  return Vector2(m.x, static_cast<float>(Screen::height()) - m.y);
}

bool InClip(const State& s, Vector2 point) { return s.scrolls.empty() || s.scrolls.back().view.Contains(point); }

// A rect counts only when its full height fits: in a view from y 100 to 300, a row from 290 to 310
// is not visible. The half pixel absorbs rounding from fractional scroll positions.
bool Visible(const State& s, const Rect& r) {
  if (s.scrolls.empty()) return true;
  const Rect& v = s.scrolls.back().view;
  return r.yMin() >= v.yMin() - 0.5f && r.yMax() <= v.yMax() + 0.5f;
}

bool Pressed(State& s, const Rect& r) {
  if (!Input::GetMouseButtonDown(0) || s.pressFrame == Time::frameCount()) return false;
  Vector2 p = Pointer();
  if (!r.Contains(p) || !InClip(s, p) || !Visible(s, r)) return false;
  // Marked only after a hit, so a miss leaves the click for the controls still to come. Where two
  // controls overlap, the earlier call wins.
  s.pressFrame = Time::frameCount();
  return true;
}

void AddCmd(State& s, bool text, const Rect& r, Color32 color, std::string_view label = {}) {
  // Skipping the command does not disturb the layout, because the cursor moves in Place and not
  // here.
  if (!Visible(s, r)) return;
  Cmd c;
  c.text = text;
  c.rect = r;
  c.color = color;
  // Copied, since the caller's string may be gone by the time the frame is drawn.
  c.label = std::string(label);
  if (!s.scrolls.empty()) {
    c.clipped = true;
    c.clip = s.scrolls.back().view;
  }
  s.cmds.push_back(std::move(c));
}

// Unlike AddCmd, this keeps rows that are scrolled out of view, with `shown` false, so they can
// still be found.
void Record(State& s, Gui::Kind kind, std::string_view label, bool state, const Rect& r) {
  s.controls.push_back({kind, std::string(label), state, r, Visible(s, r)});
}

// Outside any window, controls go from the screen's top-left corner.
void EnsureRoot(State& s) {
  // Window empties the stack when it ends, so controls after a window start again at (0, 0) in a
  // fresh root.
  if (!s.groups.empty()) return;
  Group g;
  g.area = Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  g.cursor = Vector2(0, 0);
  s.groups.push_back(g);
}

// The next rect of the current group; width or height 0 fill what the group has.
Rect Place(State& s, float w, float h) {
  EnsureRoot(s);
  Group& g = s.groups.back();
  if (w <= 0) w = std::max(g.area.xMax() - g.cursor.x, 0.0f);
  // Inside a scroll view the bottom is infinite and there is nothing finite to fill, so the child
  // gets one line.
  if (h <= 0) h = std::isfinite(g.area.yMax()) ? std::max(g.area.yMax() - g.cursor.y, 0.0f) : Gui::kLineHeight;
  Rect r(g.cursor.x, g.cursor.y, w, h);
  if (g.horizontal) {
    g.cursor.x += w + kSpacing;
    g.cross = std::max(g.cross, h);
  } else {
    g.cursor.y += h + kSpacing;
    g.cross = std::max(g.cross, w);
  }
  return r;
}

// Opens the group at the parent's cursor without moving it; EndGroup moves it once the group's
// size is known.
void BeginGroup(State& s, bool horizontal, std::string_view style) {
  const bool box = style == "box";
  Group g;
  g.horizontal = horizontal;
  EnsureRoot(s);
  // This reference holds only until the push_back below, which may move the vector's storage.
  const Group& parent = s.groups.back();
  float right = parent.area.xMax();
  float bottom = parent.area.yMax();
  g.area = Rect(parent.cursor.x, parent.cursor.y, std::max(right - parent.cursor.x, 0.0f),
                std::isfinite(bottom) ? std::max(bottom - parent.cursor.y, 0.0f) : std::numeric_limits<float>::infinity());
  if (box) {
    // A box fills the rest of its parent: its background is drawn before its content.
    Rect r = g.area;
    if (!std::isfinite(r.height)) r.height = Gui::kLineHeight;
    AddCmd(s, false, r, kBoxColor);
    Record(s, Gui::Kind::Box, style, false, r);
    g.area = Rect(r.x + kSpacing, r.y + kSpacing, std::max(r.width - 2 * kSpacing, 0.0f),
                  std::max(r.height - 2 * kSpacing, 0.0f));
  }
  g.cursor = g.area.position();
  s.groups.push_back(g);
  s.groups.back().cross = box ? -1 : 0;  // -1 marks a box group
}

void EndGroup(State& s, bool horizontal) {
  // The bottom group, a root or a window's content, is not closed here. A mismatched end is logged
  // and leaves the stack as it was.
  if (s.groups.size() < 2 || s.groups.back().horizontal != horizontal) {
    Log::Error(horizontal ? "Gui.EndHorizontal without BeginHorizontal" : "Gui.EndVertical without BeginVertical");
    return;
  }
  Group g = s.groups.back();
  s.groups.pop_back();
  float w, h;
  if (g.cross < 0) {  // a box took the rest of its parent
    w = g.area.width + 2 * kSpacing;
    h = std::isfinite(g.area.height) ? g.area.height + 2 * kSpacing : Gui::kLineHeight;
  } else if (g.horizontal) {
    // Takes off the gap after the last child: widths 60 and 80 leave the cursor 60 + 4 + 80 + 4 =
    // 148 along, so the row is 144 wide. An empty group would give -4, hence the floor at 0.
    w = std::max(g.cursor.x - g.area.x - kSpacing, 0.0f);
    h = g.cross;
  } else {
    w = g.cross;
    h = std::max(g.cursor.y - g.area.y - kSpacing, 0.0f);
  }
  Group& parent = s.groups.back();
  if (parent.horizontal) {
    parent.cursor.x += w + kSpacing;
    parent.cross = parent.cross < 0 ? parent.cross : std::max(parent.cross, h);
  } else {
    parent.cursor.y += h + kSpacing;
    parent.cross = parent.cross < 0 ? parent.cross : std::max(parent.cross, w);
  }
}

// The glyphs of a text that `only` draws, as quads into the item; the pen moves
// over every glyph whichever font draws it. The text's top-left is the rect's.
// True when some glyph belongs to another font.
bool AppendText(const Ref<Font>& main, const Ref<Font>& extra, const Font* only, const Cmd& c, DrawItem& item,
                float targetHeight) {
  const int32_t size = Gui::kFontSize;
  const float ascent = static_cast<float>(main.Live() ? main->ascent(size) : size);
  float x = c.rect.x + kPadding * 0.5f, line = c.rect.y;
  // One line in a tall box sits in its middle.
  if (c.label.find('\n') == std::string::npos && c.rect.height > Gui::kLineHeight) {
    line = c.rect.y + (c.rect.height - Gui::kLineHeight) * 0.5f;
  }
  const float top = (Gui::kLineHeight - static_cast<float>(size)) * 0.5f;
  bool others = false;
  CharacterInfo ci;
  for (const RichRun& run : ParseRichColor(c.label, c.color)) {
    for (char32_t ch : zorv::util::DecodeUtf8(run.text)) {
      if (ch == U'\n') {
        line += Gui::kLineHeight;
        x = c.rect.x + kPadding * 0.5f;
        continue;
      }
      Font* font = FontFor(ch, main, extra);
      // A character that neither font can supply takes no room, just as in TextSize, so measured
      // and drawn widths agree.
      if (!font || !font->GetCharacterInfo(ch, ci, size)) continue;
      const float base = line + top + ascent;  // baseline, y down
      const float x0 = x + static_cast<float>(ci.minX), x1 = x + static_cast<float>(ci.maxX);
      // Draw items have y up, so the baseline is flipped against the target height; y0 is the
      // glyph's top edge and y1 its bottom.
      const float y0 = targetHeight - (base - static_cast<float>(ci.maxY));
      const float y1 = targetHeight - (base - static_cast<float>(ci.minY));
      // The pen moves before glyphs are filtered by font, so two calls with different fonts
      // interleave their glyphs on one line without overlap.
      x += static_cast<float>(ci.advance);
      if (font != only) {
        others = true;
        continue;
      }
      // A space has an advance but no area, so it adds no quad.
      if (ci.maxX <= ci.minX) continue;
      const int32_t k = static_cast<int32_t>(item.vertices.size());
      item.vertices.insert(item.vertices.end(), {Vector3(x0, y0, 0), Vector3(x1, y0, 0), Vector3(x1, y1, 0), Vector3(x0, y1, 0)});
      item.uv0.insert(item.uv0.end(), {Vector4(ci.uvTopLeft.x, ci.uvTopLeft.y, 0, 0), Vector4(ci.uvTopRight.x, ci.uvTopRight.y, 0, 0),
                                       Vector4(ci.uvBottomRight.x, ci.uvBottomRight.y, 0, 0),
                                       Vector4(ci.uvBottomLeft.x, ci.uvBottomLeft.y, 0, 0)});
      item.colors.insert(item.colors.end(), 4, run.color);
      item.indices.insert(item.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    }
  }
  return others;
}

// Joins neighbouring commands of the same kind and clipping into one item, keeping the recorded
// order: box, text, box, text in a single font gives four items.
void BuildItems(State& s, std::vector<DrawItem>& out) {
  if (s.drawn.empty()) return;
  Ref<Font> font = GuiFont();
  Ref<Font> extra = FallbackFont();
  const float height = static_cast<float>(Screen::height());
  // Glyphs first, so the textures the text items carry are complete.
  for (const Cmd& c : s.drawn) {
    if (!c.text) continue;
    const std::string plain = PlainTextOf(c.label);
    if (font.Live()) font->RequestCharactersInTexture(plain, Gui::kFontSize);
    if (extra.Live()) extra->RequestCharactersInTexture(plain, Gui::kFontSize);
  }
  Ref<Material> fontMaterial = font.Live() ? font->material() : Ref<Material>();
  Ref<Material> extraMaterial = extra.Live() ? extra->material() : Ref<Material>();
  DrawItem* item = nullptr;
  // Opens a new item and points `item` at it. The pointer is taken anew each time, because
  // emplace_back may move the earlier items.
  auto start = [&](const Cmd& c, const Ref<Material>& material) {
    out.emplace_back();
    item = &out.back();
    item->sortingOrder = std::numeric_limits<int32_t>::max();
    item->renderQueue = std::numeric_limits<int32_t>::max();
    item->material = material;
    if (c.clipped) {
      item->clip = true;
      // The clip is flipped to y up: with height 600, a view at y 100 that is 200 high gets its
      // lower edge at 600 - 300 = 300.
      item->clipRect = Rect(c.clip.x, height - c.clip.yMax(), c.clip.width, c.clip.height);
    }
  };
  const Cmd* last = nullptr;
  for (const Cmd& c : s.drawn) {
    if (!last || last->text != c.text || last->clipped != c.clipped ||
        (c.clipped && (last->clip.x != c.clip.x || last->clip.y != c.clip.y))) {
      start(c, c.text ? fontMaterial : Ref<Material>());
    }
    last = &c;
    if (c.text) {
      // A false result means no glyph is left for the other font. If the main font is gone, the
      // whole text falls to the other one.
      if (font.Live() && !AppendText(font, extra, font.Get(), c, *item, height)) continue;
      if (!extra.Live()) continue;
      // The other font's glyphs go into an item of their own texture.
      start(c, extraMaterial);
      AppendText(font, extra, extra.Get(), c, *item, height);
      // The current item now carries the other font's material, so the next command has to open
      // its own.
      last = nullptr;
      continue;
    }
    const int32_t k = static_cast<int32_t>(item->vertices.size());
    const float x0 = c.rect.xMin(), x1 = c.rect.xMax(), y0 = height - c.rect.yMax(), y1 = height - c.rect.yMin();
    item->vertices.insert(item->vertices.end(), {Vector3(x0, y0, 0), Vector3(x1, y0, 0), Vector3(x1, y1, 0), Vector3(x0, y1, 0)});
    item->uv0.insert(item->uv0.end(), 4, Vector4(0, 0, 0, 0));
    item->colors.insert(item->colors.end(), 4, c.color);
    item->indices.insert(item->indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
  }
}

void DrawControl(State& s, const Rect& r, Color32 color, std::string_view label) {
  AddCmd(s, false, r, color);
  if (!label.empty()) AddCmd(s, true, r, kTextColor, label);
}

}  // namespace

// Walks the text once with a stack of colours: an opening tag pushes, a closing tag returns to the
// enclosing colour. An unclosed tag colours the rest of the text, and empty text gives no runs.
std::vector<RichRun> ParseRichColor(std::string_view text, Color32 base) {
  std::vector<RichRun> runs;
  std::vector<Color32> stack{base};
  std::string current;
  auto flush = [&] {
    // The run takes the colour on top of the stack, so flush has to come before each push or pop.
    if (!current.empty()) runs.push_back({std::move(current), stack.back()});
    current.clear();
  };
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 8, "<color=#") == 0) {
      size_t end = text.find('>', i);
      // Counts what stands between '#' and '>'. The 8 characters of the prefix contain no '>', so
      // the subtraction cannot go below zero; a missing '>' gives 0, which is rejected.
      size_t digits = end == std::string_view::npos ? 0 : end - (i + 8);
      bool ok = digits == 6 || digits == 8;
      // Alpha starts at 255, so six digits give an opaque colour: "ff8000" becomes 255, 128, 0,
      // 255.
      uint8_t bytes[4] = {0, 0, 0, 255};
      for (size_t d = 0; ok && d < digits; d += 2) {
        int hi = hex(text[i + 8 + d]), lo = hex(text[i + 9 + d]);
        if (hi < 0 || lo < 0) ok = false;
        else bytes[d / 2] = static_cast<uint8_t>(hi * 16 + lo);
      }
      if (ok) {
        flush();
        stack.push_back(Color32(bytes[0], bytes[1], bytes[2], bytes[3]));
        i = end + 1;
        continue;
      }
    } else if (text.compare(i, 8, "</color>") == 0 && stack.size() > 1) {
      flush();
      stack.pop_back();
      i += 8;
      continue;
    }
    // A broken opening tag ends up here too: its '<' is copied and the scan goes on one character
    // later.
    current += text[i++];
  }
  flush();
  return runs;
}

std::string PlainTextOf(std::string_view rich) {
  std::string out;
  for (const RichRun& run : ParseRichColor(rich, Color32(255, 255, 255, 255))) out += run.text;
  return out;
}

std::string Gui::PlainText(std::string_view richText) { return PlainTextOf(richText); }

// The widest line plus padding, by 20 for each line: empty text measures 6 by 20, and one line
// break makes it 40 high.
Vector2 Gui::TextSize(std::string_view richText) {
  std::string plain = PlainTextOf(richText);
  Ref<Font> font = GuiFont();
  Ref<Font> extra = FallbackFont();
  float widest = 0, w = 0;
  int lines = 1;
  if (font.Live()) font->RequestCharactersInTexture(plain, kFontSize);
  if (extra.Live()) extra->RequestCharactersInTexture(plain, kFontSize);
  CharacterInfo ci;
  for (char32_t c : zorv::util::DecodeUtf8(plain)) {
    if (c == U'\n') {
      ++lines;
      w = 0;
      continue;
    }
    Font* f = FontFor(c, font, extra);
    if (f && f->GetCharacterInfo(c, ci, kFontSize)) w += static_cast<float>(ci.advance);
    widest = std::max(widest, w);
  }
  return Vector2(widest + kPadding, kLineHeight * static_cast<float>(lines));
}

Rect Gui::Window(int32_t id, Rect rect, const std::function<void(int32_t)>& content, std::string_view title) {
  State& s = Pass();
  // A window has a layout of its own, so groups or scroll views still open from earlier calls
  // neither shift nor clip it.
  s.groups.clear();
  s.scrolls.clear();
  AddCmd(s, false, rect, kWindowColor);
  Rect bar(rect.x, rect.y, rect.width, kTitleHeight);
  DrawControl(s, bar, kTitleColor, title);
  Record(s, Kind::Window, title, false, rect);
  Group g;
  g.area = Rect(rect.x + kPadding, rect.y + kTitleHeight + kSpacing, std::max(rect.width - 2 * kPadding, 0.0f),
                std::max(rect.height - kTitleHeight - kSpacing - kPadding, 0.0f));
  g.cursor = g.area.position();
  s.groups.push_back(g);
  if (content) content(id);
  s.groups.clear();
  s.scrolls.clear();
  return rect;
}

void Gui::BeginHorizontal(std::string_view style) { BeginGroup(Pass(), true, style); }
void Gui::EndHorizontal() { EndGroup(Pass(), true); }
void Gui::BeginVertical(std::string_view style) { BeginGroup(Pass(), false, style); }
void Gui::EndVertical() { EndGroup(Pass(), false); }

int32_t Gui::Toolbar(int32_t selected, std::span<const std::string> labels, float height) {
  State& s = Pass();
  int32_t result = selected;
  for (size_t i = 0; i < labels.size(); ++i) {
    float w = std::max(TextSize(labels[i]).x + kPadding, 60.0f);
    Rect r = Place(s, w, height);
    // The highlight follows the argument, so a newly pressed tab lights up once the caller passes
    // the result back in.
    bool on = static_cast<int32_t>(i) == selected;
    if (Pressed(s, r)) result = static_cast<int32_t>(i);
    DrawControl(s, r, on ? kOnColor : kButtonColor, labels[i]);
    Record(s, Kind::Tab, labels[i], on, r);
  }
  return result;
}

bool Gui::Button(std::string_view label, float width, float height) {
  State& s = Pass();
  Vector2 size = TextSize(label);
  // Zero is replaced before Place sees it, because Place would stretch the button over the rest of
  // the group.
  Rect r = Place(s, width > 0 ? width : size.x + kPadding, height > 0 ? height : kLineHeight);
  bool pressed = Pressed(s, r);
  DrawControl(s, r, kButtonColor, label);
  Record(s, Kind::Button, label, false, r);
  return pressed;
}

bool Gui::Toggle(bool value, std::string_view label, float width, float height) {
  State& s = Pass();
  Vector2 size = TextSize(label);
  Rect r = Place(s, width > 0 ? width : size.x + kLineHeight, height > 0 ? height : kLineHeight);
  // Flipped before drawing, so the square and the recorded state already show the new value.
  if (Pressed(s, r)) value = !value;
  // A check square, then the text.
  Rect check(r.x + 2, r.y + 3, kLineHeight - 6, kLineHeight - 6);
  AddCmd(s, false, check, value ? kOnColor : kButtonColor);
  if (!label.empty()) AddCmd(s, true, Rect(r.x + kLineHeight - 4, r.y, r.width - kLineHeight + 4, r.height), kTextColor, label);
  Record(s, Kind::Toggle, label, value, r);
  return value;
}

void Gui::Label(std::string_view richText, float width) {
  State& s = Pass();
  Vector2 size = TextSize(richText);
  const bool horizontal = !s.groups.empty() && s.groups.back().horizontal;
  // In a column, width 0 lets the label fill the line; in a row that would leave no room for the
  // controls after it.
  Rect r = Place(s, width > 0 ? width : (horizontal ? size.x : 0), size.y);
  AddCmd(s, true, r, kTextColor, richText);
  Record(s, Kind::Label, richText, false, r);
}

Vector2 Gui::BeginScrollView(Vector2 position) {
  State& s = Pass();
  Rect view = Place(s, 0, 0);
  Scroll sc;
  sc.view = view;
  // Views are matched between frames by the order they open in, so showing or hiding one shifts
  // the heights of those after it until they are measured again.
  sc.ordinal = s.scrollOrdinal++;
  const float extent = sc.ordinal < s.extents.size() ? s.extents[sc.ordinal] : 0.0f;
  const float maxY = std::max(extent - view.height, 0.0f);
  // The first view under the pointer takes the wheel, and later passes of the frame do not add the
  // same movement again. The caller has to keep the returned position.
  if (view.Contains(Pointer()) && s.wheelFrame != Time::frameCount()) {
    const Vector2 wheel = Input::mouseScrollDelta();
    if (wheel.y != 0) {
      s.wheelFrame = Time::frameCount();
      position.y -= wheel.y * kLineHeight;
    }
  }
  position.x = 0;
  // NaN is caught first because clamp would let it through. With 500 of content in a view of 200
  // the limit is 300. Before the first measurement the limit is 0, so the view stays at the top.
  position.y = std::isnan(position.y) ? 0.0f : std::clamp(position.y, 0.0f, maxY);
  sc.position = position;
  // A view at y 100 scrolled by 40 puts the content's start at 60, so what lies 40 down appears at
  // the view's top edge.
  sc.top = view.y - position.y;
  // Recorded before the view is pushed, so `shown` is judged against the enclosing view and not
  // against this one.
  Record(s, Kind::ScrollView, {}, false, view);
  s.scrolls.push_back(sc);
  Group g;
  g.area = Rect(view.x, sc.top, std::max(view.width - kScrollBar, 0.0f), std::numeric_limits<float>::infinity());
  g.cursor = g.area.position();
  s.groups.push_back(g);
  return position;
}

void Gui::EndScrollView() {
  State& s = Pass();
  if (s.scrolls.empty() || s.groups.size() < 2) {
    Log::Error("Gui.EndScrollView without BeginScrollView");
    return;
  }
  const Scroll sc = s.scrolls.back();
  const Group g = s.groups.back();
  s.groups.pop_back();
  s.scrolls.pop_back();
  const float content = std::max(g.cursor.y - g.area.y - kSpacing, 0.0f);
  // An inner view closes before its outer one, so ordinal 1 can arrive while 0 is still missing;
  // the gap is filled with 0.
  if (s.nextExtents.size() <= sc.ordinal) s.nextExtents.resize(sc.ordinal + 1, 0.0f);
  s.nextExtents[sc.ordinal] = content;
  // The bar: where the view stands in its content.
  if (content > sc.view.height && content > 0) {
    // The bar's share of the view equals the view's share of the content: 400 in a view of 200
    // gives a bar 100 high, and at position 100 it sits 50 down.
    const float h = std::max(sc.view.height * sc.view.height / content, 8.0f);
    const float y = sc.view.y + (sc.view.height - h) * (sc.position.y / (content - sc.view.height));
    AddCmd(s, false, Rect(sc.view.xMax() - kScrollBar + 2, y, kScrollBar - 2, h), kButtonColor);
  }
}

// The span points into `published`, so it holds only until the next frame is published or Reset is
// called.
std::span<const Gui::Control> Gui::lastPassControls() { return S().published; }

// `source` is kept, so the render callback is not registered a second time.
void Gui::Reset() {
  State& s = S();
  s.passKey = -1;
  s.groups.clear();
  s.scrolls.clear();
  s.controls.clear();
  s.published.clear();
  s.cmds.clear();
  s.drawn.clear();
  s.extents.clear();
  s.nextExtents.clear();
  // Otherwise a frame number that comes round again could look as if its click or wheel had
  // already been used.
  s.pressFrame = s.wheelFrame = -1;
}

}  // namespace engine
