/*
 * Records a moving object's path as points and fills a textured, gradient-coloured strip through
 * them. Record ages the stored points in trails, adds new ones and keeps the current position in
 * trail, the head; OnFill turns both into vertices. A change of image, sprite or flip drops the
 * corners cached in mUV, and the next fill rebuilds them through GenUV. listDis is the running
 * length of the stored points, so code that adds or removes a point must keep it in step with
 * their dis values.
 */
#include "widgets/effects/trail.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/draw_call.h"
#include "widgets/effects/rich_services.h"

namespace orlith {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUITrail, "Orlith.NUITrail", "Orlith.Widgets")

ENGINE_REFLECT(NUITrail) {
  using engine::Visibility;
  r.Field("mRes", &NUITrail::mRes, toolkit::kLinkField);
  // The serialised state, as scene files carry it (written without the setters).
  r.Field("mSpriteName", &NUITrail::mSpriteName, Visibility::Private);
  r.Field("mShader", &NUITrail::mShader, Visibility::Private);
  r.Field("mFlip", &NUITrail::mFlip, Visibility::Private);
  r.Field("mRelative", &NUITrail::mRelative, Visibility::Private);
  r.Field("mGradient", &NUITrail::mGradient, Visibility::Private);
  r.Field("mStartWidth", &NUITrail::mStartWidth, Visibility::Private);
  r.Field("mEndWidth", &NUITrail::mEndWidth, Visibility::Private);
  r.Field("mTime", &NUITrail::mTime, Visibility::Private);
  r.Field("mMinVertexDis", &NUITrail::mMinVertexDis, Visibility::Private);
  r.Field("isActualBounds", &NUITrail::isActualBounds);
  r.Property("res", &NUITrail::res, &NUITrail::set_res);
  r.Property("spriteName", &NUITrail::spriteName, &NUITrail::set_spriteName);
  r.Property("texture", &NUITrail::texture);
  r.Property("flip", &NUITrail::flip, &NUITrail::set_flip);
  r.Property("StartWidth", &NUITrail::StartWidth, &NUITrail::set_StartWidth);
  r.Property("EndWidth", &NUITrail::EndWidth, &NUITrail::set_EndWidth);
  r.Property("LifeTime", &NUITrail::LifeTime, &NUITrail::set_LifeTime);
  r.Property("MinVertexDistance", &NUITrail::MinVertexDistance, &NUITrail::set_MinVertexDistance);
  r.Property("Relative", &NUITrail::Relative, &NUITrail::set_Relative);
  r.Property("localCorners", &NUITrail::localCornerList);
  r.Property("worldCorners", &NUITrail::worldCornerList);
  r.Method("canBeAnchored", &NUITrail::canBeAnchored);
  r.Method("Clear", &NUITrail::Clear);
}

void NUITrail::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &toolkit::RichWidget::StaticType(), "UITrail", "NUIRichWidget");
  r.EndClass();
}

// ---- settings

void NUITrail::SetNonNegative(float& field, float value) {
  // Clamping comes before the comparison, so setting -3 on a field that is already 0 marks nothing
  // as changed.
  if (value < 0) value = 0;
  if (value == field) return;
  field = value;
  mChanged = true;
}

void NUITrail::set_spriteName(std::string value) {
  if (value == mSpriteName) return;
  mUV.reset();
  mSpriteName = std::move(value);
  mChanged = true;
}

void NUITrail::set_flip(UIEffectFlip value) {
  if (value == mFlip) return;
  mUV.reset();
  mFlip = value;
  mChanged = true;
}

void NUITrail::set_Relative(Ref<engine::Transform> value) {
  if (value == mRelative) return;
  mRelative = std::move(value);
  Clear();  // the points belong to the old space
}

void NUITrail::LookChanged(bool texture) {
  mUV.reset();
  toolkit::DrawCall* dc = drawCall();
  // A count of 1 means no other widget is drawn by this call, so its texture or shader can be
  // replaced without altering a neighbour.
  if (dc && dc->widgetCount == 1 && !mMat.Live()) {
    if (texture) {
      dc->set_mainTexture(mainTexture());
    } else {
      dc->set_shader(mShader);
    }
    InvalidateLook();
    MarkAsChanged();
    return;
  }
  Rebatch();
}

