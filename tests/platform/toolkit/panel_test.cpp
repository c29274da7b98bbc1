#include "platform/toolkit/panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/log.h"
#include "toolkit_fixture.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using testing::QuadWidget;

class PanelTest : public testing::ToolkitFixture {};

// The panel's one call against what each drawn widget appends to fresh lists.
void ExpectCallHoldsItsWidgets(const Panel& panel, const std::vector<QuadWidget*>& widgets, bool streams) {
  ASSERT_EQ(panel.drawCallCount(), 1);
  const DrawCall& dc = *panel.drawCalls()[0];
  std::vector<Vector3> v, n;
  std::vector<Vector4> u, t, u2;
  std::vector<Color32> col;
  std::vector<int32_t> ids;
  int drawn = 0;
  for (QuadWidget* w : widgets) {
    if (!w->isActiveAndEnabled()) continue;
    if (!w->geometry().hasVertices()) {
      EXPECT_EQ(w->drawCall(), nullptr);
      continue;
    }
    EXPECT_EQ(w->drawCall(), &dc);
    ++drawn;
    try {
      w->geometry().WriteToBuffers(&v, &u, &col, streams ? &n : nullptr, streams ? &t : nullptr,
                                   streams ? &u2 : nullptr, &ids);
    } catch (const std::out_of_range&) {
    }
  }
  EXPECT_EQ(dc.widgetCount, drawn);
  EXPECT_EQ(dc.verts, v);
  EXPECT_EQ(dc.uvs, u);
  EXPECT_EQ(dc.cols, col);
  EXPECT_EQ(dc.indices, ids);
  EXPECT_EQ(dc.norms, n);
  EXPECT_EQ(dc.tans, t);
  EXPECT_EQ(dc.uv2, u2);
}

TEST_F(PanelTest, ChangedWidgetsRefillMovedOnesOnlyReTransform) {
  Panel* panel = MakePanel();
  QuadWidget* a = MakeWidget(panel->transform(), {0, 0}, 10, 10);
  QuadWidget* b = MakeWidget(panel->transform(), {20, 0}, 10, 10);
  Frame();
  EXPECT_EQ(a->fills, 1);
  EXPECT_EQ(b->fills, 1);
  EXPECT_FALSE(a->mChanged);

  Frame();  // untouched: nothing refilled
  EXPECT_EQ(a->fills, 1);
  EXPECT_EQ(b->fills, 1);

  b->transform()->set_localPosition({25, 3, 0});
  Frame();  // moved: new panel-space vertices, no refill
  EXPECT_EQ(b->fills, 1);
  EXPECT_EQ((*b->geometry().mRtpVerts)[0], Vector3(25, 3, 0));
  EXPECT_TRUE(b->transform()->hasChanged());  // the pass never clears it for others

  a->set_color(Color::red);
  Frame();
  EXPECT_EQ(a->fills, 2);
  EXPECT_EQ(b->fills, 1);
  EXPECT_EQ(a->geometry().colors()[0], Color32(255, 0, 0, 255));

  QuadWidget* child = MakeWidget(a->transform(), {2, 2}, 4, 4);
  Frame();
  a->transform()->set_localPosition({10, 0, 0});  // a parent moved: its child follows, unfilled
  Frame();
  EXPECT_EQ(child->fills, 1);
  EXPECT_EQ((*child->geometry().mRtpVerts)[0], Vector3(12, 2, 0));

  panel->transform()->set_localPosition({1, 1, 0});  // the panel moved: all re-transform
  Frame();
  EXPECT_EQ(a->fills, 2);
  EXPECT_EQ((*a->geometry().mRtpVerts)[0], Vector3(10, 0, 0));  // panel space is unchanged
  EXPECT_EQ(panel->drawCalls()[0]->ToDrawItem().vertices[0], Vector3(11, 1, 0));
}

