// tests/ui/graphics/graphics_fixture.h
#pragma once
// The rich graphics' tests: a canvas on a small screen, the packer and the shared
// rich state reset around each test, the log captured, a mesh read back from a
// renderer, and a drawn frame for pixel comparisons with the fixtures folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/canvas_renderer.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/log.h"
#include "platform/engine/render/render_target.h"
#include "tests/platform/canvas/canvas_fixture.h"
#include "ui/graphics/rich_graphic.h"

namespace orlith::test {

class GraphicsFixture : public canvas::testing::CanvasFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A component of type T on a rect of `size` at `at` under the canvas.
  template <class T>
  T* Make(engine::Vector2 at, engine::Vector2 size, const std::string& name = "graphic") {
    canvas::RectTransform* rt = Place(MakeRect(name, canvas_->transform()), at, size);
    return rt->gameObject()->template AddComponent<T>().Get();
  }

  struct MeshData {
    std::vector<engine::Vector3> positions;
    std::vector<engine::Vector4> uv0, uv1;
    std::vector<engine::Color32> colors;
    std::vector<int32_t> indices;
  };
  // The renderer's mesh after a forced canvas update.
  static MeshData MeshOf(canvas::Graphic& g);
  // Steps one frame and returns its picture.
  engine::RenderTarget Frame(float dt = 0.1f);
  static std::filesystem::path Fixture(std::string_view name);
  bool Logged(std::string_view text) const;

  // A w x h texture, point-filtered, every texel distinct and opaque.
  static engine::Ref<engine::Texture2D> Pattern(int32_t w, int32_t h);

  canvas::Canvas* canvas_ = nullptr;
  std::vector<std::string> log_;

 private:
  engine::Log::Level consoleLevel_{};
  int logId_ = 0;
};

}  // namespace orlith::test
