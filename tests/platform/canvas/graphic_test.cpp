#include "platform/canvas/graphic.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "canvas_fixture.h"
#include "platform/canvas/canvas_frame.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/canvas_update_registry.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"

namespace canvas {
namespace {

using engine::Color32;
using engine::Ref;
using engine::Vector3;

// The base graphic as it is: a quad of its rect; counts its populations and can
// be told to throw.
class QuadGraphic : public Graphic {
  ENGINE_OBJECT(QuadGraphic, Graphic)

 public:
  QuadGraphic() = default;
  int populated = 0;
  int canvasChanges = 0;
  bool fail = false;
  void OnCanvasHierarchyChanged() override { ++canvasChanges; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    ++populated;
    if (fail) throw std::runtime_error("populate failed");
    Graphic::OnPopulateMesh(vh);
  }
};
ENGINE_DEFINE_TYPE(QuadGraphic, "Tests.QuadGraphic", "Tests")

// Moves every vertex by `offset`; with `markAgain` marks its graphic dirty while
// the pass runs.
class Shift : public engine::Behaviour, public IMeshModifier {
  ENGINE_OBJECT(Shift, engine::Behaviour)

 public:
  Shift() = default;
  Vector3 offset;
  bool markAgain = false;
  bool fail = false;
  void ModifyMesh(VertexHelper& vh) override {
    if (fail) throw std::runtime_error("modifier failed");
    for (int i = 0; i < vh.currentVertCount(); ++i) {
      UIVertex v;
      vh.PopulateUIVertex(v, i);
      v.position = v.position + offset;
      vh.SetUIVertex(v, i);
    }
    if (markAgain) GetComponent<QuadGraphic>()->SetVerticesDirty();
  }
};
ENGINE_DEFINE_TYPE(Shift, "Tests.Shift", "Tests")

// Records the stages it is rebuilt in, into a shared log.
class StageRecorder : public engine::Behaviour, public ICanvasElement {
  ENGINE_OBJECT(StageRecorder, engine::Behaviour)

 public:
  StageRecorder() = default;
  std::vector<std::string>* log = nullptr;
  void Rebuild(CanvasUpdate update) override {
    log->push_back(gameObject()->name() + ":" + std::to_string(static_cast<int>(update)));
    EXPECT_EQ(CanvasUpdateRegistry::IsRebuildingLayout(), update <= CanvasUpdate::PostLayout);
  }
  void LayoutComplete() override { log->push_back(gameObject()->name() + ":done"); }
  engine::Component& elementComponent() override { return *this; }
};
ENGINE_DEFINE_TYPE(StageRecorder, "Tests.StageRecorder", "Tests")

// A recorder that also logs its completion and counts the instances whose memory
// went; when rebuilt in PreRender it may destroy another object, or note how often
// a graphic was populated when its own LatePreRender comes.
class PassRecorder : public StageRecorder {
  ENGINE_OBJECT(PassRecorder, StageRecorder)

