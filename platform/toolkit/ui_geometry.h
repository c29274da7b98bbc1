// platform/toolkit/ui_geometry.h
#pragma once
// UIGeometry: the vertex buffer every widget owns. A widget's fill appends
// positions, uvs, 32-bit colours and triangle indices (and may set the rich
// parameters the rich shader reads); the fill pass moves the vertices into panel
// space (ApplyTransform); the draw-call builder appends the result to a draw
// call's lists (WriteToBuffers).
//
// The five lists come from the engine's list pools and go back with Dispose (the
// destructor disposes too). Use after Dispose, a null source or a null destination
// throws engine::NullReferenceError; reading or removing at a negative position
// throws std::out_of_range. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/engine/errors.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/render/rich_vertex.h"

namespace toolkit {

// list.resize(n) where its length differs: fills rewrite lists of the same length
// frame after frame, and a list of that length already costs one comparison of its
// bytes (the length in elements is a division, a resize a call).
template <class T>
inline void SizeTo(std::vector<T>& list, size_t n) {
  const auto bytes = reinterpret_cast<uintptr_t>(std::to_address(list.end())) - reinterpret_cast<uintptr_t>(list.data());
  if (bytes != n * sizeof(T)) list.resize(n);
}

class UIGeometry : public engine::IRichVerrtex {
 public:
  using Vector2 = engine::Vector2;
  using Vector3 = engine::Vector3;
  using Vector4 = engine::Vector4;
  using Color32 = engine::Color32;
  // Invoked at the end of WriteToBuffers with its seven destination lists.
  using OnCustomWrite =
      std::function<void(std::vector<Vector3>* v, std::vector<Vector4>* u, std::vector<Color32>* c,
                         std::vector<Vector3>* n, std::vector<Vector4>* t, std::vector<Vector4>* u2,
                         std::vector<int32_t>* ids)>;

  UIGeometry();
  ~UIGeometry() override;
  UIGeometry(const UIGeometry&) = delete;
  UIGeometry& operator=(const UIGeometry&) = delete;

  // Live lists (null after Dispose).
  std::vector<Vector3>* mVerts = nullptr;
  std::vector<Vector2>* mUV0 = nullptr;
  std::vector<Color32>* mColors = nullptr;
  std::vector<int32_t>* mIndices = nullptr;
  OnCustomWrite onCustomWrite;
  std::vector<Vector3>* mRtpVerts = nullptr;
  Vector3 mRtpNormal;
  Vector4 mRtpTan;
  float mSliceAndGray = 0;
  float mRound = 0;
  Vector4 mUVRegion;

  bool hasVertices() const { return !Verts().empty(); }
  int32_t currentVertCount() const final { return static_cast<int32_t>(Verts().size()); }
  int32_t currentIndicesCount() const { return static_cast<int32_t>(Indices().size()); }
  std::vector<Vector3>& verts() { return Verts(); }
  std::vector<Vector2>& uvs() { return UVs(); }
  std::vector<Color32>& colors() { return Colors(); }
  const std::vector<Vector3>& verts() const { return Verts(); }
  const std::vector<Vector2>& uvs() const { return UVs(); }
  const std::vector<Color32>& colors() const { return Colors(); }

