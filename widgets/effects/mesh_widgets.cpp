/*
 * Fills geometry for three widgets that are not sprite quads: a scaled engine mesh, a strip bent
 * through editable points, and triangles cut from a texture. Setters store a value and raise a
 * change mark or ask for a re-batch; OnFill later turns the stored state into vertices, uvs,
 * colours and indices. The two texture-based fills work between BeginFill and EndFill, while the
 * triangle fill writes straight to the geometry. Points and triangle corners are kept as
 * fractions, so they follow the widget's drawing rectangle when it is resized.
 */
#include "widgets/effects/mesh_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "core/matrix2d.h"
#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/log.h"
#include "platform/engine/math/color_math.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/transform.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/ui_geometry.h"
#include "widgets/effects/rich_services.h"

namespace orlith {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_TYPE(NUIMesh, "Orlith.NUIMesh", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIMeshTexture, "Orlith.NUIMeshTexture", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUITriangle, "Orlith.NUITriangle", "Orlith.Widgets")

// Asset links set the texture by this field's name; scene files carry the rest.
ENGINE_REFLECT(NUIMesh) {
  r.Field("mTexture", &NUIMesh::mTexture, toolkit::kLinkField);
  r.Field("mMesh", &NUIMesh::mMesh, engine::Visibility::Private);
  r.Field("mRect", &NUIMesh::mRect, engine::Visibility::Private);
  r.Field("mUVRegion", &NUIMesh::mUVRegion, engine::Visibility::Private);
}
ENGINE_REFLECT(NUIMeshTexture) {
  r.Field("mPoints", &NUIMeshTexture::mPoints, engine::Visibility::Private);
  r.Property("points", &NUIMeshTexture::points, &NUIMeshTexture::set_points);
  r.Property("pointCount", &NUIMeshTexture::pointCount);
  r.Method("AddNewPoiint", &NUIMeshTexture::AddNewPoiint);
  r.Method("RemovePoint", &NUIMeshTexture::RemovePoint);
  r.Method("GetPoint", &NUIMeshTexture::GetPoint);
  r.Method("SetPoint", &NUIMeshTexture::SetPoint);
}
ENGINE_REFLECT(NUITriangle) {
  r.Field("rect", &NUITriangle::rect);
  r.Field("triangles", &NUITriangle::triangles);
  r.Field("vertices", &NUITriangle::vertices);
}

namespace {

float F(int32_t v) { return static_cast<float>(v); }

// The widget colour with the final alpha, premultiplied when asked.
Color FillColor(const toolkit::Widget& w, bool premultiply) {
  Color c = w.color();
  // The final alpha replaces the colour's alpha here; it is not multiplied in. With premultiply
  // on, a red of 0.8 at final alpha 0.5 then becomes 0.4.
  c.a = w.finalAlpha();
  if (premultiply) {
    c.r *= c.a;
    c.g *= c.a;
    c.b *= c.a;
  }
  return c;
}

// q / d, 0 for a side of no extent.
float Fraction(float q, float d) { return d == 0 ? 0.0f : q / d; }

}  // namespace

// ---- NUIMesh

void NUIMesh::LookChanged(texture_look::Change c) {
  // Outcomes other than a re-batch leave the cached premultiplied answer alone. On a re-batch it
  // goes back to -1, because the look it was worked out from may have changed.
  if (c != texture_look::Change::Rebatch) return;
  mPMA = -1;
  Rebatch();
}

void NUIMesh::set_mainTexture(Ref<engine::Texture> t) { LookChanged(texture_look::SetTexture(*this, mTexture, std::move(t))); }

void NUIMesh::set_material(Ref<engine::Material> m) {
  LookChanged(texture_look::SetMaterial(*this, mShader, mTexture.Live(), std::move(m)));
}

// A live material's shader wins; mShader is the fallback when there is none.
Ref<engine::Shader> NUIMesh::shader() const { return mMat.Live() ? mMat->shader() : mShader; }

void NUIMesh::set_shader(Ref<engine::Shader> s) { LookChanged(texture_look::SetShader(*this, mShader, std::move(s))); }

Ref<engine::Texture> NUIMesh::texture() const {
  if (mTexture.Live()) return mTexture;
  if (mMat.Live()) return mMat->mainTexture();
  return {};
}

void NUIMesh::set_mesh(Ref<engine::Mesh> m) {
  // Compares the reference, so handing in the same mesh again after editing its contents marks
  // nothing.
  if (m == mMesh) return;
  mMesh = std::move(m);
  MarkAsChanged();
}

void NUIMesh::set_uvRect(engine::Rect r) {
  if (r.x == mRect.x && r.y == mRect.y && r.width == mRect.width && r.height == mRect.height) return;
  mRect = r;
  MarkAsChanged();
}

bool NUIMesh::premultipliedAlpha() const {
  // Worked out on first use and then kept as 0 or 1 until LookChanged resets it. The field is
  // mutable so that this const getter can fill it.
  if (mPMA == -1) mPMA = texture_look::PremultipliedShader(*this) ? 1 : 0;
  return mPMA == 1;
}

void NUIMesh::MakePixelPerfect() {
  // The base runs first, so a live mesh's size has the last word on width and height.
  RichWidget::MakePixelPerfect();
  if (!mMesh.Live()) return;
  const Vector3 size = mMesh->bounds().size();
  float sx = size.x, sy = size.y;
  // The shorter side is brought up to 100 and the other follows by the same factor: bounds of 1 x
  // 2 give 100 x 200, and 150 x 50 gives 300 x 100. A flat mesh (shorter side 0), or one already
  // at 100 or more, keeps its size. m is taken before sx changes, so both sides use one factor.
  const float m = std::min(sx, sy);
  if (m > 0 && m < 100) {
    sx *= 100 / m;
    sy *= 100 / m;
  }
  set_width(engine::Mathf::RoundToInt(sx));
  set_height(engine::Mathf::RoundToInt(sy));
}

void NUIMesh::Tint(const std::vector<Color32>& colours, Color c) {
  // Refills mostly follow moves and resizes: the same colours under the same tint.
  // Exactly (Color's == is approximate).
  const bool same = tintColour_.r == c.r && tintColour_.g == c.g && tintColour_.b == c.b && tintColour_.a == c.a &&
                    tintedFrom_.size() == colours.size() &&
                    std::memcmp(tintedFrom_.data(), colours.data(), colours.size() * sizeof(Color32)) == 0;
  // On a match tinted_ is still right from the last fill. The size test stands before memcmp,
  // which would otherwise read past the shorter list.
  if (same) return;
  tintColour_ = c;
  tintedFrom_ = colours;
  tinted_.resize(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) tinted_[i] = engine::Color32Multi(colours[i], c);
}

void NUIMesh::LogMeshOnce(const std::string& fault) {
  // Remembers one mesh: a second fault of that same mesh stays silent, while alternating between
  // two faulty meshes logs at each change.
  if (loggedMesh_ == mMesh) return;
  loggedMesh_ = mMesh;
  engine::Log::Error(fault);
}

void NUIMesh::OnFill(toolkit::UIGeometry& g) {
  // The rejections all come before BeginFill, so a mesh that cannot be drawn leaves the geometry
  // untouched.
  if (!mMesh.Live() || !mainTexture().Live()) return;
  const engine::Mesh& mesh = *mMesh;
  const int32_t n = mesh.vertexCount();
  if (n < 1 || n > kMaxVertices) return;
  const std::vector<Vector2>& uv = mesh.uv();
  // The fill loop reads uv[i] beside v[i], so there must be exactly one uv per vertex.
  if (uv.size() != static_cast<size_t>(n)) {
    LogMeshOnce(fmt::format("NUIMesh: mesh '{}' has {} uvs for {} vertices", mesh.name(), uv.size(), n));
    return;
  }
  // New vertices can strand old indices. One pass for the largest (as unsigned,
  // so a negative one counts as past the end).
  const std::vector<int32_t>& tris = mesh.triangles();
  uint32_t largest = 0;
  for (int32_t i : tris) largest = std::max(largest, static_cast<uint32_t>(i));
  // An index of -1 reads as 4294967295 here and fails like one past the end. The second search
  // runs on failure alone, to name the first bad index in the log.
  if (!tris.empty() && largest >= static_cast<uint32_t>(n)) {
    const auto bad = std::find_if(tris.begin(), tris.end(),
                                  [n](int32_t i) { return static_cast<uint32_t>(i) >= static_cast<uint32_t>(n); });
    LogMeshOnce(fmt::format("NUIMesh: mesh '{}' has triangle index {} for {} vertices", mesh.name(), *bad, n));
    return;
  }
  const FillStart start = BeginFill(g);
  const Color c = FillColor(*this, premultipliedAlpha());
  const Color32 c32(c);
  // Depth has no widget size of its own and takes the mean of the two sides: a 200 x 100 widget
  // scales z by 150.
  const float sx = F(width()), sy = F(height()), sz = F(width() + height()) / 2;
  // Own-texture uvs, or (packed) the same points on the pack page.
  Matrix2D uvMap = Matrix2D::TS(mRect.x, mRect.y, mRect.width, mRect.height);
  // The uv window applies first and the pack matrix second, the same order NUIMeshTexture::OnFill
  // spells out in two steps.
  if (hasPacked()) uvMap = RichWidgetServices::ToMatrix2D(mPackMatrix) * uvMap;
  const std::vector<Vector3>& v = mesh.vertices();
  const std::vector<Color32>& cols = mesh.colors32();
  // A colour list of another length is not treated as a fault; the vertices then take the plain
  // widget colour.
  const bool ownColours = cols.size() == static_cast<size_t>(n);
  if (ownColours) Tint(cols, c);
  g.verts().reserve(g.verts().size() + static_cast<size_t>(n));
  g.uvs().reserve(g.uvs().size() + static_cast<size_t>(n));
  g.colors().reserve(g.colors().size() + static_cast<size_t>(n));
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    const Vector3 p(v[i].x * sx, v[i].y * sy, v[i].z * sz);
    g.AddRichVert(p, ownColours ? tinted_[i] : c32, uvMap.MultiplyPoint2x3(uv[i]));
  }
  // Mesh indices count from the mesh's own first vertex, so the start of this fill goes along as
  // their offset.
  g.AddTriangles(&mesh.triangles(), start.vertex);
  EndFill(g, start);
}

