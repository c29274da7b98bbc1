// The rich vertex channels as both sinks write them, and the vertex list's own
// members.

#include "ui/graphics/rich_vertex_helper.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/engine/math/matrix4x4.h"
#include "platform/toolkit/ui_geometry.h"
#include "ui/graphics/rich_vertex_draw.h"

namespace orlith::test {
namespace {

using engine::Color32;
using engine::Rect;
using engine::Vector4;

constexpr Color32 kWhite{255, 255, 255, 255};

// One rectangle drawn into each sink after `params`; uv0 and uv1 read back.
struct Written {
  // One entry a vertex, in the order drawn, so the two sinks' results can be compared as whole
  // vectors.
  std::vector<Vector4> uv0, uv1;
};

template <class Params>
Written ThroughHelper(Params params) {
  RichVertexHelper vh;
  // The parameters come before the drawing because a vertex takes whatever is current when it is
  // added.
  params(vh);
  RichVertexDraw::DrawRect(vh, {0, 0, 1, 1}, {0, 0, 1, 1}, kWhite);
  Written w;
  for (const canvas::UIVertex& v : vh.vertices()) {
    w.uv0.push_back(v.uv0);
    w.uv1.push_back(v.uv1);
  }
  return w;
}

// The toolkit counterpart of ThroughHelper, with the same call order and the same rectangle, so a
// difference in the result comes from the sink.
template <class Params>
Written ThroughGeometry(Params params) {
  toolkit::UIGeometry g;
  params(g);
  RichVertexDraw::DrawRect(g, {0, 0, 1, 1}, {0, 0, 1, 1}, kWhite);
  g.ApplyTransform(engine::Matrix4x4::identity, false);
  Written w;
  std::vector<engine::Vector3> v;
  std::vector<Color32> c;
  std::vector<int32_t> ids;
  // Null stands for the channels not asked for. Positions, colours and indices are received and
  // dropped; only the two uv channels are kept.
  g.WriteToBuffers(&v, &w.uv0, &c, nullptr, nullptr, &w.uv1, &ids);
  return w;
}

TEST(RichEncoding, BothSinksWriteTheSameChannels) {
  struct Case {
    const char* name;
    int32_t texID;
    float gray;
    int32_t wrap;
    bool shortForm;
    // The expected uv0.z: slot + 10 * wrap + 0.1 + grey / 10, after each part has been clamped.
    float sliceAndGray;
  };
  // The first row is 2 + 10 + 0.1 + 0.025 = 12.125. Grey is held to 0..1 and the wrap mode to
  // 0..9, so both 9 and 40 give 90.1. A negative slot counts as 0, which leaves 20 + 0.1 for wrap
  // mode 2.
  const Case cases[] = {
      {"slot 2, grey 0.25, Repeat", 2, 0.25f, 1, false, 12.125f},
      {"grey below 0", 0, -1.0f, 0, false, 0.1f},
      {"grey 0", 0, 0.0f, 0, false, 0.1f},
      {"grey above 1", 0, 5.0f, 0, false, 0.2f},
      {"wrap 9", 0, 0.0f, 9, false, 90.1f},
      {"wrap 40", 0, 0.0f, 40, false, 90.1f},
      {"wrap below 0", 0, 0.0f, -3, false, 0.1f},
      {"slot 9", 9, 0.0f, 0, false, 9.1f},
      {"negative slot", -4, 0.0f, 2, false, 20.1f},
      {"short form", 2, -1.0f, 0, true, 2.0999999f},
  };
  // Four different values, each exact in binary, so swapped components show and the exact
  // comparison is fair.
  const Rect region(0.25f, 0.5f, 0.125f, 0.0625f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Generic in the sink, so both types receive literally the same calls.
    auto params = [&](auto& sink) {
      if (c.shortForm) {
        sink.SetRichParam(c.texID, c.gray);
      } else {
        sink.SetRichParam(c.texID, c.gray, 3.5f, region, c.wrap);
      }
    };
    const Written helper = ThroughHelper(params), geometry = ThroughGeometry(params);
    ASSERT_EQ(helper.uv0.size(), 4u);
    // The short form has no rounding or region to pass and writes fixed values instead: -1 and the
    // whole unit rectangle.
    const float round = c.shortForm ? -1.0f : 3.5f;
    const Vector4 wantRegion = c.shortForm ? Vector4(0, 0, 1, 1) : Vector4(0.25f, 0.5f, 0.125f, 0.0625f);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(helper.uv0[i].z, c.sliceAndGray);
      EXPECT_EQ(helper.uv0[i].w, round);
      EXPECT_EQ(helper.uv1[i], wantRegion);
    }
    // Compares the whole vectors, which also covers x and y, the uvs that the loop leaves out.
    EXPECT_EQ(helper.uv0, geometry.uv0);
    EXPECT_EQ(helper.uv1, geometry.uv1);
  }
}

TEST(RichEncoding, ASlotOfTenRaisesAndChangesNothing) {
  RichVertexHelper vh;
  // Starts from values far from the defaults, so that a partial write by the failing calls would
  // show. A slot of 10 would spill into the tens, where the wrap mode is kept.
  vh.SetRichParam(3, 0.5f, 2.0f, Rect(0.5f, 0.5f, 0.5f, 0.5f), 2);
  const float slice = vh.mSliceAndGray, round = vh.mRound;
  const Vector4 region = vh.mUVRegion;
  for (bool shortForm : {false, true}) {
    try {
      if (shortForm) {
        vh.SetRichParam(10, 0.0f);
      } else {
        vh.SetRichParam(10, 0.0f, 0.0f, Rect(0, 0, 1, 1), 0);
      }
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "texID must < 9");
    }
    // The refusal has to come before the first member is written; the state is the same after
    // either form.
    EXPECT_EQ(vh.mSliceAndGray, slice);
    EXPECT_EQ(vh.mRound, round);
    EXPECT_EQ(vh.mUVRegion, region);
  }
}

