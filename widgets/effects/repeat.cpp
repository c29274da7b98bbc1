/*
 * Lays out and draws a run of atlas sprites split into front, back and extend slots. Setters that
 * change something call UVChange, which raises two flags; Update then runs UpdateUVs, which turns
 * sprite names into uv rectangles, derives slot sizes and steps, and resizes the widget. OnFill
 * reads only those stored results, so a changed name or count shows its proper geometry only after
 * a layout. The atlas supplies the texture, and without a live one neither layout nor fill does
 * anything.
 */
#include "widgets/effects/repeat.h"

#include <algorithm>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/ui_geometry.h"

namespace orlith {

using engine::Color32;
using engine::Ref;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUIRepeat, "Orlith.NUIRepeat", "Orlith.Widgets")
ENGINE_DEFINE_ENUM(NUIRepeat::Arrangement, "Orlith.NUIRepeat.Arrangement", "Orlith.Widgets",
                   {"Horizontal", NUIRepeat::Arrangement::Horizontal}, {"Vertical", NUIRepeat::Arrangement::Vertical})

ENGINE_REFLECT(NUIRepeat) {
  r.Field("mAtlas", &NUIRepeat::mAtlas, toolkit::kLinkField);
  // The serialised state, as scene files carry it (written without the setters).
  r.Field("mBackSpriteName", &NUIRepeat::mBackSpriteName, engine::Visibility::Private);
  r.Field("mFrontSpriteName", &NUIRepeat::mFrontSpriteName, engine::Visibility::Private);
  r.Field("mExtendSpriteName", &NUIRepeat::mExtendSpriteName, engine::Visibility::Private);
  r.Field("mBackColor", &NUIRepeat::mBackColor, engine::Visibility::Private);
  r.Field("mFrontColor", &NUIRepeat::mFrontColor, engine::Visibility::Private);
  r.Field("mExtendColor", &NUIRepeat::mExtendColor, engine::Visibility::Private);
  r.Field("mArrangement", &NUIRepeat::mArrangement, engine::Visibility::Private);
  r.Field("mCurCount", &NUIRepeat::mCurCount, engine::Visibility::Private);
  r.Field("mExtendCount", &NUIRepeat::mExtendCount, engine::Visibility::Private);
  r.Field("mTotalCount", &NUIRepeat::mTotalCount, engine::Visibility::Private);
  r.Field("mSpacing", &NUIRepeat::mSpacing, engine::Visibility::Private);
  // Unlike the fields above, these go through the setters, so a value written here is limited
  // where the setter does so and requests a new layout.
  r.Property("atlas", &NUIRepeat::atlas, &NUIRepeat::set_atlas);
  r.Property("arrangement", &NUIRepeat::arrangement, &NUIRepeat::set_arrangement);
  r.Property("Count", &NUIRepeat::Count, &NUIRepeat::set_Count);
  r.Property("ExtendCount", &NUIRepeat::ExtendCount, &NUIRepeat::set_ExtendCount);
  r.Property("TotalCount", &NUIRepeat::TotalCount, &NUIRepeat::set_TotalCount);
  r.Property("Spacing", &NUIRepeat::Spacing, &NUIRepeat::set_Spacing);
  r.Property("frontSpriteName", &NUIRepeat::frontSpriteName, &NUIRepeat::set_frontSpriteName);
  r.Property("backSpriteName", &NUIRepeat::backSpriteName, &NUIRepeat::set_backSpriteName);
  r.Property("extendSpriteName", &NUIRepeat::extendSpriteName, &NUIRepeat::set_extendSpriteName);
  r.Property("frontColor", &NUIRepeat::frontColor, &NUIRepeat::set_frontColor);
  r.Property("backColor", &NUIRepeat::backColor, &NUIRepeat::set_backColor);
  r.Property("extendColor", &NUIRepeat::extendColor, &NUIRepeat::set_extendColor);
  r.Method("UVChange", &NUIRepeat::UVChange);
  r.Method("MakePixelPerfect", &NUIRepeat::MakePixelPerfect);
}

void NUIRepeat::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &toolkit::Widget::StaticType(), "UIRepeat", "Toolkit.Widget");
  r.EndClass();
}

void NUIRepeat::UVChange() {
  mUpdateUV = true;
  mChanged = true;
}

void NUIRepeat::set_arrangement(Arrangement a) {
  if (a == mArrangement) return;
  mArrangement = a;
  UVChange();
}

namespace {
// n held to 0..limit (in 64 bits: a scene file's counts may be anything).
int32_t Limited(int32_t n, int64_t limit) { return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(n, limit), 0)); }
}  // namespace

void NUIRepeat::set_Count(int32_t n) {
  // Count may only take the slots ExtendCount leaves free: with a total of 10 and 3 extend slots,
  // 12 becomes 7. A negative limit ends at 0. Because the two counts limit each other, the one set
  // first gets the room, and a larger TotalCount has to be set before either.
  n = Limited(n, int64_t{mTotalCount} - mExtendCount);
  if (n == mCurCount) return;
  mCurCount = n;
  UVChange();
}

