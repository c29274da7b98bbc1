// The effect binders in a small battle: a panel, a unit tagged "BattleUnit" with its
// "body" widget, an effect with a widget and a renderer, and a map whose script
// answers the grid questions. Depths and queues after the first frames, and whether
// the binder is still there.
#include "game/battle/bind_skill_depth.h"

#include <gtest/gtest.h>

#include <string>

#include "game/battle/bu_map.h"
#include "platform/engine/assets/material.h"
#include "platform/toolkit/draw_call.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/toolkit_types.h"
#include "tests/game/game_fixture.h"
#include "widgets/effects/particle.h"
#include "tests/platform/toolkit/toolkit_fixture.h"

namespace orlith {
namespace {

using Kind = BindSkillDepth::BindType;
using toolkit::testing::QuadWidget;

class BindSkillDepthTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartWithEntry("");
    if (HasFatalFailure()) return;
    toolkit::EnsureToolkitTypes();
    engine::EnsureRegistered<QuadWidget>();
    map_ = engine::GameObject::Create("battle")->AddComponent<BU_Map>();
    panel_ = map_->gameObject()->AddComponent<toolkit::Panel>().Get();
    unit_ = Child(map_->transform(), "unit");
    unit_->set_tag("BattleUnit");
    body_ = Child(unit_->transform(), "body")->AddComponent<QuadWidget>().Get();
    body_->set_depth(100);
  }

  static engine::Ref<engine::GameObject> Child(engine::Transform* parent, const std::string& name) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    return go;
  }
  // An effect with a widget and a renderer of its own material, under `parent`.
  engine::Ref<BindSkillDepth> Effect(engine::Transform* parent, Kind kind, int32_t offset, float z = 0) {
    engine::Ref<engine::GameObject> go = Child(parent, "effect");
    go->transform()->set_localPosition({0, 0, z});
    effect_ = go->AddComponent<QuadWidget>().Get();
    effect_->set_depth(-7);
    renderer_ = go->AddComponent<engine::MeshRenderer>().Get();
    renderer_->set_sharedMaterial(engine::Material::Create());
    engine::Ref<BindSkillDepth> bind = go->AddComponent<BindSkillDepth>();
    bind->Bind(kind, offset);
    return bind;
  }
  int32_t Queue() { return renderer_->material()->renderQueue(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player_.Step(0.02f);
  }

  engine::Ref<BU_Map> map_;
  toolkit::Panel* panel_ = nullptr;
  engine::Ref<engine::GameObject> unit_;
  QuadWidget* body_ = nullptr;
  QuadWidget* effect_ = nullptr;
  engine::Renderer* renderer_ = nullptr;
};

