// widgets/effects/mesh_widgets.h
#pragma once
// Widgets that draw free geometry instead of a sprite's quads:
//   NUIMesh         an engine mesh scaled to the widget (a one-unit mesh fills it),
//                   its vertex colours tinted by the widget colour, its uvs through
//                   a uv window; a rich widget, so its texture may be packed
//   NUIMeshTexture  a texture widget bent through a strip of editable points
//                   (fractions of its drawing rectangle); scripts: "UIMeshTexture"
//   NUITriangle     triangles cut out of a material's texture, stretched over the
//                   widget
// A mesh whose lists disagree (uvs for other than its vertex count, an index past
// its vertices) draws nothing and is logged once. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/toolkit/rich_widget.h"
#include "platform/toolkit/sprites.h"
#include "widgets/effects/texture_look.h"

struct lua_State;

namespace orlith {

class NUIMesh final : public toolkit::RichWidget {
  ENGINE_OBJECT(NUIMesh, toolkit::RichWidget)

 public:
  // Meshes of more vertices draw nothing.
  static constexpr int32_t kMaxVertices = 65000;

  engine::Ref<engine::Texture> mTexture;
  engine::Ref<engine::Shader> mShader;
  engine::Ref<engine::Mesh> mMesh;
  engine::Rect mRect{0, 0, 1, 1};
  engine::Rect mUVRegion{0, 0, 1, 1};
  mutable int32_t mPMA = -1;  // -1 not worked out yet

  engine::Ref<engine::Material> material() const override { return RichWidget::material(); }
  void set_material(engine::Ref<engine::Material> m) override;
  engine::Ref<engine::Texture> mainTexture() const override { return RichWidget::mainTexture(); }
  void set_mainTexture(engine::Ref<engine::Texture> t) override;
  engine::Ref<engine::Shader> shader() const override;
  void set_shader(engine::Ref<engine::Shader> s) override;
  engine::Ref<engine::Texture> texture() const override;
  engine::Rect GetUVRegion() const override { return mUVRegion; }

  const engine::Ref<engine::Mesh>& mesh() const { return mMesh; }
  void set_mesh(engine::Ref<engine::Mesh> m);
  engine::Rect uvRect() const { return mRect; }
  void set_uvRect(engine::Rect r);
  bool premultipliedAlpha() const;

  void MakePixelPerfect() override;
  void OnFill(toolkit::UIGeometry& g) override;

 private:
  // A look setter's outcome: a re-batch asks the premultiplied answer again.
  void LookChanged(texture_look::Change c);
  // Logs a fault of the mesh unless this mesh was the last one logged.
  void LogMeshOnce(const std::string& fault);
  // tinted_ = each colour times c, kept while the colours and c stay the same.
  void Tint(const std::vector<engine::Color32>& colours, engine::Color c);
  engine::Ref<engine::Mesh> loggedMesh_;
  std::vector<engine::Color32> tintedFrom_, tinted_;
  engine::Color tintColour_{-1, -1, -1, -1};
};

class NUIMeshTexture final : public toolkit::TextureWidget {
  ENGINE_OBJECT(NUIMeshTexture, toolkit::TextureWidget)

 public:
  std::vector<engine::Vector2> mPoints{3};

  const std::vector<engine::Vector2>& points() const { return mPoints; }
  // Replaces the points; marks nothing.
  void set_points(std::vector<engine::Vector2> p) { mPoints = std::move(p); }
  int32_t pointCount() const { return static_cast<int32_t>(mPoints.size()); }
  // Appends a copy of the last point ((0, 0) for none). The name is the scripts'.
  void AddNewPoiint();
  // At least three points stay.
  void RemovePoint(int32_t index);
  // In local units; (0, 0) out of range.
  engine::Vector2 GetPoint(int32_t index) const;
  // From local units, held to the drawing rectangle (a side of no extent gives 0);
  // a move below 1e-10 squared does nothing.
  void SetPoint(int32_t index, engine::Vector2 value);

  void OnFill(toolkit::UIGeometry& g) override;

  static void Register(lua_State* L);
};

class NUITriangle final : public toolkit::Widget {
  ENGINE_OBJECT(NUITriangle, toolkit::Widget)

 public:
  engine::Vector4 rect;
  std::vector<engine::Vector2> triangles;
  std::vector<engine::Vector2> vertices;

  // Loads a set of triangles (three corners each, in the texture's 0..1 space) cut
  // from the material's main texture.
  void AddTriangles(engine::Ref<engine::Material> material, const std::vector<engine::Vector2>& corners);

  engine::Ref<engine::Material> material() const override { return mMat; }
  // Only AddTriangles sets the material.
  void set_material(engine::Ref<engine::Material>) override {}
  void MakePixelPerfect() override;
  void OnFill(toolkit::UIGeometry& g) override;
};

}  // namespace orlith
