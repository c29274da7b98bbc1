// The effect widgets' script classes from real Lua: the rich parameters on
// "NUIRichWidget" and on the toolkit's own sprites, a script driving a
// "UIRepeat" row over stepped frames, and scripts laying out multi-unit widgets.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "delegates/lua_delegate_factory.h"
#include "effects_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"
#include "platform/script/objects.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/sprites.h"
#include "tests/host/bind_fixture.h"
#include "tests/support/png_frame.h"
#include "widgets/effects/cloth.h"
#include "widgets/effects/copy_widgets.h"
#include "widgets/effects/multi_widgets.h"
#include "widgets/effects/particle.h"
#include "widgets/effects/repeat.h"
#include "widgets/effects/sprite_timer.h"
#include "widgets/effects/sprite_widgets.h"
#include "widgets/effects/trail.h"
#include "widgets/effects/widget_effect.h"
#include "widgets/widgets_startup.h"

namespace orlith::test {
namespace {

using engine::Ref;

// Shared ground for these script tests. SetUp prepares a bound Lua state, a 64 x 64 screen, a
// texture with its atlas, and a panel. Add then puts a widget under that panel and gives the
// script a global for it, so a test can write through Lua and check the native object, or the
// other way round. Components run their frame work when a test calls player.Step, so a value that
// depends on a frame has to be read after a step.
class EffectWidgetsLua : public BoundState {
 protected:
  // The toolkit types, the screen size and the widgets are put in place before the base class sets
  // up its state. The texture, atlas and panel are engine objects and are made once that is done.
  void SetUp() override {
    toolkit::EnsureToolkitTypes();
    engine::Screen::SetSize(64, 64);
    InstallWidgets();
    BoundState::SetUp();
    texture = testing::Quadrants();
    atlas = testing::QuadrantAtlas(texture);
    // The two records differ in size on purpose: at a height of 10 the 8 x 8 "full" draws at 10 x
    // 10, and the 4 x 4 "empty", at the same ratio of 10 / 8, draws at 5 x 5. The repeat row
    // relies on this to tell front pips from back ones.
    atlas->set_spriteList({testing::Record("full", 0, 0, 8, 8), testing::Record("empty", 0, 0, 4, 4)});
    panel = engine::GameObject::Create("panel")->AddComponent<toolkit::Panel>().Get();
  }
  // The rich services and the screen size are set through free and static functions and not held
  // by the fixture, so they are put back here; otherwise the next test would start with this one's
  // settings.
  void TearDown() override {
    toolkit::InstallRichServices(nullptr);
    BoundState::TearDown();
    engine::Screen::Reset();
  }
  // Makes a widget of type W on its own object under the panel and binds it to a Lua global. The
  // name serves as both the object's name and the script's variable, so it must be a valid Lua
  // identifier. The returned pointer is not owning: after the object is destroyed, neither it nor
  // the global may be used as a live widget.
  template <class W>
  W* Add(const char* global) {
    Ref<engine::GameObject> go = engine::GameObject::Create(global);
    go->transform()->SetParent(panel->transform(), false);
    W* w = go->AddComponent<W>().Get();
    // With the pivot at the bottom left, a widget's local corners start at (0, 0), which keeps the
    // expected vertices and corners in the tests free of half-size offsets.
    w->set_pivot(toolkit::Pivot::BottomLeft);
    // PushObject leaves the value on the Lua stack and lua_setglobal pops it, so the stack is as
    // deep after the call as before.
    script::PushObject(L, w);
    lua_setglobal(L, global);
    return w;
  }