// ---- NUIMeshTexture

void NUIMeshTexture::AddNewPoiint() {
  // The new point lies on top of the last one until SetPoint moves it.
  mPoints.push_back(mPoints.empty() ? Vector2() : mPoints.back());
  mChanged = true;
}

void NUIMeshTexture::RemovePoint(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= mPoints.size() || mPoints.size() < 4) return;
  mPoints.erase(mPoints.begin() + index);
  mChanged = true;
}

Vector2 NUIMeshTexture::GetPoint(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= mPoints.size()) return {};
  // d holds the rectangle's low corner in x, y and its high corner in z, w. With d.x = -50 and d.z
  // = 50, a stored 0.25 comes back as -25.
  const Vector4 d = drawingDimensions();
  const Vector2 p = mPoints[static_cast<size_t>(index)];
  return {d.x + (d.z - d.x) * p.x, d.y + (d.w - d.y) * p.y};
}

void NUIMeshTexture::SetPoint(int32_t index, Vector2 value) {
  if (index < 0 || static_cast<size_t>(index) >= mPoints.size()) return;
  const Vector4 d = drawingDimensions();
  // The inverse of GetPoint: between -50 and 50, a value of 0 is stored as 0.5, and 80 gives 1.3,
  // held to 1.
  const Vector2 p(engine::Mathf::Clamp01(Fraction(value.x - d.x, d.z - d.x)),
                  engine::Mathf::Clamp01(Fraction(value.y - d.y, d.w - d.y)));
  Vector2& stored = mPoints[static_cast<size_t>(index)];
  const float dx = p.x - stored.x, dy = p.y - stored.y;
  // Measured after clamping, so pulling a point further out from an edge it already sits on
  // changes nothing.
  if (dx * dx + dy * dy < 1e-10f) return;
  stored = p;
  mChanged = true;
}

