/*
 * Records hand-drawn quads into shared buffers and turns them into draw items when RenderFrame
 * asks for them. Begin opens a batch that freezes camera, material and transform; vertex calls
 * append corners and, when colour or depth changes, a run; End fixes the batch's count. The source
 * callback registered by S() then has Build expand the batches and clears the recording, while
 * matrices, camera, material and colour carry over to the next frame.
 */
#include "platform/engine/render/immediate.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"

namespace engine {

namespace {

// Corners are kept as (u, v, x, y), the form callers hand over in bulk, so a frame's
// text is copied as it is; colour and depth go in runs that cover the corners from
// their first up to the next run's.
struct Run {
  size_t first = 0;
  Color32 color;
  float z = 0;
};

struct Batch {
  Ref<Camera> camera;
  Ref<Material> material;
  Matrix4x4 toPixels;
  // The count stays 0 until End, so Build skips a batch that is still open.
  size_t first = 0, count = 0;
};

struct State {
  Matrix4x4 projection = Matrix4x4::identity;
  Matrix4x4 modelView = Matrix4x4::identity;
  bool ortho = false;
  std::vector<std::pair<Matrix4x4, Matrix4x4>> saved;
  // Pushed and popped in step with saved, so one emptiness check serves both.
  std::vector<bool> savedOrtho;
  Ref<Camera> camera;
  Ref<Material> material;
  Color32 color{255, 255, 255, 255};
  float u = 0, v = 0;
  bool open = false;
  std::vector<Vector4> corners;  // kept between frames: cleared, never shrunk
  std::vector<Run> runs;
  std::vector<Batch> batches;
  int source = 0;
};

void Build(State& s, std::vector<DrawItem>& out) {
  for (const Batch& b : s.batches) {
    size_t quads = b.count / 4;
    if (quads == 0) continue;
    DrawItem item;
    item.camera = b.camera;
    item.material = b.material;
    // After every item of the camera's own.
    item.sortingOrder = std::numeric_limits<int32_t>::max();
    item.renderQueue = std::numeric_limits<int32_t>::max();
    item.vertices.reserve(quads * 4);
    item.uv0.reserve(quads * 4);
    item.colors.reserve(quads * 4);
    item.indices.reserve(quads * 6);
    // The run of the batch's first corner: the last one starting at or before it.
    size_t run = std::upper_bound(s.runs.begin(), s.runs.end(), b.first,
                                  [](size_t at, const Run& r) { return at < r.first; }) -
                 s.runs.begin() - 1;
    // A run may begin in an earlier batch and go on into this one. With runs starting at 0 and 6
    // and a batch at 4, the search gives run 0, and the loop moves to run 1 at corner 6.
    for (size_t i = b.first; i < b.first + quads * 4; ++i) {
      while (run + 1 < s.runs.size() && s.runs[run + 1].first <= i) ++run;
      const Vector4& c = s.corners[i];
      const Run& r = s.runs[run];
      // Depth takes part in the transform, where the matrix may let it shift x and y, and is
      // dropped afterwards.
      Vector3 p = b.toPixels.MultiplyPoint(Vector3(c.z, c.w, r.z));
      item.vertices.push_back(Vector3(p.x, p.y, 0));
      item.uv0.push_back(Vector4(c.x, c.y, 0, 0));
      item.colors.push_back(r.color);
    }
    for (int32_t q = 0; q < static_cast<int32_t>(quads); ++q) {
      int32_t k = q * 4;
      // Two triangles share the diagonal from the first to the third corner: the second quad gives
      // 4, 5, 6 and 4, 6, 7.
      for (int32_t i : {k, k + 1, k + 2, k, k + 2, k + 3}) item.indices.push_back(i);
    }
    out.push_back(std::move(item));
  }
}

State& S() {
  static auto* state = new State();
  if (state->source == 0) {
    state->source = RenderFrame::AddSource([](std::vector<DrawItem>* out) {
      State& s = *state;
      if (s.open) Log::Error("Immediate: Begin without End before the frame was drawn; the open quads are dropped");
      // A null out marks a frame that is not drawn; the recording is still cleared, or its quads
      // would pile up into a later frame.
      if (out) Build(s, *out);
      s.corners.clear();
      s.runs.clear();
      s.batches.clear();
      s.open = false;
    });
  }
  return *state;
}

// Drops the corners from n on, with the runs that start there.
void TrimCorners(State& s, size_t n) {
  s.corners.resize(n);
  while (!s.runs.empty() && s.runs.back().first >= n) s.runs.pop_back();
}

// Opens a run for corners added from now on, unless the last one already fits.
void UseRun(State& s, Color32 color, float z) {
  // Must run before the corners are appended, because a new run starts at the current corner
  // count. Starts stay strictly increasing, which the search in Build relies on.
  if (!s.runs.empty()) {
    const Run& last = s.runs.back();
    if (last.color == color && last.z == z) return;
    if (last.first == s.corners.size()) s.runs.pop_back();  // covers nothing yet
  }
  s.runs.push_back(Run{s.corners.size(), color, z});
}

Matrix4x4 OrthoToPixels(const State& s) {
  Rect r = s.camera.Live() ? s.camera->pixelRect()
                           : Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  // Scales first, then moves: for a pixel rect at (100, 50) sized 800 by 600, the point (0.5, 0.5)
  // lands on (500, 350).
  return Matrix4x4::Translate(Vector3(r.x, r.y, 0)) * Matrix4x4::Scale(Vector3(r.width, r.height, 1));
}

}  // namespace

void Immediate::PushMatrix() {
  State& s = S();
  s.saved.emplace_back(s.projection, s.modelView);
  s.savedOrtho.push_back(s.ortho);
}

void Immediate::PopMatrix() {
  State& s = S();
  if (s.saved.empty()) {
    Log::Error("Immediate.PopMatrix: no matrix was pushed");
    return;
  }
  std::tie(s.projection, s.modelView) = s.saved.back();
  s.ortho = s.savedOrtho.back();
  s.saved.pop_back();
  s.savedOrtho.pop_back();
}

void Immediate::LoadOrtho() {
  State& s = S();
  // Only a flag is set, since the pixel rect is looked up in Begin; a camera chosen after this
  // call still counts.
  s.ortho = true;
  s.projection = Matrix4x4::identity;
}

void Immediate::LoadIdentity() {
  State& s = S();
  s.ortho = false;
  s.projection = s.modelView = Matrix4x4::identity;
}

void Immediate::MultMatrix(const Matrix4x4& m) {
  State& s = S();
  // Multiplying on the right applies m to the corners before the transforms already loaded.
  s.modelView = s.modelView * m;
}

void Immediate::SetCamera(Ref<Camera> camera) { S().camera = std::move(camera); }

void Immediate::SetPass(Ref<Material> material) { S().material = std::move(material); }

void Immediate::Begin() {
  State& s = S();
  if (s.open) {
    Log::Error("Immediate.Begin: the quads begun before were not ended; they are dropped");
    // An open state implies that the last batch is the open one, so its first corner marks where
    // the recording returns to.
    TrimCorners(s, s.batches.back().first);
    s.batches.pop_back();
  }
  s.open = true;
  Batch b;
  b.camera = s.camera;
  b.material = s.material;
  // Fixed here for the whole batch: matrix, camera or material changes before End affect only
  // later batches.
  b.toPixels = (s.ortho ? OrthoToPixels(s) : Matrix4x4::identity) * s.projection * s.modelView;
  b.first = s.corners.size();
  s.batches.push_back(std::move(b));
}

void Immediate::End() {
  State& s = S();
  if (!s.open) {
    Log::Error("Immediate.End: no quads were begun");
    return;
  }
  s.open = false;
  Batch& b = s.batches.back();
  b.count = s.corners.size() - b.first;
  // Ten corners leave 10 % 4 = 2 over, so the buffer is cut back to first + 8 and the next batch
  // starts right after whole quads.
  if (b.count % 4 != 0) TrimCorners(s, b.first + (b.count - b.count % 4));
  b.count -= b.count % 4;
}

void Immediate::Color(const engine::Color& color) { S().color = Color32(color); }

void Immediate::Color(Color32 color) { S().color = color; }

void Immediate::TexCoord2(float u, float v) {
  State& s = S();
  s.u = u;
  s.v = v;
}

void Immediate::Vertex3(float x, float y, float z) {
  State& s = S();
  if (!s.open) return;  // outside Begin/End a corner belongs to nothing
  UseRun(s, s.color, z);
  s.corners.emplace_back(s.u, s.v, x, y);
}

void Immediate::Vertices(std::span<const Vector4> uvxy) {
  State& s = S();
  if (!s.open || uvxy.empty()) return;
  UseRun(s, s.color, 0);
  s.corners.insert(s.corners.end(), uvxy.begin(), uvxy.end());
  // Leaves the last coordinate current, as single calls would, so a following Vertex3 without
  // TexCoord2 picks it up.
  s.u = uvxy.back().x;
  s.v = uvxy.back().y;
}

size_t Immediate::recordedVertexCount() { return S().corners.size(); }

}  // namespace engine
