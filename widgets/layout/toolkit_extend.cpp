/*
 * Works through static calls that keep no state between them and check that objects are live
 * before touching them. The text helpers rest on one strict UTF-8 walker, which turns code point
 * indices into byte offsets, and link colouring separates the plain string edit from the label
 * that supplies the hit and takes the result. The scroll helpers compute one offset from the
 * content's bounds and the panel's clip region, then either apply it at once or give a spring the
 * resulting position. Atlas building runs in a fixed order of trim, pack, unload and record, with
 * all its lists matched by index.
 */
#include "widgets/layout/toolkit_extend.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "assets/core/asset_manager.h"
#include "core/engine_extend.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/input/event_camera.h"
#include "platform/toolkit/scroll/springs.h"

namespace orlith {

using engine::Ref;
using engine::Vector3;

namespace {

// Length of the well-formed UTF-8 sequence at text[i]; 0 when it is malformed.
size_t Utf8Step(std::string_view text, size_t i) {
  // Where char is signed, a byte from 0x80 up would be negative and break the comparison and
  // shifts below, hence the cast.
  const auto b = static_cast<unsigned char>(text[i]);
  // The top bits of the lead byte give the length: 0xE2 >> 4 is 14, so 3 bytes. A continuation
  // byte such as 0x80 matches no case and gives 0, so a walk cannot start in the middle of a
  // character.
  const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c >> 6) != 2) return 0;
    // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives
    // 0xE9.
    cp = (cp << 6) | (c & 0x3Fu);
  }
  // A value that would fit in a shorter sequence is refused: C0 80 decodes to 0, which needs only
  // one byte.
  const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return len;
}

// Byte offset of code point `index`, or npos when the text is malformed or shorter.
size_t ByteOffsetOf(std::string_view text, int32_t index) {
  size_t at = 0;
  // An index of 0 or less returns 0 without reading the text, and an index equal to the number of
  // code points returns text.size(), so callers that need a character there must check for the
  // end. In "aé" index 1 gives 1, 2 gives 3 and 3 gives npos. Bad bytes after the index go
  // unnoticed.
  for (int32_t n = 0; n < index; ++n) {
    if (at >= text.size()) return std::string_view::npos;
    const size_t step = Utf8Step(text, at);
    if (step == 0) return std::string_view::npos;
    at += step;
  }
  return at;
}

// Walks the whole text, unlike ByteOffsetOf, which stops at its index. Empty text is valid.
bool ValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t step = Utf8Step(text, at);
    if (step == 0) return false;
    at += step;
  }
  return true;
}

}  // namespace

std::string ToolkitExtend::DefaultChildName(const engine::Type& type) {
  std::string_view name = type.FullName();
  // The first match returns, so at most one prefix is dropped: "Toolkit.Label" becomes "Label".
  for (std::string_view prefix : {"UI", "Engine.", "Toolkit."}) {
    if (name.starts_with(prefix)) return std::string(name.substr(prefix.size()));
  }
  return std::string(name);
}

Ref<engine::Component> ToolkitExtend::AddWidget(engine::GameObject* parent, const engine::Type* type,
                                                std::string name) {
  if (!EngineExtend::Present(parent) || !type) return {};
  // Read before the child exists, so the new widget cannot count towards its own depth.
  const int32_t depth = toolkit::Widget::GetNextDepth(parent);
  Ref<engine::GameObject> child =
      EngineExtend::AddChild(parent, name.empty() ? DefaultChildName(*type) : std::move(name), false);
  if (!child.Live()) return {};
  Ref<engine::Component> added = child->AddComponent(*type);
  if (!added.Live()) return {};
  // A component that is not a widget fails the cast and is returned as it was added.
  if (auto* widget = dynamic_cast<toolkit::Widget*>(added.Get())) {
    widget->set_width(100);
    widget->set_height(100);
    widget->set_depth(depth);
    child->set_layer(parent->layer());
  }
  return added;
}