// Takes a texture, an atlas or null. Any other object is logged and the current one stays.
void NUITrail::set_res(Ref<engine::Object> value) {
  if (value == mRes) return;
  const bool isTexture = value.Live() && value->GetType().IsA(engine::Texture::StaticType());
  const bool isAtlas = value.Live() && value->GetType().IsA(toolkit::Atlas::StaticType());
  if (value && !isTexture && !isAtlas) {
    engine::Log::Error("can not set " + value->ToString() + " to NUITrail.res");
    return;
  }
  mRes = std::move(value);
  if (isTexture && packable()) {
    if (toolkit::RichServices* s = toolkit::richServices()) s->AddToPacker(*this);
  }
  LookChanged(true);
}

// While an atlas is set, any texture is refused, null included. Otherwise set_res does the work,
// so its equality test, packing and look update apply here too.
void NUITrail::set_mainTexture(Ref<engine::Texture> t) {
  if (mRes.Live() && mRes->GetType().IsA(toolkit::Atlas::StaticType())) {
    engine::Log::Error("can not set " + (t ? t->ToString() : std::string("null")) +
                       " to NUITrail.res, current is " + std::string(toolkit::Atlas::StaticType().Name()));
    return;
  }
  set_res(Ref<engine::Object>(t.Get()));
}

Ref<engine::Texture> NUITrail::texture() const {
  if (mRes.Live() && mRes->GetType().IsA(engine::Texture::StaticType())) {
    return engine::RefCast<engine::Texture>(mRes);
  }
  return mMat.Live() ? mMat->mainTexture() : Ref<engine::Texture>();
}

Ref<engine::Material> NUITrail::material() const {
  if (mMat.Live()) return mMat;
  if (mRes.Live() && mRes->GetType().IsA(toolkit::Atlas::StaticType())) {
    return engine::RefCast<toolkit::Atlas>(mRes)->spriteMaterial();
  }
  return RichWidget::material();
}

void NUITrail::set_material(Ref<engine::Material> m) {
  // The comparison is with the material in effect, not with mMat, so handing back the atlas's own
  // material does not turn it into an override.
  if (m == material()) return;
  mMat = std::move(m);
  if (mRes && packable()) {
    if (toolkit::RichServices* s = toolkit::richServices()) s->AddToPacker(*this);
  }
  mUV.reset();
  Rebatch();
}

// A live material's shader comes first. With an atlas that has a material, this can therefore
// return something other than the shader last given to set_shader.
Ref<engine::Shader> NUITrail::shader() const {
  const Ref<engine::Material> m = material();
  return m.Live() ? m->shader() : mShader;
}

void NUITrail::set_shader(Ref<engine::Shader> s) {
  if (s == mShader) return;
  mShader = std::move(s);
  if (mShader.Live()) mMat = {};
  if (material().Live()) return;
  LookChanged(false);
}

void NUITrail::OnPackChanged() {
  mUV.reset();
  // The draw call must take the new page too, not only the corners.
  Rebatch();
}

// ---- corners

const NUITrail::Corners& NUITrail::localCorners() const {
  // With isActualBounds the corners come from the extents that OnFill measured. After Clear all
  // four lie at the origin until the next fill.
  if (!isActualBounds) return Widget::localCorners();
  actualCorners_ = {Vector3(mPosMin.x, mPosMin.y, 0), Vector3(mPosMin.x, mPosMax.y, 0),
                    Vector3(mPosMax.x, mPosMax.y, 0), Vector3(mPosMax.x, mPosMin.y, 0)};
  return actualCorners_;
}

const NUITrail::Corners& NUITrail::worldCorners() const {
  if (!isActualBounds) return RichWidget::worldCorners();
  const Corners local = localCorners();
  for (size_t i = 0; i < 4; ++i) worldCorners_[i] = transform()->TransformPoint(local[i]);
  return worldCorners_;
}