  Ref<engine::Texture2D> texture;
  Ref<toolkit::Atlas> atlas;
  toolkit::Panel* panel = nullptr;
};

TEST_F(EffectWidgetsLua, RichParametersOnTheToolkitsSprites) {
  toolkit::Sprite* s = Add<toolkit::Sprite>("sprite");
  Run(R"(
    sprite.gray = 2
    sprite.round = 4
    sprite.uvWrapMode = Toolkit.UVWrapMode.Mirror
    sprite.addtive = true
  )");
  // The script wrote 2; gray stops at 1, while the round of 4 is kept as written.
  EXPECT_EQ(s->gray(), 1);
  EXPECT_EQ(s->round(), 4);
  EXPECT_EQ(s->uvWrapMode(), toolkit::UVWrapMode::Mirror);
  EXPECT_TRUE(s->addtive());
  EXPECT_EQ(Text("sprite.hasPacked"), "false");
  EXPECT_EQ(Text("sprite.isDefaultMaterial"), "true");  // the shared additive material
  EXPECT_EQ(Text("sprite.uvRepeat"), "nil");            // native only
  // ErrorOf runs a chunk that must fail and returns its message. The two messages differ:
  // hasPacked has no setter at all, while texture can be assigned to but its setter throws on this
  // sprite type.
  EXPECT_NE(ErrorOf("sprite.hasPacked = true").find("read-only"), std::string::npos);
  EXPECT_NE(ErrorOf("sprite.texture = nil").find("The method or operation is not implemented."), std::string::npos);
  EXPECT_EQ(Text("NUIRichWidget ~= nil"), "true");
}

TEST_F(EffectWidgetsLua, AScriptDrivesARepeatRow) {
  NUIRepeat* r = Add<NUIRepeat>("row");
  r->set_atlas(atlas);
  Run(R"(
    row.frontSpriteName = "full"
    row.backSpriteName = "empty"
    row.TotalCount = 4
    row.height = 10
    frames = 0
  )");
  EXPECT_EQ(Text("getmetatable(row).__name"), "UIRepeat");
  // Each frame the script fills one more pip.
  for (int frame = 1; frame <= 3; ++frame) {
    // Count starts at 0, so after this line it equals the frame number, and the step rebuilds the
    // geometry with one more front pip.
    Run("row.Count = row.Count + 1");
    player.Step(0.1f);
    EXPECT_EQ(r->Count(), frame);
    // Four pips of four vertices each. The total stays at 16 whatever Count is, since a pip that
    // is not filled is still drawn, with the back sprite.
    EXPECT_EQ(r->geometry().verts().size(), 16u);
    // Front pips are 10 x 10, back ones 5 x 5.
    EXPECT_EQ(r->geometry().verts()[4 * static_cast<size_t>(frame - 1) + 2], engine::Vector3(10.0f * frame, 10, 0));
  }
  // The width follows from the row itself: 4 pips of 10 each. The script never set it.
  EXPECT_EQ(Number("row.width"), 40);
  Run("row.Count = 9");
  // Count stops at TotalCount, so 9 is stored as 4.
  EXPECT_EQ(r->Count(), 4);
  Run("row.arrangement = Orlith.NUIRepeat.Arrangement.Vertical");
  EXPECT_EQ(r->arrangement(), NUIRepeat::Arrangement::Vertical);
}

TEST_F(EffectWidgetsLua, AScriptPlaysAndStepsAParticleEmitter) {
  NUIParticle* e = Add<NUIParticle>("fx");
  e->hasShape = false;
  // Out-of-range values are written on purpose: the rate of -3 is raised to 0 and the duration of
  // 0 to 0.1. With a rate of 0, the particles counted below come from the Emit call alone.
  Run(R"(
    fx.playOnAwake = false
    fx.emissionRateConst = -3
    fx.duration = 0
    fx.maxParticles = 4
    fx.gravityModifier = 2
  )");
  EXPECT_EQ(Text("getmetatable(fx).__name"), "NUIParticle");
  EXPECT_EQ(Number("fx.emissionRateConst"), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(Number("fx.duration")), 0.1f);
  player.Step(0.1f);
  EXPECT_EQ(Text("fx.isStopped"), "true");
  Run("fx:Play(true)");
  EXPECT_EQ(Text("fx.isPlaying"), "true");
  Run("fx:Emit(9, false)");
  // Nine were asked for, but maxParticles caps the list at 4.
  EXPECT_EQ(Number("fx.particleCount"), 4);
  // A copy of the list, one boxed record per particle.
  Run("n = #fx.Particles");
  EXPECT_EQ(Number("n"), 4);
  player.Step(0.1f);
  Run("fx:Simulate(0.1, false)");  // once per frame: refused
  // The step before has already moved the emitter on by 0.1. Had the Simulate call run as well,
  // the time would read 0.2.
  EXPECT_NEAR(Number("fx.time"), 0.1, 1e-6);
  Run("fx:Pause(false)");
  EXPECT_EQ(Text("fx.isPaused"), "true");
  Run("fx:Clear(false)");
  EXPECT_EQ(Number("fx.particleCount"), 0);
  Run("fx.flip = Orlith.UIEffectFlip.Both; fx:FlipHorizontal(false)");
  // FlipHorizontal toggles the horizontal half, so from Both the vertical half is what remains.
  EXPECT_EQ(e->flip(), UIEffectFlip::Vertically);
  EXPECT_EQ(Text("fx.canBeAnchored"), "false");
  // Equal bounds leave one possible result, which makes a random draw checkable without a seed.
  EXPECT_EQ(Number("NUIParticle.RandomFloat(3, 3)"), 3);
}

TEST_F(EffectWidgetsLua, AScriptReadsTheEmittersSpaceLookAndCorners) {
  NUIParticle* e = Add<NUIParticle>("fx");
  e->set_width(8);
  e->set_height(4);
  e->set_mainTexture(Ref<engine::Texture>(texture.Get()));
  script::PushObject(L, panel->transform());
  lua_setglobal(L, "space");
  Run("fx.Relative = space");
  EXPECT_EQ(e->Relative(), panel->transform());
  EXPECT_EQ(Text("fx.Relative == space"), "true");
  EXPECT_EQ(Text("fx.mesh"), "nil");
  // The emission rate is an optional curve. A script sees it as an engine curve object, and
  // assigning nil from the script empties the optional instead of storing an empty curve.
  e->set_emissionRate(engine::AnimationCurve({{0, 1, 0, 0}, {1, 3, 0, 0}}));
  EXPECT_EQ(Text("tostring(fx.emissionRate)"), "Engine.AnimationCurve");
  Run("fx.emissionRate = nil");
  EXPECT_FALSE(e->emissionRate().has_value());
  EXPECT_EQ(Text("fx.texture == fx.mainTexture"), "true");
  // Corner lists are copies the script owns: (0, 0), (0, 4), (8, 4), (8, 0).
  EXPECT_EQ(Text("#fx.localCorners .. ' ' .. tostring(fx.localCorners[2])"), "4 (8.00, 4.00, 0.00)");
  e->transform()->set_localPosition({10, 0, 0});
  // The panel sits at the origin, so the first world corner is the local (0, 0, 0) moved by the
  // widget's position of (10, 0, 0).
  EXPECT_EQ(Text("tostring(fx.worldCorners[0])"), "(10.00, 0.00, 0.00)");
  Run("c = fx.localCorners; c[0] = Vector3.New(5, 5, 5)");
  // The script changed entry 0 of the array it was given; the emitter's own corner is still at the
  // origin.
  EXPECT_EQ(e->localCorners()[0], engine::Vector3(0, 0, 0));
}

// A record property hands out a handle on the emitter's own record, not a copy. Reading it twice
// gives the same Lua value, and a write through it lands in the native field. An optional record
// without a value reads as nil, so the shape is tested empty first and then filled.
TEST_F(EffectWidgetsLua, RecordPropertiesGiveTheEmittersOwnRecordsByIdentity) {
  NUIParticle* e = Add<NUIParticle>("fx");
  e->mShape.reset();
  EXPECT_EQ(Text("fx.shape"), "nil");
  e->mShape.emplace();
  e->mSizeByLife.emplace(2.0f);
  // The radius of 0 and the angle of 120 lie outside the record's limits and come back as 0.01 and
  // 90. Style 3 is the Box style.
  Run(R"(
    same = rawequal(fx.shape, fx.shape) and rawequal(fx.startSpeed, fx.startSpeed)
    local shape = fx.shape
    shape.style = 3
    shape.radius = 0
    shape.angle = 120
    shape.box = Vector3.New(1, 2, 3)
    fx.startSpeed.min = 5
    fx.startColor.max = Color.New(0, 1, 0, 1)
    fx.sizeByLife.max = 7
    fx.startLifetime.min = 0.25
  )");
  EXPECT_EQ(Text("same"), "true");
  EXPECT_EQ(Text("getmetatable(fx.shape).__name"), "EmitShape");
  EXPECT_EQ(Text("fx.startSize"), "P_Float");
  EXPECT_EQ(e->mShape->style, NUIParticle::ShapeStyle::Box);
  EXPECT_FLOAT_EQ(e->mShape->mRadius, 0.01f) << "the record's clamps hold";
  EXPECT_EQ(e->mShape->mAngle, 90);
  EXPECT_EQ(e->mShape->box, engine::Vector3(1, 2, 3));
  EXPECT_EQ(e->mStartSpeed.min, 5);
  EXPECT_EQ(e->mStartColor.max, engine::Color(0, 1, 0, 1));
  EXPECT_EQ(e->mSizeByLife->max, 7);
  // The emitter draws with what the script wrote.
  e->hasShape = false;
  // With playOnAwake off, the emitter does not start by itself in the step, so the single Emit
  // below accounts for the one particle counted.
  e->set_playOnAwake(false);
  player.Step(0.1f);
  e->Play(false);
  e->Emit(1, false);
  ASSERT_EQ(e->particleCount(), 1);
  // The script set startLifetime.min to 0.25 through its handle, and the new particle takes its
  // lifetime from there.
  EXPECT_FLOAT_EQ(e->Particles()[0].mStartLifetime, 0.25f);

  EXPECT_NE(ErrorOf("fx.shape = EmitShape.New()").find("read-only"), std::string::npos);
  EXPECT_NE(ErrorOf("fx.shape.mRadius = 3").find("does not exist"), std::string::npos)
      << "the stored form is written through the clamping property only";
}

TEST_F(EffectWidgetsLua, ARecordKeptByAScriptNeverDangles) {
  NUIParticle* e = Add<NUIParticle>("fx");
  e->mColorByLife.emplace(engine::Color(1, 0, 0, 1));
  // Takes one handle on a record that is part of the emitter and one on an optional record,
  // because the two lose their target differently: the first when the emitter is destroyed, the
  // second already when the optional is emptied.
  Run("life = fx.startLifetime; tint = fx.colorByLife");
  // An emptied optional record reads as none, and is itself again once refilled.
  e->mColorByLife.reset();
  // The handle itself survives the reset. As text it reads "null", and a field access raises a
  // type error rather than reaching freed storage.
  EXPECT_EQ(Text("tint"), "null");
  EXPECT_NE(ErrorOf("local s = tint.style").find("P_Color expected"), std::string::npos);
  // The same handle works again after the refill and shows the new colour, so it looks up the
  // optional's content on use and does not hold on to the old record.
  e->mColorByLife.emplace(engine::Color(0, 0, 1, 1));
  EXPECT_EQ(Number("tint.min.b"), 1);
  // The emitter goes; the scripts' records stay usable, and the emitter reads nil.
  engine::DestroyImmediate(e->gameObject());
  Run("life.min = 3; kept = life.min");
  EXPECT_EQ(Number("kept"), 3);
  EXPECT_EQ(Text("fx.startLifetime"), "nil");
  // Dropping the globals lets Lua collect handles whose emitter is already gone. The first pass
  // may run finalizers and the second frees what they kept, so a faulty release would surface
  // inside this test.
  Run("life = nil; tint = nil; fx = nil; collectgarbage(); collectgarbage()");
}

TEST_F(EffectWidgetsLua, ScriptsMakeAndEvaluateRecords) {
  Run(R"(
    local f = P_Float.New(4)
    const = f:Evaluate(0) .. f:EvaluateRandom(0) .. f.style
    f.style = 1  -- a curve without its curve: the minimum, and Const for good
    curve = f:Evaluate(0.5) .. f.style
    f.style = 2
    f.min = 3
    f.max = 3
    random = f:EvaluateRandom(0)
    local c = P_Color.New(Color.New(1, 0, 0, 1))
    red = c:Evaluate(0).r
    local shape = EmitShape.New()
    shape.thickness = 4
    thick = shape.thickness
    local d = EmitShape.GetRandomDirection()
    len = math.sqrt(d.x * d.x + d.y * d.y + d.z * d.z)
    fresh = rawequal(P_Float.New(1), P_Float.New(1))
  )");
  // The string joins three values: Evaluate gives 4, EvaluateRandom gives 4 for a constant, and
  // the style is 0.
  EXPECT_EQ(Text("const"), "440");
  // Evaluate comes first and returns the minimum, 4; the style read after it is 0, because
  // evaluating a curve style with no curve has switched the record back to Const.
  EXPECT_EQ(Text("curve"), "40");
  // The minimum and maximum are both 3, so the random style can return nothing else.
  EXPECT_EQ(Number("random"), 3);
  EXPECT_EQ(Number("red"), 1);
  // The thickness of 4 is limited to 1.
  EXPECT_EQ(Number("thick"), 1);
  EXPECT_NEAR(Number("len"), 1, 1e-5);
  // Each New makes its own record, so two with equal values are still not the same Lua object.
  EXPECT_EQ(Text("fresh"), "false");
  EXPECT_NE(ErrorOf("P_Float.Evaluate(EmitShape.New(), 0)").find("P_Float expected"), std::string::npos);
}

// The x, y, z arrays: each property reaches its own vector (made three long on
// read), and a held array or entry follows the vector through a resize.
TEST_F(EffectWidgetsLua, ByLifeArraysFindTheirEntriesOnEachUse) {
  NUIParticle* e = Add<NUIParticle>("fx");
  // Pairs a property's Lua name with a pointer to the vector member behind it, so the four arrays
  // go through the same checks.
  struct Row {
    const char* name;
    std::vector<particle::VarFloat> NUIParticle::*field;
  };
  const Row rows[] = {{"velocityByLife", &NUIParticle::mVelocityByLife},
                      {"orbitalByLife", &NUIParticle::mOrbitalByLife},
                      {"limitVelocityByLife", &NUIParticle::mLimitVelocityByLife},
                      {"forceByLife", &NUIParticle::mForceByLife}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A reference to the vector itself, which stays valid through the resizes below; a reference
    // to one of its entries would not.
    std::vector<particle::VarFloat>& field = e->*row.field;
    field.assign(1, particle::VarFloat(9));  // short: replaced by three empty entries
    const std::string a = std::string("fx.") + row.name;
    Run("arr = " + a + "; y = arr[1]; y.min = 2; arr[2].style = 2");
    EXPECT_EQ(Text("rawequal(arr, " + a + ") and rawequal(y, " + a + "[1])"), "true");
    EXPECT_EQ(Text("arr"), "P_Float[3]");
    ASSERT_EQ(field.size(), 3u);
    // The field held a single entry with a minimum of 9. Reading it from the script replaced that
    // with three fresh entries, so the 9 is not carried over.
    EXPECT_EQ(field[0].min, 0) << "the old entry is gone";
    EXPECT_EQ(field[1].min, 2);
    EXPECT_EQ(field[2].style, particle::ValueStyle::RandomTwoConstants);
    // Growing from 3 to 500 entries reallocates the vector. The held y must still reach entry 1
    // afterwards, so it has to find its entry by index on each use instead of keeping an address.
    field.resize(500);  // moves the entries
    Run("y.max = 4; arr[499].min = 1");
    EXPECT_EQ(field[1].max, 4);
    EXPECT_EQ(field[499].min, 1);
    EXPECT_EQ(Number("#arr"), 500);
    field.resize(3);
    // The length is checked at the time of use: index 3 was valid while the vector held 500
    // entries and is refused once it is back to 3.
    EXPECT_NE(ErrorOf("local x = arr[3]").find("array index 3 is out of range for length 3"), std::string::npos);
    // Assigning to an entry takes over the given record's values; a record of another type is
    // refused with an error.
    Run("arr[0] = P_Float.New(7)");
    EXPECT_EQ(field[0].min, 7);
    EXPECT_NE(ErrorOf("arr[0] = EmitShape.New()").find("P_Float expected, got EmitShape"), std::string::npos);
    EXPECT_NE(ErrorOf(a + " = arr").find("read-only"), std::string::npos);
  }

  // The step uses what the script wrote: velocity 3 along x by life.
  e->hasShape = false;
  e->set_playOnAwake(false);
  player.Step(0.1f);
  // The orbital records and the start speed are set to 0 so that nothing else adds to the
  // velocity, and the 3 along x is what the step must show.
  Run(R"(
    fx.hasVelocityByLife = true
    fx.velocityByLife[0] = P_Float.New(3)
    fx.velocityByLife[1] = P_Float.New(0)
    fx.velocityByLife[2] = P_Float.New(0)
    for i = 0, 2 do fx.orbitalByLife[i] = P_Float.New(0) end
    fx.startSpeed.min = 0
    fx.startSpeed.max = 0
    fx:Play(false)
    fx:Emit(1, false)
  )");
  player.Step(0.1f);
  EXPECT_EQ(Number("fx.Particles[0].animatedVelocity.x"), 3);

  // Gone with the emitter: the kept array still works, the property reads nil.
  Run("kept = fx.forceByLife");
  // The script keeps its array through the destruction. It remains usable on its own, while the
  // property on the dead emitter reads nil.
  engine::DestroyImmediate(e->gameObject());
  Run("kept[0].min = 5; five = kept[0].min");
  EXPECT_EQ(Number("five"), 5);
  EXPECT_EQ(Text("fx.forceByLife"), "nil");
  Run("arr = nil; y = nil; kept = nil; collectgarbage(); collectgarbage()");
}

TEST_F(EffectWidgetsLua, ParticlesAreRecordCopiesThatAShapeEmitsInto) {
  NUIParticle* e = Add<NUIParticle>("fx");
  e->hasShape = false;
  e->set_playOnAwake(false);
  player.Step(0.1f);
  e->Play(false);
  e->Emit(2, false);
  // Particles returns a new array of copied records on each read. The script takes one out, pushes
  // its values past their limits and lets a box shape place it, none of which may reach the
  // emitter's own particle.
  Run(R"(
    ps = fx.Particles
    p = ps[0]
    life = p.lifetime
    p.lifetime = -1
    p.startLifetime = 0
    box = EmitShape.New()
    box.style = Orlith.NUIParticle.ShapeStyle.Box
    box.center = Vector3.New(1, 2, 3)
    box:Emit(p)
  )");
  EXPECT_EQ(Text("p"), "Particle");
  EXPECT_EQ(Number("#ps"), 2);
  EXPECT_EQ(Number("life"), e->Particles()[0].mLifetime);
  EXPECT_EQ(Number("p.lifetime"), 0) << "the record's clamps hold";
  // The start lifetime has a floor of 0.05, so 0 is raised to that, whereas the current lifetime
  // may go down to 0.
  EXPECT_FLOAT_EQ(static_cast<float>(Number("p.startLifetime")), 0.05f);
  EXPECT_EQ(Text("p.position"), Text("Vector3.New(1, 2, 3)"));
  EXPECT_EQ(Text("p.velocity"), Text("Vector3.New(0, 1, 0)"));
  EXPECT_NE(e->Particles()[0].position, engine::Vector3(1, 2, 3)) << "a copy: the emitter's particle is untouched";
  EXPECT_EQ(Text("rawequal(fx.Particles, ps)"), "false");

  // The draws are the engine's Random, in the widget's form (one U for the cone's
  // radial factor and height), which differs from the canvas emitter's here.
  particle::EmitShape cone;
  cone.style = particle::ShapeStyle::Cone;
  cone.emitFrom = 3;
  cone.set_radius(1);
  cone.set_angle(30);
  cone.set_length(2);
  cone.set_thickness(0.5f);
  // Both sides start from seed 7. Script and native code then draw the same sequence, and the
  // positions can be compared exactly instead of within a tolerance.
  engine::Random::InitState(7);
  Run(R"(
    cone = EmitShape.New()
    cone.style = Orlith.NUIParticle.ShapeStyle.Cone
    cone.emitFrom = 3
    cone.radius = 1
    cone.angle = 30
    cone.length = 2
    cone.thickness = 0.5
    cone:Emit(p)
    x, y, z = p.position.x, p.position.y, p.position.z
  )");
  // Saved before the native run reseeds the generator. Comparing this state later shows that both
  // sides made the same number of draws, which equal positions alone would not prove.
  const engine::Xorshift128::State after = engine::Random::state();
  // Repeats the emission natively from the same seed with the cone built above. The flag selects
  // whether the radial factor and the height share one random number or each take their own.
  auto expect = [&](bool sharedDraw) {
    engine::Random::InitState(7);
    particle::Particle q;
    particle::WithSharedRandom([&](engine::Xorshift128& rng) { cone.Emit(q, rng, sharedDraw); });
    return q.position;
  };
  const engine::Vector3 widgetForm = expect(true);
  // This check has to come before the call with false, which reseeds the generator and leaves it
  // in another state.
  EXPECT_EQ(engine::Random::state(), after);
  EXPECT_NE(widgetForm, expect(false));
  EXPECT_EQ(engine::Vector3(static_cast<float>(Number("x")), static_cast<float>(Number("y")),
                            static_cast<float>(Number("z"))),
            widgetForm);

  EXPECT_NE(ErrorOf("cone:Emit(P_Float.New(1))").find("Particle expected, got P_Float"), std::string::npos);
  // A kept particle outlives its list.
  Run("ps = nil; collectgarbage(); collectgarbage(); kept = p.lifetime");
  // The clamped lifetime of 0 can still be read after the array that held the particle was
  // collected.
  EXPECT_EQ(Number("kept"), 0);
}

TEST_F(EffectWidgetsLua, SpaceMatricesAreCopiesThatMapAsTheEmittersDo) {
  NUIParticle* e = Add<NUIParticle>("fx");
  e->set_playOnAwake(false);
  e->transform()->set_localPosition({5, 3, 1});
  e->transform()->set_localRotation(engine::Quaternion::Euler(10, 20, 45));
  // The map is moved, turned and scaled by 2, and the emitter is turned about three axes. A matrix
  // that was inverted or multiplied in the wrong order would therefore give a visibly different
  // point.
  Ref<engine::GameObject> map = engine::GameObject::Create("map");
  map->transform()->set_position({-7, 2, 0});
  map->transform()->set_localRotation(engine::Quaternion::Euler(0, 0, -30));
  map->transform()->set_localScale({2, 2, 2});
  e->set_Relative(map->transform());
  player.Step(0.1f);  // the frame's move check computes both matrices

  const engine::Vector3 at(1, 2, 3);
  // Evaluates a Lua expression that yields a vector and reads it back as a native one. It
  // overwrites the global v on each call.
  auto vec = [&](const std::string& expr) {
    Run("v = " + expr);
    return engine::Vector3(static_cast<float>(Number("v.x")), static_cast<float>(Number("v.y")),
                           static_cast<float>(Number("v.z")));
  };
  auto expectNear = [](engine::Vector3 got, engine::Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
  };
  Run("at = Vector3.New(1, 2, 3)");
  const engine::Vector3 inMap = vec("fx.localToRelative:MultiplyPoint3x4(at)");
  EXPECT_EQ(inMap, e->localToRelative().MultiplyPoint3x4(at));
  // A point goes from the emitter's local space to the world and from there into the map's space.
  // The transforms compute the same path by another route, hence a tolerance here and exact
  // equality against the emitter's own matrix.
  expectNear(inMap, map->transform()->InverseTransformPoint(e->transform()->TransformPoint(at)));
  EXPECT_EQ(vec("fx.relativeToLocal:MultiplyPoint3x4(at)"), e->relativeToLocal().MultiplyPoint3x4(at));
  // Going there and back must return the point, so the two matrices are inverses of each other.
  expectNear(vec("fx.relativeToLocal:MultiplyPoint3x4(fx.localToRelative:MultiplyPoint3x4(at))"), at);
  // MultiplyVector leaves the translation out, so this compares the rotation and scale part by
  // itself.
  EXPECT_EQ(vec("fx.localToRelative:MultiplyVector(at)"), e->localToRelative().MultiplyVector(at));
  EXPECT_EQ(Text("fx.relativeToLocal"), e->relativeToLocal().ToString());

  // Two reads: equal copies, two values; a write stays in its copy.
  Run(R"(
    a, b = fx.localToRelative, fx.localToRelative
    same = rawequal(a, b)
    equal = true
    for r = 0, 3 do
      for c = 0, 3 do
        local k = "m" .. r .. c
        equal = equal and a[k] == b[k]
      end
    end
    a.m03 = 1000
    r2l = fx.relativeToLocal
    r2l.m00 = -1
  )");
  EXPECT_EQ(Text("same"), "false");
  EXPECT_EQ(Text("equal"), "true");
  EXPECT_EQ(Number("a.m03"), 1000);
  // The 1000 was written to the script's copy. Neither the emitter nor the second copy, b,
  // changes.
  EXPECT_NE(e->localToRelative().m03, 1000);
  EXPECT_EQ(static_cast<float>(Number("fx.localToRelative.m03")), e->localToRelative().m03);
  EXPECT_EQ(static_cast<float>(Number("b.m03")), e->localToRelative().m03);
  EXPECT_NE(e->relativeToLocal().m00, -1);
  EXPECT_NE(ErrorOf("fx.localToRelative = a").find("read-only"), std::string::npos);
  // The widget's own transform as the space: exactly the identity.
  e->set_Relative(e->transform());
  EXPECT_EQ(Text("fx.localToRelative"), engine::Matrix4x4::identity.ToString());
}

TEST_F(EffectWidgetsLua, TheStyleEnumsAreNestedInTheWidget) {
  // The shape is optional and reads as nil when empty; filling it lets the script reach
  // fx.shape.style.
  Add<NUIParticle>("fx")->mShape.emplace();
  Run(R"(
    local V, S = Orlith.NUIParticle.ValueStyle, Orlith.NUIParticle.ShapeStyle
    values = V.Const .. V.Curve .. V.RandomTwoConstants .. V.RandomTwoCurves
    shapes = S.Sphere .. S.HemiSphere .. S.Cone .. S.Box .. S.Ellipsoid .. S.Circle
    fx.startSize.style = V.RandomTwoConstants
    fx.shape.style = S.Circle
  )");
  // Concatenating the members pins both their numbers and their order: Const is 0, Curve 1,
  // RandomTwoConstants 2 and RandomTwoCurves 3.
  EXPECT_EQ(Text("values"), "0123");
  EXPECT_EQ(Text("shapes"), "012345");
  EXPECT_EQ(Text("fx.startSize.style"), "2");
  EXPECT_EQ(Text("fx.shape.style"), "5");
}

TEST_F(EffectWidgetsLua, AScriptBreaksAWidgetUpAndHearsTheEnd) {
  // Sets up the conversion of Lua functions into native callbacks, which the assignments to
  // onFinished rely on.
  LuaDelegateFactory::Init();
  toolkit::Sprite* s = Add<toolkit::Sprite>("sprite");
  s->set_atlas(atlas);
  s->set_spriteName("full");
  player.Step(0.1f);
  Run(R"(
    ends = 0
    fx = WidgetEffect.Elimination(sprite, 2, 3, 0, false, 0.2, 2, 0)
    fx.onFinished = function(e) ends = ends + 1; last = e end
    fx.minMomentum = 4
  )");
  WidgetEffect* e = s->gameObject()->GetComponent<WidgetEffect>().Get();
  ASSERT_NE(e, nullptr);
  // The sprite is cut into a grid of 2 by 3, which makes 6 fragments.
  EXPECT_EQ(e->fragments.size(), 6u);
  EXPECT_EQ(e->minMomentum, 4);
  EXPECT_EQ(Number("fx.sepY"), 3);
  EXPECT_EQ(Number("fx.elimination"), 2);
  EXPECT_EQ(Text("fx.method == WidgetEffect.Method.Detonate"), "true");
  EXPECT_EQ(Text("fx.fragments"), "nil");  // not for scripts
  // Runs until the callback has fired, but for 40 steps of 0.05 at most, so an effect that never
  // ends fails the next check instead of hanging the test.
  for (int i = 0; i < 40 && Number("ends") == 0; ++i) player.Step(0.05f);
  EXPECT_EQ(Number("ends"), 1);
  EXPECT_EQ(Text("last == fx"), "true");
  // A throw from the callback is logged; the run is over all the same.
  Run(R"(
    fx = WidgetEffect.Detonate(sprite, 2, 2, 0, false, 1, 1, 0)
    fx.onFinished = function() error("boom") end
  )");
  testing::LogLines log;
  for (int i = 0; i < 200 && !e->fragments.empty(); ++i) player.Step(0.05f);
  EXPECT_TRUE(e->fragments.empty());
  // Exactly one line: the error is caught and logged, the run counts as finished, and the callback
  // is not called again on later frames.
  EXPECT_EQ(log.Count("boom"), 1u);
}

// A script moves a trail round a circle, one turn a second, 8 wide at the head and
// 0 at the tail, red fading to clear: the ribbon has no gaps.
TEST_F(EffectWidgetsLua, AScriptDrivesATrailRoundACircle) {
  NUITrail* t = Add<NUITrail>("trail");
  // A plain white texture leaves the vertex colours as they are, so the ribbon's red and its fade
  // come from the gradient alone.
  Ref<engine::Texture2D> white = engine::Texture2D::Create(2, 2, engine::TextureFormat::RGBA32, false);
  white->SetPixels32(std::vector<engine::Color32>(4, engine::Color32(255, 255, 255, 255)));
  white->Apply();
  t->set_res(Ref<engine::Object>(white.Get()));
  const engine::GradientColorKey red[] = {{engine::Color(1, 0, 0, 1), 0}, {engine::Color(1, 0, 0, 1), 1}};
  const engine::GradientAlphaKey fade[] = {{1, 0}, {0, 1}};
  t->mGradient.SetKeys(red, fade);
  // Tick places the trail at step / 60 of a turn on a circle of radius 20 around the screen's
  // centre. At step 15 the angle is a quarter turn, which gives (32, 52).
  Run(R"(
    trail.StartWidth = 8
    trail.EndWidth = 0
    trail.LifeTime = 0.75
    trail.MinVertexDistance = 0.5
    step = 0
    function Tick()
      local a = step / 60 * 2 * math.pi
      trail.transform.localPosition = Vector3.New(32 + 20 * math.cos(a), 32 + 20 * math.sin(a), 0)
      step = step + 1
    end
  )");
  EXPECT_EQ(Text("getmetatable(trail).__name"), "UITrail");
  EXPECT_EQ(Text("trail:canBeAnchored()"), "false");
  std::optional<engine::RenderTarget> frame;
  for (int i = 0; i < 60; ++i) {
    Run("Tick()");
    // The capture is requested just before the last step, so it holds that step's frame.
    if (i == 59) engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& f) { frame = f; });
    player.Step(1 / 60.0f);
  }
  ASSERT_TRUE(frame);
  // One tick moves the head about 2.1 units, beyond the minimum vertex distance of 0.5, and a
  // lifetime of 0.75 s spans 45 frames. More than 30 points is a loose lower bound on that.
  EXPECT_GT(t->trails.size(), 30u);
  orlith::test::ExpectFrameMatchesPng(
      *frame, std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "effects" / "trail_circle.png");
  // No gap along the wide part of the ribbon behind the head (frame rows from the bottom).
  const double head = 59 / 60.0 * 2 * 3.14159265358979;
  // Walks back along the arc behind the head in steps of 0.02 radians, about 0.4 of a pixel, so no
  // pixel-wide gap is stepped over. It stops at 2 radians, well short of the thin, faded tail.
  for (double back = 0.05; back < 2.0; back += 0.02) {
    const int x = static_cast<int>(32 + 20 * std::cos(head - back)), y = static_cast<int>(32 + 20 * std::sin(head - back));
    EXPECT_GT(frame->color[static_cast<size_t>(y * 64 + x)].r, 0) << back;
  }
  Run("trail:Clear()");
  EXPECT_TRUE(t->trails.empty());
}

}  // namespace
}  // namespace orlith::test

