/*
 * Checks how a UIGeometry collects vertices, uvs, colours and indices, changes them in place and
 * hands them to draw-call lists. The path is to add vertices and indices, set the rich parameters,
 * call ApplyTransform to build the transformed positions, then call WriteToBuffers to append them;
 * without indices or the transform nothing is written. The lists come from a pool and go back to
 * it in Dispose, after which the calls tried here throw. Inputs are small enough for indices and
 * packed values to be worked out on paper.
 */
#include "platform/toolkit/ui_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/engine/math/quaternion.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Color32;
using engine::Matrix4x4;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

constexpr Color32 kWhite{255, 255, 255, 255};

// Vertex i sits at (x0 + i, 2i, 0) with u = i / 10, so a vertex copied from the wrong place is
// visible. The colour is the same for each.
void AddVerts(UIGeometry& g, int count, float x0 = 0) {
  for (int i = 0; i < count; ++i) {
    g.AddRichVert({x0 + static_cast<float>(i), static_cast<float>(i) * 2, 0}, Color32(10, 20, 30, 40),
                  static_cast<float>(i) / 10, 0.5f);
  }
}

// Targets for WriteToBuffers, in its argument order. n, t and u2 may be passed as null, but
// normals need tangents with them.
struct Buffers {
  std::vector<Vector3> v;
  std::vector<Vector4> u;
  std::vector<Color32> c;
  std::vector<Vector3> n;
  std::vector<Vector4> t;
  std::vector<Vector4> u2;
  std::vector<int32_t> ids;
};