  // ---- appending
  // Final and inline: drawing routines templated over the sink write through them
  // without a virtual call.
  [[gnu::always_inline]] void AddRichVert(Vector3 position, Color32 color, float uvx, float uvy) final {
    Append(position, color, Vector2(uvx, uvy));
  }
  [[gnu::always_inline]] void AddRichVert(Vector3 position, Color32 color, Vector2 uv) final {
    Append(position, color, uv);
  }
  [[gnu::always_inline]] void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2) final {
    std::vector<int32_t>& ids = Indices();
    ids.push_back(idx0);
    ids.push_back(idx1);
    ids.push_back(idx2);
  }
  // Room for `quads` more quads at the end of the lists, for a fill that knows its
  // count: their indices are written (two triangles each, as AddTriangle(n, n + 1,
  // n + 2) and (n + 2, n + 3, n)); the caller writes four vertices, uvs and colours
  // per quad from the pointers given.
  struct QuadRoom {
    Vector3* verts;
    Vector2* uvs;
    Color32* colors;
  };
  QuadRoom AddQuads(size_t quads);
  // The lists made exactly one quad: the corners bottom-left, top-left, top-right,
  // bottom-right of v = (x0, y0, x1, y1) at z = 0, uvs the same corners of uv,
  // colour c, triangles (0, 1, 2) and (2, 3, 0). What clearing the lists and
  // appending that quad leaves, written in place: lists that hold one quad already
  // (a refill of the same shape) are neither cleared nor grown.
  void SetQuad(Vector4 v, Vector4 uv, Color32 c) {
    if (!mVerts || !mUV0 || !mColors || !mIndices) ThrowForDisposedLists();
    std::vector<Vector3>& verts = *mVerts;
    std::vector<Vector2>& uvs = *mUV0;
    std::vector<Color32>& colors = *mColors;
    std::vector<int32_t>& ids = *mIndices;
    SizeTo(verts, 4);
    SizeTo(uvs, 4);
    SizeTo(colors, 4);
    SizeTo(ids, 6);
    Vector3* __restrict p = verts.data();
    p[0] = {v.x, v.y, 0};
    p[1] = {v.x, v.w, 0};
    p[2] = {v.z, v.w, 0};
    p[3] = {v.z, v.y, 0};
    Vector2* __restrict t = uvs.data();
    t[0] = {uv.x, uv.y};
    t[1] = {uv.x, uv.w};
    t[2] = {uv.z, uv.w};
    t[3] = {uv.z, uv.y};
    Color32* __restrict k = colors.data();
    k[0] = k[1] = k[2] = k[3] = c;
    int32_t* __restrict i = ids.data();
    i[0] = 0;
    i[1] = 1;
    i[2] = 2;
    i[3] = 2;
    i[4] = 3;
    i[5] = 0;
  }
  // Those indices for `quads` quads whose vertices start at `first`, into `out`
  // (six per quad).
  static void WriteQuadIndices(int32_t* out, size_t quads, int32_t first);
  // Null or empty: nothing. Offset 0 appends in bulk.
  void AddTriangles(const std::vector<int32_t>* triangles, int32_t offset);
  // Two triangles for each complete group of four vertices from `offset` on.
  void GenerateQuardIndices(int32_t offset);

  // ---- copying from another geometry (appended here; source indices re-based
  // by this count before the copy minus vertsOffset)
  void CopyFrom(const UIGeometry* target, int32_t vertsOffset, int32_t indicesOffset);
  void CopyFrom(const UIGeometry* target, int32_t vertsOffset, int32_t indicesOffset, engine::Color color);
  void CopyFrom(const UIGeometry* target, int32_t vertsOffset, int32_t indicesOffset, engine::Color color,
                const engine::Matrix4x4& vertMat);
  void CopyRichParam(const UIGeometry* target);

  // ---- in place, from `offset` to the end
  void TransfromVerts(const engine::Matrix4x4& mat, int32_t offset);
  // The seam for other 2-D transforms: `map` turns each position into its new one.
  template <class PointMap>
  void TransformVertsWith(PointMap&& map, int32_t offset) {
    std::vector<Vector3>& v = Verts();
    CheckOffset(offset);
    for (size_t i = static_cast<size_t>(offset); i < v.size(); ++i) v[i] = map(v[i]);
  }
  void MultiColor(engine::Color c, int32_t offset);
  // `a` is clamped to 0..1 first.
  void MultiAlpha(float a, int32_t offset);

  // ---- rich parameters
  // Throws std::invalid_argument("texID must < 9") for a slot of 10 or more.
  void SetRichParam(int32_t texID, float gray, float round, engine::Rect uvRect, int32_t uvWrapMode);
  void SetRichParam(int32_t texID, float gray) {
    // Most refills hand over the same short form again: its encoding is kept.
    if (!shortKnown_ || texID != shortTexID_ || !(gray == shortGray_)) EncodeShortRichParam(texID, gray);
    mSliceAndGray = shortSliceAndGray_;
    mRound = -1;
    mUVRegion = {0, 0, 1, 1};
  }

  // ---- removal and reset
  void Discard(int32_t vertsIndex, int32_t indicesIndex);
  // Empties the lists; rich parameters, normal and tangent stay.
  void Clear();
  // Lists back to the pools; every later use throws.
  virtual void Dispose();
  bool disposed() const { return mVerts == nullptr; }

  // Zero vectors when `offset` is not below the vertex count.
  void GetVertsMinMax(Vector3& min, Vector3& max, int32_t offset) const;