TEST(RichVertexHelperTest, EachAddTakesTheParametersCurrentThen) {
  RichVertexHelper vh;
  vh.SetRichParam(1, 0.0f);
  vh.AddRichVert({0, 0, 0}, kWhite, 0.25f, 0.75f);
  vh.SetRichParam(4, 1.0f, 6.0f, Rect(0, 0, 0.5f, 0.5f), 3);
  vh.AddRichVert({1, 0, 0}, kWhite, engine::Vector2(1, 0));
  const std::vector<canvas::UIVertex> v = vh.vertices();
  ASSERT_EQ(v.size(), 2u);
  // The second SetRichParam does not reach back: slot 1 with no grey stays 1.1. The later vertex
  // has grey 0.1, then 3 * 10 + 4 = 34, then 0.1, added in the order the exact comparison needs.
  EXPECT_EQ(v[0].uv0, Vector4(0.25f, 0.75f, 1.1f, -1.0f));
  EXPECT_EQ(v[0].uv1, Vector4(0, 0, 1, 1));
  EXPECT_EQ(v[1].uv0, Vector4(1, 0, (0.1f + 34.0f) + 0.1f, 6.0f));
  EXPECT_EQ(v[1].uv1, Vector4(0, 0, 0.5f, 0.5f));
  for (const canvas::UIVertex& x : v) {
    EXPECT_EQ(x.normal, RichVertexHelper::_DefaultNormal);
    EXPECT_EQ(x.tangent, RichVertexHelper::_DefaultTangent);
    EXPECT_EQ(x.uv2, Vector4());
  }
}