 public:
  PassRecorder() = default;
  ~PassRecorder() override { ++freed; }
  static inline int freed = 0;
  engine::GameObject* destroyInPreRender = nullptr;
  const QuadGraphic* watched = nullptr;
  int watchedPopulated = -1;
  void Rebuild(CanvasUpdate update) override {
    StageRecorder::Rebuild(update);
    if (update == CanvasUpdate::PreRender && destroyInPreRender) std::exchange(destroyInPreRender, nullptr)->DestroyImmediate();
    if (update == CanvasUpdate::LatePreRender && watched) watchedPopulated = watched->populated;
  }
  void GraphicUpdateComplete() override { log->push_back(gameObject()->name() + ":complete"); }
};
ENGINE_DEFINE_TYPE(PassRecorder, "Tests.PassRecorder", "Tests")

class GraphicTest : public testing::CanvasFixture {
 protected:
  QuadGraphic* MakeQuad(const std::string& name, engine::Transform* parent, engine::Vector2 at,
                        engine::Vector2 size) {
    RectTransform* rt = Place(MakeRect(name, parent), at, size);
    return rt->gameObject()->AddComponent<QuadGraphic>().Get();
  }
};

std::vector<Vector3> Positions(const CanvasRenderer& r) { return r.mesh() ? r.mesh()->vertices() : std::vector<Vector3>{}; }

// The frame's walk tells a graphic when the canvas above it is another one than
// it found last; a frame that finds the same tells nothing.
TEST_F(GraphicTest, TheFrameTellsAGraphicWhenItsCanvasChanges) {
  Canvas* a = MakeCanvas("a");
  Canvas* b = MakeCanvas("b");
  QuadGraphic* g = MakeQuad("q", a->transform(), {0, 0}, {2, 2});
  player.Step(0.1f);
  EXPECT_EQ(g->canvasChanges, 1) << "the first canvas found";
  player.Step(0.1f);
  EXPECT_EQ(g->canvasChanges, 1);
  g->transform()->SetParent(b->transform(), false);
  player.Step(0.1f);
  EXPECT_EQ(g->canvasChanges, 2);
  Canvas* nested = MakeCanvas("nested", b->transform());
  g->transform()->SetParent(nested->transform(), false);
  player.Step(0.1f);
  EXPECT_EQ(g->canvasChanges, 3) << "a nested canvas counts";
}

TEST_F(GraphicTest, AForcedUpdateRebuildsMarkedGraphicsAndClearsTheirFlags) {
  Canvas* c = MakeCanvas();
  QuadGraphic* g = MakeQuad("quad", c->transform(), {0, 0}, {10, 20});
  EXPECT_TRUE(g->verticesDirty());
  EXPECT_TRUE(g->materialDirty());
  Canvas::ForceUpdateCanvases();
  EXPECT_FALSE(g->verticesDirty());
  EXPECT_FALSE(g->materialDirty());
  EXPECT_EQ(g->populated, 1);
  CanvasRenderer* r = g->canvasRenderer();
  EXPECT_EQ(Positions(*r), (std::vector<Vector3>{{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 0, 0}}));
  EXPECT_EQ(r->mesh()->triangles(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(r->GetMaterial(0), Graphic::defaultGraphicMaterial());
  EXPECT_EQ(r->GetMaterial(0)->shader(), engine::Shader::Find(engine::Shader::kUIDefaultName));
  EXPECT_EQ(r->texture(), engine::Ref<engine::Texture>(engine::Texture2D::whiteTexture()));

  // Nothing marked: nothing rebuilt. A colour change marks the vertices only.
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(g->populated, 1);
  g->set_color(engine::Color(1, 0, 0, 0.5f));
  EXPECT_TRUE(g->verticesDirty());
  EXPECT_FALSE(g->materialDirty());
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(g->populated, 2);
  EXPECT_EQ(r->mesh()->colors32()[0], Color32(255, 0, 0, 128));
}

TEST_F(GraphicTest, ModifiersRunInComponentOrderOnThePopulatedMesh) {
  Canvas* c = MakeCanvas();
  QuadGraphic* g = MakeQuad("quad", c->transform(), {0, 0}, {10, 10});
  auto* first = g->gameObject()->AddComponent<Shift>().Get();
  auto* second = g->gameObject()->AddComponent<Shift>().Get();
  first->offset = {1, 0, 0};
  second->offset = {0, 2, 0};
  auto* off = g->gameObject()->AddComponent<Shift>().Get();
  off->offset = {100, 100, 0};
  off->set_enabled(false);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(Positions(*g->canvasRenderer())[0], Vector3(1, 2, 0));
}

// A rebuild that found no modifier remembers it only while the object's
// components stay as they are: one added later, or added again after its removal,
// runs in the next rebuild.
TEST_F(GraphicTest, AModifierAddedAfterARebuildRunsInTheNext) {
  Canvas* c = MakeCanvas();
  QuadGraphic* g = MakeQuad("quad", c->transform(), {0, 0}, {10, 10});
  auto rebuilt = [g] {
    g->SetVerticesDirty();
    Canvas::ForceUpdateCanvases();
    return Positions(*g->canvasRenderer())[0];
  };
  EXPECT_EQ(rebuilt(), Vector3(0, 0, 0));
  EXPECT_EQ(rebuilt(), Vector3(0, 0, 0));
  g->gameObject()->AddComponent<Shift>()->offset = {3, 0, 0};
  EXPECT_EQ(rebuilt(), Vector3(3, 0, 0));
  g->GetComponent<Shift>()->DestroyImmediate();
  EXPECT_EQ(rebuilt(), Vector3(0, 0, 0));
  g->gameObject()->AddComponent<Shift>()->offset = {0, 4, 0};
  EXPECT_EQ(rebuilt(), Vector3(0, 4, 0));
}

// The rect transform is the object's current one: a plain transform replaced by a
// rect transform after the graphic first looked is found.
TEST_F(GraphicTest, TheRectTransformFollowsAReplacedTransform) {
  auto go = engine::GameObject::Create("plain");
  QuadGraphic* g = go->AddComponent<QuadGraphic>().Get();
  EXPECT_EQ(g->rectTransform(), nullptr);
  RectTransform* rt = go->AddComponent<RectTransform>().Get();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(g->rectTransform(), rt);
}

TEST_F(GraphicTest, AMarkDuringThePassWaitsForTheNextPass) {
  Canvas* c = MakeCanvas();
  QuadGraphic* g = MakeQuad("quad", c->transform(), {0, 0}, {10, 10});
  g->gameObject()->AddComponent<Shift>()->markAgain = true;
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(g->populated, 1);
  EXPECT_TRUE(g->verticesDirty());
  player.Step(0.1f);  // the frame's PreRender pass takes it
  EXPECT_EQ(g->populated, 2);
}

TEST_F(GraphicTest, AThrowEmptiesThatGraphicAndThePassGoesOn) {
  struct Case {
    const char* name;
    bool populateThrows;
    bool modifierThrows;
  };
  const Case cases[] = {{"populate", true, false}, {"modifier", false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas* c = MakeCanvas();
    QuadGraphic* bad = MakeQuad("bad", c->transform(), {0, 0}, {10, 10});
    QuadGraphic* good = MakeQuad("good", c->transform(), {0, 0}, {10, 10});
    Canvas::ForceUpdateCanvases();
    ASSERT_TRUE(bad->canvasRenderer()->hasGeometry());
    bad->fail = k.populateThrows;
    bad->gameObject()->AddComponent<Shift>()->fail = k.modifierThrows;
    bad->SetVerticesDirty();
    good->SetVerticesDirty();
    engine::LogCapture log;
    Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "failed"));
    EXPECT_FALSE(bad->canvasRenderer()->hasGeometry());
    EXPECT_FALSE(bad->verticesDirty());
    EXPECT_EQ(good->populated, 2);
    EXPECT_TRUE(good->canvasRenderer()->hasGeometry());
    c->gameObject()->DestroyImmediate();
  }
}

TEST_F(GraphicTest, ANegativeRectGivesAnEmptyMeshAndAResizeRepopulates) {
  Canvas* c = MakeCanvas();
  QuadGraphic* g = MakeQuad("quad", c->transform(), {0, 0}, {0, 10});
  player.Step(0.1f);
  EXPECT_EQ(g->populated, 1);  // a width of 0 is still populated
  g->rectTransform()->set_sizeDelta({-1, 10});
  player.Step(0.1f);
  EXPECT_EQ(g->populated, 1);
  EXPECT_FALSE(g->canvasRenderer()->hasGeometry());
  g->rectTransform()->set_sizeDelta({4, 10});
  player.Step(0.1f);
  EXPECT_EQ(g->populated, 2);
  EXPECT_EQ(Positions(*g->canvasRenderer())[2], Vector3(4, 10, 0));
}

TEST_F(GraphicTest, LayoutStagesRunParentsFirstThenGraphicStagesAndDropDeadElements) {
  std::vector<std::string> log;
  RectTransform* parent = MakeRect("parent");
  RectTransform* child = MakeRect("child", parent);
  RectTransform* gone = MakeRect("gone", parent);
  RectTransform* off = MakeRect("off", parent);
  auto add = [&](RectTransform* rt) {
    auto* rec = rt->gameObject()->AddComponent<StageRecorder>().Get();
    rec->log = &log;
    return rec;
  };
  StageRecorder* c = add(child);
  StageRecorder* p = add(parent);
  StageRecorder* g = add(gone);
  StageRecorder* o = add(off);
  for (StageRecorder* r : {c, p, g, o}) EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(*r));
  EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(*c));
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*c);
  g->gameObject()->DestroyImmediate();
  o->gameObject()->SetActive(false);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(log, (std::vector<std::string>{"parent:0", "child:0", "parent:1", "child:1", "parent:2", "child:2",
                                           "child:3", "child:4", "parent:done", "child:done"}));
  log.clear();
  Canvas::ForceUpdateCanvases();  // the flags cleared: nothing left
  EXPECT_TRUE(log.empty());
}