// A panel none of whose widgets is marked or moved passes over them all in one test;
// each case is a change that must still reach its widget. The cases run in order.
TEST_F(PanelTest, AnUntouchedPanelSkipsItsWidgetsYetEveryChangeReachesThem) {
  Panel* panel = MakePanel();
  QuadWidget* direct = MakeWidget(panel->transform(), {0, 0}, 10, 10, 0);
  Ref<engine::GameObject> holder = engine::GameObject::Create("holder");
  holder->transform()->SetParent(panel->transform(), false);
  QuadWidget* held = MakeWidget(holder->transform(), {20, 0}, 10, 10, 1);
  QuadWidget* leaving = MakeWidget(panel->transform(), {40, 0}, 10, 10, 2);
  Ref<engine::GameObject> outside = engine::GameObject::Create("outside");
  outside->transform()->set_localPosition({100, 0, 0});
  QuadWidget* added = MakeWidget(outside->transform(), {0, 5}, 10, 10, 3);
  panel->AddWidget(added);  // a member from outside the panel's tree
  Frame();
  auto corner = [](const QuadWidget* w) { return (*w->geometry().mRtpVerts)[0]; };
  struct Case {
    const char* name;
    std::function<void()> change;
    const QuadWidget* widget;
    int fills;
    Vector3 corner;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, direct, 1, {0, 0, 0}},
      {"the flag set straight", [&] { direct->mChanged = true; }, direct, 2, {0, 0, 0}},
      {"an object between moves", [&] { holder->transform()->set_localPosition({0, 7, 0}); }, held, 1, {20, 7, 0}},
      {"a member moved out of the tree", [&] { leaving->transform()->SetParent(outside->transform(), false); },
       leaving, 1, {140, 0, 0}},
      {"it moves out there", [&] { leaving->transform()->set_localPosition({50, 0, 0}); }, leaving, 1,
       {150, 0, 0}},
      {"the added member's root moves", [&] { outside->transform()->set_localPosition({200, 0, 0}); }, added, 1,
       {200, 5, 0}},
      {"the flag of the added member", [&] { added->mChanged = true; }, added, 2, {200, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Frame();
    EXPECT_EQ(c.widget->fills, c.fills);
    EXPECT_EQ(corner(c.widget), c.corner);
    EXPECT_EQ(panel->drawCallCount(), 1);
  }
}

TEST_F(PanelTest, PostFillRunsOncePerFillInAddOrderAndSurvivesThrows) {
  Panel* panel = MakePanel();
  QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 10, 10);
  std::vector<std::string> calls;
  w->AddPostFill([&](Widget* who, UIGeometry* g, int32_t v, int32_t i) {
    EXPECT_EQ(who, w);
    EXPECT_EQ(g, &w->geometry());
    calls.push_back("first " + std::to_string(v) + " " + std::to_string(i) + " " +
                    std::to_string(g->currentVertCount()));
  });
  w->AddPostFill([&](Widget*, UIGeometry*, int32_t, int32_t) {
    calls.push_back("throws");
    throw std::runtime_error("post-fill fault");
  });
  int third = w->AddPostFill([&](Widget*, UIGeometry*, int32_t, int32_t) { calls.push_back("third"); });
  engine::LogCapture log;
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"first 0 0 4", "throws", "third"}));
  EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "post-fill fault"));

  calls.clear();
  w->RemovePostFill(third);
  w->MarkAsChanged();
  Frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"first 0 0 4", "throws"}));
}

TEST_F(PanelTest, AThrowingFillIsLoggedAndTheOthersStillDraw) {
  Panel* panel = MakePanel();
  QuadWidget* bad = MakeWidget(panel->transform(), {0, 0}, 10, 10, 0);
  QuadWidget* good = MakeWidget(panel->transform(), {20, 0}, 10, 10, 1);
  bad->duringFill = [](QuadWidget& q) {
    q.geometry().AddRichVert({}, {}, 0, 0);  // half a fill, then a fault
    throw std::runtime_error("fill fault");
  };
  engine::LogCapture log;
  Frame();
  EXPECT_EQ(good->fills, 1);
  EXPECT_FALSE(bad->geometry().hasVertices());  // a failed fill draws nothing
  EXPECT_EQ(bad->drawCall(), nullptr);
  ASSERT_EQ(panel->drawCallCount(), 1);
  EXPECT_EQ(panel->drawCalls()[0]->verts.size(), 4u);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "fill fault"));
  EXPECT_FALSE(bad->mChanged);  // not retried every frame
}

TEST_F(PanelTest, AMarkDuringThePassWaitsAFrame) {
  Panel* panel = MakePanel();
  QuadWidget* first = MakeWidget(panel->transform(), {0, 0}, 10, 10, 0);
  QuadWidget* later = MakeWidget(panel->transform(), {20, 0}, 10, 10, 1);
  Frame();
  int frame = 0;
  // While filling itself it marks itself and a widget not yet visited.
  first->duringFill = [&](QuadWidget& q) {
    if (frame++ > 0) return;
    q.MarkAsChanged();
    later->MarkAsChanged();
  };
  first->MarkAsChanged();
  Frame();
  EXPECT_EQ(first->fills, 2);
  EXPECT_EQ(later->fills, 1);
  EXPECT_TRUE(first->mChanged);
  Frame();
  EXPECT_EQ(first->fills, 3);
  EXPECT_EQ(later->fills, 2);
  Frame();
  EXPECT_EQ(first->fills, 3);
}

