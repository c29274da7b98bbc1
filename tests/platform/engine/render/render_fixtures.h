// tests/platform/engine/render/render_fixtures.h
#pragma once
// Small scenes the rasteriser tests build: quads in pixels, textures from rows of
// colours, a target read back as rows of text-comparable pixels, and a chosen span
// path.

#include <string>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/render/draw_item.h"
#include "platform/engine/render/rasterizer.h"
#include "platform/engine/render/render_target.h"

namespace engine::test {

// Draws through one span path while it lives, then the best path again (also when
// an assertion leaves the test early). `ok` is false where the path is missing.
struct UsePath {
  explicit UsePath(detail::SpanPath path) : ok(detail::SetSpanPath(path)) {}
  ~UsePath() { detail::SetSpanPath(detail::SpanPath::Best); }
  UsePath(const UsePath&) = delete;
  UsePath& operator=(const UsePath&) = delete;
  bool ok;
};

// An axis-aligned quad from (x0, y0) to (x1, y1) in pixels, uv 0..1 across it (or
// the given uv rectangle), one colour, two triangles sharing the diagonal.
inline DrawItem Quad(float x0, float y0, float x1, float y1, Color32 color = Color32(255, 255, 255, 255),
                     Rect uv = Rect(0, 0, 1, 1)) {
  DrawItem item;
  item.vertices = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
  item.uv0 = {{uv.xMin(), uv.yMin(), 0, 0}, {uv.xMin(), uv.yMax(), 0, 0}, {uv.xMax(), uv.yMax(), 0, 0},
              {uv.xMax(), uv.yMin(), 0, 0}};
  item.colors.assign(4, color);
  item.indices = {0, 1, 2, 2, 3, 0};
  return item;
}

// A texture whose bottom row is `pixels` (one row), filtered and wrapped as given.
inline Ref<Texture2D> RowTexture(const std::vector<Color32>& pixels, FilterMode filter,
                                 TextureWrapMode wrap = TextureWrapMode::Clamp) {
  Ref<Texture2D> t = Texture2D::Create(static_cast<int32_t>(pixels.size()), 1, TextureFormat::RGBA32, false);
  t->SetPixels32(pixels);
  t->Apply();
  t->set_filterMode(filter);
  t->set_wrapMode(wrap);
  return t;
}

inline Ref<Material> AdditiveMaterial() {
  Ref<Material> m = Material::Create(Shader::Find(Shader::kUIDefaultName));
  m->SetInt("_SrcBlend", 5);
  m->SetInt("_DstBlend", 1);
  return m;
}

// One channel of a row, left to right.
inline std::vector<int> Channel(const RenderTarget& t, int y, int channel) {
  std::vector<int> out;
  for (int x = 0; x < t.width; ++x) out.push_back(t.At(x, y)[channel]);
  return out;
}

// Which pixels differ from `background`, top row first: '#' changed, '.' not.
inline std::string Coverage(const RenderTarget& t, Color32 background = Color32(0, 0, 0, 255)) {
  std::string out;
  for (int y = t.height - 1; y >= 0; --y) {
    for (int x = 0; x < t.width; ++x) out += t.At(x, y) == background ? '.' : '#';
    out += '\n';
  }
  return out;
}

}  // namespace engine::test