Ref<toolkit::Widget> ToolkitExtend::CloneWidget(toolkit::Widget* widget, engine::GameObject* parent) {
  if (!EngineExtend::Present(widget)) return {};
  if (!EngineExtend::Present(parent)) {
    // A widget at the top of the hierarchy has no parent to fall back on, so the call then returns
    // none.
    engine::Transform* up = widget->transform()->parent();
    parent = up ? up->gameObject() : nullptr;
    if (!EngineExtend::Present(parent)) return {};
  }
  engine::GameObject* source = widget->gameObject();
  Ref<engine::GameObject> child = EngineExtend::AddChild(parent, std::string(source->name()) + "(Clone)", false);
  if (!child.Live()) return {};
  // Uses the run-time type, so a derived widget passed as a plain Widget is still cloned as the
  // derived class. The property reads and writes below rely on both objects having that same type.
  Ref<engine::Component> added = child->AddComponent(widget->GetType());
  auto* clone = dynamic_cast<toolkit::Widget*>(added.Get());
  if (!clone) return {};
  child->set_layer(source->layer());
  // Public read-write properties of the widget classes only: the non-public state
  // (panel, draw call, geometry) belongs to the original.
  engine::MemberFilter filter;
  filter.stopAt = &toolkit::RectBase::StaticType();
  for (const engine::PropertyInfo* p : engine::GetProperties(widget->GetType(), filter)) {
    // A static property has no per-object value to copy, and one that cannot be written would only
    // fail.
    if (!p->CanWrite() || p->IsStatic()) continue;
    engine::CallResult got = p->Get(*widget);
    // A getter that fails leaves the clone with its own initial value for that property, and the
    // copy goes on.
    if (!got.ok()) continue;
    (void)p->Set(*clone, got.value);  // a refused write is skipped
  }
  // After the properties: a pivot write moves the transform to keep the corners.
  engine::Transform* from = widget->transform();
  engine::Transform* to = clone->transform();
  to->set_localPosition(from->localPosition());
  to->set_localScale(from->localScale());
  to->set_localEulerAngles(from->localEulerAngles());
  return Ref<toolkit::Widget>(clone);
}

void ToolkitExtend::SetEnable(engine::Component* widget, bool enabled) {
  if (!EngineExtend::Present(widget)) return;
  // The list is gathered before the first switch, so each entry is checked again at its turn in
  // case it has gone by then.
  for (const Ref<toolkit::Widget>& w : EngineExtend::GetComponentsInAllChild<toolkit::Widget>(widget, true)) {
    if (w.Live()) w->set_enabled(enabled);
  }
}

void ToolkitExtend::ChangePanel(toolkit::Widget* widget, toolkit::Panel* panel) {
  // A widget already on the target panel is left alone, which spares it a needless removal,
  // re-adding and refill.
  if (!EngineExtend::Present(widget) || !EngineExtend::Present(panel) || widget->panel() == panel) return;
  widget->RemoveFromPanel();
  panel->AddWidget(widget);
  widget->Invalidate(true);
}

// Finds the link around the hit by searching back for its opening tag and forward for its end,
// then edits only the text between. With "[url=a]hi[/url]", hit 7 and red, pressing gives
// "[url=a][FF0000]hi[-][/url]"; releasing with a hit on "h" in that text, now at 15, restores the
// first string. Every early return hands back the unedited copy.
std::string ToolkitExtend::UrlPressColorText(std::string_view text, int32_t hit, engine::Color32 colour,
                                             bool pressed) {
  std::string t(text);
  if (hit < 0 || !ValidUtf8(text)) return t;
  // The hit counts code points while the searches below work in bytes, so it is converted first.
  const size_t c = ByteOffsetOf(text, hit);
  if (c == std::string_view::npos || c >= t.size()) return t;  // at or past the end
  // Two hex digits per channel, zero-padded, so the tag is always eight characters: (255, 0, 128)
  // gives "[FF0080]".
  const std::string tag = fmt::format("[{:02X}{:02X}{:02X}]", colour.r, colour.g, colour.b);
  // rfind accepts a match that starts at or before c, so a hit on the opening bracket itself still
  // belongs to this link.
  const size_t u = t.rfind("[url=", c);
  if (u == std::string::npos) return t;
  const size_t k = t.find(']', u + 5);
  if (k == std::string::npos) return t;
  const size_t m = t.find("[/url]", k);
  if (m != std::string::npos) {
    if (m < c) return t;  // the point is past this link
    if (pressed) {
      // The closing mark goes in first, because inserting the colour tag at k + 1 would shift
      // everything after it and make m wrong. The release path also edits from back to front, so k
      // stays valid.
      t.insert(m, "[-]");
      t.insert(k + 1, tag);
      return t;
    }
    if (m >= 3 && t.compare(m - 3, 3, "[-]") == 0) t.erase(m - 3, 3);
  } else if (pressed) {
    // A link with no closing tag gets the colour tag alone, with no "[-]", so its release only has
    // that tag to take out.
    t.insert(k + 1, tag);
    return t;
  }
  // The tag is rebuilt from the colour argument and must match exactly, so a release has to pass
  // the same colour as the press.
  if (t.size() >= k + 1 + tag.size() && t.compare(k + 1, tag.size(), tag) == 0) t.erase(k + 1, tag.size());
  return t;
}

