#include "platform/toolkit/ui_geometry.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/engine/list_pool.h"
#include "platform/engine/math/color_math.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/render/rich_encoding.h"

namespace toolkit {

using engine::Color;
using engine::Color32;
using engine::ListPool;

UIGeometry::UIGeometry()
    : mVerts(ListPool<Vector3>::Get()),
      mUV0(ListPool<Vector2>::Get()),
      mColors(ListPool<Color32>::Get()),
      mIndices(ListPool<int32_t>::Get()),
      mRtpVerts(ListPool<Vector3>::Get()) {}

UIGeometry::~UIGeometry() { UIGeometry::Dispose(); }

void UIGeometry::AddTriangles(const std::vector<int32_t>* triangles, int32_t offset) {
  std::vector<int32_t>& ids = Indices();
  if (!triangles || triangles->empty()) return;
  if (offset == 0) {
    ids.insert(ids.end(), triangles->begin(), triangles->end());
    return;
  }
  ids.reserve(ids.size() + triangles->size());
  for (int32_t i : *triangles) ids.push_back(i + offset);
}

UIGeometry::QuadRoom UIGeometry::AddQuads(size_t quads) {
  std::vector<Vector3>& v = Verts();
  std::vector<Vector2>& u = UVs();
  std::vector<Color32>& c = Colors();
  std::vector<int32_t>& ids = Indices();
  const size_t at = v.size(), idsAt = ids.size();
  v.resize(at + quads * 4);
  u.resize(at + quads * 4);
  c.resize(at + quads * 4);
  ids.resize(idsAt + quads * 6);
  WriteQuadIndices(ids.data() + idsAt, quads, static_cast<int32_t>(at));
  return {v.data() + at, u.data() + at, c.data() + at};
}

void UIGeometry::WriteQuadIndices(int32_t* __restrict out, size_t quads, int32_t first) {
  for (size_t q = 0; q < quads; ++q, first += 4, out += 6) {
    out[0] = first;
    out[1] = first + 1;
    out[2] = first + 2;
    out[3] = first + 2;
    out[4] = first + 3;
    out[5] = first;
  }
}

void UIGeometry::GenerateQuardIndices(int32_t offset) {
  std::vector<int32_t>& ids = Indices();
  const int64_t n = static_cast<int64_t>(Verts().size());
  for (int64_t k = offset; k < n - 3; k += 4) {
    const auto i = static_cast<int32_t>(k);
    ids.insert(ids.end(), {i, i + 1, i + 2, i + 2, i + 3, i});
  }
}

template <class Colour>
void UIGeometry::CopyImpl(const UIGeometry* target, int32_t vertsOffset, int32_t indicesOffset, Colour colour,
                          const engine::Matrix4x4* mat) {
  if (!target) throw engine::NullReferenceError("UIGeometry.CopyFrom target");
  const std::vector<Vector3>& sv = target->Verts();
  const std::vector<Vector2>& su = target->UVs();
  const std::vector<Color32>& sc = target->Colors();
  const std::vector<int32_t>& si = target->Indices();
  std::vector<Vector3>& v = Verts();
  std::vector<Vector2>& u = UVs();
  std::vector<Color32>& c = Colors();
  std::vector<int32_t>& ids = Indices();
  CheckOffset(vertsOffset);
  CheckOffset(indicesOffset);
  const int32_t base = static_cast<int32_t>(v.size());
  // The source's three lists are the same length (the append operations keep
  // them so); a copy of itself reads the counts first.
  const size_t vertEnd = sv.size();
  const size_t indexEnd = si.size();
  for (size_t i = static_cast<size_t>(vertsOffset); i < vertEnd; ++i) {
    Vector3 p = sv.at(i);
    if (mat) p = mat->MultiplyPoint3x4(p);
    v.push_back(p);
    c.push_back(colour(sc.at(i)));
    u.push_back(su.at(i));
  }
  for (size_t i = static_cast<size_t>(indicesOffset); i < indexEnd; ++i) ids.push_back(si[i] + base - vertsOffset);
}

void UIGeometry::CopyFrom(const UIGeometry* target, int32_t vertsOffset, int32_t indicesOffset) {
  CopyImpl(target, vertsOffset, indicesOffset, [](Color32 c) { return c; }, nullptr);
}

namespace {
auto Tinted(Color color) {
  return [color](Color32 c) {
    return Color32(Color(c.r / 255.0f * color.r, c.g / 255.0f * color.g, c.b / 255.0f * color.b,
                         c.a / 255.0f * color.a));
  };
}
}  // namespace

void UIGeometry::CopyFrom(const UIGeometry* target, int32_t vertsOffset, int32_t indicesOffset, Color color) {
  CopyImpl(target, vertsOffset, indicesOffset, Tinted(color), nullptr);
}

void UIGeometry::CopyFrom(const UIGeometry* target, int32_t vertsOffset, int32_t indicesOffset, Color color,
                          const engine::Matrix4x4& vertMat) {
  CopyImpl(target, vertsOffset, indicesOffset, Tinted(color), &vertMat);
}

void UIGeometry::CopyRichParam(const UIGeometry* target) {
  if (!target) throw engine::NullReferenceError("UIGeometry.CopyRichParam target");
  mSliceAndGray = target->mSliceAndGray;
  mRound = target->mRound;
  mUVRegion = target->mUVRegion;
}

void UIGeometry::TransfromVerts(const engine::Matrix4x4& mat, int32_t offset) {
  TransformVertsWith([&mat](Vector3 p) { return mat.MultiplyPoint3x4(p); }, offset);
}

void UIGeometry::MultiColor(Color c, int32_t offset) {
  std::vector<Color32>& colors = Colors();
  CheckOffset(offset);
  for (size_t i = static_cast<size_t>(offset); i < colors.size(); ++i) colors[i] = engine::Color32Multi(colors[i], c);
}

void UIGeometry::MultiAlpha(float a, int32_t offset) {
  std::vector<Color32>& colors = Colors();
  CheckOffset(offset);
  a = engine::Mathf::Clamp01(a);
  for (size_t i = static_cast<size_t>(offset); i < colors.size(); ++i) {
    colors[i] = engine::Color32MultiAlpha(colors[i], a);
  }
}

void UIGeometry::SetRichParam(int32_t texID, float gray, float round, engine::Rect uvRect, int32_t uvWrapMode) {
  mSliceAndGray = engine::rich::SliceAndGray(texID, gray, uvWrapMode);  // throws before any change
  mUVRegion = {uvRect.x, uvRect.y, uvRect.width, uvRect.height};
  mRound = round;
}

void UIGeometry::EncodeShortRichParam(int32_t texID, float gray) {
  shortSliceAndGray_ = engine::rich::SliceAndGray(texID, gray);  // throws before any change
  shortTexID_ = texID;
  shortGray_ = gray;
  shortKnown_ = true;
}

void UIGeometry::Discard(int32_t vertsIndex, int32_t indicesIndex) {
  std::vector<Vector3>& v = Verts();
  std::vector<Vector2>& u = UVs();
  std::vector<Color32>& c = Colors();
  std::vector<int32_t>& ids = Indices();
  if (vertsIndex < static_cast<int64_t>(v.size())) {
    CheckOffset(vertsIndex);
    const size_t keep = static_cast<size_t>(vertsIndex);
    v.resize(keep);
    if (u.size() > keep) u.resize(keep);
    if (c.size() > keep) c.resize(keep);
  }
  if (indicesIndex < static_cast<int64_t>(ids.size())) {
    CheckOffset(indicesIndex);
    ids.resize(static_cast<size_t>(indicesIndex));
  }
}

void UIGeometry::Clear() {
  ClearLocal();
  RtpVerts().clear();
}

void UIGeometry::ThrowForDisposedLists() const {
  (void)Verts();  // each throws, naming its list
  (void)UVs();
  (void)Colors();
  (void)Indices();
  throw engine::NullReferenceError("UIGeometry lists");
}

void UIGeometry::Dispose() {
  ListPool<Vector3>::Release(mVerts);
  ListPool<Vector3>::Release(mRtpVerts);
  ListPool<Color32>::Release(mColors);
  ListPool<Vector2>::Release(mUV0);
  ListPool<int32_t>::Release(mIndices);
  mVerts = nullptr;
  mRtpVerts = nullptr;
  mColors = nullptr;
  mUV0 = nullptr;
  mIndices = nullptr;
  alive_.reset();
}

void UIGeometry::GetVertsMinMax(Vector3& min, Vector3& max, int32_t offset) const {
  const std::vector<Vector3>& v = Verts();
  if (offset >= static_cast<int64_t>(v.size())) {
    min = max = Vector3::zero;
    return;
  }
  CheckOffset(offset);
  min = max = v[static_cast<size_t>(offset)];
  for (size_t i = static_cast<size_t>(offset) + 1; i < v.size(); ++i) {
    min = Vector3::Min(min, v[i]);
    max = Vector3::Max(max, v[i]);
  }
}

namespace {
engine::Vector3 NormalizedOrZero(engine::Vector3 d) {
  float len = d.magnitude();
  return len > 1e-5f ? d / len : engine::Vector3::zero;
}
}  // namespace

namespace {

// dst[i] = the affine m times src[i], and the same into also[i] for a fill of a
// quad or less (the twelve elements as locals: the stores cannot reach them).
void TransformQuad(const engine::Matrix4x4& m, const engine::Vector3* __restrict src, size_t n,
                   engine::Vector3* __restrict dst, engine::Vector3* __restrict also) {
  const float m00 = m.m00, m01 = m.m01, m02 = m.m02, m03 = m.m03;
  const float m10 = m.m10, m11 = m.m11, m12 = m.m12, m13 = m.m13;
  const float m20 = m.m20, m21 = m.m21, m22 = m.m22, m23 = m.m23;
  for (size_t i = 0; i < n; ++i) {
    const float x = src[i].x, y = src[i].y, z = src[i].z;
    const engine::Vector3 p{m00 * x + m01 * y + m02 * z + m03, m10 * x + m11 * y + m12 * z + m13,
                            m20 * x + m21 * y + m22 * z + m23};
    dst[i] = p;
    also[i] = p;
  }
}

// Four floats in one register: a point's x, y, z and a spare lane.
using Lanes = float __attribute__((vector_size(16)));

Lanes LoadLanes(const float* from) {
  Lanes l;
  std::memcpy(&l, from, sizeof l);
  return l;
}

// One quad's four vertices through the affine m into both position lists, the
// uvs widened, the colours and the indices re-based into the call, each element
// of a quad by straight stores. A point goes through m's columns lane by lane:
// every lane takes the same products and sums, in the same order, as
// MultiplyPoint3x4, so the bytes are those of the scalar transform.
void WriteQuad(const engine::Matrix4x4& m, const engine::Vector3* __restrict src, const engine::Vector2* __restrict uv,
               const engine::Color32* __restrict colors, const int32_t* __restrict ids, float sliceAndGray, float round,
               engine::Vector3* __restrict rtp, engine::Vector3* __restrict dv, engine::Vector4* __restrict du,
               engine::Color32* __restrict dc, int32_t* __restrict di, int32_t base) {
  const Lanes c0 = LoadLanes(&m.m00), c1 = LoadLanes(&m.m01), c2 = LoadLanes(&m.m02), c3 = LoadLanes(&m.m03);
  const auto vertex = [&](size_t i) __attribute__((always_inline)) {
    const Lanes p = c0 * src[i].x + c1 * src[i].y + c2 * src[i].z + c3;
    // The first three as whole registers, each spare lane overwritten by the next
    // point's x; the last inside its twelve bytes.
    const size_t bytes = i < 3 ? sizeof p : sizeof(engine::Vector3);
    std::memcpy(reinterpret_cast<char*>(rtp) + i * sizeof(engine::Vector3), &p, bytes);
    std::memcpy(reinterpret_cast<char*>(dv) + i * sizeof(engine::Vector3), &p, bytes);
    du[i] = {uv[i].x, uv[i].y, sliceAndGray, round};
  };
  vertex(0);
  vertex(1);
  vertex(2);
  vertex(3);
  std::memcpy(static_cast<void*>(dc), colors, 4 * sizeof(engine::Color32));
  for (size_t k = 0; k < 6; ++k) di[k] = ids[k] + base;
}

// dst[i] = the affine m times src[i] for longer lists: over a copy of the matrix
// the stores cannot reach, a loop the compiler vectorises.
void TransformPoints(const engine::Matrix4x4& widgetToPanel, const engine::Vector3* __restrict src, size_t n,
                     engine::Vector3* __restrict dst) {
  const engine::Matrix4x4 m = widgetToPanel;
  for (size_t i = 0; i < n; ++i) dst[i] = m.MultiplyPoint3x4(src[i]);
}

using IntLanes = int32_t __attribute__((vector_size(16)));
// Four floats anywhere a float may be, of any type: a register stored whole (a
// memcpy of one was split into halves through the stack).
using LooseLanes = float __attribute__((vector_size(16), aligned(4), may_alias));

[[gnu::always_inline]] inline void StoreLanes(float* to, Lanes l) { *reinterpret_cast<LooseLanes*>(to) = l; }

// Each uv as (u, v, sliceAndGray, round), two uvs a load.
[[gnu::always_inline]] inline void WidenUVs(const engine::Vector2* __restrict src, size_t n, float sliceAndGray, float round,
              engine::Vector4* __restrict dst) {
  const Lanes rest = {sliceAndGray, round, sliceAndGray, round};
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const Lanes two = LoadLanes(&src[i].x);
    const Lanes first = __builtin_shufflevector(two, rest, 0, 1, 4, 5);
    const Lanes second = __builtin_shufflevector(two, rest, 2, 3, 6, 7);
    std::memcpy(static_cast<void*>(dst + i), &first, sizeof first);
    std::memcpy(static_cast<void*>(dst + i + 1), &second, sizeof second);
  }
  if (i < n) dst[i] = {src[i].x, src[i].y, sliceAndGray, round};
}

// dst[k] = src[k] + base, four a step.
void RebaseIndices(const int32_t* __restrict src, size_t n, int32_t base, int32_t* __restrict dst) {
  const IntLanes add = {base, base, base, base};
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    IntLanes four;
    std::memcpy(&four, src + k, sizeof four);
    four += add;
    std::memcpy(dst + k, &four, sizeof four);
  }
  for (; k < n; ++k) dst[k] = src[k] + base;
}