void NUIMeshTexture::OnFill(toolkit::UIGeometry& g) {
  const size_t count = mPoints.size();
  if (count < 3 || !mainTexture().Live()) return;
  const FillStart start = BeginFill(g);
  const Color32 c(FillColor(*this, premultipliedAlpha()));
  const Vector4 d = drawingDimensions();
  const engine::Rect r = uvRect();
  // The strip is built from pairs of points, so an odd count is rounded up: 5 becomes 6.
  const size_t even = count + count % 2;
  std::vector<Vector2> pos(even), uv(even);
  const bool packed = hasPacked();
  const Matrix2D pack = packed ? RichWidgetServices::ToMatrix2D(mPackMatrix) : Matrix2D::identity();
  for (size_t i = 0; i < count; ++i) {
    const Vector2 p = mPoints[i];
    pos[i] = {d.x + (d.z - d.x) * p.x, d.y + (d.w - d.y) * p.y};
    uv[i] = {r.x + r.width * p.x, r.y + r.height * p.y};
    if (packed) uv[i] = pack.MultiplyPoint2x3(uv[i]);
  }
  // The spare slot repeats the last point, which closes the last quad to a triangle. Three points
  // fill the slots as 0, 1, 2, 2.
  if (count % 2 != 0) {
    pos[even - 1] = pos[even - 2];
    uv[even - 1] = uv[even - 2];
  }
  // Neighbouring quads share a pair: six slots give quad 1 from slots 0 to 3 and quad 2 from slots
  // 2 to 5.
  for (size_t q = 1; q < even / 2; ++q) {
    const size_t b = 2 * (q - 1);
    for (size_t k = 0; k < 4; ++k) {
      // Even quads are emitted backwards, so quad 2 comes out as 5, 4, 3, 2.
      const size_t i = q % 2 != 0 ? b + k : b + 3 - k;
      g.AddRichVert(Vector3(pos[i].x, pos[i].y, 0), c, uv[i]);
    }
  }
  g.GenerateQuardIndices(start.vertex);
  EndFill(g, start);
}