TEST_F(PanelTest, NeighboursWithEqualLooksShareADrawCall) {
  Ref<engine::Material> red = engine::Material::Create();
  Ref<engine::Material> blue = engine::Material::Create();
  struct Case { const char* name; std::vector<int> looks; int calls; };  // 0 none, 1 red, 2 blue
  const Case cases[] = {
      {"all equal", {1, 1, 1}, 1},
      {"adjacent runs", {1, 1, 2, 2}, 2},
      {"interleaved", {1, 2, 1}, 3},
      {"none and a material", {0, 1, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Panel* panel = MakePanel(c.name);
    panel->startingRenderQueue = 3100;
    std::vector<QuadWidget*> widgets;
    for (size_t i = 0; i < c.looks.size(); ++i) {
      QuadWidget* w = MakeWidget(panel->transform(), {static_cast<float>(i) * 12, 0}, 10, 10, static_cast<int>(i));
      if (c.looks[i] == 1) w->set_material(red);
      if (c.looks[i] == 2) w->set_material(blue);
      widgets.push_back(w);
    }
    Frame();
    ASSERT_EQ(panel->drawCallCount(), c.calls);
    size_t verts = 0;
    for (int i = 0; i < c.calls; ++i) {
      const DrawCall& dc = *panel->drawCalls()[static_cast<size_t>(i)];
      EXPECT_EQ(dc.renderQueue, 3100 + i);
      verts += dc.verts.size();
      EXPECT_EQ(dc.indices.size() * 4, dc.verts.size() * 6);
    }
    EXPECT_EQ(verts, 4 * c.looks.size());
    EXPECT_EQ(widgets.front()->drawCall(), panel->drawCalls()[0].get());
    engine::DestroyImmediate(Ref<engine::GameObject>(panel->gameObject()));
  }
}

// A draw call's lists are what each of its widgets' WriteToBuffers appends, in
// depth order, whatever the run holds: widgets of different sizes, an empty one, a
// custom writer, a buffer with too few uvs (logged, drawn without), both extra streams.
TEST_F(PanelTest, ADrawCallHoldsEachWidgetsWrittenBuffersInOrder) {
  enum Twist { None, ExtraQuad, Emptied, CustomWrite, FewUVs };
  struct Case {
    const char* name;
    std::vector<Twist> widgets;
    bool streams;
  };
  const Case cases[] = {
      {"plain", {None, None, None}, false},
      {"sizes differ and one is empty", {ExtraQuad, Emptied, None, ExtraQuad}, false},
      {"extra streams", {None, ExtraQuad, None}, true},
      {"a custom writer", {None, CustomWrite, ExtraQuad}, true},
      {"too few uvs", {None, FewUVs, None}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Panel* panel = MakePanel(c.name);
    panel->set_generateNormals(c.streams);
    panel->set_generateUV2(c.streams);
    std::vector<QuadWidget*> widgets;
    for (size_t i = 0; i < c.widgets.size(); ++i) {
      QuadWidget* w = MakeWidget(panel->transform(), {static_cast<float>(i) * 12, 1}, 10, 6, static_cast<int>(i));
      w->set_color(Color(1, 0.5f, 0.25f, 1.0f - 0.1f * static_cast<float>(i)));
      switch (c.widgets[i]) {
        case ExtraQuad:
          w->AddPostFill([](Widget*, UIGeometry* g, int32_t, int32_t) {
            const int32_t at = g->currentVertCount();
            for (int k = 0; k < 4; ++k) g->AddRichVert({k * 1.0f, 2, 0}, Color32(1, 2, 3, 4), 0.5f, k * 0.25f);
            g->GenerateQuardIndices(at);
          });
          break;
        case Emptied:
          w->AddPostFill([](Widget*, UIGeometry* g, int32_t, int32_t) { g->Clear(); });
          break;
        case CustomWrite:
          w->geometry().onCustomWrite = [](std::vector<Vector3>* v, std::vector<Vector4>* u, std::vector<Color32>* col,
                                           std::vector<Vector3>*, std::vector<Vector4>*, std::vector<Vector4>*,
                                           std::vector<int32_t>* ids) {
            ids->push_back(static_cast<int32_t>(v->size()));
            v->push_back({99, 99, 0});
            u->push_back({1, 1, 1, 1});
            col->push_back(Color32(9, 9, 9, 9));
          };
          break;
        case FewUVs:
          w->AddPostFill([](Widget*, UIGeometry* g, int32_t, int32_t) { g->uvs().pop_back(); });
          break;
        case None:
          break;
      }
      widgets.push_back(w);
    }
    engine::LogCapture log;
    auto expectCall = [&](bool streams) { ExpectCallHoldsItsWidgets(*panel, widgets, streams); };
    Frame();
    expectCall(c.streams);
    // Rebuilt into the same call: the streams flipped and the first widget gone, so
    // the run is shorter and the lists left from the last build must not show.
    panel->set_generateNormals(!c.streams);
    panel->set_generateUV2(!c.streams);
    widgets.front()->set_enabled(false);
    Frame();
    expectCall(!c.streams);
    const bool fewUVs = std::find(c.widgets.begin(), c.widgets.end(), FewUVs) != c.widgets.end();
    EXPECT_EQ(log.Contains(engine::LogType::Exception, "fewer uvs"), fewUVs);
    engine::DestroyImmediate(Ref<engine::GameObject>(panel->gameObject()));
  }
}

TEST_F(PanelTest, AShaderWithoutAMaterialDrawsThroughAMaterialOfItsOwn) {
  Panel* panel = MakePanel();
  QuadWidget* a = MakeWidget(panel->transform(), {0, 0}, 4, 4, 0);
  QuadWidget* b = MakeWidget(panel->transform(), {5, 0}, 4, 4, 1);
  Ref<engine::Shader> rich = engine::Shader::Find(engine::Shader::kUIRichName);
  ASSERT_TRUE(rich.Live());
  a->set_shader(rich);
  b->set_shader(rich);
  Frame();
  ASSERT_EQ(panel->drawCallCount(), 1);
  engine::DrawItem item = panel->drawCalls()[0]->ToDrawItem();
  ASSERT_TRUE(item.material.Live());
  EXPECT_EQ(item.material->shader(), rich);
  EXPECT_EQ(panel->drawCalls()[0]->ToDrawItem().material, item.material);  // made once
  b->set_shader({});
  Frame();
  EXPECT_EQ(panel->drawCallCount(), 2);
  EXPECT_FALSE(panel->drawCalls()[1]->ToDrawItem().material.Live());
}

TEST_F(PanelTest, DepthOrdersWidgetsStablyAndPanelsContinueQueues) {
  Panel* low = MakePanel("low");
  Panel* high = MakePanel("high");
  high->set_depth(5);
  low->set_depth(1);
  Ref<engine::Material> m1 = engine::Material::Create();
  Ref<engine::Material> m2 = engine::Material::Create();
  // Equal depths keep the order they joined in, whatever their names or places.
  QuadWidget* a = MakeWidget(low->transform(), {0, 0}, 4, 4, 2, "a");
  QuadWidget* b = MakeWidget(low->transform(), {5, 0}, 4, 4, 2, "b");
  QuadWidget* c = MakeWidget(low->transform(), {10, 0}, 4, 4, -1, "c");
  a->set_material(m1);
  b->set_material(m2);
  c->set_material(m1);
  MakeWidget(high->transform(), {0, 0}, 4, 4);
  Frame();
  ASSERT_EQ(low->widgets().size(), 3u);
  EXPECT_EQ(low->widgets()[0].Get(), c);
  EXPECT_EQ(low->widgets()[1].Get(), a);
  EXPECT_EQ(low->widgets()[2].Get(), b);
  EXPECT_EQ(low->drawCallCount(), 2);  // c and a share m1, b apart
  EXPECT_EQ(Panel::list().front(), low);
  // The deeper panel starts after the shallower one's last queue.
  EXPECT_EQ(low->drawCalls()[1]->finalRenderQueue, 3001);
  EXPECT_EQ(high->drawCalls()[0]->renderQueue, 3000);
  EXPECT_EQ(high->drawCalls()[0]->finalRenderQueue, 3002);

  b->set_depth(-5);
  Frame();
  EXPECT_EQ(low->widgets()[0].Get(), b);
  EXPECT_EQ(low->drawCallCount(), 2);  // b (m2), then c and a (m1)

  // At equal depth the second depth breaks the tie, whatever the join order.
  a->set_depth(-1);
  a->set_secondDepth(-1);
  Frame();
  EXPECT_EQ(low->widgets()[1].Get(), a);
  EXPECT_EQ(low->widgets()[2].Get(), c);
  c->set_secondDepth(-2);
  Frame();
  EXPECT_EQ(low->widgets()[1].Get(), c);
  EXPECT_EQ(low->widgets()[2].Get(), a);
}

TEST_F(PanelTest, QueuesAndDepthsNearTheIntLimitSaturate) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  Panel* panel = MakePanel();
  panel->startingRenderQueue = kMax - 1;
  Ref<engine::Material> m = engine::Material::Create();
  MakeWidget(panel->transform(), {0, 0}, 4, 4, 0);
  MakeWidget(panel->transform(), {0, 0}, 4, 4, 1)->set_material(m);
  QuadWidget* top = MakeWidget(panel->transform(), {0, 0}, 4, 4, kMax);
  Frame();
  ASSERT_EQ(panel->drawCallCount(), 3);
  EXPECT_EQ(panel->drawCalls()[1]->renderQueue, kMax);
  EXPECT_EQ(panel->drawCalls()[2]->finalRenderQueue, kMax);
  EXPECT_EQ(Widget::GetNextDepth(top->gameObject()), kMax);
  EXPECT_EQ(SaturatingAdd(std::numeric_limits<int32_t>::min(), -5), std::numeric_limits<int32_t>::min());
}

TEST_F(PanelTest, ClipMoveReportsEachEffectiveChangeOnce) {
  Panel* panel = MakePanel();
  panel->set_clipping(Clipping::SoftClip);
  int notices = 0;
  int id = panel->AddClipMove([&](Panel* p) {
    EXPECT_EQ(p, panel);
    ++notices;
  });
  panel->set_clipOffset({5, 0});
  panel->set_clipOffset({5, 0});
  panel->set_baseClipRegion({10, 10, 40, 20});
  panel->set_baseClipRegion({10, 10, 40, 20});
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(panel->finalClipRegion(), Vector4(15, 10, 40, 20));
  EXPECT_EQ(panel->viewSize(), Vector2(40, 20));
  EXPECT_EQ(panel->localRegion(), engine::Rect(-5, 0, 40, 20));
  panel->RemoveClipMove(id);
  panel->set_clipOffset({0, 0});
  EXPECT_EQ(notices, 2);
}

TEST_F(PanelTest, FinalAlphaIsBakedIntoColoursAndAPanelAlphaChangeRefills) {
  Panel* panel = MakePanel();
  QuadWidget* parent = MakeWidget(panel->transform(), {0, 0}, 10, 10);
  QuadWidget* child = MakeWidget(parent->transform(), {0, 0}, 4, 4);
  parent->set_alpha(0.5f);
  panel->set_alpha(0.5f);
  Frame();
  EXPECT_FLOAT_EQ(child->finalAlpha(), 0.25f);
  EXPECT_EQ(child->geometry().colors()[0].a, 64);   // 63.75
  EXPECT_EQ(parent->geometry().colors()[0].a, 64);  // 0.5 x 0.5 of the panel
  panel->set_alpha(1.0f);
  Frame();
  EXPECT_EQ(child->fills, 2);
  EXPECT_EQ(child->geometry().colors()[0].a, 128);
  parent->set_alpha(1.0f);  // a parent's alpha reaches the child's colours
  Frame();
  EXPECT_EQ(child->geometry().colors()[0].a, 255);
}

// The drawing colour is kept from one ask to the next; every change that alters the
// alpha of the rects above must show at the next ask, as a widget made afresh in the
// same place reads it.
TEST_F(PanelTest, TheKeptDrawingColourFollowsEveryChangeAboveIt) {
  struct Scene {
    Panel* panel;               // alpha 0.8
    QuadWidget* outer;          // below the panel, alpha 0.5
    engine::Transform* plain;   // an object with no rect, below outer
    QuadWidget* widget;         // below plain: the one read
    Panel* other;               // a second panel, alpha 0.3
    QuadWidget* otherWidget;    // below it, alpha 0.6
  };
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    bool alters;
  };
  const Case cases[] = {
      {"own alpha", [](Scene& s) { s.widget->set_alpha(0.25f); }, true},
      {"own colour with its alpha", [](Scene& s) { s.widget->set_color({0.1f, 0.2f, 0.3f, 0.4f}); }, true},
      {"own colour, same alpha", [](Scene& s) { s.widget->set_color({0.9f, 0.2f, 0.3f, 0.9f}); }, true},
      {"a parent widget's alpha", [](Scene& s) { s.outer->set_alpha(0.2f); }, true},
      {"a parent widget's colour alpha", [](Scene& s) { s.outer->set_color({1, 1, 1, 0.1f}); }, true},
      {"the panel's alpha", [](Scene& s) { s.panel->set_alpha(0.4f); }, true},
      {"a new parent", [](Scene& s) { s.widget->transform()->SetParent(s.otherWidget->transform(), false); }, true},
      {"an ancestor's new parent", [](Scene& s) { s.plain->SetParent(s.other->transform(), false); }, true},
      {"a parent rect destroyed", [](Scene& s) { s.outer->DestroyImmediate(); }, true},
      {"the panel destroyed, its object kept", [](Scene& s) { s.panel->DestroyImmediate(); }, true},
      {"a parent widget disabled and enabled",
       [](Scene& s) {
         s.outer->set_enabled(false);
         s.outer->set_enabled(true);
       },
       false},
      {"a rect added in between", [](Scene& s) { s.plain->gameObject()->AddComponent<QuadWidget>(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.panel = MakePanel();
    s.panel->set_alpha(0.8f);
    s.outer = MakeWidget(s.panel->transform(), {0, 0}, 10, 10);
    s.outer->set_alpha(0.5f);
    Ref<engine::GameObject> plain = engine::GameObject::Create("plain");
    s.plain = plain->transform();
    s.plain->SetParent(s.outer->transform(), false);
    s.widget = MakeWidget(s.plain, {0, 0}, 4, 4);
    s.widget->set_color({0.2f, 0.4f, 0.6f, 0.9f});
    s.other = MakePanel("other");
    s.other->set_alpha(0.3f);
    const Ref<engine::GameObject> roots[] = {Ref<engine::GameObject>(s.panel->gameObject()),
                                             Ref<engine::GameObject>(s.other->gameObject())};
    s.otherWidget = MakeWidget(s.other->transform(), {0, 0}, 4, 4);
    s.otherWidget->set_alpha(0.6f);

    const Color32 before = s.widget->drawingColor();
    c.change(s);
    // Read before the fresh widget is made: making one must not be what refreshes it.
    const Color32 got = s.widget->drawingColor();
    QuadWidget* fresh = MakeWidget(s.widget->transform()->parent(), {0, 0}, 4, 4);
    fresh->set_color(s.widget->color());
    EXPECT_EQ(got, fresh->drawingColor());
    EXPECT_EQ(got != before, c.alters);
    for (const Ref<engine::GameObject>& root : roots) root->DestroyImmediate();
  }
}

TEST_F(PanelTest, NormalAndSecondUvFlagsFillTheirStreams) {
  Panel* panel = MakePanel();
  panel->transform()->set_localScale({2, 2, 2});
  QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 4, 4);
  Frame();
  const DrawCall& plain = *panel->drawCalls()[0];
  EXPECT_TRUE(plain.norms.empty() && plain.tans.empty() && plain.uv2.empty());
  EXPECT_EQ(plain.uvs[0].w, -1);
  panel->set_generateNormals(true);
  panel->set_generateUV2(true);
  Frame();
  EXPECT_EQ(w->fills, 2);  // the flags refill
  const DrawCall& full = *panel->drawCalls()[0];
  EXPECT_EQ(full.norms, std::vector<Vector3>(4, Vector3(0, 0, -1)));
  EXPECT_EQ(full.tans.size(), 4u);
  EXPECT_EQ(full.uv2.size(), 4u);
  // World corners of a panel without clipping: the screen.
  EXPECT_EQ(panel->worldCorners()[2], Vector3(64, 32, 0));
  EXPECT_EQ(panel->localCorners()[2], Vector3(32, 16, 0));
}

TEST_F(PanelTest, OversizedFillIsLoggedAndDropped) {
  Panel* panel = MakePanel();
  QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 10, 10);
  w->duringFill = [](QuadWidget& q) {
    for (int i = 0; i < Panel::kMaxVertices; ++i) q.geometry().AddRichVert({}, {}, 0, 0);
  };
  engine::LogCapture log;
  Frame();
  EXPECT_FALSE(w->geometry().hasVertices());
  EXPECT_EQ(panel->drawCallCount(), 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "65000"));
}

TEST_F(PanelTest, MembershipFollowsEnableAndTheNearestPanel) {
  Panel* outer = MakePanel("outer");
  Panel* inner = MakePanel("inner", outer->transform());
  QuadWidget* deep = MakeWidget(inner->transform(), {0, 0}, 4, 4);
  QuadWidget* top = MakeWidget(outer->transform(), {0, 0}, 4, 4);
  EXPECT_EQ(Panel::Find(deep->transform()), inner);
  EXPECT_EQ(deep->panel(), inner);
  EXPECT_EQ(top->panel(), outer);

  deep->set_enabled(false);
  EXPECT_EQ(deep->panel(), nullptr);
  EXPECT_TRUE(inner->widgets().empty());
  deep->set_enabled(true);
  EXPECT_EQ(deep->panel(), inner);

  // A panel that goes lets go of its own widgets only; they find the next one up.
  engine::DestroyImmediate(Ref<Panel>(inner));
  EXPECT_EQ(deep->panel(), nullptr);
  EXPECT_EQ(top->panel(), outer);
  Frame();
  EXPECT_EQ(deep->panel(), outer);
  EXPECT_EQ(outer->drawCallCount(), 1);

  // Joining and leaving during the fill pass waits for the pass's end.
  Panel* other = MakePanel("other");
  QuadWidget* mover = MakeWidget(outer->transform(), {0, 0}, 4, 4);
  Frame();
  mover->duringFill = [&](QuadWidget& q) { q.transform()->SetParent(other->transform(), false), q.ParentHasChanged(); };
  mover->MarkAsChanged();
  Frame();
  EXPECT_EQ(mover->panel(), other);
  EXPECT_TRUE(std::none_of(outer->widgets().begin(), outer->widgets().end(),
                           [&](const Ref<Widget>& w) { return w.Get() == mover; }));

  // A widget with no panel above gets one on its root when asked.
  Ref<engine::GameObject> lone = engine::GameObject::Create("lone");
  auto* loose = lone->AddComponent<QuadWidget>().Get();
  EXPECT_EQ(loose->panel(), nullptr);
  Panel* made = loose->CreatePanel();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject(), lone.Get());
  EXPECT_EQ(loose->panel(), made);
}

