// widgets/effects/cloth.cpp
// NUICloth's settings, resource, packing, pixel-perfect size, font rebuilds and
// playback. Tracks are cloth_frames.cpp's, the fill cloth_fill.cpp's.
#include "widgets/effects/cloth.h"

#include <algorithm>
#include <exception>
#include <string>

#include "assets/packing/pack_texture.h"
#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/panel.h"
#include "util/string_util.h"
#include "widgets/effects/texture_look.h"

namespace orlith {

using engine::Color;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUICloth, "Orlith.NUICloth", "Orlith.Widgets")

ENGINE_REFLECT(NUICloth) {
  using engine::Visibility;
  using W = NUICloth;
  constexpr Visibility kPrivate = Visibility::Private;
  r.Field("mRes", &W::mRes, toolkit::kLinkField);
  // The serialised state, as scene files carry it (written without the setters and
  // repaired at Awake).
  r.Field("mShader", &W::mShader, kPrivate);
  r.Field("mValue", &W::mValue, kPrivate);
  r.Field("mSepX", &W::mSepX, kPrivate);
  r.Field("mSepY", &W::mSepY, kPrivate);
  r.Field("mPoints", &W::mPoints, kPrivate);
  r.Field("mFontSize", &W::mFontSize, kPrivate);
  r.Field("mEffectStyle", &W::mEffectStyle, kPrivate);
  r.Field("mEffectColor", &W::mEffectColor, kPrivate);
  r.Field("mEffectDistance", &W::mEffectDistance, kPrivate);
  r.Field("mApplyGradient", &W::mApplyGradient, kPrivate);
  r.Field("mGradientTop", &W::mGradientTop, kPrivate);
  r.Field("mGradientBottom", &W::mGradientBottom, kPrivate);
  r.Field("mTotalPlayTime", &W::mTotalPlayTime, kPrivate);
  r.Field("mFrames", &W::mFrames, kPrivate);
  r.Field("mFrameIndexs", &W::mFrameIndexs, kPrivate);
  r.Field("loop", &W::loop);
  r.Field("playScale", &W::playScale);
  r.Field("playOnAwake", &W::playOnAwake);
  r.Field("mPackable", &W::mPackable, kPrivate);
  r.Property("res", &W::res, &W::set_res);
  r.Property("value", &W::value, &W::set_value);
  r.Property("fontSize", &W::fontSize, &W::set_fontSize);
  r.Property("sepX", &W::sepX, &W::set_sepX);
  r.Property("sepY", &W::sepY, &W::set_sepY);
  // points has a const and a non-const overload; the cast picks the read-only one, since a member
  // pointer to an overloaded name is ambiguous.
  r.Property("points", static_cast<const std::vector<Vector3>& (W::*)() const>(&W::points));
  r.Property("applyGradient", &W::applyGradient, &W::set_applyGradient);
  r.Property("gradientTop", &W::gradientTop, &W::set_gradientTop);
  r.Property("gradientBottom", &W::gradientBottom, &W::set_gradientBottom);
  r.Property("effectStyle", &W::effectStyle, &W::set_effectStyle);
  r.Property("effectColor", &W::effectColor, &W::set_effectColor);
  r.Property("effectDistance", &W::effectDistance, &W::set_effectDistance);
  r.Property("spriteData", &W::ScriptSpriteData);
  r.Property("packable", &W::packable, &W::set_packable);
  r.Property("texture", &W::ScriptTexture);
  r.Property("totalPlayTime", &W::totalPlayTime, &W::set_totalPlayTime);
  r.Property("HasAnimation", &W::HasAnimation);
  r.Method("Play", &W::Play);
  r.Method("Pause", &W::Pause);
  r.Method("Stop", &W::Stop);
  r.Method("RebuildMesh", &W::RebuildMesh);
  r.Method("CreatAnimation", &W::CreatAnimation);
  r.Method("DeleteAnimation", &W::DeleteAnimation);
  r.Method("AddKeyFrame", &W::AddKeyFrame);
  r.Method("DeleteKeyFrame", &W::DeleteKeyFrame);
  r.Method("GetKeyFrame", &W::ScriptKeyFrame);
  r.Method("TrimPointFrame", &W::TrimPointFrame);
  r.Method("MakePixelPerfect", &W::MakePixelPerfect);
}

void NUICloth::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &toolkit::Widget::StaticType(), "UICloth", "Toolkit.Widget");
  r.EndClass();
  BeginReflectedClass(r, NUIClothFrame::StaticType(), nullptr, "UICloth.PointFrame", "");
  r.EndClass();
}