void ToolkitExtend::UrlPressColor(toolkit::Label* label, engine::Color32 colour, bool pressed) {
  if (!EngineExtend::Present(label) || !label->supportEncoding()) return;
  const int32_t hit = label->GetCharacterIndexAtPosition(toolkit::EventCamera::lastHit().point, true);
  std::string next = UrlPressColorText(label->text(), hit, colour, pressed);
  // Writing only on a real change leaves the label untouched when the hit is not on a link.
  if (next != label->text()) label->set_text(std::move(next));
}

// A count beyond the last code point gives 0, the same as malformed text, and is not cut down to
// the size: for "aé", 2 gives 3 but 3 gives 0.
int32_t ToolkitExtend::Utf8ByteCount(std::string_view text, int32_t count) {
  if (count <= 0) return 0;
  const size_t at = ByteOffsetOf(text, count);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at);
}

int32_t ToolkitExtend::GetByteIndexAtPosition(const toolkit::Label* label, Vector3 worldPosition, bool precise) {
  if (!EngineExtend::Present(label)) return 0;
  if (!label->bitmapFont().Live() && !label->trueTypeFont().Live()) return 0;
  const std::string& processed = label->processedText();
  if (processed.empty() || !ValidUtf8(label->text())) return 0;
  const int32_t ci = label->GetProcessedIndexAtPosition(worldPosition, precise);
  // The index and the offset both refer to processedText(), not text(), so the result must be
  // applied to the processed string.
  return Utf8ByteCount(processed, ci);
}

void ToolkitExtend::ConstraintPivot(toolkit::ScrollView* scrollView, toolkit::Pivot pivot, bool instant,
                                    bool hideInactive) {
  if (!EngineExtend::Present(scrollView)) return;
  toolkit::Panel* panel = scrollView->panel();
  if (!panel) return;
  // A running spring or leftover momentum would carry the view away from the position set below,
  // so both are stopped first.
  scrollView->DisableSpring();
  scrollView->set_currentMomentum(Vector3::zero);
  // The region holds its centre in x and y and its full size in z and w: centre 0 and width 400
  // span -200 to 200.
  const engine::Vector4 r = panel->finalClipRegion();
  const float left = r.x - r.z * 0.5f, right = r.x + r.z * 0.5f;
  const float bottom = r.y - r.w * 0.5f, top = r.y + r.w * 0.5f;
  const engine::Vector2 soft =
      panel->clipping() == toolkit::Clipping::SoftClip ? panel->clipSoftness() : engine::Vector2(0, 0);
  engine::Transform* t = scrollView->transform();
  const engine::Bounds b = toolkit::Widget::CalculateRelativeWidgetBounds(t, t, !hideInactive);
  const Vector3 mn = b.min(), mx = b.max();
  // Each value brings one content edge to one unit inside the clip edge, past any soft border.
  // With left -200, softness 10 and content starting at -150, toLeft is -39 and the content then
  // starts at -189.
  const float toLeft = left + soft.x - mn.x + 1, toRight = right - soft.x - mx.x - 1;
  const float toTop = top - soft.y - mx.y - 1, toBottom = bottom + soft.y - mn.y + 1;
  Vector3 d{};
  switch (pivot) {
    case toolkit::Pivot::TopLeft: d = {toLeft, toTop, 0}; break;
    case toolkit::Pivot::Top: d = {0, toTop, 0}; break;
    case toolkit::Pivot::TopRight: d = {toRight, toTop, 0}; break;
    case toolkit::Pivot::Left: d = {toLeft, 0, 0}; break;
    // Centring matches the two midpoints, so softness and the one-unit gap play no part.
    case toolkit::Pivot::Center: d = {r.x - b.center.x, r.y - b.center.y, 0}; break;
    case toolkit::Pivot::Right: d = {toRight, 0, 0}; break;
    case toolkit::Pivot::BottomLeft: d = {toLeft, toBottom, 0}; break;
    case toolkit::Pivot::Bottom: d = {0, toBottom, 0}; break;
    case toolkit::Pivot::BottomRight: d = {toRight, toBottom, 0}; break;
  }
  if (instant) {
    scrollView->MoveRelative(d);
  } else {
    // The spring is given a position rather than an offset, so the shift is added to where the
    // view stands now.
    toolkit::SpringPanel::Begin(scrollView->gameObject(), t->localPosition() + d, 13);
  }
}