TEST_F(PanelTest, DrawItemsCarryTheClipRegionAndKeepEveryVertex) {
  Panel* panel = MakePanel();
  panel->transform()->set_localPosition({32, 16, 0});
  panel->set_clipping(Clipping::SoftClip);
  panel->set_baseClipRegion({0, 0, 20, 10});
  panel->set_clipSoftness({3, 2});
  MakeWidget(panel->transform(), {-30, -15}, 60, 30);  // far larger than the region
  Frame();
  ASSERT_EQ(panel->drawCallCount(), 1);
  engine::DrawItem item = panel->drawCalls()[0]->ToDrawItem();
  EXPECT_EQ(item.vertices.size(), 4u);
  EXPECT_EQ(item.vertices[0], Vector3(2, 1, 0));
  EXPECT_TRUE(item.clip);
  EXPECT_EQ(item.clipRect, engine::Rect(22, 11, 20, 10));
  EXPECT_EQ(item.clipSoftness, Vector2(3, 2));
  EXPECT_EQ(item.renderQueue, 3000);

  panel->set_clipping(Clipping::HardClip);
  Frame();
  item = panel->drawCalls()[0]->ToDrawItem();
  EXPECT_TRUE(item.clip);
  EXPECT_EQ(item.clipSoftness, Vector2(0, 0));
}