// The registry holds an element that is its own component by address. One marked
// after the frame's pass and destroyed then has its memory released at the end of
// that frame, while both lists still hold it: it must have left them, and the next
// pass rebuilds the others in order (a stale entry is a use after free, which the
// sanitizer build reports).
TEST_F(GraphicTest, AnElementWhoseMemoryGoesWhileQueuedLeavesTheRegistry) {
  std::vector<std::string> log;
  MakeCanvas();  // the frame runs the registry's pass
  auto add = [&](const char* name) {
    auto* rec = MakeRect(name)->gameObject()->AddComponent<PassRecorder>().Get();
    rec->log = &log;
    return rec;
  };
  PassRecorder* before = add("before");
  PassRecorder* victim = add("victim");
  PassRecorder* after = add("after");
  bool armed = true;
  const int hook = player.AddStageHook(engine::Player::Stage::Gui, [&] {
    if (!std::exchange(armed, false)) return;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*victim);
    for (PassRecorder* r : {before, victim, after}) CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*r);
    victim->gameObject()->DestroyImmediate();
  });
  const int freed = PassRecorder::freed;
  player.Step(0.1f);
  EXPECT_EQ(PassRecorder::freed, freed + 1) << "the victim's memory went at the end of the frame";
  EXPECT_TRUE(log.empty());
  player.Step(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"before:3", "after:3", "before:4", "after:4", "before:complete",
                                           "after:complete"}));
  player.RemoveStageHook(hook);
}