void ToolkitExtend::MoveTo(toolkit::ScrollView* scrollView, Vector3 localPosition, bool instant) {
  if (!EngineExtend::Present(scrollView)) return;
  toolkit::Panel* panel = scrollView->panel();
  if (!panel) return;
  engine::Transform* t = scrollView->transform();
  const engine::Bounds b = toolkit::Widget::CalculateRelativeWidgetBounds(t, t, true);
  const engine::Vector4 r = panel->finalClipRegion();
  engine::Vector2 half(r.z * 0.5f, r.w * 0.5f);
  // A soft border takes its width from each side, so only the unfaded part counts as view.
  if (panel->clipping() == toolkit::Clipping::SoftClip) half = half - panel->clipSoftness();
  auto clampAxis = [](float p, float c, float x, float h) {
    // The range of content points that can sit at the view's centre without showing past the
    // content. With centre 0, extent 500 and half view 200 it is -300 to 300, so a request for 450
    // becomes 300 and the content's far edge lands on the view's edge.
    float lo = c - x + h, hi = c + x - h;
    // std::clamp needs lo <= hi. With extent 100 and half view 200 the limits come out as 100 and
    // -100, and both become 0, the content's centre.
    if (lo > hi) lo = hi = (lo + hi) * 0.5f;  // content smaller than the view
    return std::clamp(p, lo, hi);
  };
  const float tx = clampAxis(localPosition.x, b.center.x, b.extents.x, half.x);
  const float ty = clampAxis(localPosition.y, b.center.y, b.extents.y, half.y);
  // Moves the chosen content point onto the centre of the clip region.
  const Vector3 d{r.x - tx, r.y - ty, 0};
  if (instant) {
    scrollView->MoveRelative(d);
  } else {
    // Where the instant move would put the view, wherever the view stands.
    toolkit::SpringPanel::Begin(scrollView->gameObject(), t->localPosition() + d, 13);
  }
}

void ToolkitExtend::ResetToInit(toolkit::Tweener* tweener, bool direction) {
  if (!EngineExtend::Present(tweener)) return;
  // Switching off and on again restarts only a tweener that was running; a disabled one stays
  // disabled but is still sampled below.
  if (tweener->enabled()) {
    tweener->set_enabled(false);
    tweener->set_enabled(true);
  }
  const float factor = direction ? 0.0f : 1.0f;
  // The stored factor is where the tween goes on from, while Sample applies that point to the
  // target now.
  tweener->set_tweenFactor(factor);
  tweener->Sample(factor, false);
}

void ToolkitExtend::Scale(toolkit::SpriteData& s, engine::Vector2 scale) {
  // Each field is rounded on its own: at a scale of 0.5, 5 becomes 2 and 7 becomes 4.
  auto by = [](int32_t& v, float f) { v = engine::Mathf::RoundToInt(static_cast<float>(v) * f); };
  for (int32_t* v : {&s.x, &s.width, &s.borderLeft, &s.borderRight, &s.paddingLeft, &s.paddingRight}) by(*v, scale.x);
  for (int32_t* v : {&s.y, &s.height, &s.borderTop, &s.borderBottom, &s.paddingTop, &s.paddingBottom}) by(*v, scale.y);
}

