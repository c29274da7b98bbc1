#include "platform/engine/render/immediate.h"

#include <limits>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"

namespace engine {

namespace {

struct Corner {
  float x, y, z, u, v;
  Color32 color;
};

struct Batch {
  Ref<Camera> camera;
  Ref<Material> material;
  Matrix4x4 toPixels;
  size_t first = 0, count = 0;
};

struct State {
  Matrix4x4 projection = Matrix4x4::identity;
  Matrix4x4 modelView = Matrix4x4::identity;
  bool ortho = false;
  std::vector<std::pair<Matrix4x4, Matrix4x4>> saved;
  std::vector<bool> savedOrtho;
  Ref<Camera> camera;
  Ref<Material> material;
  Color32 color{255, 255, 255, 255};
  float u = 0, v = 0;
  bool open = false;
  std::vector<Corner> corners;  // kept between frames: cleared, never shrunk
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
    for (size_t i = 0; i < quads * 4; ++i) {
      const Corner& c = s.corners[b.first + i];
      Vector3 p = b.toPixels.MultiplyPoint(Vector3(c.x, c.y, c.z));
      item.vertices.push_back(Vector3(p.x, p.y, 0));
      item.uv0.push_back(Vector4(c.u, c.v, 0, 0));
      item.colors.push_back(c.color);
    }
    for (int32_t q = 0; q < static_cast<int32_t>(quads); ++q) {
      int32_t k = q * 4;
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
      if (out) Build(s, *out);
      s.corners.clear();
      s.batches.clear();
      s.open = false;
    });
  }
  return *state;
}

Matrix4x4 OrthoToPixels(const State& s) {
  Rect r = s.camera.Live() ? s.camera->pixelRect()
                           : Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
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
  s.modelView = s.modelView * m;
}

void Immediate::SetCamera(Ref<Camera> camera) { S().camera = std::move(camera); }

void Immediate::SetPass(Ref<Material> material) { S().material = std::move(material); }

void Immediate::Begin() {
  State& s = S();
  if (s.open) {
    Log::Error("Immediate.Begin: the quads begun before were not ended; they are dropped");
    s.corners.resize(s.batches.back().first);
    s.batches.pop_back();
  }
  s.open = true;
  Batch b;
  b.camera = s.camera;
  b.material = s.material;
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
  if (b.count % 4 != 0) s.corners.resize(b.first + (b.count - b.count % 4));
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
  s.corners.push_back({x, y, z, s.u, s.v, s.color});
}

void Immediate::Vertices(std::span<const Vector4> uvxy) {
  State& s = S();
  if (!s.open || uvxy.empty()) return;
  const Color32 color = s.color;
  for (const Vector4& q : uvxy) s.corners.push_back({q.z, q.w, 0, q.x, q.y, color});
  s.u = uvxy.back().x;
  s.v = uvxy.back().y;
}

size_t Immediate::recordedVertexCount() { return S().corners.size(); }

}  // namespace engine