// Four points (twelve floats from p) through the affine m into both position
// lists, as three registers of x, y and z each: every lane takes MultiplyPoint3x4's
// products and sums in its order, so the bytes are the scalar transform's.
[[gnu::always_inline]] inline void TransformFour(const Lanes (&m)[12], const float* __restrict p,
                                                 float* __restrict dst, float* __restrict also) {
  // Each shuffle takes two lanes of its first register and two of its second (one
  // instruction on common targets).
  const Lanes a = LoadLanes(p), b = LoadLanes(p + 4), c = LoadLanes(p + 8);  // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
  const Lanes x2y2z2x3 = __builtin_shufflevector(b, c, 2, 3, 4, 5);
  const Lanes y0z0y1z1 = __builtin_shufflevector(a, b, 1, 2, 4, 5);
  const Lanes y2y2y3y3 = __builtin_shufflevector(b, c, 3, 3, 6, 6);
  const Lanes x = __builtin_shufflevector(a, x2y2z2x3, 0, 3, 4, 7);
  const Lanes y = __builtin_shufflevector(y0z0y1z1, y2y2y3y3, 0, 2, 4, 6);
  const Lanes z = __builtin_shufflevector(y0z0y1z1, c, 1, 3, 4, 7);
  const Lanes px = m[0] * x + m[1] * y + m[2] * z + m[3];
  const Lanes py = m[4] * x + m[5] * y + m[6] * z + m[7];
  const Lanes pz = m[8] * x + m[9] * y + m[10] * z + m[11];
  const Lanes xy = __builtin_shufflevector(px, py, 0, 2, 4, 6);  // X0 X2 Y0 Y2
  const Lanes zx = __builtin_shufflevector(pz, px, 0, 2, 5, 7);  // Z0 Z2 X1 X3
  const Lanes yz = __builtin_shufflevector(py, pz, 1, 3, 5, 7);  // Y1 Y3 Z1 Z3
  const Lanes outA = __builtin_shufflevector(xy, zx, 0, 2, 4, 6);
  const Lanes outB = __builtin_shufflevector(yz, xy, 0, 2, 5, 7);
  const Lanes outC = __builtin_shufflevector(zx, yz, 1, 3, 5, 7);
  StoreLanes(dst, outA);
  StoreLanes(dst + 4, outB);
  StoreLanes(dst + 8, outC);
  StoreLanes(also, outA);
  StoreLanes(also + 4, outB);
  StoreLanes(also + 8, outC);
}

