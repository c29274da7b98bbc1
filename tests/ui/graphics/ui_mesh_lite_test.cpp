// The lite mesh graphic hands its mesh over as it is.

#include "ui/graphics/ui_mesh_lite.h"

#include "tests/ui/graphics/graphics_fixture.h"

namespace orlith::test {
namespace {

using engine::Ref;
using engine::Vector3;

using UIMeshLiteTest = GraphicsFixture;

// Checks that UIMeshLite passes its mesh to the canvas renderer with positions and indices
// untouched, and that native size and main texture follow what the graphic was given. A test makes
// the graphic through the fixture, changes it, and reads back the geometry with MeshOf(), or the
// rectangle. Triangle() is the shared mesh; its extents 3, 1 and 5 all differ, so a mixed-up axis
// shows.
Ref<engine::Mesh> Triangle() {
  Ref<engine::Mesh> m = engine::Mesh::Create("tri");
  m->set_vertices({{-1.5f, -0.5f, -2.5f}, {1.5f, 0.5f, 2.5f}, {1.5f, -0.5f, 0}});
  EXPECT_TRUE(m->set_triangles({0, 1, 2}));
  return m;
}

TEST_F(UIMeshLiteTest, TheRendererShowsTheMeshUnchangedAndDropsOnlyTheGeometryWithoutOne) {
  UIMeshLite* g = Make<UIMeshLite>({3, 3}, {10, 10});
  g->set_color(engine::Color(1, 0, 0, 1));  // not applied
  Ref<engine::Mesh> mesh = Triangle();
  g->set_mesh(mesh);
  MeshData m = MeshOf(*g);
  EXPECT_EQ(m.positions, mesh->vertices());
  EXPECT_EQ(m.indices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(m.colors.empty());

  g->set_mesh(mesh);
  // A mark left by the first set_mesh() would fail this as well, so MeshOf() has to run before the
  // second call.
  EXPECT_FALSE(g->verticesDirty()) << "the same mesh marks nothing";

  ASSERT_TRUE(g->canvasRenderer()->GetMaterial(0).Live());
  g->set_mesh({});
  EXPECT_TRUE(MeshOf(*g).positions.empty());
  EXPECT_TRUE(g->canvasRenderer()->GetMaterial(0).Live()) << "the materials stay";
}

TEST_F(UIMeshLiteTest, NativeSizeIsTheMeshsWidthAndHeight) {
  UIMeshLite* g = Make<UIMeshLite>({0, 0}, {7, 7});
  // Pulls the anchors apart, so that their equality at the end shows SetNativeSize() joining them.
  g->rectTransform()->set_anchorMax({1, 1});
  g->SetNativeSize();
  EXPECT_EQ(g->rectTransform()->sizeDelta(), engine::Vector2(7, 7)) << "nothing without a mesh";
  g->set_mesh(Triangle());  // bounds 3 x 1 x 5
  g->SetNativeSize();
  EXPECT_EQ(g->rectTransform()->sizeDelta(), engine::Vector2(3, 1));
  EXPECT_EQ(g->rectTransform()->anchorMax(), g->rectTransform()->anchorMin());
}

TEST_F(UIMeshLiteTest, MainTextureIsItsOwnThenTheMaterialsThenNone) {
  UIMeshLite* g = Make<UIMeshLite>({0, 0}, {4, 4});
  Ref<engine::Material> material = engine::Material::Create();
  g->set_material(material);
  EXPECT_EQ(g->mainTexture(), Ref<engine::Texture>());
  Ref<engine::Texture2D> onMaterial = Pattern(2, 2), own = Pattern(2, 2);
  material->set_mainTexture(onMaterial);
  EXPECT_EQ(g->mainTexture(), Ref<engine::Texture>(onMaterial));
  g->set_texture(own);
  EXPECT_EQ(g->mainTexture(), Ref<engine::Texture>(own));
  // The result is dropped; the call brings the renderer up to date before its texture is read.
  MeshOf(*g);
  EXPECT_EQ(g->canvasRenderer()->texture(), Ref<engine::Texture>(own));
}

}  // namespace
}  // namespace orlith::test
