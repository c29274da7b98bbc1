/*
 * Fills VertexHelper lists in different ways and checks what they hold and what a mesh holds after
 * receiving them. A list reaches a mesh by a copy, which leaves the list filled, or by a move,
 * which empties it; the tests run both and expect equal meshes. Further tests compare quads
 * written straight into a mesh with the same quads handed over by a list, and check which index
 * errors are caught at the hand-over. Meshes and lists are often reused from step to step on
 * purpose, so that leftovers of earlier content would show.
 */
#include "platform/canvas/vertex_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace canvas {
namespace {

using engine::Vector3;
using engine::Vector4;

// The second uv set repeats the position and adds two constants, so a vertex that lands in the
// wrong slot or loses a channel can be recognised.
UIVertex At(float x, float y) {
  UIVertex v;
  v.position = {x, y, 0};
  v.uv1 = {x, y, 1, 2};
  return v;
}

TEST(VertexHelper, QuadsStreamsAndTriangleStreamsIndexFromWhereTheyStart) {
  VertexHelper vh;
  const UIVertex quad[4] = {At(0, 0), At(0, 1), At(1, 1), At(1, 0)};
  vh.AddUIVertexQuad(quad);
  const UIVertex tri[3] = {At(5, 5), At(6, 5), At(5, 6)};
  // These indices count from the stream's own first vertex. Four vertices are already in the list,
  // so 0, 2, 1 must be stored as 4, 6, 5.
  const int32_t triIndices[3] = {0, 2, 1};
  vh.AddUIVertexStream(tri, triIndices);
  const UIVertex stream[4] = {At(7, 7), At(8, 7), At(7, 8), At(9, 9)};  // the 4th has no triangle
  vh.AddUIVertexTriangleStream(stream);
  // The vertices are 4 + 3 + 3 and the indices 6 + 3 + 3; the left-over fourth vertex of the
  // triangle stream is dropped.
  EXPECT_EQ(vh.currentVertCount(), 10);
  EXPECT_EQ(vh.currentIndexCount(), 12);

  std::vector<UIVertex> flat;
  // The flat stream has one vertex per index, so shared corners repeat: the quad comes out as
  // corners 0, 1, 2 and 2, 3, 0.
  vh.GetUIVertexStream(flat);
  ASSERT_EQ(flat.size(), 12u);
  const Vector3 want[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {5, 5, 0}, {5, 6, 0},
                          {6, 5, 0}, {7, 7, 0}, {8, 7, 0}, {7, 8, 0}};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(flat[i].position, want[i]) << i;

  engine::Player player;
  auto mesh = engine::Mesh::Create();
  vh.FillMesh(*mesh);
  EXPECT_EQ(mesh->vertexCount(), 10);
  EXPECT_EQ(mesh->triangles().size(), 12u);
  // Vertex 4 is the first after the quad, the one made at (5, 5).
  EXPECT_EQ(mesh->GetUVs(1)[4], Vector4(5, 5, 1, 2));
  EXPECT_EQ(mesh->colors32()[0], engine::Color32(255, 255, 255, 255));
  vh.Clear();
  EXPECT_EQ(vh.currentVertCount(), 0);
  EXPECT_EQ(vh.currentIndexCount(), 0);
}

TEST(VertexHelper, MoreThan65000VerticesFillAnEmptyMeshWithAnError) {
  engine::Player player;
  auto mesh = engine::Mesh::Create();
  // The limit itself is still accepted. Both rounds fill the same mesh, so the second must also
  // clear out the vertices left by the first.
  for (int n : {VertexHelper::kMaxVertices, VertexHelper::kMaxVertices + 1}) {
    SCOPED_TRACE(n);
    VertexHelper vh;
    for (int i = 0; i < n; ++i) vh.AddVert(At(static_cast<float>(i), 0));
    // One valid triangle keeps the vertex count as the only possible reason for an error.
    vh.AddTriangle(0, 1, 2);
    engine::LogCapture log;
    vh.FillMesh(*mesh);
    bool over = n > VertexHelper::kMaxVertices;
    EXPECT_EQ(mesh->vertexCount(), over ? 0 : n);
    EXPECT_EQ(log.Contains(engine::LogType::Error, "65000"), over);
  }
}

// A vertex's uv 1..3, normal and tangent read back as given, and as the defaults
// on the vertices that never set them, however the list was filled.
TEST(VertexHelper, ExtraChannelsReadBackPerVertex) {
  UIVertex odd;
  odd.position = {3, 3, 0};
  odd.uv2 = {0, 0, 0, 7};
  odd.normal = {0, 1, 0};
  odd.tangent = {-0.0f, 0, 0, 1};  // a negative zero counts as set
  // Holds the defaults that the untouched vertices are compared with.
  const UIVertex plain;
  struct Case {
    const char* name;
    void (*fill)(VertexHelper&, const UIVertex&);
  };
  // Each way of filling ends with three vertices and the special one in the middle. A channel that
  // starts late must therefore be filled in for the vertex before it and continued for the one
  // after.
  const Case cases[] = {
      {"added", [](VertexHelper& vh, const UIVertex& v) {
         vh.AddVert({0, 0, 0}, {}, {});
         vh.AddVert(v);
         vh.AddVert({1, 0, 0}, {}, {});
       }},
      {"set", [](VertexHelper& vh, const UIVertex& v) {
         for (int i = 0; i < 3; ++i) vh.AddVert({static_cast<float>(i), 0, 0}, {}, {});
         vh.SetUIVertex(v, 1);
       }},
      {"channels started apart", [](VertexHelper& vh, const UIVertex& v) {
         UIVertex uv2Only;
         uv2Only.uv2 = v.uv2;
         vh.AddVert({0, 0, 0}, {}, {});
         vh.AddVert(uv2Only);            // uv2 stored from here
         vh.AddVert({1, 0, 0}, {}, {});  // its default appended to uv2 alone
         vh.SetUIVertex(v, 1);           // normal and tangent stored only now
       }},
      {"stream", [](VertexHelper& vh, const UIVertex& v) {
         const UIVertex three[3] = {UIVertex(), v, UIVertex()};
         vh.AddUIVertexTriangleStream(three);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VertexHelper vh;
    c.fill(vh, odd);
    ASSERT_EQ(vh.currentVertCount(), 3);
    std::vector<UIVertex> all = vh.vertices();
    for (int i : {0, 2}) {
      EXPECT_EQ(all[i].uv2, plain.uv2);
      EXPECT_EQ(all[i].normal, plain.normal);
      EXPECT_EQ(all[i].tangent, plain.tangent);
    }
    EXPECT_EQ(all[1].uv2, odd.uv2);
    EXPECT_EQ(all[1].normal, odd.normal);
    // Negative zero compares equal to zero, so only the sign bit shows whether the tangent was
    // stored or taken for a default.
    EXPECT_TRUE(std::signbit(all[1].tangent.x));
    vh.Clear();
    vh.AddVert({0, 0, 0}, {}, {});
    UIVertex back;
    vh.PopulateUIVertex(back, 0);
    EXPECT_EQ(back.normal, plain.normal);  // the extras went with the clear
  }
  VertexHelper vh;
  UIVertex v;
  // Valid indices run from 0 to the count less one: an empty list has none, and after one vertex
  // both 1 and -1 are refused.
  EXPECT_THROW(vh.PopulateUIVertex(v, 0), std::out_of_range);
  vh.AddVert(v);
  EXPECT_THROW(vh.SetUIVertex(v, 1), std::out_of_range);
  EXPECT_THROW(vh.PopulateUIVertex(v, -1), std::out_of_range);
}

// Moving a list into a mesh leaves the mesh as a copy would and the list empty,
// also when the same storage goes round: a mesh that held extra channels must
// read zeros there after a list without them.
TEST(VertexHelper, MovedIntoAMeshAsFilledAndEmptied) {
  engine::Player player;
  auto moved = engine::Mesh::Create();
  auto copied = engine::Mesh::Create();
  VertexHelper vh;
  // The quad's number goes into the alpha of its colour, so quads in the wrong order would differ
  // in colour as well as in position.
  auto fill = [&vh](bool extras, int quads) {
    for (int q = 0; q < quads; ++q) {
      float x = static_cast<float>(q);
      UIVertex quad[4] = {At(x, 0), At(x, 1), At(x + 1, 1), At(x + 1, 0)};
      for (UIVertex& v : quad) {
        if (!extras) v.uv1 = {};
        v.color = engine::Color32(10, 20, 30, static_cast<uint8_t>(q));
      }
      vh.AddUIVertexQuad(quad);
    }
  };
  // The order matters, because the list and both meshes live through all steps. Extras come and go
  // while the size stays, shrinks and grows, and the last step hands over an empty list.
  const struct {
    bool extras;
    int quads;
  } steps[] = {{true, 2}, {false, 2}, {false, 1}, {true, 3}, {false, 3}, {false, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.extras << " " << step.quads);
    fill(step.extras, step.quads);
    // The copy has to come first, since the move leaves the list with nothing to copy.
    vh.FillMesh(*copied);
    vh.MoveIntoMesh(*moved);
    EXPECT_EQ(vh.currentVertCount(), 0);
    EXPECT_EQ(vh.currentIndexCount(), 0);
    EXPECT_EQ(moved->vertices(), copied->vertices());
    EXPECT_EQ(moved->colors32(), copied->colors32());
    for (int c = 0; c < 4; ++c) EXPECT_EQ(moved->GetUVs(c), copied->GetUVs(c)) << c;
    EXPECT_EQ(moved->uv(), copied->uv());
    EXPECT_EQ(moved->triangles(), copied->triangles());
    EXPECT_EQ(moved->vertexCount(), step.quads * 4);
  }

  // Faults leave the mesh empty, logged, and the list empty.
  fill(false, 1);
  // The list holds a single quad, so index 9 points at no vertex.
  vh.AddTriangle(0, 1, 9);
  // One capture serves both faults below; they are told apart by the text of their messages.
  engine::LogCapture log;
  vh.MoveIntoMesh(*moved);
  EXPECT_EQ(moved->vertexCount(), 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "outside"));
  EXPECT_EQ(vh.currentVertCount(), 0);
  // The loop runs to the limit inclusive and so adds one vertex more than a mesh takes.
  for (int i = 0; i <= VertexHelper::kMaxVertices; ++i) vh.AddVert({}, {}, {});
  fill(false, 1);
  vh.MoveIntoMesh(*moved);
  EXPECT_EQ(moved->vertexCount(), 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "65000"));
  EXPECT_EQ(vh.currentVertCount(), 0);
}

// A mesh whose quads are rewritten in place ends as one handed the same quads by
// a vertex list, whatever it held before (extra uv channels, normals, other
// triangles, more or fewer vertices, lanes the flat quad's writer leaves alone).
TEST(VertexHelper, QuadsRewrittenInAMeshMatchTheHandOver) {
  engine::Player player;
  // This mesh is only written in place, while the other receives its quads from a vertex list;
  // they must agree after every step.
  auto rewritten = engine::Mesh::Create();
  auto handed = engine::Mesh::Create();
  const engine::Rect uv(0.25f, 0, 0.5f, 1);
  const engine::Color32 colour(1, 2, 3, 4);
  auto quadAt = [](int q) { return engine::Rect(static_cast<float>(q), 0, 1, 2); };
  // What each mesh holds before the rewrite.
  const struct {
    const char* before;
    // The number of quads to write in this step. The meshes carry over from step to step, so the
    // edits marked as keeping the count depend on the step before having left one quad of 4
    // vertices and 6 indices; reordering the steps would change what they test.
    int quads;
    std::function<void(engine::Mesh&)> set;
  } steps[] = {
      {"empty", 1, [](engine::Mesh&) {}},
      {"the same quads", 1, [](engine::Mesh&) {}},
      // Edits of the same length, after which the rewrite may not keep what it left.
      {"other triangles of the same count", 1, [](engine::Mesh& m) { m.set_triangles({2, 1, 0, 0, 3, 2}); }},
      {"normals of the same count", 1,
       [](engine::Mesh& m) { m.set_normals(std::vector<Vector3>(4, Vector3(0, 0, 1))); }},
      {"uv 1 of the same count", 1, [](engine::Mesh& m) { m.SetUVs(1, std::vector<Vector4>(4, Vector4(1, 2, 3, 4))); }},
      {"positions off the plane, the same count", 1,
       [](engine::Mesh& m) { m.set_vertices(std::vector<Vector3>(4, Vector3(1, 2, 7))); }},
      {"uv 0's z and w set, the same count", 1,
       [](engine::Mesh& m) { m.SetUVs(0, std::vector<Vector4>(4, Vector4(1, 2, 3, 4))); }},
      {"positions off the plane, one quad more", 2,
       [](engine::Mesh& m) { m.set_vertices(std::vector<Vector3>(4, Vector3(1, 2, 7))); }},
      {"written by a caller", 1,
       [](engine::Mesh& m) {
         // Only the fourth uv set and the triangles are given values here; the rewrite has to
         // replace the rest and get rid of that uv set.
         const engine::Mesh::Channels ch = m.BeginWrite(4);
         for (int i = 0; i < 4; ++i) ch.uvs[3][i] = Vector4(5, 6, 7, 8);
         const int32_t t[] = {0, 2, 1, 0, 3, 2};
         m.AssignTriangles(t);
       }},
      {"swapped with another mesh's geometry", 1,
       [](engine::Mesh& m) {
         // After the swap the mesh owns geometry built elsewhere, with another uv set and other
         // triangles, so nothing known about its former content still applies.
         auto other = engine::Mesh::Create();
         other->set_vertices(std::vector<Vector3>(4));
         other->SetUVs(2, std::vector<Vector4>(4, Vector4(1, 1, 1, 1)));
         other->set_triangles({1, 2, 3, 3, 0, 1});
         m.SwapGeometry(*other);
       }},
      {"uv 2 and normals set", 2,
       [](engine::Mesh& m) {
         m.SetUVs(2, std::vector<Vector4>(m.vertexCount(), Vector4(1, 2, 3, 4)));
         m.set_normals(std::vector<Vector3>(m.vertexCount(), Vector3(0, 0, 1)));
       }},
      {"other triangles", 1, [](engine::Mesh& m) { m.set_triangles({0, 0, 0}); }},
      {"a rich list's channels", 3,
       [](engine::Mesh& m) {
         // The vertices from At carry a second uv set, which the flat quads of the rewrite do not
         // have and which must not remain.
         VertexHelper rich;
         UIVertex quad[4] = {At(0, 0), At(0, 1), At(1, 1), At(1, 0)};
         rich.AddUIVertexQuad(quad);
         rich.MoveIntoMesh(m);
       }},
      {"cleared", 0, [](engine::Mesh& m) { m.Clear(); }},
  };
  VertexHelper vh;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.before);
    // Both meshes get the same edit first, so any difference afterwards comes from the way the
    // quads were written.
    step.set(*rewritten);
    step.set(*handed);
    // The returned pointers cover positions, colours and the first uv set only. Triangles and the
    // remaining channels have to be put right by this call, as the loop never touches them.
    const engine::Mesh::QuadChannels ch = rewritten->WriteQuads(static_cast<size_t>(step.quads));
    for (int q = 0; q < step.quads; ++q) {
      // Quad q occupies vertices 4q to 4q + 3. The writer skips some lanes, so those must already
      // be zero, which the steps that set z, or z and w of the first uv set, put to the test.
      VertexHelper::WriteRectQuadOverZeros(quadAt(q), uv, colour, ch.vertices + 4 * q, ch.colors + 4 * q,
                                           ch.uv0 + 4 * q);
      vh.AddRectQuad(quadAt(q), uv, colour);
    }
    vh.MoveIntoMesh(*handed);
    EXPECT_EQ(rewritten->vertices(), handed->vertices());
    EXPECT_EQ(rewritten->colors32(), handed->colors32());
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rewritten->GetUVs(c), handed->GetUVs(c)) << c;
    EXPECT_EQ(rewritten->uv(), handed->uv());
    EXPECT_EQ(rewritten->triangles(), handed->triangles());
    EXPECT_EQ(rewritten->normals(), handed->normals());
    // Bounds are compared too, since the in-place path writes through pointers and could leave the
    // box of the former positions.
    EXPECT_EQ(rewritten->bounds().center, handed->bounds().center);
    EXPECT_EQ(rewritten->bounds().extents, handed->bounds().extents);
  }
}

