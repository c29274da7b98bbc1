/*
 * Gives each graphics test a canvas on freshly reset shared state, and ways to see what was drawn.
 * SetUp silences the console and adds a handler that gathers messages for Logged; TearDown uses
 * the saved level and handler id to undo both. MeshOf reads one graphic's geometry without
 * stepping the player, while Frame steps it and returns the captured picture.
 */
#include "tests/ui/graphics/graphics_fixture.h"

#include <optional>

#include "assets/packing/pack_texture.h"
#include "platform/canvas/canvas.h"
#include "platform/engine/render/graphics.h"
#include "platform/engine/render/render_frame.h"
#include "ui/graphics/ui_text.h"
#include "ui/ui_startup.h"

namespace orlith::test {

void GraphicsFixture::SetUp() {
  CanvasFixture::SetUp();
  EnsureUiTypes();
  PackTexture::ResetForTests();
  engine::Graphics::Reset();
  RichGraphic::ResetForTests();
  UIText::ResetForTests();
  consoleLevel_ = engine::Log::ConsoleLevel();
  engine::Log::SetConsoleLevel(engine::Log::Level::Off);
  logId_ = engine::Log::AddMainThreadHandler(
      [this](std::string_view message, std::string_view, engine::LogType) { log_.emplace_back(message); });
  canvas_ = MakeCanvas();
}

void GraphicsFixture::TearDown() {
  UIText::ResetForTests();
  RichGraphic::ResetForTests();
  PackTexture::ResetForTests();
  // The handler writes into this fixture's log_, so it must be gone before the fixture is.
  engine::Log::RemoveHandler(logId_);
  engine::Log::SetConsoleLevel(consoleLevel_);
  CanvasFixture::TearDown();
}

GraphicsFixture::MeshData GraphicsFixture::MeshOf(canvas::Graphic& g) {
  // Brings pending changes into the mesh before it is read; a graphic without a mesh gives empty
  // data.
  canvas::Canvas::ForceUpdateCanvases();
  MeshData m;
  const engine::Mesh* mesh = g.canvasRenderer()->mesh();
  if (!mesh) return m;
  m.positions = mesh->vertices();
  m.uv0 = mesh->GetUVs(0);
  m.uv1 = mesh->GetUVs(1);
  m.colors = mesh->colors32();
  m.indices = mesh->triangles();
  return m;
}

engine::RenderTarget GraphicsFixture::Frame(float dt) {
  std::optional<engine::RenderTarget> got;
  // Requested before the step, since the capture happens during it.
  engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
  player.Step(dt);
  EXPECT_TRUE(got.has_value());
  return got.value_or(engine::RenderTarget());
}

std::filesystem::path GraphicsFixture::Fixture(std::string_view name) {
  return std::filesystem::path(ORLITH_UI_TEST_DATA) / name;
}

bool GraphicsFixture::Logged(std::string_view text) const {
  for (const std::string& m : log_) {
    if (m.find(text) != std::string::npos) return true;
  }
  return false;
}

engine::Ref<engine::Texture2D> GraphicsFixture::Pattern(int32_t w, int32_t h) {
  engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(w, h, engine::TextureFormat::RGBA32, false);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Pixel (0, 0) is (20, 10, 90); larger values wrap at 256, so x = 7 gives red 279 - 256 =
      // 23.
      t->SetPixel(x, y, engine::Color32(static_cast<uint8_t>(x * 37 + 20), static_cast<uint8_t>(y * 53 + 10),
                                        static_cast<uint8_t>((x + y) * 11 + 90), 255));
    }
  }
  t->set_filterMode(engine::FilterMode::Point);
  t->Apply();
  return t;
}

}  // namespace orlith::test