// Every list of a fill of n vertices (text: many quads) written in one pass, four
// vertices a step: the positions into the panel-space list and the call, the uvs
// widened, the colours; the indices re-based after. A tail of fewer than four
// vertices goes point by point.
[[gnu::noinline]] void WriteRun(const engine::Matrix4x4& mat, const engine::Vector3* __restrict src, const engine::Vector2* __restrict uv,
              const engine::Color32* __restrict colors, size_t n, const int32_t* __restrict ids, size_t indexCount,
              float sliceAndGray, float round, engine::Vector3* __restrict rtp, engine::Vector3* __restrict dv,
              engine::Vector4* __restrict du, engine::Color32* __restrict dc, int32_t* __restrict di, int32_t base) {
  Lanes m[12];
  const float rows[12] = {mat.m00, mat.m01, mat.m02, mat.m03, mat.m10, mat.m11,
                          mat.m12, mat.m13, mat.m20, mat.m21, mat.m22, mat.m23};
  for (size_t k = 0; k < 12; ++k) m[k] = Lanes{rows[k], rows[k], rows[k], rows[k]};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    TransformFour(m, &src[i].x, &rtp[i].x, &dv[i].x);
    WidenUVs(uv + i, 4, sliceAndGray, round, du + i);
    std::memcpy(static_cast<void*>(dc + i), colors + i, 4 * sizeof(engine::Color32));
  }
  if (i < n) {
    TransformQuad(mat, src + i, n - i, rtp + i, dv + i);
    WidenUVs(uv + i, n - i, sliceAndGray, round, du + i);
    std::memcpy(static_cast<void*>(dc + i), colors + i, (n - i) * sizeof(engine::Color32));
  }
  RebaseIndices(ids, indexCount, base, di);
}

}  // namespace