void NUIRepeat::set_ExtendCount(int32_t n) {
  n = Limited(n, int64_t{mTotalCount} - mCurCount);
  if (n == mExtendCount) return;
  mExtendCount = n;
  UVChange();
}

void NUIRepeat::set_TotalCount(int32_t n) {
  n = std::max(n, 0);
  if (n == mTotalCount) return;
  mExtendCount = static_cast<int32_t>(std::min<int64_t>(0, int64_t{mTotalCount} - mCurCount));
  // A shorter row cuts the front slots: Count 7 becomes 4 when the total drops to 4. A longer row
  // leaves Count alone.
  if (n < mCurCount) mCurCount = n;
  mTotalCount = n;
  UVChange();
}

void NUIRepeat::set_Spacing(float s) {
  if (s == mSpacing) return;
  mSpacing = s;
  UVChange();
}

void NUIRepeat::set_atlas(Ref<toolkit::Atlas> a) {
  if (a == mAtlas) return;
  // The widget leaves its panel while material() and mainTexture() still answer from the old
  // atlas; both read mAtlas and would name the new one after the move.
  RemoveFromPanel();
  mAtlas = std::move(a);
  UVChange();
}

void NUIRepeat::SetName(std::string& field, std::string value) {
  if (value == field) return;
  field = std::move(value);
  UVChange();
}

void NUIRepeat::SetColor(engine::Color& field, engine::Color value) {
  field = value;
  UVChange();
}

Ref<engine::Material> NUIRepeat::material() const {
  // A material set on the widget replaces the atlas's, but the texture still comes from the atlas,
  // since mainTexture() does not look at mMat.
  if (mMat.Live()) return mMat;
  return mAtlas.Live() ? mAtlas->spriteMaterial() : Ref<engine::Material>();
}

Ref<engine::Texture> NUIRepeat::mainTexture() const {
  return mAtlas.Live() ? mAtlas->texture() : Ref<engine::Texture>();
}

engine::Rect NUIRepeat::PixelRect(const std::string& name) const {
  // An empty name or a dead atlas skips the lookup. The zero rectangle returned then adds nothing
  // to the cell size in UpdateUVs.
  const toolkit::SpriteData* s = name.empty() || !mAtlas.Live() ? nullptr : mAtlas->GetSprite(name);
  if (!s) return {};
  return {static_cast<float>(s->x), static_cast<float>(s->y), static_cast<float>(s->width),
          static_cast<float>(s->height)};
}

namespace {
// Gives 0 when no sprite has a size, which keeps infinities and NaN out of the layout; the widget
// then falls back on its spacing and minimum size.
float Ratio(float a, float b) { return b == 0 ? 0.0f : a / b; }
}  // namespace

void NUIRepeat::UpdateUVs() {
  if (!mAtlas.Live()) return;
  // Lowered only past the atlas check, so a request made without an atlas waits until there is
  // one.
  mUpdateUV = false;
  mBackUV = PixelRect(mBackSpriteName);
  mFrontUV = PixelRect(mFrontSpriteName);
  mExtendUV = PixelRect(mExtendSpriteName);
  // The cell is as large as the widest and the tallest of the three sprites, so slots stay evenly
  // spaced even when the sprites differ in size.
  const float W = std::max({mBackUV.width, mFrontUV.width, mExtendUV.width});
  const float H = std::max({mBackUV.height, mFrontUV.height, mExtendUV.height});
  const float total = static_cast<float>(mTotalCount);
  float e = 0;
  if (mArrangement == Arrangement::Vertical) {
    // The width sets the scale and the height follows. With a 20 by 10 cell, width 40, spacing 3
    // and 5 slots, e is 2, the step YV is 23 and the height 10 * 2 * 5 + 3 * 4 = 112. Spacing is
    // not scaled. A total of 0 makes the spacing term -3, and the minimum height takes over.
    set_width(std::max(width(), minWidth()));
    XV = 0;
    e = Ratio(static_cast<float>(width()), W);
    YV = mSpacing + H * e;
    set_height(engine::Mathf::RoundToInt(
        std::max(H * e * total + mSpacing * (total - 1), static_cast<float>(minHeight()))));
  } else {
    // The same computation with the axes swapped: the height sets the scale and the width follows.
    set_height(std::max(height(), minHeight()));
    YV = 0;
    e = Ratio(static_cast<float>(height()), H);
    XV = mSpacing + W * e;
    set_width(engine::Mathf::RoundToInt(
        std::max(W * e * total + mSpacing * (total - 1), static_cast<float>(minWidth()))));
  }
  // Each sprite keeps its own proportions at the common scale; one smaller than the cell sits at
  // the cell's lower left corner.
  sXV = mFrontUV.width * e;
  sYV = mFrontUV.height * e;
  if (!mBackSpriteName.empty()) {
    bXV = mBackUV.width * e;
    bYV = mBackUV.height * e;
  }
  if (!mExtendSpriteName.empty()) {
    eXV = mExtendUV.width * e;
    eYV = mExtendUV.height * e;
  }
  // The rectangles change from pixels to uv in place, so this has to stay after all the size
  // computations above, which need pixels.
  const Ref<engine::Texture> t = mainTexture();
  const int32_t tw = t.Live() ? t->width() : 0, th = t.Live() ? t->height() : 0;
  for (engine::Rect* r : {&mBackUV, &mFrontUV, &mExtendUV}) {
    *r = toolkit::PixelRectToUV(static_cast<int32_t>(r->x), static_cast<int32_t>(r->y), static_cast<int32_t>(r->width),
                                static_cast<int32_t>(r->height), tw, th);
  }
}