namespace orlith::test {
namespace {

// The fade and move starts from a script, over stepped frames: a hide that ends
// switched off, a move in from the hidden place, and wrong kinds.
TEST_F(EffectWidgetsLua, ScriptsStartFadesAndMoves) {
  toolkit::Sprite* s = Add<toolkit::Sprite>("sprite");
  Run(R"(
    fade = TweenFade.Begin(sprite.gameObject, false, 0.5, 0)
    fadeFrom = fade.from
  )");
  // The fade out starts from the sprite's full alpha, which the script can read from the returned
  // tween straight away.
  EXPECT_EQ(Number("fadeFrom"), 1);
  // Four steps of 0.25 make 1 s, twice the tween's length, so the hide has surely ended.
  for (int i = 0; i < 4; ++i) player.Step(0.25f);
  EXPECT_FALSE(s->gameObject()->activeSelf());
  EXPECT_EQ(s->alpha(), 0);

  Run(R"(
    local go = sprite.gameObject
    move = go:AddComponent("TweenMove")
    move.inPos = Vector3.New(4, 0, 0)
    move.outPos = Vector3.New(-4, 0, 0)
    TweenMove.Begin(go, true, 0.5, 0)
    TweenFade.Begin(go, true, 0.5, 0)
  )");
  // Begin with true switches the object on and puts it at outPos at once, before any step;
  // otherwise the first frame would show it at its old place.
  EXPECT_TRUE(s->gameObject()->activeSelf());
  EXPECT_EQ(s->transform()->localPosition().x, -4);
  for (int i = 0; i < 4; ++i) player.Step(0.25f);
  EXPECT_EQ(s->transform()->localPosition().x, 4);
  EXPECT_EQ(s->alpha(), 1);
  EXPECT_EQ(Text("move.value.x"), "4");
  EXPECT_NE(ErrorOf("TweenFade.Begin(sprite.gameObject, 'yes', 1, 0)").find("boolean"), std::string::npos);
  EXPECT_EQ(Text("TweenRect"), "nil");
}

}  // namespace
}  // namespace orlith::test