// A refilled or moved widget whose counts stay is rewritten in its range of the
// call as built; every change that alters the calls' layout builds them again.
// Either way the call holds what its widgets write, frame after frame.
TEST_F(PanelTest, ACallPatchedInPlaceHoldsWhatABuildWouldWrite) {
  struct Scene {
    Panel* panel;
    std::vector<QuadWidget*> widgets;
  };
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    bool streams = false;  // the panel's normal and second-uv streams at the end
  };
  auto extraQuad = [](Widget*, UIGeometry* g, int32_t, int32_t) {
    const int32_t at = g->currentVertCount();
    for (int k = 0; k < 4; ++k) g->AddRichVert({k * 1.0f, 2, 0}, Color32(1, 2, 3, 4), 0.5f, k * 0.25f);
    g->GenerateQuardIndices(at);
  };
  const Case cases[] = {
      {"the middle one recoloured", [](Scene& s) { s.widgets[1]->set_color(Color(1, 0, 0, 0.5f)); }},
      {"the middle one moved",
       [](Scene& s) { s.widgets[1]->transform()->set_localPosition({30, 7, 0}); }},
      {"the panel moved", [](Scene& s) { s.panel->transform()->set_localPosition({3, 4, 0}); }},
      {"the first one grows a quad",
       [&](Scene& s) {
         s.widgets[0]->AddPostFill(extraQuad);
         s.widgets[0]->MarkAsChanged();
       }},
      {"the last one draws nothing",
       [](Scene& s) {
         s.widgets[2]->AddPostFill([](Widget*, UIGeometry* g, int32_t, int32_t) { g->Clear(); });
         s.widgets[2]->MarkAsChanged();
       }},
      {"the middle one writes its own way",
       [](Scene& s) {
         s.widgets[1]->geometry().onCustomWrite = [](std::vector<Vector3>* v, std::vector<Vector4>* u,
                                                     std::vector<Color32>* col, std::vector<Vector3>*,
                                                     std::vector<Vector4>*, std::vector<Vector4>*,
                                                     std::vector<int32_t>* ids) {
           ids->push_back(static_cast<int32_t>(v->size()));
           v->push_back({99, 99, 0});
           u->push_back({1, 1, 1, 1});
           col->push_back(Color32(9, 9, 9, 9));
         };
         s.widgets[1]->MarkAsChanged();
       }},
      {"streams turned on",
       [](Scene& s) {
         s.panel->set_generateNormals(true);
         s.panel->set_generateUV2(true);
       },
       true},
      {"the call's lists emptied from outside",
       [](Scene& s) {
         s.panel->drawCalls()[0]->ClearGeometry();
         s.widgets[1]->MarkAsChanged();
       }},
      {"the call's uvs cut from outside",
       [](Scene& s) {
         s.panel->drawCalls()[0]->uvs.pop_back();
         s.widgets[1]->MarkAsChanged();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.panel = MakePanel(c.name);
    for (int i = 0; i < 3; ++i) s.widgets.push_back(MakeWidget(s.panel->transform(), {i * 12.0f, 1}, 10, 6, i));
    Frame();
    ExpectCallHoldsItsWidgets(*s.panel, s.widgets, false);
    c.change(s);
    Frame();
    ExpectCallHoldsItsWidgets(*s.panel, s.widgets, c.streams);
    // And once more, each widget refilled as it now stands.
    for (QuadWidget* w : s.widgets) w->MarkAsChanged();
    Frame();
    ExpectCallHoldsItsWidgets(*s.panel, s.widgets, c.streams);
    engine::DestroyImmediate(Ref<engine::GameObject>(s.panel->gameObject()));
  }
}

// A widget patched into its call is moved into panel space with the bytes of the
// transform a build uses (negative zeros and all), under turned, scaled and offset
// transforms above and on the widget, its corners at several depths; a quad and
// longer fills (whole runs of four vertices and a tail, triangles of any count)
// alike, and its uvs, colours, indices and the panel's streams as a build writes
// them.
TEST_F(PanelTest, APatchedFillTakesTheBytesOfTheBuildsTransform) {
  struct Case {
    const char* name;
    Vector3 panelEuler, panelScale, widgetEuler, widgetScale, widgetAt;
  };
  const Case cases[] = {
      {"plain", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
      {"turned in the plane", {0, 0, 33}, {1, 1, 1}, {0, 0, -71}, {1, 1, 1}, {3.25f, -7.5f, 0}},
      {"turned out of the plane", {20, 0, 0}, {1, 1, 1}, {0, 47, 13}, {1, 1, 1}, {1, 2, 3}},
      {"scaled and mirrored", {0, 0, 0}, {0.3f, 1.7f, 1}, {0, 0, 0}, {-1, 2.5f, 0.5f}, {0.1f, 0.2f, -0.3f}},
      {"all at once", {11, 22, 33}, {1.1f, 0.9f, 1.3f}, {-5, 61, 7}, {0.7f, -1.3f, 2}, {-9.75f, 4.125f, 1.5f}},
  };
  // Vertices and triangles appended after the widget's own quad.
  struct Shape {
    const char* name;
    int extraVerts, extraTriangles;
    bool streams;
  };
  const Shape shapes[] = {
      {"one quad", 0, 0, false},
      {"one quad and streams", 0, 0, true},
      {"five vertices", 1, 1, false},
      {"two quads", 4, 2, false},
      {"two quads and streams", 4, 2, true},
      {"three quads and a tail of three", 11, 5, false},
      {"seven vertices and an odd triangle count", 3, 3, true},
  };
  for (const Case& c : cases) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(c.name) + ", " + shape.name);
      Panel* panel = MakePanel(c.name);
      panel->set_generateNormals(shape.streams);
      panel->set_generateUV2(shape.streams);
      panel->transform()->set_localEulerAngles(c.panelEuler);
      panel->transform()->set_localScale(c.panelScale);
      QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 10, 6);
      w->transform()->set_localPosition(c.widgetAt);
      w->transform()->set_localEulerAngles(c.widgetEuler);
      w->transform()->set_localScale(c.widgetScale);
      int fill = 0;
      // Depths off the plane, so every term of the transform counts; each fill
      // other uvs and colours, so a patch that kept the last ones shows.
      w->AddPostFill([&shape, &fill](Widget*, UIGeometry* g, int32_t, int32_t) {
        ++fill;
        const float z[4] = {0.3f, -1.7f, 2.9f, -0.0f};
        for (size_t i = 0; i < 4; ++i) (*g->mVerts)[i].z = z[i];
        for (int k = 0; k < shape.extraVerts; ++k) {
          const float f = static_cast<float>(k);
          g->AddRichVert({f * 1.5f - 4, 7 - f * 0.75f, (k % 3 - 1) * 1.25f},
                         Color32(static_cast<uint8_t>(k * 20 + fill), 2, 3, 255), 0.125f * f, 0.5f + 0.01f * fill);
        }
        const int32_t verts = g->currentVertCount();
        for (int k = 0; k < shape.extraTriangles; ++k) g->AddTriangle((k + 1) % verts, (k * 3 + 2) % verts, k % verts);
      });
      Frame();  // built: the whole list's transform
      const std::vector<Vector3> built = *w->geometry().mRtpVerts;
      const size_t n = 4 + static_cast<size_t>(shape.extraVerts);
      ASSERT_EQ(built.size(), n);
      w->MarkAsChanged();
      Frame();  // refilled, same counts: patched in place
      const std::vector<Vector3>& patched = *w->geometry().mRtpVerts;
      ASSERT_EQ(patched.size(), n);
      EXPECT_EQ(std::memcmp(patched.data(), built.data(), n * sizeof(Vector3)), 0);
      const DrawCall& dc = *panel->drawCalls()[0];
      ASSERT_EQ(dc.verts.size(), n);
      EXPECT_EQ(std::memcmp(dc.verts.data(), built.data(), n * sizeof(Vector3)), 0);
      ExpectCallHoldsItsWidgets(*panel, {w}, shape.streams);
      engine::DestroyImmediate(Ref<engine::GameObject>(panel->gameObject()));
    }
  }
}