void NUIRepeat::MakePixelPerfect() {
  // Without an atlas the base class's size stands; otherwise it is replaced below.
  Widget::MakePixelPerfect();
  if (!mAtlas.Live()) return;
  const engine::Rect b = PixelRect(mBackSpriteName), f = PixelRect(mFrontSpriteName), x = PixelRect(mExtendSpriteName);
  const float W = std::max({b.width, f.width, x.width}), H = std::max({b.height, f.height, x.height});
  const float total = static_cast<float>(mTotalCount);
  const float minW = static_cast<float>(minWidth()), minH = static_cast<float>(minHeight());
  float w = 0, h = 0;
  if (mArrangement == Arrangement::Vertical) {
    // This is the UpdateUVs layout at scale 1: five 20 by 10 cells with spacing 3 in a row give
    // 112 by 10. The next layout finds e equal to 1 again unless the minimum size across the row
    // is larger than the cell.
    w = std::max(W, minW);
    h = std::max(H * total + mSpacing * (total - 1), minH);
  } else {
    w = std::max(W * total + mSpacing * (total - 1), minW);
    h = std::max(H, minH);
  }
  set_width(engine::Mathf::RoundToInt(w));
  set_height(engine::Mathf::RoundToInt(h));
}

void NUIRepeat::Start() {
  Widget::Start();
  // Scene files write the fields without the setters, so no layout has been requested for them
  // yet.
  if (mAtlas.Live()) UVChange();
}

void NUIRepeat::Update() {
  Widget::Update();
  // Without an atlas mUpdateUV stays raised, and UpdateUVs is called on each Update but returns at
  // once.
  if (mChanged || mUpdateUV) UpdateUVs();
}

void NUIRepeat::OnFill(toolkit::UIGeometry& g) {
  if (!mainTexture().Live()) return;
  // The limit is 65000 / 4 = 16250 slots. The test comes before BeginFill, so an oversized row
  // writes nothing, and the flag keeps the error from being logged on each fill.
  if (mTotalCount > kMaxSlots) {
    if (!loggedTooMany_) {
      loggedTooMany_ = true;
      engine::Log::Error("NUIRepeat: " + std::to_string(mTotalCount) +
                         " slots need more than 65000 vertices; nothing is drawn");
    }
    return;
  }
  const FillStart start = BeginFill(g);
  const engine::Vector4 d = drawingDimensions();
  const bool pma = mAtlas.Live() && mAtlas->premultipliedAlpha();
  const float alpha = finalAlpha();
  auto slots = [&](int32_t from, int32_t to, float w, float h, engine::Rect uv, engine::Color tint) {
    // The final alpha has to go in before the premultiply, or the colour would not fade with the
    // widget. With alpha 0.5, a tint of (1, 0.5, 0, 0.8) becomes (0.4, 0.2, 0, 0.4) for a
    // premultiplied atlas.
    tint.a *= alpha;
    if (pma) {
      tint.r *= tint.a;
      tint.g *= tint.a;
      tint.b *= tint.a;
    }
    const Color32 c(tint);
    // The range is half open and i counts from the start of the whole row, so the three calls
    // below continue one another's positions. Vertical rows grow upwards from the lower edge.
    for (int32_t i = from; i < to; ++i) {
      const float x = d.x + XV * static_cast<float>(i), y = d.y + YV * static_cast<float>(i);
      g.AddRichVert(Vector3(x, y, 0), c, uv.x, uv.y);
      g.AddRichVert(Vector3(x, y + h, 0), c, uv.x, uv.y + uv.height);
      g.AddRichVert(Vector3(x + w, y + h, 0), c, uv.x + uv.width, uv.y + uv.height);
      g.AddRichVert(Vector3(x + w, y, 0), c, uv.x + uv.width, uv.y);
    }
  };
  // The setters keep these ordered; a scene file may not.
  const int32_t total = std::max(mTotalCount, 0);
  // Front slots have priority over extend slots, and back slots fill what remains. With a total of
  // 10, 4 front and 2 extend slots, backEnd is 8: front 0 to 3, back 4 to 7, extend 8 and 9. If a
  // file asks for 9 extend slots, they are held to 6 and the back range is empty.
  const int32_t cur = std::clamp(mCurCount, 0, total);
  const int32_t backEnd = total - std::clamp(mExtendCount, 0, total - cur);
  slots(0, cur, sXV, sYV, mFrontUV, mFrontColor);
  slots(cur, backEnd, bXV, bYV, mBackUV, mBackColor);
  slots(backEnd, total, eXV, eYV, mExtendUV, mExtendColor);
  g.GenerateQuardIndices(start.vertex);
  EndFill(g, start);
}

}  // namespace orlith