void UIGeometry::ApplyTransform(const engine::Matrix4x4& widgetToPanel, bool generateNormals) {
  std::vector<Vector3>& rtp = RtpVerts();
  const std::vector<Vector3>& v = Verts();
  const size_t n = v.size();
  // Sized to the local list (a refill of the same count, the common case, keeps the
  // length: the pass leaves this list alone when it clears the others) and written
  // through a pointer.
  rtp.resize(n);
  TransformPoints(widgetToPanel, v.data(), n, rtp.data());
  if (n > 0) SetPanelFrame(widgetToPanel, generateNormals);
}

void UIGeometry::SetPanelFrame(const engine::Matrix4x4& widgetToPanel, bool generateNormals) {
  if (!generateNormals) return;
  mRtpNormal = NormalizedOrZero(widgetToPanel.MultiplyVector({0, 0, -1}));
  Vector3 tan = NormalizedOrZero(widgetToPanel.MultiplyVector({1, 0, 0}));
  mRtpTan = {tan.x, tan.y, tan.z, -1};
}

void UIGeometry::ApplyTransformInto(const engine::Matrix4x4& widgetToPanel, bool generateNormals, const Room& to) {
  std::vector<Vector3>& rtp = RtpVerts();
  const std::vector<Vector3>& v = Verts();
  const size_t n = v.size();
  SizeTo(rtp, n);
  // The panel's streams are mostly off: their calls only where they are on.
  const auto frameLists = [&](size_t count) __attribute__((always_inline)) {
    if (generateNormals) SetPanelFrame(widgetToPanel, true);
    if (to.u2 || to.n) WriteFrameLists(to, count);
  };
  if (n == 4 && mIndices->size() == 6) {
    // One quad, the common widget: every list written in one straight run.
    WriteQuad(widgetToPanel, v.data(), mUV0->data(), mColors->data(), mIndices->data(), mSliceAndGray,
              to.u2 ? mRound : -1, rtp.data(), to.v, to.u, to.c, to.ids, to.base);
    frameLists(4);
    return;
  }
  if (n > 4) {
    // Longer runs (text): every list in one pass.
    WriteRun(widgetToPanel, v.data(), mUV0->data(), mColors->data(), n, mIndices->data(), mIndices->size(),
             mSliceAndGray, to.u2 ? mRound : -1, rtp.data(), to.v, to.u, to.c, to.ids, to.base);
    frameLists(n);
    return;
  }
  TransformQuad(widgetToPanel, v.data(), n, rtp.data(), to.v);
  if (n > 0) SetPanelFrame(widgetToPanel, generateNormals);
  WriteAttributes(to);
}