namespace {

// For a cut texture, left + width + right equals the source width, and likewise in height. Without
// a cut the margins stay 0 and the texture is the caller's own, so `cut` also tells which textures
// CreatAtlas has to unload.
struct Trimmed {
  Ref<engine::Texture2D> texture;  // what is packed
  bool cut = false;                // a new texture made here
  int32_t left = 0, right = 0, bottom = 0, top = 0;
};

// The texture cut to its pixels of non-zero alpha; the texture itself when it has
// none or cannot be read.
Trimmed Trim(const Ref<engine::Texture2D>& source) {
  Trimmed out{source};
  if (!source.Live() || !source->isReadable()) return out;
  const int32_t w = source->width(), h = source->height();
  const std::vector<engine::Color32> px = source->GetPixels32();
  // The loops index by width and height, so a buffer of another size would be read out of bounds.
  if (px.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return out;
  // These start crossed over so that an image with no visible pixel is recognised: at width 64, tw
  // becomes 0 - 64 + 1 = -63 and the source is returned whole.
  int32_t minX = w, minY = h, maxX = 0, maxY = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)].a == 0) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  const int32_t tw = maxX - minX + 1, th = maxY - minY + 1;
  if (tw <= 0 || th <= 0) return out;
  std::vector<engine::Color32> cut(static_cast<size_t>(tw) * static_cast<size_t>(th));
  for (int32_t y = 0; y < th; ++y) {
    for (int32_t x = 0; x < tw; ++x) {
      cut[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)] =
          px[static_cast<size_t>(y + minY) * static_cast<size_t>(w) + static_cast<size_t>(x + minX)];
    }
  }
  Ref<engine::Texture2D> t = engine::Texture2D::Create(tw, th, engine::TextureFormat::RGBA32, false);
  // The sprite record takes its name from the packed texture, so the cut copy must carry the
  // source's name.
  t->set_name(std::string(source->name()));
  t->SetPixels32(cut);
  t->Apply();
  // With a width of 64 and visible columns 10 to 49, tw is 40, left is 10 and right is 64 - 40 -
  // 10 = 14.
  return {t, true, minX, w - tw - minX, minY, h - th - minY};
}

}  // namespace

Ref<toolkit::Atlas> ToolkitExtend::CreatAtlas(std::span<const Ref<engine::Texture2D>> textures, bool trimAlpha,
                                              bool unload) {
  if (textures.empty()) return {};
  std::vector<Trimmed> parts;
  parts.reserve(textures.size());
  for (const Ref<engine::Texture2D>& t : textures) parts.push_back(trimAlpha ? Trim(t) : Trimmed{t});
  std::vector<Ref<engine::Texture2D>> packList;
  std::vector<std::string> names;
  for (const Trimmed& p : parts) {
    packList.push_back(p.texture);
    // Names are copied out before packing because the textures may be unloaded by the time the
    // records are built. A texture that is not live keeps its place with an empty name, so the
    // indices still match.
    names.emplace_back(p.texture.Live() ? std::string(p.texture->name()) : std::string());
  }
  Ref<engine::Material> material;
  // Untrimmed packing unloads its inputs itself when asked; a trimmed pack holds
  // untrimmed sources too, so those are unloaded below only when asked.
  std::vector<engine::Rect> rects = AssetManager::PackTextures(packList, material, unload && !trimAlpha, 1, 1024);
  if (trimAlpha) {
    std::vector<Ref<engine::Texture2D>> made;
    for (const Trimmed& p : parts) {
      // Only the copies made by Trim are collected. An uncut part is the caller's texture, and
      // must survive when `unload` is false.
      if (p.cut) made.push_back(p.texture);
    }
    AssetManager::UnLoadTexture(made);
    if (unload) AssetManager::UnLoadTexture(textures);
  }
  Ref<toolkit::Atlas> atlas = toolkit::Atlas::Create();
  atlas->set_spriteMaterial(material);
  Ref<engine::Texture> packed = material.Live() ? material->mainTexture() : Ref<engine::Texture>();
  const int32_t aw = packed.Live() ? packed->width() : 0, ah = packed.Live() ? packed->height() : 0;
  std::vector<toolkit::SpriteData> records;
  for (size_t i = 0; i < parts.size(); ++i) {
    toolkit::SpriteData s;
    s.name = names[i];
    // If packing returned fewer rects than textures, the remaining records are still added,
    // without a pixel rect from the pack.
    if (i < rects.size()) {
      const engine::Rect px = toolkit::UVToPixelRect(rects[i], aw, ah);
      s.x = engine::Mathf::FloatToInt(px.x);
      s.y = engine::Mathf::FloatToInt(px.y);
      s.width = engine::Mathf::FloatToInt(px.width);
      s.height = engine::Mathf::FloatToInt(px.height);
    }
    s.paddingLeft = parts[i].left;
    s.paddingBottom = parts[i].bottom;
    s.paddingRight = parts[i].right;
    s.paddingTop = parts[i].top;
    records.push_back(std::move(s));
  }
  atlas->set_spriteList(std::move(records));
  return atlas;
}

}  // namespace orlith