// A member moved out of the panel's tree is still followed by the pass, as a
// patched call must not hide.
TEST_F(PanelTest, AMemberMovedOutOfThePanelsTreeIsStillFollowed) {
  Panel* panel = MakePanel();
  QuadWidget* a = MakeWidget(panel->transform(), {0, 0}, 10, 6);
  QuadWidget* b = MakeWidget(panel->transform(), {12, 0}, 10, 6, 1);
  Frame();
  Ref<engine::GameObject> elsewhere = engine::GameObject::Create("elsewhere");
  b->transform()->SetParent(elsewhere->transform(), false);
  Frame();
  ASSERT_EQ(b->panel(), panel);
  ExpectCallHoldsItsWidgets(*panel, {a, b}, false);
  // Moves of it reach the panel's tree count no longer.
  elsewhere->transform()->set_localPosition({5, 5, 0});
  Frame();
  ExpectCallHoldsItsWidgets(*panel, {a, b}, false);
  EXPECT_EQ((*b->geometry().mRtpVerts)[0], Vector3(17, 5, 0));
}

// The draw call's render queue follows the panel's starting queue, a field,
// though nothing is built again.
TEST_F(PanelTest, ACallsRenderQueueFollowsTheStartingQueue) {
  Panel* panel = MakePanel();
  QuadWidget* a = MakeWidget(panel->transform(), {0, 0}, 10, 6);
  Frame();
  panel->startingRenderQueue = 4000;
  a->MarkAsChanged();
  Frame();
  EXPECT_EQ(panel->drawCalls()[0]->renderQueue, 4000);
  EXPECT_EQ(panel->drawCalls()[0]->finalRenderQueue, 4000);
}

}  // namespace
}  // namespace toolkit