// mUV stays empty when there is no live texture or the atlas lacks the sprite, and OnFill then
// draws nothing.
void NUITrail::GenUV() {
  mUV.reset();
  const Ref<engine::Texture> tex = mainTexture();
  if (!tex.Live()) return;
  Vector2 bl(0, 0), tl(0, 1), tr(1, 1), br(1, 0);
  if (mRes.Live() && mRes->GetType().IsA(toolkit::Atlas::StaticType())) {
    const toolkit::SpriteData* sp = engine::RefCast<toolkit::Atlas>(mRes)->GetSprite(mSpriteName);
    if (!sp) return;
    mUVRegion = toolkit::PixelRectToUV(sp->x, sp->y, sp->width, sp->height, tex->width(), tex->height());
    const engine::Rect& u = mUVRegion;
    bl = Vector2(u.x, u.y), tl = Vector2(u.x, u.y + u.height), tr = Vector2(u.x + u.width, u.y + u.height),
    br = Vector2(u.x + u.width, u.y);
  } else {
    mUVRegion = {0, 0, 1, 1};
    // The pack matrix moves the unit corners to the widget's place in the packed page. mUVRegion
    // stays 0, 0, 1, 1 even then.
    if (mPackTexID >= 0 && isDefaultMaterial()) {
      const Matrix2D m = RichWidgetServices::ToMatrix2D(mPackMatrix);
      bl = m.MultiplyPoint2x3(bl), tl = m.MultiplyPoint2x3(tl), tr = m.MultiplyPoint2x3(tr),
      br = m.MultiplyPoint2x3(br);
    }
  }
  // The trail's own arrangement: Left and Right turn the other way than the particles'.
  switch (mFlip) {
    // The order is tail minus, tail plus, head plus, head minus: OnFill gives uv[0] and uv[1] to
    // the oldest point and uv[2] and uv[3] to the head. Horizontally, for example, puts the
    // image's right edge (br, tr) at the tail.
    case UIEffectFlip::Left: mUV = {tl, tr, br, bl}; break;
    case UIEffectFlip::Right: mUV = {br, bl, tl, tr}; break;
    case UIEffectFlip::Horizontally: mUV = {br, tr, tl, bl}; break;
    case UIEffectFlip::Vertically: mUV = {tl, bl, br, tr}; break;
    case UIEffectFlip::Both: mUV = {tr, br, bl, tl}; break;
    default: mUV = {bl, tl, tr, br}; break;
  }
}

// ---- recording

engine::Transform* NUITrail::RecordingParent() const {
  // A live Relative without a parent also gives null, so its points are recorded in world space.
  return mRelative.Live() && mRelative->parent() ? mRelative->parent() : nullptr;
}

void NUITrail::Clear() {
  listDis = 0;
  trail.position = Vector3();
  trail.dis = 0;
  trail.life = 1;
  trails.clear();
  mPosMin = mPosMax = Vector3();
}

// Keeps listDis equal to the sum of the stored lengths. With lengths 0, 2, 3 and listDis 5,
// expiring point 0 leaves 0, 3 and listDis 3, as the new oldest point has no segment before it.
// Expiring point 1 instead leaves 0, 5 and the total at 5.
void NUITrail::ExpireAt(size_t i) {
  if (i + 1 < trails.size()) {
    Trail& next = trails[i + 1];
    if (i == 0) {
      // Repeated float subtraction can end just under zero, and the total must not go negative.
      listDis = std::max(listDis - next.dis, 0.0f);
      next.dis = 0;
    } else {
      next.dis += trails[i].dis;
    }
  }
  trails.erase(trails.begin() + static_cast<std::ptrdiff_t>(i));
  mChanged = true;
}