  // ---- toolkit side
  void ApplyTransform(const engine::Matrix4x4& widgetToPanel, bool generateNormals);
  // `n` given needs `t`; `u2` optional. Nothing is written (nor onCustomWrite
  // called) without transformed vertices or without indices.
  void WriteToBuffers(std::vector<Vector3>* v, std::vector<Vector4>* u, std::vector<Color32>* c,
                      std::vector<Vector3>* n, std::vector<Vector4>* t, std::vector<Vector4>* u2,
                      std::vector<int32_t>* ids);
  // True when WriteToBuffers would append exactly the transformed vertices and
  // indices and call nothing: live lists, enough uvs and colours, no onCustomWrite.
  bool writesPlainly() const {
    return mVerts && mUV0 && mColors && mIndices && mRtpVerts && !onCustomWrite && mUV0->size() >= mRtpVerts->size() &&
           mColors->size() >= mRtpVerts->size();
  }
  // What WriteToBuffers appends, written into room the caller made: mRtpVerts.size()
  // elements at v, u, c (and n, t, u2 where given) and the indices at ids, re-based
  // by `base`. Only for a geometry that writesPlainly().
  void WriteInto(Vector3* v, Vector4* u, Color32* c, Vector3* n, Vector4* t, Vector4* u2, int32_t* ids,
                 int32_t base) const;

  // Expires with Dispose (which the widget's end runs) or the buffer's destruction:
  // holders outside the widget, such as a script, test it before touching the buffer.
  std::weak_ptr<const void> Liveness() const { return alive_; }

 private:
  friend class Panel;
  friend class Widget;
  // Clear without the panel-space list: the fill pass refills and then sizes that
  // list to the new count (mostly the same one) in ApplyTransform.
  void ClearLocal() {
    // One test for the four (the fill pass clears at every refill).
    if (!mVerts || !mUV0 || !mColors || !mIndices) ThrowForDisposedLists();
    mVerts->clear();
    mUV0->clear();
    mColors->clear();
    mIndices->clear();
  }
  // Names the first list gone.
  [[noreturn]] void ThrowForDisposedLists() const;
  // Where WriteInto writes (n, t and u2 may be null).
  struct Room {
    Vector3* v;
    Vector4* u;
    Color32* c;
    Vector3* n;
    Vector4* t;
    Vector4* u2;
    int32_t* ids;
    int32_t base;
  };
  // ApplyTransform and WriteInto in one pass over the vertices: the fill pass
  // writing a widget straight into its range of a draw call as built.
  void ApplyTransformInto(const engine::Matrix4x4& widgetToPanel, bool generateNormals, const Room& to);
  void SetPanelFrame(const engine::Matrix4x4& widgetToPanel, bool generateNormals);
  // Everything WriteInto writes but the positions.
  void WriteAttributes(const Room& to) const;
  // The second uvs, normals and tangents of `count` vertices, where the room has them.
  void WriteFrameLists(const Room& to, size_t count) const;
  std::shared_ptr<const char> alive_ = std::make_shared<const char>();
  // The short rich form last encoded, and what it was encoded from.
  bool shortKnown_ = false;
  int32_t shortTexID_ = 0;
  float shortGray_ = 0;
  float shortSliceAndGray_ = 0;
  // Throws for a bad slot before anything changes.
  void EncodeShortRichParam(int32_t texID, float gray);
  // Always inlined: a shape routine appends a handful of vertices per call.
  [[gnu::always_inline]] void Append(Vector3 position, Color32 color, Vector2 uv) {
    Verts().push_back(position);
    Colors().push_back(color);
    UVs().push_back(uv);
  }
  template <class T>
  static std::vector<T>& Live(std::vector<T>* list, const char* name) {
    if (!list) throw engine::NullReferenceError(name);
    return *list;
  }
  std::vector<Vector3>& Verts() const { return Live(mVerts, "UIGeometry.mVerts"); }
  std::vector<Vector2>& UVs() const { return Live(mUV0, "UIGeometry.mUV0"); }
  std::vector<Color32>& Colors() const { return Live(mColors, "UIGeometry.mColors"); }
  std::vector<int32_t>& Indices() const { return Live(mIndices, "UIGeometry.mIndices"); }
  std::vector<Vector3>& RtpVerts() const { return Live(mRtpVerts, "UIGeometry.mRtpVerts"); }
  static void CheckOffset(int32_t offset) {
    if (offset < 0) throw std::out_of_range("index out of range: " + std::to_string(offset));
  }
  template <class Colour>
  void CopyImpl(const UIGeometry* target, int32_t vertsOffset, int32_t indicesOffset, Colour colour,
                const engine::Matrix4x4* mat);
};

}  // namespace toolkit