namespace orlith::test {
namespace {

// A script starts a cooldown, watches it over stepped frames, and ends another
// early; a window button of the toolkit reads as "WinButton".
TEST_F(EffectWidgetsLua, ScriptsRunSpriteTimers) {
  toolkit::Sprite* s = Add<toolkit::Sprite>("sprite");
  s->set_atlas(atlas);
  s->set_spriteName("full");
  toolkit::Sprite* other = Add<toolkit::Sprite>("other");
  other->set_atlas(atlas);
  other->set_spriteName("full");
  Run("UISpriteTimer.Begin(sprite, 2, 0) UISpriteTimer.Begin(other, 2, 0)");
  player.Step(0.5f);
  ASSERT_TRUE(s->GetComponent<NUISpriteTimer>());
  // After 0.5 of 2 seconds a quarter of the cooldown is over, so 0.75 of the fill is left.
  EXPECT_NEAR(s->GetComponent<NUISpriteTimer>()->timer->fillAmount(), 0.75f, 1e-4);
  Run("UISpriteTimer.End(other)");
  // The step gives the engine a frame in which to remove the ended timer; afterwards both the
  // component and the child object it had added are gone.
  player.Step(0.5f);
  EXPECT_FALSE(other->GetComponent<NUISpriteTimer>());
  EXPECT_EQ(other->transform()->childCount(), 0);
  // Together with the two earlier steps this comes to 2.5 s, past the 2 s cooldown, so the first
  // timer has removed itself without a call to End.
  for (int i = 0; i < 3; ++i) player.Step(0.5f);
  EXPECT_FALSE(s->GetComponent<NUISpriteTimer>());
  EXPECT_EQ(Text("UISpriteTimer.time"), "nil");  // only the two statics
  EXPECT_NE(ErrorOf("UISpriteTimer.Begin(sprite, 'long', 0)").find("number"), std::string::npos);

  WinButton::Register(L);  // the components' start-up binds it in the client
  NUIWinButton* b = s->gameObject()->AddComponent<NUIWinButton>().Get();
  script::PushObject(L, b);
  lua_setglobal(L, "button");
  Run("button.refreshCD = 3");
  EXPECT_EQ(b->refreshCD(), 3);
  EXPECT_EQ(Text("button.refreshCD"), "3");
}

// Multi-unit widgets: a fetched unit is the listed one; bad indices are ignored.
TEST_F(EffectWidgetsLua, AScriptLaysOutSpriteUnits) {
  auto* m = Add<NUIMultiSprite>("multi");
  m->set_atlas(testing::QuadrantAtlas(texture));
  // Two units are added and unitCount = 3 appends a third, which the script edits through the
  // handle it fetched. The calls with index 7 and 9 lie past the end: the read gives nil and the
  // write changes nothing.
  Run(R"(
    multi.isMulti = true
    multi:AddUnit(Vector3(-10, 0, 0))
    multi:AddUnit(Vector3(10, 0, 0), Vector3(2, 2, 1), Color(1, 0, 0, 1), 90)
    multi:SetSprite(0, "red")
    multi:SetSprite(1, "white")
    multi.unitCount = 3
    local u = multi:GetUnit(2)
    u:SetPos(0, 5, 0)
    u:SetColor(0, 1, 0)
    u.rotate = 45
    same = rawequal(u, multi:GetUnit(2))
    missing = multi:GetUnit(7)
    multi:SetUnitAlpha(9, 0.5)
    multi:SetUnitRotate(0, 30)
  )");
  EXPECT_EQ(m->unitCount(), 3);
  EXPECT_EQ(m->GetUnitPos(2), (engine::Vector3{0, 5, 0}));
  // The script passed three colour components, and the alpha stays at 1.
  EXPECT_EQ(m->GetUnitColor(2), (engine::Color{0, 1, 0, 1}));
  EXPECT_EQ(m->GetUnitRotate(2), 45);
  EXPECT_EQ(m->GetUnitRotate(0), 30);
  EXPECT_EQ(m->GetUnitRotate(1), 90);
  EXPECT_EQ(Text("same"), "true");
  EXPECT_EQ(Text("missing"), "nil");
  EXPECT_EQ(Text("multi:GetSprite(1)"), "white");
  EXPECT_EQ(Text("multi:GetSprite(5)"), "nil");
  // A scale read past the end gives a zero vector rather than nil, unlike GetUnit and GetSprite.
  EXPECT_EQ(Text("multi:GetUnitScale(8).x"), "0");
  EXPECT_EQ(Text("multi.premultipliedAlpha"), "false");
  EXPECT_EQ(Text("multi.isAnima"), "false");
  Run("multi.isAnima = true");
  EXPECT_EQ(m->animTime(), 1);
}

TEST_F(EffectWidgetsLua, AScriptSetsTextureRectangles) {
  auto* m = Add<NUIMultiTexture>("multi");
  // With two units the valid indices are 0 and 1, so the rectangle for index 4 is dropped, and
  // unit 0 keeps its empty default.
  Run(R"(
    multi:AddUnit()
    multi:AddUnit()
    multi:SetUV(1, Rect.New(0.5, 0.5, 0.5, 0.5))
    multi:SetUV(4, Rect.New(0, 0, 1, 1))
    multi.isMulti = true
  )");
  EXPECT_EQ(m->GetUV(1), (engine::Rect{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(m->GetUV(0), (engine::Rect{}));
  EXPECT_EQ(Text("multi:GetUV(1).x"), "0.5");
}

// Copy widgets: a script points a copy and a multi copy at a sprite.
TEST_F(EffectWidgetsLua, AScriptPointsCopiesAtASprite) {
  auto* s = Add<NUISpriteUV>("source");
  auto* c = Add<NUICopy>("copy");
  auto* m = Add<NUIMultiCopy>("multi");
  Run(R"(
    copy.copy = source
    copy.copy = copy
    multi.copy = source
    multi.followScale = true
    multi:AddUnit(Vector3(10, 0, 0))
  )");
  // The script then assigned the copy to itself. That is ignored, and the earlier source stays in
  // place.
  EXPECT_EQ(c->copy(), s);
  EXPECT_EQ(m->copy(), s);
  EXPECT_TRUE(m->followScale());
  EXPECT_EQ(Text("UICopy.Copy(nil, nil)"), "nil");
  EXPECT_EQ(Text("multi.unitCount"), "1");
}

// Cloth: a script builds a grid, keys one point and edits the track it fetched; the
// frame half way along matches the fixture the native build makes.
TEST_F(EffectWidgetsLua, AScriptKeysAClothPoint) {
  auto* ground = Add<NUISpriteUV>("ground");
  ground->set_atlas(testing::QuadrantAtlas(texture));
  // The ground covers 4 to 60 on both axes and lies one depth below the cloth, which covers 14 to
  // 50 at rest, so the cloth is drawn over it.
  ground->set_spriteName("white");
  ground->transform()->set_localPosition({4, 4, 0});
  ground->set_width(56);
  ground->set_height(56);
  ground->set_depth(-1);
  auto* c = Add<NUICloth>("cloth");
  c->transform()->set_localPosition({14, 14, 0});
  script::PushObject(L, texture.Get());
  lua_setglobal(L, "tex");
  // The grid is 3 by 2 cells, hence 4 by 3 points numbered row by row. Point 5 is 4 * 1 + 1, the
  // second point of the second row, and rests at (1/3, 1/2). The key at frame 30 is deleted
  // through the held track and replaced by one at frame 60, so the track ends with a single key.
  Run(R"(
    cloth.width = 36
    cloth.height = 36
    cloth.res = tex
    cloth.sepX = 3
    cloth.sepY = 0
    cloth.sepY = 2
    cloth:RebuildMesh()
    cloth.effectStyle = 2
    cloth.effectDistance = Vector2(2, 2)
    cloth:CreatAnimation()
    cloth:AddKeyFrame(5, 30, Vector3(9, 9, 0))
    local k = cloth:GetKeyFrame(5)
    same = rawequal(k, cloth:GetKeyFrame(5))
    k:DeleteFrame(30)
    cloth:AddKeyFrame(5, 60, Vector3(0.5, 0.9, 0))
    count = k.Count
    text = k:ToString()
    missing = cloth:GetKeyFrame(0)
    cloth.fontSize = 300
    cloth.totalPlayTime = 2
    cloth:Play()
  )");
  EXPECT_EQ(Text("same"), "true");
  EXPECT_EQ(Text("count"), "1");
  EXPECT_EQ(Text("text"), "index = 5  frames[60]  defPos =(0.33, 0.50, 0.00)");
  EXPECT_EQ(Text("missing"), "nil");
  EXPECT_EQ(Text("cloth.fontSize"), "256");
  EXPECT_EQ(Text("cloth.HasAnimation"), "true");
  EXPECT_EQ(Text("getmetatable(cloth).__name"), "UICloth");
  // Creating the animation makes no tracks by itself: the one here belongs to point 5, the point
  // that was given a key.
  ASSERT_EQ(c->mFrames.size(), 1u);
  // A handle whose track goes is destroyed with it.
  Run(R"(
    cloth:AddKeyFrame(0, 10, Vector3(0, 0, 0))
    gone = cloth:GetKeyFrame(0)
    cloth:DeleteKeyFrame(0, 10)
  )");
  // Deleting the only key of point 0 removes its track, and using the old handle then raises a Lua
  // error. The track of point 5 is not affected.
  EXPECT_EQ(Text("pcall(function() return gone.Count end)"), "false");
  EXPECT_EQ(Text("cloth:GetKeyFrame(0)"), "nil");
  EXPECT_EQ(Text("cloth:GetKeyFrame(5).Count"), "1");
  // 0.25 s twice: the fill samples frame 30.
  std::optional<engine::RenderTarget> frame;
  player.Step(0.25f);
  // Requested between the two steps, so the picture is taken after the second, at 0.5 s of play.
  engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& f) { frame = f; });
  player.Step(0.25f);
  ASSERT_TRUE(frame);
  // The Lua list counts from 1, so entry 6 is point 5. It still reads 0.5, since playing the
  // animation does not alter the rest positions.
  EXPECT_EQ(Number("cloth.points[6].y"), 0.5);  // a copy of the rest positions, from 1
  orlith::test::ExpectFrameMatchesPng(
      *frame, std::filesystem::path(ORLITH_WIDGETS_TEST_DATA) / "effects" / "cloth_track.png");
}

}  // namespace
}  // namespace orlith::test