// A quad of four vertices from x.
void AddQuadAt(VertexHelper& vh, float x) {
  UIVertex q[4] = {At(x, 0), At(x, 1), At(x + 1, 1), At(x + 1, 0)};
  vh.AddUIVertexQuad(q);
}

// A list that edits its indices in place, as subclasses may.
class EditedList : public VertexHelper {
 public:
  // Changes a single index of those already stored, without adding or removing a vertex.
  void Set(size_t i, int32_t value) { editIndices()[i] = value; }
  // Leaves a number of indices that no longer divides into whole triangles.
  void DropLast() { editIndices().pop_back(); }
  // Adds the six indices of a quad whose four vertices start at the given one, whether or not
  // those vertices exist.
  void QuadIndicesAt(int32_t first) { AddQuadIndices(first); }
};

// Indices the list built against its own vertices go to the mesh as they are;
// indices given by the caller, or edited by a subclass, are checked there, so a
// wrong one still empties the mesh with an error.
TEST(VertexHelper, IndicesNotBuiltByTheListAreCheckedAtTheHandOver) {
  engine::Player player;
  const struct {
    const char* name;
    void (*make)(EditedList&);
    // True if the mesh must accept the list without an error, false if it must end up empty with
    // one logged.
    bool takes;
  } cases[] = {
      {"built quads", [](EditedList& l) {
         AddQuadAt(l, 0);
         AddQuadAt(l, 1);
       }, true},
      {"a rectangle", [](EditedList& l) { l.AddRectQuad({0, 0, 1, 1}, {0, 0, 1, 1}, {}); }, true},
      {"a triangle stream", [](EditedList& l) {
         UIVertex t[3] = {At(0, 0), At(0, 1), At(1, 1)};
         l.AddUIVertexTriangleStream(t);
       }, true},
      {"a triangle before its vertices", [](EditedList& l) {
         // Indices may come before their vertices: they are judged against the list as it stands
         // at the hand-over, not when they are added.
         l.AddTriangle(0, 1, 2);
         for (int i = 0; i < 3; ++i) l.AddVert(At(0, static_cast<float>(i)));
       }, true},
      {"a triangle past the vertices", [](EditedList& l) {
         // One quad has vertices 0 to 3, which makes 4 the first index outside.
         AddQuadAt(l, 0);
         l.AddTriangle(0, 1, 4);
       }, false},
      {"a negative triangle index", [](EditedList& l) {
         AddQuadAt(l, 0);
         l.AddTriangle(0, -1, 2);
       }, false},
      {"a stream index past its vertices", [](EditedList& l) {
         UIVertex v[3] = {At(0, 0), At(0, 1), At(1, 1)};
         // The stream has three vertices, so its own indices may only run from 0 to 2.
         const int32_t i[3] = {0, 1, 3};
         l.AddUIVertexStream(v, i);
       }, false},
      {"an edited index inside", [](EditedList& l) {
         AddQuadAt(l, 0);
         // The quad's indices are 0, 1, 2, 2, 3, 0. Turning the third into 3 gives an odd triangle
         // but a legal one, so an edit alone is no reason to refuse the list.
         l.Set(2, 3);
       }, true},
      {"an edited index past the vertices", [](EditedList& l) {
         AddQuadAt(l, 0);
         l.Set(2, 4);
       }, false},
      {"a subclass's quad on its last vertices", [](EditedList& l) {
         AddQuadAt(l, 0);
         // Vertices 0 to 3 all exist, so the second set of indices over the same quad is accepted.
         l.QuadIndicesAt(0);
       }, true},
      {"a subclass's quad past the vertices", [](EditedList& l) {
         AddQuadAt(l, 0);
         // A quad starting at 2 would need vertices 2 to 5, and the list ends at 3.
         l.QuadIndicesAt(2);
       }, false},
      {"an edited count", [](EditedList& l) {
         AddQuadAt(l, 0);
         // Six indices become five. Each of them is in range, so it is the count that must be
         // found wrong.
         l.DropLast();
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = engine::Mesh::Create();
    EditedList list;
    c.make(list);
    // Read before the hand-over, because the move empties the list.
    const int vertices = list.currentVertCount();
    engine::LogCapture log;
    list.MoveIntoMesh(*mesh);
    EXPECT_EQ(mesh->vertexCount(), c.takes ? vertices : 0);
    // Checked in both directions: an accepted list must log no such error, and a refused one must
    // not be dropped silently.
    EXPECT_EQ(log.Contains(engine::LogType::Error, "Mesh"), !c.takes);
    // Cleared by the hand-over, the list builds sound quads again.
    AddQuadAt(list, 0);
    // The same list and mesh are used again after a refusal as well, so neither a bad index nor
    // the mark of an edit may survive the first hand-over.
    list.MoveIntoMesh(*mesh);
    EXPECT_EQ(mesh->vertexCount(), 4);
  }
}

}  // namespace
}  // namespace canvas
