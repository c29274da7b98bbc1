// Materials as the rasteriser and the canvas graphics read them: properties by id,
// shader defaults, render queues and copies; meshes' 4-vector uv channels.
#include "platform/engine/assets/material.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/render/draw_item.h"

namespace engine {
namespace {

// GoogleTest builds a fresh fixture for each TEST_F, so the tests below run with a Player of their
// own. The MeshData tests further down use plain TEST and have none.
class MaterialTest : public ::testing::Test {
 protected:
  Player player;
};

TEST_F(MaterialTest, ShadersByNameWithQueuesAndDeclaredProperties) {
  struct Case {
    std::string_view name;
    int32_t queue;
    bool packPages;  // declares "_PackTex1".."_PackTex4" and "_FontTex"
    bool blend;      // declares "_SrcBlend" and "_DstBlend"
    int32_t srcBlend = 5;  // the source factor a material reads by default
  };
  // Rows that leave out the last value expect a source factor of 5. Shaders without the blend
  // properties have to give 0 explicitly, because reading an undeclared number yields 0.
  const Case cases[] = {
      {"Orlith/Default", 2000, false, false, 0},
      {"Orlith/Texture Pack", 2000, false, false, 0},
      {"Orlith/UI/Default", 3000, false, true},
      {"Orlith/UI/Rich", 3000, true, true},
      {"Orlith/Toolkit/Transparent Colored", 3000, false, true},
      // Colours already carry their alpha: the source counts once.
      {"Orlith/Toolkit/Premultiplied Colored", 3000, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<Shader> s = Shader::Find(c.name);
    ASSERT_TRUE(s.Live());
    // A second lookup must compare equal to the first. The copy test below relies on this when it
    // checks a material's shader against a fresh Find.
    EXPECT_EQ(s, Shader::Find(c.name));
    EXPECT_EQ(s->renderQueue(), c.queue);
    EXPECT_TRUE(s->HasProperty(Shader::PropertyToID("_MainTex")));
    EXPECT_EQ(s->HasProperty(Shader::PropertyToID("_PackTex3")), c.packPages);
    EXPECT_EQ(s->HasProperty(Shader::PropertyToID("_FontTex")), c.packPages);
    EXPECT_EQ(s->HasProperty(Shader::PropertyToID("_SrcBlend")), c.blend);
    Ref<Material> m = Material::Create(s);
    EXPECT_EQ(m->GetInt("_SrcBlend"), c.srcBlend);
    // The destination factor starts at 10 wherever blending is declared, including the
    // premultiplied shader, whose source factor alone differs.
    EXPECT_EQ(m->GetInt("_DstBlend"), c.blend ? 10 : 0);
  }
  EXPECT_FALSE(Shader::Find("Orlith/UI/Nothing").Live());
  // The word must occur in one name and be absent from the other, so that searching for it tells
  // the two toolkit shaders apart.
  EXPECT_NE(std::string_view(Shader::kToolkitPremultipliedName).find("Premultiplied"), std::string_view::npos);
  EXPECT_EQ(std::string_view(Shader::kToolkitName).find("Premultiplied"), std::string_view::npos);
}

TEST_F(MaterialTest, PropertyIdsAreStablePerName) {
  int32_t a = Shader::PropertyToID("_Glow"), b = Shader::PropertyToID("_Glow2");
  // Id 0 is kept out of use for real names: PropertyName(0) below answers with an empty string.
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(Shader::PropertyToID("_Glow"), a);
  EXPECT_EQ(Shader::PropertyName(a), "_Glow");
  EXPECT_EQ(Shader::PropertyName(0), "");
  // An id far above those handed out here reads as an empty name instead of failing.
  EXPECT_EQ(Shader::PropertyName(1 << 30), "");
}

TEST_F(MaterialTest, PropertiesByIdOrNameWithShaderDefaults) {
  Ref<Material> m = Material::Create(Shader::Find(Shader::kUIRichName));
  Ref<Texture2D> page = Texture2D::Create(2, 2);
  // Blend factors start as the shader's alpha blending.
  EXPECT_EQ(m->GetInt("_SrcBlend"), 5);
  EXPECT_EQ(m->GetInt("_DstBlend"), 10);
  // Set by id and read back by name: both routes must reach the same stored value, and it must win
  // over the shader's default of 10.
  m->SetInt(Shader::PropertyToID("_DstBlend"), 1);
  EXPECT_EQ(m->GetInt("_DstBlend"), 1);
  EXPECT_EQ(m->GetFloat("_DstBlend"), 1.0f);  // ints are numbers
  m->SetFloat("_Cut", 2.75f);
  // Reading a float as an int cuts off the fraction: 2.75 gives 2, where rounding would give 3.
  EXPECT_EQ(m->GetInt("_Cut"), 2);
  EXPECT_TRUE(m->HasProperty("_Cut"));
  EXPECT_FALSE(m->HasProperty("_Never"));
  EXPECT_EQ(m->GetFloat("_Never"), 0.0f);

  // The rich shader declares this page, yet until a texture is set the material returns a
  // reference that isn't live.
  EXPECT_FALSE(m->GetTexture("_PackTex2").Live());
  m->SetTexture("_PackTex2", page);
  EXPECT_EQ(m->GetTexture(Shader::PropertyToID("_PackTex2")), page);
  // "_MainTex" and "_Color" are the main texture and the colour.
  m->SetTexture("_MainTex", page);
  EXPECT_EQ(m->mainTexture(), page);
  m->set_color(Color::red);
  EXPECT_EQ(m->GetColor("_Color"), Color::red);
  m->SetColor("_Tint", Color::blue);
  EXPECT_EQ(m->GetColor("_Tint"), Color::blue);
  // A colour that was never set reads as clear, as a missing float reads as 0.
  EXPECT_EQ(m->GetColor("_Other"), Color::clear);
}

TEST_F(MaterialTest, RenderQueueFollowsTheShaderUnlessSet) {
  Ref<Material> m = Material::Create(Shader::Find(Shader::kUIDefaultName));
  EXPECT_EQ(m->renderQueue(), 3000);
  m->set_renderQueue(3100);
  EXPECT_EQ(m->renderQueue(), 3100);
  // A negative queue removes the override instead of being stored, so the value goes from 3100
  // back to the shader's own 3000.
  m->set_renderQueue(-5);
  EXPECT_EQ(m->renderQueue(), 3000);
  EXPECT_EQ(Material::Create()->renderQueue(), 2000);
}

TEST_F(MaterialTest, CopyTakesEverythingAndStaysApart) {
  Ref<Material> source = Material::Create(Shader::Find(Shader::kUIRichName));
  Ref<Texture2D> page = Texture2D::Create(2, 2);
  source->set_name("rich");
  source->SetTexture("_PackTex1", page);
  source->SetInt("_SrcBlend", 1);
  source->SetColor("_Tint", Color::green);
  source->set_renderQueue(3005);
  source->set_mainTexture(page);
  Ref<Material> copy = Material::Create(source.Get());
  EXPECT_NE(copy, source);
  EXPECT_EQ(copy->name(), "rich");
  EXPECT_EQ(copy->shader(), source->shader());
  // The copy refers to the same texture object as the source; the page itself isn't duplicated.
  EXPECT_EQ(copy->GetTexture("_PackTex1"), page);
  EXPECT_EQ(copy->mainTexture(), page);
  EXPECT_EQ(copy->GetInt("_SrcBlend"), 1);
  EXPECT_EQ(copy->GetColor("_Tint"), Color::green);
  EXPECT_EQ(copy->renderQueue(), 3005);
  // Changing the copy afterwards must leave the source at 1, which shows that the two don't share
  // their property storage.
  copy->SetInt("_SrcBlend", 5);
  EXPECT_EQ(source->GetInt("_SrcBlend"), 1);
  // The cast selects the overload that copies a material. A null source still yields a usable
  // material, on the default shader.
  EXPECT_EQ(Material::Create(static_cast<const Material*>(nullptr))->shader(), Shader::Find(Shader::kDefaultName));
}

TEST_F(MaterialTest, MeshUvChannelsAreFourVectorsAndFillDrawItems) {
  Ref<Mesh> mesh = Mesh::Create("quad");
  mesh->set_vertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  mesh->set_uv({{0.5f, 0.25f}, {1, 1}, {0, 0}});
  // Two-component uvs are widened with zeros in z and w.
  EXPECT_EQ(mesh->GetUVs(0)[0], Vector4(0.5f, 0.25f, 0, 0));
  mesh->SetUVs(0, {{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  // The other direction: uv() gives x and y of channel 0 and drops z and w, so (1, 2, 3, 4) reads
  // as (1, 2).
  EXPECT_EQ(mesh->uv()[0], Vector2(1, 2));
  mesh->SetUVs(1, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
  mesh->SetUVs(7, {{9, 9, 9, 9}});  // refused
  EXPECT_TRUE(mesh->GetUVs(7).empty());
  ASSERT_TRUE(mesh->set_triangles({0, 1, 2}));
  DrawItem item;
  item.SetGeometry(*mesh);
  EXPECT_EQ(item.vertices.size(), 3u);
  EXPECT_EQ(item.indices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(item.uv0[0], Vector4(1, 2, 3, 4));
  EXPECT_EQ(item.uv1[2], Vector4(0, 0, 1, 1));
  mesh->Clear();
  EXPECT_TRUE(mesh->GetUVs(1).empty());
}

TEST_F(MaterialTest, TexelSizeAndBilinearPixelReads) {
  Ref<Texture2D> t = Texture2D::Create(2, 4);
  // One texel as a fraction of the texture: 1/2 across and 1/4 down for a 2 by 4 texture.
  EXPECT_EQ(t->texelSize(), Vector2(0.5f, 0.25f));
  t->SetPixels32(std::vector<Color32>(8, Color32(0, 0, 0, 255)));
  t->SetPixel(1, 0, Color::white);
  t->set_wrapMode(TextureWrapMode::Clamp);
  // Halfway between the centres of (0, 0) and (1, 0).
  Color c = t->GetPixelBilinear(0.5f, 0.125f);
  // u = 0.5 across 2 texels is position 1.0, halfway between the centres at 0.5 and 1.5, so black
  // and white mix evenly. v = 0.125 of 4 rows is 0.5, the exact centre of row 0, so no other row
  // contributes.
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  // 0.75 * 2 = 1.5 is the centre of the white pixel, so its value comes back unmixed.
  EXPECT_FLOAT_EQ(t->GetPixelBilinear(0.75f, 0.125f).r, 1.0f);
  // The second argument gives up read access, so this has to come after the reads above.
  t->Apply(true, true);
  EXPECT_EQ(t->GetPixelBilinear(0.5f, 0.5f), Color::clear);  // not readable: refused
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(MeshData, BoundsFollowTheVerticesAndColoursConvertBothWays) {
  Ref<Mesh> mesh = Mesh::Create("m");
  EXPECT_EQ(mesh->bounds().size(), Vector3::zero);
  const float nan = std::nanf("");
  mesh->set_vertices({{1, 2, 3}, {-1, 5, 3}, {nan, 0, 0}, {4, -2, 3}});  // the NaN one is left out
  // The vertex with the NaN is skipped whole, not just its x: had its z of 0 counted, the minimum
  // z would be 0 instead of 3.
  EXPECT_EQ(mesh->bounds().min(), Vector3(-1, -2, 3));
  EXPECT_EQ(mesh->bounds().max(), Vector3(4, 5, 3));
  mesh->set_bounds(Bounds({0, 0, 0}, {10, 10, 10}));  // by hand, until the vertices change
  EXPECT_EQ(mesh->bounds().size(), Vector3(10, 10, 10));
  // Recalculating discards the bounds set by hand and returns to those of the vertices.
  mesh->RecalculateBounds();
  EXPECT_EQ(mesh->bounds().max(), Vector3(4, 5, 3));
  // Components are clamped to 0..1 and then rounded to bytes: 0.5 * 255 = 127.5 becomes 128, 2
  // becomes 255, -1 becomes 0 and 0.2 becomes 51.
  mesh->set_colors({Color(1, 0, 0, 0.5f), Color(2, -1, 0.2f, 1)});
  EXPECT_EQ(mesh->colors32(), (std::vector<Color32>{Color32(255, 0, 0, 128), Color32(255, 0, 51, 255)}));
  // Read back as a float, the alpha is 128/255, about 0.502, and not the 0.5 that was set.
  EXPECT_EQ(mesh->colors()[0].a, 128.0f / 255.0f);
  mesh->Clear();
  EXPECT_EQ(mesh->bounds().size(), Vector3::zero);
  EXPECT_TRUE(mesh->colors().empty());
}

// Meshes rewritten every frame: in place, by swapping with another mesh, or by
// swapping with the caller's arrays. The bounds and the 2-vector uv must follow
// the new vertices each way, and a channel handed over as zeros must read zeros
// even where the mesh held other values.
TEST(MeshData, RewrittenMeshesKeepBoundsUvAndZeroChannelsCurrent) {
  Ref<Mesh> mesh = Mesh::Create("m");
  mesh->set_vertices({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  // Reading the bounds before the rewrite matters: if this result were cached and not invalidated,
  // the checks after the writes would see it.
  EXPECT_EQ(mesh->bounds().max(), Vector3(2, 1, 0));

  // The mesh goes from three vertices to two, written straight through the returned pointers. No
  // call closes the write, so the bounds and uv read afterwards must pick up the new values by
  // themselves.
  Mesh::Channels ch = mesh->BeginWrite(2);
  ch.vertices[0] = {5, 5, 5};
  ch.vertices[1] = {6, 7, 5};
  ch.uvs[0][0] = {0.5f, 0.25f, 9, 9};
  ch.uvs[0][1] = {1, 1, 0, 0};
  EXPECT_EQ(mesh->bounds().min(), Vector3(5, 5, 5));
  EXPECT_EQ(mesh->bounds().max(), Vector3(6, 7, 5));
  ASSERT_EQ(mesh->uv().size(), 2u);
  EXPECT_EQ(mesh->uv()[0], Vector2(0.5f, 0.25f));

  Ref<Mesh> other = Mesh::Create("o");
  other->set_vertices({{-3, -3, 0}});
  other->SetUVs(0, {{7, 8, 0, 0}});
  EXPECT_EQ(other->bounds().min(), Vector3(-3, -3, 0));
  // Both meshes had their bounds read beforehand, so each side must now report those of the
  // geometry it received.
  mesh->SwapGeometry(*other);
  EXPECT_EQ(mesh->bounds().max(), Vector3(-3, -3, 0));
  EXPECT_EQ(other->bounds().max(), Vector3(6, 7, 5));
  EXPECT_EQ(mesh->uv(), (std::vector<Vector2>{{7, 8}}));
  EXPECT_EQ(other->uv()[1], Vector2(1, 1));

  // Caller's arrays; uv 1 given, uv 2 and 3 as zeros.
  mesh->SetUVs(2, {{4, 4, 4, 4}});
  std::vector<Vector3> vertices{{0, 0, 0}, {0, 2, 0}, {3, 2, 0}};
  std::vector<Color32> colors(3, Color32(1, 2, 3, 4));
  std::vector<Vector4> uv0{{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
  std::vector<Vector4> uv1(3, Vector4(0, 0, 1, 1));
  std::vector<int32_t> triangles{0, 1, 2};
  // A null channel stands for zeros, one per vertex. The arrays are exchanged, not copied, so
  // after a success the caller must not expect its input still to be in them.
  ASSERT_TRUE(mesh->SwapGeometry({vertices, colors, {&uv0, &uv1, nullptr, nullptr}, triangles}));
  EXPECT_EQ(mesh->vertexCount(), 3);
  EXPECT_EQ(mesh->triangles(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(mesh->colors32()[2], Color32(1, 2, 3, 4));
  EXPECT_EQ(mesh->GetUVs(1)[2], Vector4(0, 0, 1, 1));
  EXPECT_EQ(mesh->GetUVs(2), std::vector<Vector4>(3, Vector4()));  // its 4s replaced
  EXPECT_EQ(mesh->GetUVs(3), std::vector<Vector4>(3, Vector4()));
  EXPECT_EQ(mesh->uv()[2], Vector2(1, 1));
  EXPECT_EQ(mesh->bounds().max(), Vector3(3, 2, 0));
  EXPECT_EQ(vertices, (std::vector<Vector3>{{-3, -3, 0}}));  // the mesh's old storage

  // Zeros again, one vertex longer; then a channel of values, then zeros once more.
  std::vector<Vector3> four{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::vector<Color32> fourColors(4);
  std::vector<Vector4> fourUv(4), fourUv2(4, Vector4(8, 8, 8, 8));
  std::vector<int32_t> quad{0, 1, 2, 2, 3, 0};
  // The mesh already holds zero channels of length 3 from the previous swap; they must grow to 4
  // along with the vertices.
  ASSERT_TRUE(mesh->SwapGeometry({four, fourColors, {&fourUv, nullptr, nullptr, nullptr}, quad}));
  EXPECT_EQ(mesh->GetUVs(1), std::vector<Vector4>(4, Vector4()));
  EXPECT_EQ(mesh->GetUVs(2), std::vector<Vector4>(4, Vector4()));
  // Copied from the mesh because the swap above left its previous three vertices in `four`.
  std::vector<Vector3> again = mesh->vertices();
  std::vector<Color32> againColors(4);
  std::vector<Vector4> againUv(4);
  std::vector<int32_t> againQuad = quad;
  ASSERT_TRUE(mesh->SwapGeometry({again, againColors, {&againUv, nullptr, &fourUv2, nullptr}, againQuad}));
  EXPECT_EQ(mesh->GetUVs(2)[3], Vector4(8, 8, 8, 8));
  std::vector<Vector3> last = mesh->vertices();
  std::vector<Color32> lastColors(4);
  std::vector<Vector4> lastUv(4);
  std::vector<int32_t> lastQuad = quad;
  // Channel 2 held the 8s until now, so passing null must clear them even though the vertex count
  // hasn't changed.
  ASSERT_TRUE(mesh->SwapGeometry({last, lastColors, {&lastUv, nullptr, nullptr, nullptr}, lastQuad}));
  EXPECT_EQ(mesh->GetUVs(2), std::vector<Vector4>(4, Vector4()));

  // Channels left as zeros keep their length through a swap with another mesh;
  // values set afterwards replace them.
  Ref<Mesh> swapped = Mesh::Create("s");
  swapped->SwapGeometry(*mesh);
  EXPECT_EQ(swapped->GetUVs(3), std::vector<Vector4>(4, Vector4()));
  // The mesh received the new mesh's empty geometry, so the zero channel has moved away and not
  // been duplicated.
  EXPECT_TRUE(mesh->GetUVs(3).empty());
  swapped->SetUVs(3, {{1, 2, 3, 4}});
  EXPECT_EQ(swapped->GetUVs(3), (std::vector<Vector4>{{1, 2, 3, 4}}));
  // Swaps the four vertices back into the mesh, which the count check in the fault cases below
  // depends on.
  mesh->SwapGeometry(*swapped);

  // A fault exchanges nothing.
  struct Bad {
    std::vector<int32_t> triangles;
    const char* log;
  };
  // The arrays offered have three vertices, so valid indices are 0 to 2. The rows cover an
  // incomplete triangle, an index past the end and a negative one.
  for (const Bad& bad : {Bad{{0, 1}, "multiple of 3"}, Bad{{0, 1, 4}, "outside"}, Bad{{0, -1, 2}, "outside"}}) {
    SCOPED_TRACE(bad.log);
    std::vector<Vector3> v{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    std::vector<Color32> c(3);
    std::vector<Vector4> u(3);
    // A copy, since the swap works on the caller's own array and the row is needed unchanged for
    // the comparison at the end.
    std::vector<int32_t> t = bad.triangles;
    LogCapture log;
    EXPECT_FALSE(mesh->SwapGeometry({v, c, {&u, nullptr, nullptr, nullptr}, t}));
    EXPECT_TRUE(log.Contains(LogType::Error, bad.log));
    // Still the mesh's own four vertices, not the three offered; the caller's arrays must likewise
    // come back as they were.
    EXPECT_EQ(mesh->vertexCount(), 4);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(t, bad.triangles);
  }
}

}  // namespace
}  // namespace engine