void NUITrail::Record() {
  // Ageing first; a NaN step (life time 0 at time scale 0) expires every point.
  const float k = engine::Time::deltaTime() / mTime;
  // Kept points all have life above 0, so a step of exactly 0 changes none.
  for (size_t i = 0; k != 0 && i < trails.size();) {
    // Life runs from 1 down to 0. With a life time of 5 and a frame of 0.02, k is 0.004, so a
    // point lasts about 250 frames.
    const float life = trails[i].life - k;
    // The negated test also catches NaN; life <= 0 would be false for it and keep the point.
    if (!(life > 0)) {
      ExpireAt(i);
      // i stays as it is, because the erase has moved the next point into this slot.
      continue;
    }
    // The rest, while none expires, without indexing.
    auto p = trails.begin() + static_cast<std::ptrdiff_t>(i);
    for (; p != trails.end(); ++p, ++i) {
      const float l = p->life - k;
      // The life is left unwritten here, as the outer loop comes back to this point and subtracts
      // k itself.
      if (!(l > 0)) break;
      p->life = l;
    }
  }
  engine::Transform* t = transform();
  // Without a move the head stays put, while the ageing above goes on shortening the strip from
  // its old end.
  if (t->changeCount() == seenChangeCount_) return;
  seenChangeCount_ = t->changeCount();
  Vector3 pos = t->position();
  if (engine::Transform* space = RecordingParent()) pos = space->worldToLocalMatrix().MultiplyPoint3x4(pos);
  trail.position = pos;
  if (trails.empty()) {
    // OnEnable sets startFrame START_FRAME_QTY frames ahead: enabled in frame 100, the trail takes
    // its first point in frame 102 at the earliest.
    if (engine::Time::frameCount() >= startFrame) {
      trail.dis = 0;
      listDis = 0;
      trails.push_back(trail);
    }
  } else {
    const Vector3 d = pos - trails.back().position;
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    // This is the x-y direction turned a quarter turn to the left: a move by (3, 4) has l = 5 and
    // gives (-0.8, 0.6). A tiny l gives a zero vector instead of a division by almost nothing.
    trail.vector = l > 0.00001f ? Vector3(-d.y / l, d.x / l, 0) : Vector3();
    // The length counts z, unlike the normal: a move by (3, 4, 12) has dis 13 but l 5.
    trail.dis = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The first point has no segment of its own, so it borrows the normal of the one that follows.
    if (trails.size() == 1) trails[0].vector = trail.vector;
    // Closer than this, only the head moves, and the next distance is again taken from the same
    // stored point. With the default 0.1, a head 0.06 away stores nothing and one 0.12 away does.
    if (trail.dis >= mMinVertexDis) {
      if (trails.size() >= kMaxPoints) ExpireAt(0);
      listDis += trail.dis;
      trail.life = 1;
      trails.push_back(trail);
      // The new point lies at the head, so the open stretch is empty. Keeping its length would
      // make OnFill count it twice, in listDis and in trail.dis.
      trail.dis = 0;
    }
  }
  mChanged = true;
}

// ---- fill