void UIGeometry::WriteToBuffers(std::vector<Vector3>* v, std::vector<Vector4>* u, std::vector<Color32>* c,
                                std::vector<Vector3>* n, std::vector<Vector4>* t, std::vector<Vector4>* u2,
                                std::vector<int32_t>* ids) {
  const std::vector<Vector3>& rtp = RtpVerts();
  const std::vector<int32_t>& src = Indices();
  if (rtp.empty() || src.empty()) return;
  std::vector<Vector3>& dv = Live(v, "WriteToBuffers v");
  std::vector<Vector4>& du = Live(u, "WriteToBuffers u");
  std::vector<Color32>& dc = Live(c, "WriteToBuffers c");
  std::vector<int32_t>& dids = Live(ids, "WriteToBuffers ids");
  if (n) (void)Live(t, "WriteToBuffers t");
  const std::vector<Vector2>& uv = UVs();
  const std::vector<Color32>& colors = Colors();
  const size_t count = rtp.size();
  // Checked before anything is appended, so a bad buffer leaves the lists as they were.
  if (uv.size() < count || colors.size() < count) throw std::out_of_range("UIGeometry: fewer uvs or colours than vertices");
  const auto base = static_cast<int32_t>(dv.size());
  dids.reserve(dids.size() + src.size());
  for (int32_t i : src) dids.push_back(i + base);
  float round = -1;
  if (u2) {
    round = mRound;
    u2->insert(u2->end(), count, mUVRegion);
  }
  dv.insert(dv.end(), rtp.begin(), rtp.end());
  du.reserve(du.size() + count);
  for (size_t i = 0; i < count; ++i) du.push_back({uv[i].x, uv[i].y, mSliceAndGray, round});
  dc.insert(dc.end(), colors.begin(), colors.begin() + static_cast<std::ptrdiff_t>(count));
  if (n) {
    n->insert(n->end(), count, mRtpNormal);
    t->insert(t->end(), count, mRtpTan);
  }
  if (onCustomWrite) onCustomWrite(v, u, c, n, t, u2, ids);
}