TEST(RichVertexHelperTest, TrianglesAndRestamping) {
  RichVertexHelper vh;
  vh.SetRichParam(0, 0.0f);
  RichVertexDraw::DrawRect(vh, {0, 0, 2, 2}, {0, 0, 1, 1}, kWhite);
  // An empty list adds no indices, whatever the second argument; the rectangle's 6 remain.
  vh.AddTriangles({}, 7);
  EXPECT_EQ(vh.currentIndexCount(), 6);
  const std::vector<int32_t> extra = {0, 1, 2};
  vh.AddTriangles(extra, 1);
  vh.AddTriangles(extra, 0);
  std::vector<canvas::UIVertex> stream;
  vh.GetUIVertexStream(stream);
  // 6 indices of the rectangle and twice 3 more make 12, and the stream has one vertex for each
  // index.
  EXPECT_EQ(stream.size(), 12u);
  // Re-stamped: the stream comes back unindexed with the current parameters.
  vh.SetRichParam(2, 0.5f, 1.0f, Rect(0, 0, 0.25f, 0.25f), 1);
  // Turns the 4 shared vertices into 12 separate ones, so vertex indices taken before this call no
  // longer fit the list. The new z is 2 + 10 + 0.1 + 0.05.
  vh.WriteRichParam();
  EXPECT_EQ(vh.currentVertCount(), 12);
  for (const canvas::UIVertex& v : vh.vertices()) {
    EXPECT_EQ(v.uv0.z, vh.mSliceAndGray);
    EXPECT_EQ(v.uv0.w, 1.0f);
    EXPECT_EQ(v.uv1, Vector4(0, 0, 0.25f, 0.25f));
  }
  // Restamping a list without vertices leaves it empty.
  RichVertexHelper empty;
  empty.WriteRichParam();
  EXPECT_EQ(empty.currentVertCount(), 0);
}

// A quad in one go is the same list as its four vertices and two triangles one by
// one, whether or not other extra channels are stored already.
TEST(RichVertexHelperTest, AQuadInOneGoEqualsItsVerticesAndTrianglesOneByOne) {
  // The last corner has a depth and a uv of its own, so corners taken in the wrong order would not
  // compare equal.
  const std::array<engine::Vector3, 4> at = {{{0, 0, 0}, {0, 2, 0}, {3, 2, 0}, {3, 0, 1}}};
  const std::array<engine::Vector2, 4> uv = {{{0, 0}, {0, 1}, {1, 1}, {1, 0.5f}}};
  const Color32 colour{10, 20, 30, 40};
  for (bool otherChannels : {false, true}) {
    SCOPED_TRACE(otherChannels ? "with uv2 stored" : "uv1 only");
    RichVertexHelper whole, single;
    for (RichVertexHelper* vh : {&whole, &single}) {
      vh->SetRichParam(3, 0.5f, 2.0f, Rect(0.25f, 0, 0.5f, 1), 1);
      canvas::UIVertex first;
      first.uv2 = Vector4(1, 2, 3, 4);
      // The lone vertex does two jobs: it brings uv2 into use, and it moves the quad's first index
      // from 0 to 1, so indices that ignore earlier vertices would be caught.
      if (otherChannels) vh->AddVert(first);
    }
    whole.AddRichQuad(at, colour, uv);
    const int32_t base = single.currentVertCount();
    for (int i = 0; i < 4; ++i) single.AddRichVert(at[i], colour, uv[i]);
    single.AddTriangle(base, base + 1, base + 2);
    single.AddTriangle(base + 2, base + 3, base);
    std::vector<canvas::UIVertex> a, b;
    whole.GetUIVertexStream(a);
    single.GetUIVertexStream(b);
    // Still 6 with the extra vertex in the list, because no triangle refers to it and the stream
    // follows the triangles.
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].position, b[i].position) << i;
      EXPECT_EQ(a[i].color, b[i].color) << i;
      EXPECT_EQ(a[i].uv0, b[i].uv0) << i;
      EXPECT_EQ(a[i].uv1, b[i].uv1) << i;
      EXPECT_EQ(a[i].uv2, b[i].uv2) << i;
      EXPECT_EQ(a[i].normal, b[i].normal) << i;
      EXPECT_EQ(a[i].tangent, b[i].tangent) << i;
    }
  }
}

}  // namespace
}  // namespace orlith::test