// A graphic is rebuilt once a pass, in PreRender, before any element's LatePreRender;
// the other elements of the graphic list still get both stages and their completion.
TEST_F(GraphicTest, EveryGraphicIsRebuiltOnceBeforeAnyLatePreRender) {
  std::vector<std::string> log;
  Canvas* c = MakeCanvas();
  QuadGraphic* q = MakeQuad("quad", c->transform(), {0, 0}, {4, 4});
  Canvas::ForceUpdateCanvases();
  ASSERT_EQ(q->populated, 1);
  auto* rec = MakeRect("rec")->gameObject()->AddComponent<PassRecorder>().Get();
  rec->log = &log;
  rec->watched = q;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*rec);
  q->SetVerticesDirty();  // queued after the recorder
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(q->populated, 2);
  EXPECT_EQ(rec->watchedPopulated, 2) << "the graphic queued later was rebuilt before the recorder's LatePreRender";
  EXPECT_EQ(log, (std::vector<std::string>{"rec:3", "rec:4", "rec:complete"}));
}

TEST_F(GraphicTest, RendererKeepsAlphaUnclampedAndClearDropsItsContent) {
  Canvas* c = MakeCanvas();
  QuadGraphic* g = MakeQuad("quad", c->transform(), {0, 0}, {10, 10});
  Canvas::ForceUpdateCanvases();
  CanvasRenderer* r = g->canvasRenderer();
  r->SetAlpha(1.75f);
  EXPECT_FLOAT_EQ(r->GetAlpha(), 1.75f);
  r->SetAlpha(-0.5f);
  EXPECT_FLOAT_EQ(r->GetAlpha(), -0.5f);
  r->Clear();
  EXPECT_FALSE(r->hasGeometry());
  EXPECT_EQ(r->materialCount(), 0);
  EXPECT_FALSE(r->GetMaterial(0).Live());
}

}  // namespace
}  // namespace canvas