TEST_F(BindSkillDepthTest, EachKindPlacesTheEffectInTheDrawOrder) {
  struct Case {
    const char* what;
    Kind kind;
    int32_t offset;
    float z;           // the effect's world z; the unit stands at 0
    bool underUnit;    // the effect sits below the unit, else below the map
    int32_t depth;     // -7: untouched
    int32_t queueFromUnit;  // the queue less the unit's draw call's (or the panel's start)
    bool kept;
  };
  const Case cases[] = {
      {"foot", Kind::Foot, 1, 0, false, 4, 0, false},
      {"head", Kind::Head, 1, 0, false, 401, 1, false},  // in front of the panel's one draw call
      {"sky", Kind::Sky, -1, 0, false, 599, 1, false},
      {"unit", Kind::Unit, 5, 0, true, 115, 5, true},
      {"unit z, nearer", Kind::UnitZ, 5, -1, true, 115, 5, true},
      {"unit z, level", Kind::UnitZ, 5, 0, true, 115, 5, true},
      {"unit z, farther", Kind::UnitZ, 5, 1, true, 85, -5, true},
      {"unit without a unit", Kind::Unit, 5, 0, false, -7, -1, false},
      {"row on an inactive map", Kind::Pos, 1, 0, false, -7, -1, false},
      {"a value of no kind", static_cast<Kind>(9), 1, 0, false, -7, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const engine::Ref<BindSkillDepth> bind = Effect(c.underUnit ? unit_->transform() : map_->transform(), c.kind,
                                                    c.offset, c.z);
    const int32_t unset = renderer_->material()->renderQueue();
    Frames(2);
    EXPECT_EQ(effect_->depth(), c.depth);
    EXPECT_EQ(bind.Live(), c.kept);
    const int32_t base = c.underUnit ? body_->drawCall()->renderQueue : panel_->startingRenderQueue;
    EXPECT_EQ(Queue(), c.queueFromUnit == -1 ? unset : base + c.queueFromUnit);
    effect_->gameObject()->DestroyImmediate();
  }
}

TEST_F(BindSkillDepthTest, TheUnitKindsFollowTheUnitAndSaturate) {
  const engine::Ref<BindSkillDepth> bind = Effect(unit_->transform(), Kind::Unit, 0);
  Frames(1);
  EXPECT_EQ(effect_->depth(), 110);
  body_->set_depth(200);  // the unit moved to another row
  Frames(1);
  EXPECT_EQ(effect_->depth(), 210);
  body_->set_depth(2147483640);
  Frames(1);
  EXPECT_EQ(effect_->depth(), 2147483647);
  body_->gameObject()->DestroyImmediate();  // the unit gone: nothing more, no crash
  effect_->set_depth(3);
  Frames(1);
  EXPECT_EQ(effect_->depth(), 3);
  EXPECT_TRUE(bind.Live());

  // An effect tagged as a unit with a "body" of its own is its own unit.
  engine::Ref<engine::GameObject> self = Child(map_->transform(), "self");
  self->set_tag("BattleUnit");
  Child(self->transform(), "body")->AddComponent<QuadWidget>()->set_depth(50);
  Effect(self->transform(), Kind::UnitZ, -2147483647 - 1, 1);  // farther, with the smallest offset
  Frames(1);
  EXPECT_EQ(effect_->depth(), 2147483647);  // 50 - (min + 10), held
}

TEST_F(BindSkillDepthTest, ARowIsAskedOfTheMapsScript) {
  Run(R"(
    grid = {}
    function grid:InversePosition(p) return Vector2.New(p.x, 2.5) end
    function grid:GetDepth(row) rowAsked = row return row * 30 + 10 end
  )");
  SetGlobal("map", map_.Get());
  Run("map.luaTable = grid map.active = true");
  engine::Ref<BindSkillDepth> bind = Effect(map_->transform(), Kind::Pos, 1);
  Frames(1);
  EXPECT_EQ(Global("rowAsked"), "2");  // 2.5, half to even
  EXPECT_EQ(effect_->depth(), 1 + 10 + 70);
  EXPECT_FALSE(bind.Live());

  // A script error leaves the binder in place and the depth as it was.
  Run("function grid:GetDepth(row) error('no row') end");
  bind = Effect(map_->transform(), Kind::Pos, 1);
  Frames(1);
  EXPECT_EQ(effect_->depth(), -7);
  EXPECT_TRUE(bind.Live());
}

TEST_F(BindSkillDepthTest, ScriptsBindAKindByNameOrNumber) {
  engine::Ref<BindSkillDepth> bind = Effect(map_->transform(), Kind::Foot, 0);
  SetGlobal("bind", bind.Get());
  EXPECT_EQ(Eval("BindSkillDepth.BindType.Foot .. BindSkillDepth.BindType.UnitZ .. BindSkillDepth.BindType.Sky"),
            "025");
  Run("bind:Bind(BindSkillDepth.BindType.Sky, -1)");
  EXPECT_EQ(bind->bindType, Kind::Sky);
  Run("bind:Bind(3, 2) bind.offset = bind.offset + 1");
  EXPECT_EQ(Eval("bind.bindType .. ',' .. bind.offset"), "3,3");
  Frames(1);
  EXPECT_EQ(effect_->depth(), 403);
}

// ---------------------------------------------------------------------------

class BindRelativeTest : public BindSkillDepthTest {
 protected:
  void SetUp() override {
    BindSkillDepthTest::SetUp();
    saved_ = BindUIEffectRelativeToMap::Kinds();
    BindUIEffectRelativeToMap::Kinds() = {[this](engine::GameObject& go, engine::Transform* map) {
      if (!go.GetComponent<QuadWidget>()) return false;
      relativeTo_ = map;
      return true;
    }};
  }
  void TearDown() override {
    BindUIEffectRelativeToMap::Kinds() = saved_;
    BindSkillDepthTest::TearDown();
  }
  std::vector<BindUIEffectRelativeToMap::RelativeSetter> saved_;
  engine::Transform* relativeTo_ = nullptr;
};

TEST_F(BindRelativeTest, AnEffectOnAnActiveMapSimulatesRelativeToIt) {
  engine::Ref<engine::GameObject> go = Child(unit_->transform(), "spark");
  go->AddComponent<QuadWidget>();
  engine::Ref<BindUIEffectRelativeToMap> bind = go->AddComponent<BindUIEffectRelativeToMap>();
  Frames(1);
  EXPECT_EQ(relativeTo_, nullptr);  // inactive map: removed all the same
  EXPECT_FALSE(bind.Live());
  map_->active = true;
  bind = go->AddComponent<BindUIEffectRelativeToMap>();
  Frames(1);
  EXPECT_EQ(relativeTo_, map_->transform());
  EXPECT_FALSE(bind.Live());
}

TEST_F(BindSkillDepthTest, AParticleEffectOnAnActiveMapKeepsItsParticlesOnTheMap) {
  map_->active = true;
  engine::Ref<engine::GameObject> go = Child(unit_->transform(), "spark");
  NUIParticle* p = go->AddComponent<NUIParticle>().Get();
  go->AddComponent<BindUIEffectRelativeToMap>();
  Frames(1);
  EXPECT_EQ(p->Relative(), map_->transform());
}

}  // namespace
}  // namespace orlith