void NUITrail::OnFill(toolkit::UIGeometry& g) {
  if (trails.empty() || !mainTexture().Live()) return;
  if (!mUV) GenUV();
  if (!mUV) return;
  const std::array<Vector2, 4>& uv = *mUV;
  const FillStart start = BeginFill(g);
  engine::Matrix4x4 m = transform()->worldToLocalMatrix();
  // Read from right to left: recording space to world, then world to the widget's local space.
  // Without a recording parent the points are already in world space.
  if (engine::Transform* space = RecordingParent()) m = m * space->localToWorldMatrix();
  engine::Color base = color();
  base.a = finalAlpha();
  // The gradient runs from the head at 0 to the oldest point at 1. The running fraction in the
  // loop goes the other way, hence the 1 - at there.
  auto colourAt = [&](float x) { return engine::Color32(base * mGradient.Evaluate(x)); };
  const float hs = mStartWidth / 2, he = mEndWidth / 2;
  const float total = listDis + trail.dis;
  const float invLen = total != 0 ? 1 / total : 0;  // no length: no NaN along the strip
  // Room for every vertex first (two per end, four per middle point), written in
  // place and trimmed to what was drawn: no growth checks per vertex.
  const size_t first = static_cast<size_t>(start.vertex), most = 4 + 4 * (trails.size() - 1);
  // With 3 stored points, most is 12: two for the tail, two for the head and four for each of the
  // two points between.
  std::vector<Vector3>& pos = g.verts();
  std::vector<Vector2>& uvs = g.uvs();
  std::vector<engine::Color32>& cols = g.colors();
  pos.resize(first + most);
  uvs.resize(first + most);
  cols.resize(first + most);
  // These pointers stay valid only while the vectors are not resized, so most must be an upper
  // bound on what put writes.
  Vector3* pw = pos.data() + first;
  Vector2* uw = uvs.data() + first;
  engine::Color32* cw = cols.data() + first;
  auto put = [&](Vector3 at, engine::Color32 c, Vector2 u) {
    *pw++ = at;
    *cw++ = c;
    *uw++ = u;
  };
  auto place = [&](const Trail& p, Vector3& q, Vector3& n) {
    q = m.MultiplyPoint3x4(p.position);
    // Normalised again because the matrix may scale, which would otherwise change the strip's
    // width.
    n = m.MultiplyVector(p.vector).normalized();
  };
  Vector3 q, n;
  auto it = trails.begin();
  place(*it, q, n);
  engine::Color32 c = colourAt(1);
  put(q - n * he, c, uv[0]);
  put(q + n * he, c, uv[1]);
  float at = 0;
  for (++it; it != trails.end(); ++it) {
    const Trail& p = *it;
    // Added before the skip below, so that a skipped point still counts. With lengths 0, 2, 3 and
    // a head 5 further on, the fractions are 0.2 and 0.5.
    at += invLen * p.dis;
    const auto after = std::next(it);
    const Vector3& next = after != trails.end() ? after->vector : trail.vector;
    // Equal normals on both sides mean no bend, so one quad spans the point. A point stored at the
    // head's present position shares the head's normal and is skipped as well.
    if ((p.vector - next).sqrMagnitude() < 9.9999994e-11f) continue;  // straight through
    place(p, q, n);
    const float tc = engine::Mathf::Clamp01(at);
    // With end width 1 and start width 3, he is 0.5 and hs 1.5, so halfway along h is 1.
    const float h = he + (hs - he) * tc;
    c = colourAt(1 - at);
    const Vector2 top = uv[1] + (uv[2] - uv[1]) * tc, bottom = uv[0] + (uv[3] - uv[0]) * tc;
    const Vector3 plus = q + n * h, minus = q - n * h;
    // The first pair closes the quad that arrives here and the second opens the next one. The
    // swapped order keeps every quad in the tail's pattern: minus, plus, plus, minus.
    put(plus, c, top);
    put(minus, c, bottom);
    put(minus, c, bottom);
    put(plus, c, top);
  }
  place(trail, q, n);
  c = colourAt(0);
  put(q + n * hs, c, uv[2]);
  put(q - n * hs, c, uv[3]);
  const size_t end = static_cast<size_t>(pw - pos.data());
  // The spare entries go before the indices and bounds are made, so neither takes in vertices that
  // were not written.
  pos.resize(end);
  uvs.resize(end);
  cols.resize(end);
  g.GenerateQuardIndices(start.vertex);
  if (isActualBounds) g.GetVertsMinMax(mPosMin, mPosMax, start.vertex);
  EndFill(g, start);
}

// ---- life

void NUITrail::OnEnable() {
  RichWidget::OnEnable();
  startFrame = engine::Time::frameCount() + START_FRAME_QTY;
}

void NUITrail::OnDisable() {
  RichWidget::OnDisable();
  // Points kept over a disabled spell would be joined to wherever the object is when it comes
  // back.
  Clear();
}

void NUITrail::Start() {
  RichWidget::Start();
  Clear();
}

void NUITrail::ReleaseHeld() {
  mRes = {};
  mShader = {};
  mRelative = {};
  trails.clear();
  RichWidget::ReleaseHeld();
}

}  // namespace orlith