// ---- the resource

NUICloth::Kind NUICloth::ResKind() const {
  // The kind is worked out from the live object at each call and never stored, so it changes as
  // soon as mRes does, even before UpdateRes has run. Other covers an object that came in through
  // the field and not through set_res, which refuses such types.
  if (!mRes.Live()) return Kind::None;
  const engine::Type& t = mRes->GetType();
  if (t.IsA(toolkit::Atlas::StaticType())) return Kind::Atlas;
  if (t.IsA(engine::Font::StaticType())) return Kind::Font;
  if (t.IsA(engine::Texture::StaticType())) return Kind::Texture;
  return Kind::Other;
}

toolkit::Atlas* NUICloth::ResAtlas() const {
  return ResKind() == Kind::Atlas ? static_cast<toolkit::Atlas*>(mRes.Get()) : nullptr;
}

engine::Font* NUICloth::ResFont() const {
  return ResKind() == Kind::Font ? static_cast<engine::Font*>(mRes.Get()) : nullptr;
}

void NUICloth::set_res(Ref<engine::Object> value) {
  if (value == mRes) return;
  if (value.Live()) {
    const engine::Type& t = value->GetType();
    // The packer's page is refused as a resource: mainTexture hands that page out while the cloth
    // is packed, and writing it back would replace the source image with the packed copy.
    const bool texture = t.IsA(engine::Texture::StaticType()) && value.Raw() != mPackTexture.Raw();
    if (!t.IsA(toolkit::Atlas::StaticType()) && !t.IsA(engine::Font::StaticType()) && !texture) {
      engine::Log::Error("can not set " + value->ToString() + " to NUICloth.Res");
      return;
    }
  }
  mRes = value.Live() ? std::move(value) : Ref<engine::Object>();
  // Only noted here. The next Update calls UpdateRes once, however many of the resource and value
  // setters ran before it.
  mResUpdate = true;
}

void NUICloth::set_mainTexture(Ref<engine::Texture> t) {
  const Kind k = ResKind();
  // An atlas or a font is not replaced through this setter; the caller must clear res first. An
  // empty texture is accepted and clears a texture resource.
  if (k != Kind::None && !(k == Kind::Texture && mRes.Raw() != mPackTexture.Raw())) {
    engine::Log::Warning("NUICloth.res not a texture");
    return;
  }
  set_res(Ref<engine::Object>(t.Get()));
}

Ref<engine::Texture> NUICloth::mainTexture() const {
  // The page wins over the source texture, because the packed cloth must draw from the page.
  // texture() in contrast returns the source, which is what the packer needs.
  if (mPackTexture.Live() && packable()) return mPackTexture;
  if (ResKind() == Kind::Texture) return engine::RefCast<engine::Texture>(mRes);
  if (toolkit::Atlas* a = ResAtlas()) return a->texture();
  if (engine::Font* f = ResFont()) {
    const Ref<engine::Material> m = f->material();
    return m.Live() ? m->mainTexture() : Ref<engine::Texture>();
  }
  return mMat.Live() ? mMat->mainTexture() : Ref<engine::Texture>();
}

Ref<engine::Material> NUICloth::material() const {
  if (mMat.Live()) return mMat;
  if (toolkit::Atlas* a = ResAtlas()) return a->spriteMaterial();
  if (engine::Font* f = ResFont()) return f->material();
  return {};
}

void NUICloth::set_material(Ref<engine::Material> m) {
  // Compared with the material in effect, so passing the atlas's or font's own material while mMat
  // is empty changes nothing and does not pin it as an override.
  if (m == material()) return;
  mMat = std::move(m);
  // A live material and a shader of the cloth's own exclude each other: setting either clears the
  // other, here and in set_shader.
  if (mMat.Live()) mShader = {};
  // Without a resource the image comes from the material's texture, so a new material means a new
  // source for the packer. When it takes the cloth, the rejoin is left to OnPackTexture.
  if (ResKind() == Kind::None && mPackable && PackTexture::Add(this)) return;
  Rejoin();
}

Ref<engine::Shader> NUICloth::shader() const {
  const Ref<engine::Material> m = material();
  return m.Live() ? m->shader() : mShader;
}