TEST(UIGeometry, QuadIndicesCoverCompleteGroupsOnly) {
  // Each group of four vertices counted from offset becomes two triangles, a b c and c d a. Seven
  // vertices give one group and leave three unused; six from offset 2 give the group 2 to 5.
  struct Case { int verts; int offset; std::vector<int32_t> want; };
  const Case cases[] = {
      {4, 0, {0, 1, 2, 2, 3, 0}},
      {7, 0, {0, 1, 2, 2, 3, 0}},
      {8, 0, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
      {8, 4, {4, 5, 6, 6, 7, 4}},
      {3, 0, {}},
      {6, 2, {2, 3, 4, 4, 5, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.verts << " verts from " << c.offset);
    UIGeometry g;
    AddVerts(g, c.verts);
    g.GenerateQuardIndices(c.offset);
    EXPECT_EQ(*g.mIndices, c.want);
  }
}

TEST(UIGeometry, AppendsKeepListsInStepAndAddTrianglesRebases) {
  UIGeometry g;
  g.AddRichVert({1, 2, 3}, kWhite, Vector2{0.25f, 0.75f});
  g.AddRichVert({4, 5, 6}, Color32(1, 2, 3, 4), 0.5f, 0.5f);
  EXPECT_TRUE(g.hasVertices());
  EXPECT_EQ(g.currentVertCount(), 2);
  EXPECT_EQ(g.uvs().size(), 2u);
  EXPECT_EQ(g.colors().size(), 2u);
  EXPECT_EQ(g.uvs()[0], Vector2(0.25f, 0.75f));
  EXPECT_EQ(&g.verts(), g.mVerts);  // the live list, not a copy

  std::vector<int32_t> tris{0, 1, 2};
  g.AddTriangles(&tris, 0);
  // The second argument is added to each index, so 0, 1, 2 becomes 5, 6, 7. Null and empty lists
  // add nothing, and AddTriangle takes its indices as they are.
  g.AddTriangles(&tris, 5);
  g.AddTriangles(nullptr, 5);
  std::vector<int32_t> none;
  g.AddTriangles(&none, 5);
  g.AddTriangle(9, 8, 7);
  EXPECT_EQ(*g.mIndices, (std::vector<int32_t>{0, 1, 2, 5, 6, 7, 9, 8, 7}));
  EXPECT_EQ(g.currentIndicesCount(), 9);
}

TEST(UIGeometry, RichParamEncoding) {
  // The packed number is wrap * 10 + texID + 0.1 + gray * 0.1: for 3, 0.5 and 2 it is 20 + 3 + 0.1
  // + 0.05 = 23.15. wrap is held to 0..9 so that it fills just the tens digit, and negative grey
  // counts as 0.
  struct Case { int32_t texID; float gray; int32_t wrap; float want; };
  const Case cases[] = {
      {3, 0.5f, 2, 23.15f},
      {3, 0.5f, 12, 93.15f},   // wrap clamped: tens part 90
      {-4, 0.0f, 1, 10.1f},    // negative slot counts as 0
      {9, 1.0f, 0, 9.2f},      // 9 accepted; full grey
      {0, -1.0f, -3, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texID << " " << c.gray << " " << c.wrap);
    UIGeometry g;
    g.SetRichParam(c.texID, c.gray, 4, Rect(0.25f, 0.5f, 0.5f, 0.5f), c.wrap);
    EXPECT_FLOAT_EQ(g.mSliceAndGray, c.want);
    EXPECT_EQ(g.mRound, 4);
    EXPECT_EQ(g.mUVRegion, Vector4(0.25f, 0.5f, 0.5f, 0.5f));
  }

  UIGeometry shortForm;
  // The short form takes slot and rounding only; grey and wrap count as 0 and the region is the
  // full 0 to 1 square.
  shortForm.SetRichParam(2, -1);
  EXPECT_FLOAT_EQ(shortForm.mSliceAndGray, 2.1f);
  EXPECT_EQ(shortForm.mRound, -1);
  EXPECT_EQ(shortForm.mUVRegion, Vector4(0, 0, 1, 1));
}

TEST(UIGeometry, RichParamRejectsSlotTenAndChangesNothing) {
  UIGeometry g;
  g.SetRichParam(1, 0, 3, Rect(0, 0, 0.5f, 0.5f), 1);
  const UIGeometry::Vector4 region = g.mUVRegion;
  const float before = g.mSliceAndGray;
  for (const std::function<void()>& call : std::vector<std::function<void()>>{
           [&] { g.SetRichParam(10, 0, 9, Rect(1, 1, 1, 1), 0); }, [&] { g.SetRichParam(12, 0); }}) {
    try {
      call();
      ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "texID must < 9");
    }
    // The slot is checked before any field is written, so a rejected call leaves all three as they
    // were.
    EXPECT_EQ(g.mSliceAndGray, before);
    EXPECT_EQ(g.mRound, 3);
    EXPECT_EQ(g.mUVRegion, region);
  }
}

TEST(UIGeometry, CopyFromRebasesIndicesAndTints) {
  UIGeometry src;
  AddVerts(src, 6, 100);
  // From the fourth index on, the triangles use vertices 2 to 5 only, so they stay valid when the
  // copy starts at vertex 2.
  std::vector<int32_t> tris{0, 1, 2, 2, 3, 4, 4, 5, 2};
  src.AddTriangles(&tris, 0);

  UIGeometry dst;
  AddVerts(dst, 5);
  // Copies vertices from 2 and indices from position 3: four vertices join the five, and 2, 3, 4,
  // 4, 5, 2 each move up by 3.
  dst.CopyFrom(&src, 2, 3);
  ASSERT_EQ(dst.currentVertCount(), 9);
  EXPECT_EQ(dst.verts()[5], src.verts()[2]);
  EXPECT_EQ(dst.uvs()[8], src.uvs()[5]);
  // Source index i from the fourth on becomes i + 5 - 2.
  EXPECT_EQ(*dst.mIndices, (std::vector<int32_t>{5, 6, 7, 7, 8, 5}));

  UIGeometry tinted;
  tinted.CopyFrom(&src, 0, 0, Color(0.5f, 1, 2, 0.5f));
  // 10/255*0.5*255 = 5, 20 kept, 30*2 = 60, 40*0.5 = 20.
  EXPECT_EQ(tinted.colors()[0], Color32(5, 20, 60, 20));

  UIGeometry moved;
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, engine::Quaternion::identity, {2, 2, 2});
  // Source vertex 1 is (101, 2, 0); doubled and shifted by (1, 2, 3) it lands on (203, 6, 3).
  // White leaves the colour unchanged.
  moved.CopyFrom(&src, 1, 0, Color::white, m);
  EXPECT_EQ(moved.verts()[0], Vector3(1 + 2 * 101, 2 + 2 * 2, 3));
  EXPECT_EQ(moved.colors()[0], src.colors()[1]);

  UIGeometry self;
  AddVerts(self, 4);
  self.GenerateQuardIndices(0);
  // Source and target are the same lists here, so the counts must be taken before appending, or
  // the copy would chase its own growing data.
  self.CopyFrom(&self, 0, 0);  // copies what was there before the copy
  EXPECT_EQ(self.currentVertCount(), 8);
  EXPECT_EQ(*self.mIndices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

  UIGeometry rich;
  rich.SetRichParam(3, 0.5f, 4, Rect(0.25f, 0.5f, 0.5f, 0.5f), 2);
  dst.CopyRichParam(&rich);
  EXPECT_EQ(dst.mSliceAndGray, rich.mSliceAndGray);
  EXPECT_EQ(dst.mRound, 4);
  EXPECT_EQ(dst.mUVRegion, rich.mUVRegion);
}

TEST(UIGeometry, InPlaceChangesStartAtOffset) {
  UIGeometry g;
  AddVerts(g, 4);
  g.TransfromVerts(Matrix4x4::Translate({10, 0, 0}), 2);
  EXPECT_EQ(g.verts()[1], Vector3(1, 2, 0));
  EXPECT_EQ(g.verts()[2], Vector3(12, 4, 0));
  g.TransformVertsWith([](Vector3 p) { return Vector3{p.x, -p.y, p.z}; }, 3);
  EXPECT_EQ(g.verts()[3], Vector3(13, -6, 0));

  g.MultiColor(Color(0.5f, 0.5f, 0.5f, 0.5f), 1);
  EXPECT_EQ(g.colors()[0], Color32(10, 20, 30, 40));
  EXPECT_EQ(g.colors()[1], Color32(5, 10, 15, 20));
  g.MultiAlpha(2.0f, 0);  // clamped to 1
  EXPECT_EQ(g.colors()[0], Color32(10, 20, 30, 40));
  g.MultiAlpha(0.25f, 3);
  // Alpha was halved to 20 above; a quarter of that is 5, and the other channels are left alone.
  EXPECT_EQ(g.colors()[3], Color32(5, 10, 15, 5));
  g.MultiAlpha(-1.0f, 0);
  EXPECT_EQ(g.colors()[0].a, 0);
}

TEST(UIGeometry, DiscardTruncatesEachListOnlyWhenBelowItsCount) {
  UIGeometry g;
  AddVerts(g, 2);
  std::vector<int32_t> nine{0, 1, 2, 3, 4, 5, 6, 7, 8};
  g.AddTriangles(&nine, 0);
  // The arguments are the counts to keep, vertices first. Three is more than the two present, so
  // only the indices are cut.
  g.Discard(3, 6);
  EXPECT_EQ(g.currentVertCount(), 2);
  EXPECT_EQ(*g.mIndices, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  g.Discard(1, 100);
  EXPECT_EQ(g.currentVertCount(), 1);
  EXPECT_EQ(g.uvs().size(), 1u);
  EXPECT_EQ(g.colors().size(), 1u);
  EXPECT_EQ(g.currentIndicesCount(), 6);
}

TEST(UIGeometry, MinMaxFromOffsetAndZeroPastTheEnd) {
  UIGeometry g;
  g.AddRichVert({3, -1, 2}, kWhite, 0, 0);
  g.AddRichVert({-2, 5, 1}, kWhite, 0, 0);
  g.AddRichVert({1, 0, 7}, kWhite, 0, 0);
  Vector3 min, max;
  g.GetVertsMinMax(min, max, 0);
  EXPECT_EQ(min, Vector3(-2, -1, 1));
  EXPECT_EQ(max, Vector3(3, 5, 7));
  g.GetVertsMinMax(min, max, 1);
  EXPECT_EQ(min, Vector3(-2, 0, 1));
  // An offset equal to the count leaves nothing to measure and gives zeros, not an error.
  g.GetVertsMinMax(min, max, 3);
  EXPECT_EQ(min, Vector3::zero);
  EXPECT_EQ(max, Vector3::zero);
}

TEST(UIGeometry, ApplyTransformAndNormals) {
  UIGeometry g;
  g.ApplyTransform(Matrix4x4::Translate({1, 1, 1}), true);
  EXPECT_EQ(g.mRtpNormal, Vector3::zero);  // nothing to transform: untouched
  AddVerts(g, 2);
  Matrix4x4 m = Matrix4x4::TRS({5, 0, 0}, engine::Quaternion::Euler(0, 0, 90), {3, 3, 3});
  // Without the flag the positions are rebuilt but the normal stays as it was.
  g.ApplyTransform(m, false);
  ASSERT_EQ(g.mRtpVerts->size(), 2u);
  EXPECT_EQ(g.mRtpNormal, Vector3::zero);
  g.ApplyTransform(m, true);
  ASSERT_EQ(g.mRtpVerts->size(), 2u);  // rebuilt, not appended
  EXPECT_EQ((*g.mRtpVerts)[1], m.MultiplyPoint3x4(g.verts()[1]));
  // Unit length in spite of the scale of 3. The quarter turn about z takes the tangent from x to
  // y, and its w is -1.
  EXPECT_EQ(g.mRtpNormal, Vector3(0, 0, -1));
  EXPECT_EQ(g.mRtpTan, Vector4(0, 1, 0, -1));

  // A zero scale leaves no direction to normalise, and the result is zero instead of NaN.
  g.ApplyTransform(Matrix4x4::Scale({0, 0, 0}), true);
  EXPECT_EQ(g.mRtpNormal, Vector3::zero);
  EXPECT_EQ(g.mRtpTan, Vector4(0, 0, 0, -1));
}

TEST(UIGeometry, WriteToBuffersAppendsRebasedAndCarriesRichChannels) {
  UIGeometry g;
  AddVerts(g, 4);
  g.GenerateQuardIndices(0);
  g.SetRichParam(3, 0.5f, 4, Rect(0.25f, 0.5f, 0.5f, 0.5f), 2);
  g.ApplyTransform(Matrix4x4::identity, true);

  Buffers b;
  b.v.resize(2);  // already two vertices in the draw call
  int calls = 0;
  std::vector<size_t> seen;  // list sizes at each call: after everything was appended
  g.onCustomWrite = [&](auto* v, auto*, auto*, auto*, auto*, auto*, auto* ids) {
    ++calls;
    seen = {v->size(), ids->size()};
  };
  g.WriteToBuffers(&b.v, &b.u, &b.c, &b.n, &b.t, &b.u2, &b.ids);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (std::vector<size_t>{6, 6}));
  // Each index is raised by the two vertices already there, so 0, 1, 2 becomes 2, 3, 4.
  EXPECT_EQ(b.ids, (std::vector<int32_t>{2, 3, 4, 4, 5, 2}));
  ASSERT_EQ(b.u.size(), 4u);
  // x and y are the uv, z is the packed slot and grey, w the rounding.
  EXPECT_EQ(b.u[1], Vector4(0.1f, 0.5f, g.mSliceAndGray, 4));
  EXPECT_EQ(b.u2, std::vector<Vector4>(4, Vector4(0.25f, 0.5f, 0.5f, 0.5f)));
  EXPECT_EQ(b.n, std::vector<Vector3>(4, Vector3(0, 0, -1)));
  EXPECT_EQ(b.t.size(), 4u);
  EXPECT_EQ(b.c[3], Color32(10, 20, 30, 40));

  // Without a uv-region list the rounding channel is -1 whatever was set.
  Buffers plain;
  g.WriteToBuffers(&plain.v, &plain.u, &plain.c, nullptr, nullptr, nullptr, &plain.ids);
  ASSERT_EQ(plain.u.size(), 4u);
  EXPECT_EQ(plain.u[0].w, -1);
  EXPECT_EQ(calls, 2);

  // Clear keeps the rich parameters for the next fill.
  g.Clear();
  AddVerts(g, 4);
  g.GenerateQuardIndices(0);
  // WriteToBuffers takes its positions from the transformed list, so a refill must be transformed
  // again.
  g.ApplyTransform(Matrix4x4::identity, false);
  Buffers again;
  g.WriteToBuffers(&again.v, &again.u, &again.c, nullptr, nullptr, &again.u2, &again.ids);
  EXPECT_EQ(again.u[0].z, g.mSliceAndGray);
  EXPECT_EQ(again.u[0].w, 4);
}

TEST(UIGeometry, WriteToBuffersWritesNothingWithoutIndicesOrTransform) {
  struct Case { const char* name; bool indices; bool transform; };
  const Case cases[] = {{"no indices", false, true}, {"not transformed", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UIGeometry g;
    AddVerts(g, 4);
    if (c.indices) g.GenerateQuardIndices(0);
    if (c.transform) g.ApplyTransform(Matrix4x4::identity, false);
    bool called = false;
    g.onCustomWrite = [&](auto...) { called = true; };
    Buffers b;
    g.WriteToBuffers(&b.v, &b.u, &b.c, nullptr, nullptr, nullptr, &b.ids);
    EXPECT_TRUE(b.v.empty() && b.u.empty() && b.c.empty() && b.ids.empty());
    EXPECT_FALSE(called);
  }
}

TEST(UIGeometry, MisuseThrowsEngineErrorsInsteadOfCorrupting) {
  auto filled = [] {
    auto g = std::make_unique<UIGeometry>();
    AddVerts(*g, 4);
    g->GenerateQuardIndices(0);
    g->ApplyTransform(Matrix4x4::identity, false);
    return g;
  };
  // nullRef picks the expected error: NullReferenceError for null pointers, std::out_of_range for
  // negative offsets and counts.
  struct Case { const char* name; std::function<void(UIGeometry&)> call; bool nullRef; };
  Buffers b;
  const Case cases[] = {
      {"copy from null", [](UIGeometry& g) { g.CopyFrom(nullptr, 0, 0); }, true},
      {"rich from null", [](UIGeometry& g) { g.CopyRichParam(nullptr); }, true},
      {"null v", [&](UIGeometry& g) { g.WriteToBuffers(nullptr, &b.u, &b.c, nullptr, nullptr, nullptr, &b.ids); }, true},
      {"null ids", [&](UIGeometry& g) { g.WriteToBuffers(&b.v, &b.u, &b.c, nullptr, nullptr, nullptr, nullptr); }, true},
      {"normals without tangents", [&](UIGeometry& g) { g.WriteToBuffers(&b.v, &b.u, &b.c, &b.n, nullptr, nullptr, &b.ids); }, true},
      {"negative transform offset", [](UIGeometry& g) { g.TransfromVerts(Matrix4x4::identity, -1); }, false},
      {"negative colour offset", [](UIGeometry& g) { g.MultiColor(Color::white, -2); }, false},
      {"negative alpha offset", [](UIGeometry& g) { g.MultiAlpha(1, -1); }, false},
      {"negative min-max offset", [](UIGeometry& g) { Vector3 a, z; g.GetVertsMinMax(a, z, -1); }, false},
      {"negative discard", [](UIGeometry& g) { g.Discard(-1, 100); }, false},
      {"negative copy offset", [](UIGeometry& g) { g.CopyFrom(&g, -1, 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = filled();
    if (c.nullRef) {
      EXPECT_THROW(c.call(*g), engine::NullReferenceError);
    } else {
      EXPECT_THROW(c.call(*g), std::out_of_range);
    }
    // Arguments are checked before any change: the geometry keeps its 4 vertices and 6 indices,
    // and the buffers shared by the cases stay empty.
    EXPECT_EQ(g->currentVertCount(), 4);  // nothing half done
    EXPECT_EQ(g->currentIndicesCount(), 6);
    EXPECT_TRUE(b.v.empty() && b.ids.empty());
  }
}

TEST(UIGeometry, DisposeReturnsListsAndLaterUseThrows) {
  UIGeometry g;
  AddVerts(g, 4);
  // Kept only to compare the address later; after Dispose the list belongs to the pool.
  std::vector<Vector3>* verts = g.mVerts;
  g.Dispose();
  EXPECT_TRUE(g.disposed());
  EXPECT_EQ(g.mVerts, nullptr);
  EXPECT_EQ(g.mIndices, nullptr);
  const std::function<void()> uses[] = {
      [&] { (void)g.hasVertices(); },
      [&] { g.AddRichVert({}, kWhite, 0, 0); },
      [&] { g.AddTriangle(0, 1, 2); },
      [&] { g.Clear(); },
      [&] { g.ApplyTransform(Matrix4x4::identity, false); },
      [&] { UIGeometry other; other.CopyFrom(&g, 0, 0); },
  };
  for (const auto& use : uses) EXPECT_THROW(use(), engine::NullReferenceError);
  g.Dispose();  // a second dispose is harmless

  // The pool hands the same (emptied) list to the next geometry.
  UIGeometry next;
  // The same address comes back, so a list pointer held past Dispose would point into another
  // geometry's data.
  EXPECT_EQ(next.mVerts, verts);
  EXPECT_FALSE(next.hasVertices());
}

}  // namespace
}  // namespace toolkit
