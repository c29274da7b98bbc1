/*
 * Converts rectangles between texture pixels and uvs, and keeps an atlas's sprite records,
 * material and change count. Lookups read the records through the virtual spriteList() and the
 * texture through spriteMaterial(), so an overriding atlas redirects them without replacing the
 * lookups. Setters that alter the material, pixel size or records end in MarkAsChanged(), which
 * raises the count that version() reports. The chain walks follow replacement() one live atlas at
 * a time, up to kMaxChain atlases.
 */
#include "platform/toolkit/atlas.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/name_compare.h"

namespace toolkit {

ENGINE_DEFINE_TYPE_WITH(Atlas, "Toolkit.Atlas", "Toolkit", nullptr)

ENGINE_REFLECT_PLAIN(SpriteData, "Toolkit.SpriteData", "Toolkit") {
  r.Field("name", &SpriteData::name);
  r.Field("x", &SpriteData::x);
  r.Field("y", &SpriteData::y);
  r.Field("width", &SpriteData::width);
  r.Field("height", &SpriteData::height);
  r.Field("borderLeft", &SpriteData::borderLeft);
  r.Field("borderRight", &SpriteData::borderRight);
  r.Field("borderTop", &SpriteData::borderTop);
  r.Field("borderBottom", &SpriteData::borderBottom);
  r.Field("paddingLeft", &SpriteData::paddingLeft);
  r.Field("paddingRight", &SpriteData::paddingRight);
  r.Field("paddingTop", &SpriteData::paddingTop);
  r.Field("paddingBottom", &SpriteData::paddingBottom);
}

// The y axis flips, so the uv origin is the rectangle's bottom edge. In a 256x128 texture, x 64, y
// 32, size 64x32 gives x 0.25, y 1 - 64/128 = 0.5, size 0.25x0.25.
engine::Rect PixelRectToUV(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textureWidth,
                           int32_t textureHeight) {
  if (textureWidth <= 0 || textureHeight <= 0) return {};
  const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
  // In floats: y + height may not fit an int.
  return {static_cast<float>(x) / w, 1.0f - (static_cast<float>(y) + static_cast<float>(height)) / h,
          static_cast<float>(width) / w, static_cast<float>(height) / h};
}

engine::Rect UVToPixelRect(engine::Rect uv, int32_t textureWidth, int32_t textureHeight) {
  const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
  // nearbyint follows the current rounding mode; by default halves go to the even neighbour, so
  // 2.5 becomes 2 and 3.5 becomes 4.
  auto round = [](float v) { return static_cast<float>(std::nearbyint(v)); };
  return {round(uv.x * w), round((1.0f - uv.y - uv.height) * h), round(uv.width * w), round(uv.height * h)};
}

engine::Ref<Atlas> Atlas::Create(std::string name) {
  engine::Ref<Atlas> atlas(new Atlas());
  atlas->set_name(std::move(name));
  return atlas;
}

void Atlas::set_spriteMaterial(engine::Ref<engine::Material> m) {
  if (m == material_) return;
  material_ = std::move(m);
  MarkAsChanged();
}

engine::Ref<engine::Texture> Atlas::texture() const {
  engine::Ref<engine::Material> m = spriteMaterial();
  return m.Live() ? m->mainTexture() : engine::Ref<engine::Texture>();
}

void Atlas::ChainTextureSize(int32_t& width, int32_t& height) const {
  const engine::Ref<engine::Texture> t = texture();
  width = t.Live() ? t->width() : 0;
  height = t.Live() ? t->height() : 0;
}

void Atlas::set_pixelSize(float s) {
  // Replaced before the comparison: a stored NaN would equal nothing, so every later call would
  // count as a change. Setting 0 on an atlas already at 1 changes nothing.
  if (!std::isfinite(s) || s <= 0) s = 1.0f;
  if (s == pixelSize_) return;
  pixelSize_ = s;
  MarkAsChanged();
}

void Atlas::set_spriteList(std::vector<SpriteData> list) {
  sprites_ = std::move(list);
  MarkAsChanged();
}

// Exact and case-sensitive, unlike MatchNames. The pointer goes into the list itself, so it must
// not be kept across set_spriteList or a sort.
const SpriteData* Atlas::GetSprite(std::string_view name) const {
  for (const SpriteData& s : spriteList()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::vector<std::string> Atlas::GetListOfSprites() const {
  std::vector<std::string> names;
  for (const SpriteData& s : spriteList()) names.push_back(s.name);
  return names;
}

std::vector<std::string> Atlas::GetListOfSprites(std::string_view match) const {
  return MatchNames(spriteList(), match);
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<std::string> Atlas::MatchNames(const std::vector<SpriteData>& records, std::string_view match) {
  std::vector<std::string> names;
  if (match.empty()) {
    for (const SpriteData& s : records) {
      if (!s.name.empty()) names.push_back(s.name);
    }
    return names;
  }
  const std::string lowMatch = Lower(match);
  for (const SpriteData& s : records) {
    if (!s.name.empty() && Lower(s.name) == lowMatch) return {s.name};
  }
  std::vector<std::string> pieces;
  // Runs of spaces yield no empty pieces: "btn  red" gives "btn" and "red". A match of spaces
  // alone leaves no pieces, and all_of then accepts every named record.
  for (size_t at = 0; at < lowMatch.size();) {
    const size_t end = std::min(lowMatch.find(' ', at), lowMatch.size());
    if (end > at) pieces.push_back(lowMatch.substr(at, end - at));
    at = end + 1;
  }
  for (const SpriteData& s : records) {
    if (s.name.empty()) continue;
    const std::string low = Lower(s.name);
    // Pieces may occur in any order: "red btn" finds "Btn_Red_Big".
    if (std::all_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return low.find(p) != std::string::npos; })) {
      names.push_back(s.name);
    }
  }
  return names;
}

// Stability keeps records of the same name in order, so GetSprite still finds the same one first.
void Atlas::SortAlphabetically() {
  std::stable_sort(sprites_.begin(), sprites_.end(),
                   [](const SpriteData& a, const SpriteData& b) { return engine::NameLess(a.name, b.name); });
  MarkAsChanged();
}

void Atlas::MarkAsChanged() { ++version_; }

namespace {

// The live replacement of `at`, or null: one step along a chain.
const Atlas* NextInChain(const Atlas& at) {
  engine::Ref<Atlas> next = at.replacement();
  return next.Live() ? next.Get() : nullptr;
}

}  // namespace

bool Atlas::References(const Atlas* atlas) const {
  if (!atlas) return false;
  // Iterative and bounded: a chain is refused when it would close on itself, but
  // this test must end even if one was made another way.
  const Atlas* at = this;
  // The walk starts at this atlas, so an atlas references itself, and the limit counts it as the
  // first step.
  for (int steps = 0; at && steps < kMaxChain; ++steps) {
    if (at == atlas) return true;
    at = NextInChain(*at);
  }
  return false;
}

bool Atlas::CheckIfRelated(const Atlas* a, const Atlas* b) {
  if (!a || !b) return false;
  return a->References(b) || b->References(a);
}

uint64_t Atlas::ChainVersion() const {
  uint64_t sum = 0;
  const Atlas* at = this;
  for (int steps = 0; at && steps < kMaxChain; ++steps) {
    sum += at->version_;
    at = NextInChain(*at);
    // Back at the start, the walk stops so that no count on the loop is added twice. A loop that
    // bypasses this atlas ends at the step limit instead.
    if (at == this) break;
  }
  return sum;
}

void Atlas::ReleaseHeld() {
  // Assigned directly, not through the virtual setter, so releasing does not count as a change.
  material_ = nullptr;
  Object::ReleaseHeld();
}

}  // namespace toolkit