void NUICloth::set_shader(Ref<engine::Shader> s) {
  if (s == mShader) return;
  mShader = std::move(s);
  if (mShader.Live()) mMat = {};
  // Into a draw call it has alone, and its batching look, so a later rebuild keeps it.
  if (texture_look::OwnDrawCall(*this) && SetLookInPlace()) return;
  Rejoin();
}

void NUICloth::Rejoin() {
  RemoveFromPanel();
  MarkAsChanged();
}

// ---- packing

bool NUICloth::packable() const {
  const Kind k = ResKind();
  return mPackable && (k == Kind::None || k == Kind::Texture);
}

void NUICloth::set_packable(bool on) {
  if (on == mPackable) return;
  mPackable = on;
  // packable() decides and not the flag alone: with an atlas or a font as resource the cloth stays
  // out of the packer even when the flag is on.
  if (packable()) {
    PackTexture::Add(this);
  } else {
    PackTexture::Remove(this);
  }
}

engine::Texture* NUICloth::texture() const {
  if (ResKind() == Kind::Texture) return static_cast<engine::Texture*>(mRes.Get());
  return mMat.Live() ? mMat->mainTexture().Get() : nullptr;
}

void NUICloth::OnPackTexture(int32_t texId, const Matrix2D& m2d) {
  // A negative id means no page; the cloth then draws from its own texture again.
  const Ref<engine::Texture> page(texId >= 0 ? PackTexture::GetTexture(texId) : nullptr);
  const auto same = [](const Matrix2D& a, const Matrix2D& b) {
    for (int i = 0; i < 9; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  };
  // An answer that changes neither page nor matrix stops here, which spares a needless trip out of
  // the panel.
  if (page == mPackTexture && same(m2d, mPackMatrix)) return;
  mPackTexture = page;
  mPackMatrix = m2d;
  // The cached coordinates belong to the former page and matrix, so they must go before the next
  // fill.
  mUVPoints.reset();
  Rejoin();
}

// ---- settings

void NUICloth::set_value(std::string text) {
  if (text == mValue) return;
  mValue = std::move(text);
  // The text is a sprite name or a character, depending on the resource, and is not checked until
  // UpdateRes, which may shorten or clear it. A value read back after the next update can
  // therefore differ from the one set.
  mResUpdate = true;
}

void NUICloth::set_fontSize(int32_t size) {
  size = std::clamp(size, 0, kMaxFontSize);
  if (size == mFontSize) return;
  mFontSize = size;
  if (ResKind() == Kind::Font) mResUpdate = true;
}

void NUICloth::SetSep(int32_t& field, int32_t n) {
  n = std::max(n, 1);
  if (n == field) return;
  field = n;
  // An empty grid makes the next Update call RebuildMesh, so changing both counts in one frame
  // costs one rebuild. That rebuild also deletes the key-frame tracks.
  mPoints.clear();
}

void NUICloth::set_applyGradient(bool on) {
  if (on == mApplyGradient) return;
  mApplyGradient = on;
  MarkAsChanged();
}

void NUICloth::SetGradient(Color& field, Color c) {
  const float dr = field.r - c.r, dg = field.g - c.g, db = field.b - c.b, da = field.a - c.a;
  // Colours closer than about 0.00001 count as equal: a difference of 0.000001 in one channel
  // gives 1e-12 and is dropped, while one 8-bit step, 1/255, gives about 1.5e-5 and is stored. The
  // negated test also lets a NaN difference through to the store.
  if (!(dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f)) field = c;
  if (mApplyGradient) MarkAsChanged();
}

void NUICloth::set_effectStyle(Effect e) {
  if (e == mEffectStyle) return;
  mEffectStyle = e;
  MarkAsChanged();
}

void NUICloth::set_effectColor(Color c) {
  const float dr = mEffectColor.r - c.r, dg = mEffectColor.g - c.g, db = mEffectColor.b - c.b,
              da = mEffectColor.a - c.a;
  if (dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f) return;
  mEffectColor = c;
  if (mEffectStyle != Effect::None) MarkAsChanged();
}

void NUICloth::set_effectDistance(Vector2 d) {
  if ((mEffectDistance - d).sqrMagnitude() < 9.9999994e-11f) return;
  mEffectDistance = d;
  // Without an effect the distance does not show, so nothing is refilled; set_effectStyle marks
  // the widget itself when an effect is turned on later.
  if (mEffectStyle != Effect::None) MarkAsChanged();
}

engine::Value NUICloth::ScriptSpriteData() const { return mSprite ? engine::Value(*mSprite) : engine::Value(); }

// ---- grid and resource updates

bool NUICloth::SizeFits(int64_t vertices) {
  // With four vertices a cell, 127 x 127 cells need 64,516 and fit, while 128 x 128 need 65,536
  // and do not.
  if (vertices <= kMaxVertices) return true;
  if (vertices != loggedSize_) {
    loggedSize_ = vertices;
    engine::Log::Error("NUICloth " + gameObject()->name() + ": a grid of " + std::to_string(mSepX) + " x " +
                       std::to_string(mSepY) + " needs " + std::to_string(vertices) + " vertices, more than " +
                       std::to_string(kMaxVertices) + "; nothing is drawn");
  }
  return false;
}

void NUICloth::RebuildMesh() {
  // Built only when its main pass fits a panel: a huge grid is never allocated.
  if (!SizeFits(PassVertexCount())) {
    mPoints.clear();
  } else {
    // Points lie row by row from the bottom, at row * columns + column. With sepX 2 and sepY 1
    // there are 3 columns and 2 rows, and the point (0.5, 1) has index 1 * 3 + 1 = 4. A grid that
    // is too large leaves mPoints empty, so Update comes back here each frame and loggedSize_
    // keeps the log to one line.
    const size_t columns = static_cast<size_t>(mSepX) + 1, rows = static_cast<size_t>(mSepY) + 1;
    const float sx = 1.0f / static_cast<float>(mSepX), sy = 1.0f / static_cast<float>(mSepY);
    mPoints.assign(columns * rows, Vector3());
    for (size_t i = 0; i < rows; ++i) {
      for (size_t j = 0; j < columns; ++j) {
        mPoints[i * columns + j] = Vector3(sx * static_cast<float>(j), sy * static_cast<float>(i), 0);
      }
    }
  }
  // Tracks name their points by index and start from the old rest positions, so they cannot
  // outlive the grid they were made for.
  DeleteAnimation();
  mUVPoints.reset();
  MarkAsChanged();
}

char32_t NUICloth::FirstCharacter(const std::string& text, size_t* length) {
  size_t i = 0;
  const char32_t c = text.empty() ? U'\0' : zorv::util::DecodeUtf8At(text, i);
  if (length) *length = i;
  return c;
}

// Brings the cloth in line with mRes and mValue. An atlas or font cloth leaves the packer, since
// only a plain texture is packed; each path drops the cached coordinates, and all but the one
// taken by the packer mark the widget here.
void NUICloth::UpdateRes() {
  if (toolkit::Atlas* atlas = ResAtlas()) {
    const toolkit::SpriteData* s = atlas->GetSprite(mValue);
    if (s) {
      // A copy, so the cloth keeps its sprite's data without pointing into the atlas. An unknown
      // name clears both the sprite and mValue.
      mSprite = *s;
    } else {
      mSprite.reset();
      mValue.clear();
    }
    if (mPackable) PackTexture::Remove(this);
  } else if (engine::Font* font = ResFont()) {
    size_t length = 0;
    const char32_t c = FirstCharacter(mValue, &length);
    // Only the first character is drawn, so the rest is cut at its byte length: "éa" is three
    // bytes, the length is 2, and "é" remains.
    if (length < mValue.size()) mValue.resize(length);
    engine::CharacterInfo info;
    // Requested only when the glyph is missing at this size. The request can rebuild the font's
    // texture and so lead into OnFontRebuild, which refills the cloths on that font.
    if (!font->GetCharacterInfo(c, info, mFontSize)) font->RequestCharactersInTexture(mValue, mFontSize);
    if (mPackable) PackTexture::Remove(this);
  } else if (packable() && PackTexture::Add(this)) {
    mUVPoints.reset();  // the packer's answer marks the widget
    return;
  }
  mUVPoints.reset();
  MarkAsChanged();
}

void NUICloth::MakePixelPerfect() {
  Widget::MakePixelPerfect();
  if (toolkit::Atlas* atlas = ResAtlas()) {
    const toolkit::SpriteData* s = atlas->GetSprite(mValue);
    if (!s || !mainTexture().Live()) return;
    const auto even = [&](int32_t pixels) {
      const int32_t n = engine::Mathf::RoundToInt(atlas->pixelSize() * static_cast<float>(pixels));
      // Odd sizes go up to the next even one: 66 pixels at a pixelSize of 0.5 give 33, hence 34.
      // The bound keeps the step from overflowing at INT32_MAX.
      return (n & 1) != 0 && n < INT32_MAX ? n + 1 : n;
    };
    set_width(even(s->width));
    set_height(even(s->height));
  } else if (engine::Font* font = ResFont()) {
    engine::CharacterInfo info;
    if (font->GetCharacterInfo(FirstCharacter(mValue), info, mFontSize)) {
      set_width(info.advance);
      set_height(info.size);
    } else {
      // Without its glyph the character has no known size, so it is only requested and the widget
      // keeps its size until a later call.
      font->RequestCharactersInTexture(mValue, mFontSize);
    }
  }
  UpdateRes();
}

// ---- font rebuilds

std::vector<Ref<NUICloth>>& NUICloth::List() {
  static std::vector<Ref<NUICloth>> cloths;
  // Attached once, for the life of the program.
  static const int listener = engine::Font::textureRebuilt().Add(&NUICloth::OnFontRebuild);
  (void)listener;
  return cloths;
}

const std::vector<Ref<NUICloth>>& NUICloth::list() { return List(); }

void NUICloth::Join() {
  std::vector<Ref<NUICloth>>& cloths = List();
  // The search keeps a cloth that is initialised again from being listed twice, which would refill
  // it twice at each font rebuild.
  if (std::find(cloths.begin(), cloths.end(), Ref<NUICloth>(this)) == cloths.end()) cloths.emplace_back(this);
}

void NUICloth::Leave() {
  std::vector<Ref<NUICloth>>& cloths = List();
  // Compares raw pointers, so the cloth is found even while it is being destroyed, and sweeps out
  // dead entries on the way. A second call, as when OnDestroy follows OnDisable, finds nothing and
  // does no harm.
  std::erase_if(cloths, [this](const Ref<NUICloth>& c) { return c.Raw() == this || !c.Live(); });
}

void NUICloth::OnFontRebuild(const Ref<engine::Font>& font) {
  // A snapshot: a request below may rebuild the font again, and a cloth may join or
  // leave meanwhile. Inside a fill pass the panel defers the leave and the join.
  const std::vector<Ref<NUICloth>> cloths = List();
  for (const Ref<NUICloth>& c : cloths) {
    if (!c.Live() || c->mRes.Raw() != font.Raw() || !font.Live()) continue;
    // Caught for each cloth, so that a failure in one does not keep the rest from being refilled.
    try {
      font->RequestCharactersInTexture(c->mValue, c->mFontSize);
      c->RemoveFromPanel();
      c->CreatePanel();
      c->MarkAsChanged();
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
}

// ---- life

void NUICloth::Awake() {
  Widget::Awake();
  ValidateSaved();
}

void NUICloth::OnEnable() {
  Widget::OnEnable();
  if (packable()) PackTexture::Add(this);
}

void NUICloth::OnInit() {
  Widget::OnInit();
  Join();
}

void NUICloth::OnDisable() {
  Leave();
  Widget::OnDisable();
  // Tests the flag and not packable(): after a change from a texture to an atlas the cloth may
  // still be with the packer until UpdateRes runs, and it must leave here all the same.
  if (mPackable) PackTexture::Remove(this);
}

void NUICloth::OnDestroy() {
  Leave();
  Widget::OnDestroy();
}

void NUICloth::Start() {
  Widget::Start();
  if (playOnAwake) mIsPlay = true;
}

void NUICloth::Update() {
  Widget::Update();
  if (mResUpdate) {
    // Cleared before the call, so that a setter run during UpdateRes is kept for the next update.
    mResUpdate = false;
    UpdateRes();
  }
  if (mPoints.empty()) RebuildMesh();
  if (!mIsPlay) return;
  mPlayTime += engine::Time::deltaTime() * playScale;
  // Not within the length (NaN included): the run ends or starts over.
  if (!(mPlayTime <= mTotalPlayTime)) {
    if (!loop) mIsPlay = false;
    // Playback restarts at 0 and the overshoot is dropped: with a length of 2, 1.99 plus 0.02
    // gives 2.01 and becomes 0, not 0.01. Without loop the cloth rests at time 0 and not at its
    // last frame.
    mPlayTime = 0;
  }
  // Also set in the update that ends the run, so that the fill shows time 0.
  mChanged = true;
}

void NUICloth::ReleaseHeld() {
  mRes = {};
  mShader = {};
  mFrames.clear();
  handles_.clear();  // each handle pins the cloth back
  mPackTexture = {};
  // The base class comes last, after the cloth has dropped its own references.
  Widget::ReleaseHeld();
}

}  // namespace orlith