void NUIMeshTexture::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &toolkit::TextureWidget::StaticType(), "UIMeshTexture",
                      "Toolkit.TextureWidget");
  r.EndClass();
}

// ---- NUITriangle

void NUITriangle::AddTriangles(Ref<engine::Material> material, const std::vector<Vector2>& corners) {
  // Every check precedes the first assignment, so a refused call keeps the earlier material and
  // triangles.
  if (!material.Live() || !material->mainTexture().Live()) return;
  if (corners.size() < 3 || corners.size() % 3 != 0) return;
  for (const Vector2& p : corners) {
    // A coordinate above 1 is taken for a pixel position rather than a texture fraction, and the
    // whole set is refused.
    if (p.x > 1 || p.y > 1) {
      engine::Log::Error("加载的三角形点必须是纹理点");
      return;
    }
  }
  // material is moved from here; the code below reads mMat instead.
  mMat = std::move(material);
  triangles = corners;
  Vector2 lo = corners[0], hi = corners[0];
  for (const Vector2& p : corners) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  const float w = F(mMat->mainTexture()->width()), h = F(mMat->mainTexture()->height());
  const float bw = hi.x - lo.x, bh = hi.y - lo.y;
  // Centre offset from the texture's middle, then size, both in pixels. Corners spanning (0.25,
  // 0.5) to (0.75, 1) on a 400 x 200 texture give (0, 50, 200, 100).
  rect = {(lo.x + bw / 2 - 0.5f) * w, (lo.y + bh / 2 - 0.5f) * h, bw * w, bh * h};
  vertices.resize(corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    // Each corner as a fraction of the bounding box, so OnFill can stretch the cut over the
    // widget. In that example an x of 0.5 becomes 0.5 and a y of 0.75 also 0.5.
    vertices[i] = {Fraction(corners[i].x - lo.x, bw), Fraction(corners[i].y - lo.y, bh)};
  }
  Rebatch();  // a new material: another draw call
}

void NUITriangle::MakePixelPerfect() {
  if (mainTexture().Live()) {
    // x and y move to the cut's place relative to the texture centre; z is kept, as the rectangle
    // says nothing about it.
    const Vector3 at = transform()->localPosition();
    transform()->set_localPosition({rect.x, rect.y, at.z});
    set_width(engine::Mathf::RoundToInt(rect.z));
    set_height(engine::Mathf::RoundToInt(rect.w));
  }
  Widget::MakePixelPerfect();
}

void NUITriangle::OnFill(toolkit::UIGeometry& g) {
  // A scene file may hold lists of other lengths.
  if (!mainTexture().Live() || triangles.empty() || vertices.size() != triangles.size()) return;
  Color c = color();
  c.a *= finalAlpha();  // the final alpha holds the colour's own alpha already (kept)
  const Color32 c32(c);
  const Vector4 d = drawingDimensions();
  const int32_t n = g.currentVertCount();
  // The i + 2 bound drops an incomplete last triple: seven corners draw two triangles.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    for (size_t k = i; k < i + 3; ++k) {
      g.AddRichVert(Vector3(d.x + (d.z - d.x) * vertices[k].x, d.y + (d.w - d.y) * vertices[k].y, 0), c32,
                    triangles[k]);
    }
    // Corners are not shared between triangles, so indices follow the emission order: with 8
    // vertices already present, the second triangle uses 11, 12 and 13.
    const int32_t at = n + static_cast<int32_t>(i);
    g.AddTriangle(at, at + 1, at + 2);
  }
  // No post-fill callback (kept).
}

}  // namespace orlith