void UIGeometry::WriteInto(Vector3* v, Vector4* u, Color32* c, Vector3* n, Vector4* t, Vector4* u2, int32_t* ids,
                           int32_t base) const {
  const size_t count = mRtpVerts->size();
  const Vector3* __restrict sv = mRtpVerts->data();
  Vector3* __restrict dv = v;
  for (size_t i = 0; i < count; ++i) dv[i] = sv[i];
  WriteAttributes({v, u, c, n, t, u2, ids, base});
}

void UIGeometry::WriteAttributes(const Room& to) const {
  // Over unaliased pointers, a quad (four vertices, six indices) a step: most
  // widgets write one or a few, too few for library copies, vector set-up or a
  // vectorised loop's checks to pay off.
  const int32_t base = to.base;
  const int32_t* __restrict si = mIndices->data();
  int32_t* __restrict di = to.ids;
  const Vector2* __restrict suv = mUV0->data();
  const Color32* __restrict sc = mColors->data();
  Vector4* __restrict du = to.u;
  Color32* __restrict dc = to.c;
  const float sliceAndGray = mSliceAndGray;
  const float round = to.u2 ? mRound : -1;
  auto write = [&](size_t count, size_t indexCount) __attribute__((always_inline)) {
    size_t k = 0;
    for (; k + 6 <= indexCount; k += 6) {
      for (size_t j = 0; j < 6; ++j) di[k + j] = si[k + j] + base;
    }
    for (; k < indexCount; ++k) di[k] = si[k] + base;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      for (size_t j = i; j < i + 4; ++j) {
        du[j] = {suv[j].x, suv[j].y, sliceAndGray, round};
        dc[j] = sc[j];
      }
    }
    for (; i < count; ++i) {
      du[i] = {suv[i].x, suv[i].y, sliceAndGray, round};
      dc[i] = sc[i];
    }
  };
  const size_t count = mRtpVerts->size();
  const size_t indexCount = mIndices->size();
  // One quad, the common widget, with the counts known: straight-line code. Longer
  // lists (text) go a register at a time.
  if (count == 4 && indexCount == 6) {
    write(4, 6);
  } else if (count < 4) {
    write(count, indexCount);
  } else {
    RebaseIndices(si, indexCount, base, di);
    WidenUVs(suv, count, sliceAndGray, round, du);
    std::memcpy(static_cast<void*>(dc), sc, count * sizeof(Color32));
  }
  WriteFrameLists(to, count);
}

void UIGeometry::WriteFrameLists(const Room& to, size_t count) const {
  if (to.u2) std::fill_n(to.u2, count, mUVRegion);
  if (to.n) {
    std::fill_n(to.n, count, mRtpNormal);
    std::fill_n(to.t, count, mRtpTan);
  }
}

}  // namespace toolkit
