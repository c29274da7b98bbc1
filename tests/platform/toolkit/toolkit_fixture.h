// tests/platform/toolkit/toolkit_fixture.h
#pragma once
// A Player with the toolkit's types, a small screen, and a test widget that fills
// one quad of its drawing dimensions (counting its fills) so panels, passes and
// draw calls can be watched frame by frame.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"
#include "platform/toolkit/draw_call.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/toolkit/widget.h"

namespace toolkit::testing {

class QuadWidget : public Widget {
  ENGINE_OBJECT(QuadWidget, Widget)

 public:
  QuadWidget() = default;
  int fills = 0;
  std::function<void(QuadWidget&)> duringFill;

  void OnFill(UIGeometry& g) override {
    ++fills;
    FillStart s = BeginFill(g);
    if (duringFill) duringFill(*this);
    const engine::Vector4 d = drawingDimensions();
    const engine::Color32 c = drawingColor();
    g.AddRichVert({d.x, d.y, 0}, c, 0, 0);
    g.AddRichVert({d.x, d.w, 0}, c, 0, 1);
    g.AddRichVert({d.z, d.w, 0}, c, 1, 1);
    g.AddRichVert({d.z, d.y, 0}, c, 1, 0);
    g.GenerateQuardIndices(s.vertex);
    EndFill(g, s);
  }
};

// A post-fill callback that appends one quad after the widget's own fill.
inline void AppendQuad(Widget*, UIGeometry* g, int32_t, int32_t) {
  const int32_t at = g->currentVertCount();
  for (int k = 0; k < 4; ++k) g->AddRichVert({k * 1.0f, 2, 0}, engine::Color32(1, 2, 3, 4), 0.5f, k * 0.25f);
  g->GenerateQuardIndices(at);
}

// `kept` and `reference` filled the same: every list, the panel-space list, and
// their ranges of the one draw call they share (kept's first).
inline void ExpectSameFillInOneCall(const Widget& kept, const Widget& reference) {
  const UIGeometry& a = kept.geometry();
  const UIGeometry& b = reference.geometry();
  EXPECT_EQ(a.verts(), b.verts());
  EXPECT_EQ(a.uvs(), b.uvs());
  EXPECT_EQ(a.colors(), b.colors());
  EXPECT_EQ(*a.mIndices, *b.mIndices);
  EXPECT_EQ(*a.mRtpVerts, *b.mRtpVerts);
  EXPECT_EQ(a.mSliceAndGray, b.mSliceAndGray);
  const DrawCall* dc = kept.drawCall();
  ASSERT_NE(dc, nullptr);
  ASSERT_EQ(dc, reference.drawCall());
  const size_t n = a.verts().size();
  ASSERT_EQ(dc->verts.size(), 2 * n);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(dc->verts[i], dc->verts[n + i]);
    EXPECT_EQ(dc->uvs[i], dc->uvs[n + i]);
    EXPECT_EQ(dc->cols[i], dc->cols[n + i]);
  }
  const size_t ids = a.mIndices->size();
  ASSERT_EQ(dc->indices.size(), 2 * ids);
  for (size_t i = 0; i < ids; ++i) EXPECT_EQ(dc->indices[i] + static_cast<int32_t>(n), dc->indices[ids + i]);
}

class ToolkitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureToolkitTypes();
    engine::Screen::SetSize(64, 32);
  }
  void TearDown() override { engine::Screen::Reset(); }

  Panel* MakePanel(const std::string& name = "panel", engine::Transform* parent = nullptr) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    return go->AddComponent<Panel>().Get();
  }

  template <class W = QuadWidget>
  W* MakeWidget(engine::Transform* parent, engine::Vector2 at, int w, int h, int depth = 0,
                const std::string& name = "widget") {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->transform()->set_localPosition({at.x, at.y, 0});
    W* widget = go->template AddComponent<W>().Get();
    widget->set_pivot(Pivot::BottomLeft);
    widget->transform()->set_localPosition({at.x, at.y, 0});
    widget->set_width(w);
    widget->set_height(h);
    widget->set_depth(depth);
    return widget;
  }

  // One frame; its picture when asked.
  std::optional<engine::RenderTarget> Frame(bool capture = false) {
    std::optional<engine::RenderTarget> got;
    if (capture) engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
    player.Step(0.1f);
    return got;
  }

  engine::Player player;
};

}  // namespace toolkit::testing
