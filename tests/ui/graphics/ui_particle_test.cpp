// The canvas emitter's configuration: defaults, clamping setters, the by-life
// arrays and what a template carries.

#include "ui/graphics/ui_particle.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "tests/ui/graphics/graphics_fixture.h"

namespace orlith::test {
namespace {

using engine::Ref;

class UIParticleTest : public GraphicsFixture {
 protected:
  // Returns an emitter with no settings written, which the defaults test and the tile rows depend
  // on.
  UIParticle* MakeEmitter() { return Make<UIParticle>({0, 0}, {8, 8}, "emitter"); }
};

TEST_F(UIParticleTest, AFreshEmitterHasTheDocumentedDefaults) {
  UIParticle* e = MakeEmitter();
  EXPECT_EQ(e->duration(), 1);
  EXPECT_TRUE(e->loop);
  EXPECT_TRUE(e->playOnAwake());
  EXPECT_EQ(e->maxParticles(), 100);
  EXPECT_EQ(e->emissionRateConst(), 10);
  EXPECT_TRUE(e->enableEmission());
  EXPECT_TRUE(e->hasShape);
  // The flag and the optional are separate: hasShape is true on a fresh emitter although no shape
  // is stored.
  EXPECT_FALSE(e->shape().has_value());
  EXPECT_EQ(e->startLifetime().min, 1);
  EXPECT_EQ(e->startRotation().min, 0);
  EXPECT_EQ(e->startColor().min, engine::Color(1, 1, 1, 1));
  EXPECT_EQ(e->startColor().style, UIParticle::ValueStyle::Const);
  EXPECT_EQ(e->limitVelocityDampen(), 1);
  EXPECT_EQ(e->swirlAxis, engine::Vector3(0, 0, 1));
  EXPECT_EQ(e->swirlDampen, 0.1f);
  EXPECT_EQ(e->tilesX(), 1);
  EXPECT_EQ(e->cycles(), 1);
  EXPECT_EQ(e->flip(), UIFlip::Nothing);
  EXPECT_EQ(e->localToRelative(), e->transform()->localToWorldMatrix()) << "enabled: the world is the space";
  EXPECT_EQ(e->particleCount(), 0);
  EXPECT_TRUE(e->isStopped());
  EXPECT_FALSE(e->colorByLife().has_value());
  EXPECT_EQ(e->velocityByLife().size(), 3u);
}

// Each row writes one value through a setter and reads it back through the matching getter, so a
// new clamp needs only a new row.
TEST_F(UIParticleTest, SettersClampWhatTheyStore) {
  UIParticle* e = MakeEmitter();
  // The settings live in the shared emitter core.
  particle::Emitter* core = e;
  // Comparisons with NaN are false, so whether a clamp catches it depends on how its conditions
  // are written. The last row pins the result to 0, and a stored NaN would fail because it does
  // not equal itself.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    // The address of an inherited member function has the type of the class that declares it, so
    // these point into Emitter even though the rows spell UIParticle.
    void (particle::Emitter::*set)(float);
    float (particle::Emitter::*get)() const;
    float written, read;
  };
  const Case cases[] = {
      {"duration 0", &UIParticle::set_duration, &UIParticle::duration, 0, 0.1f},
      {"duration 3", &UIParticle::set_duration, &UIParticle::duration, 3, 3},
      {"startDelay -1", &UIParticle::set_startDelay, &UIParticle::startDelay, -1, 0},
      {"dampen 2", &UIParticle::set_limitVelocityDampen, &UIParticle::limitVelocityDampen, 2, 1},
      {"dampen -1", &UIParticle::set_limitVelocityDampen, &UIParticle::limitVelocityDampen, -1, 0},
      {"dampen NaN", &UIParticle::set_limitVelocityDampen, &UIParticle::limitVelocityDampen, nan, 0},
  };
  // The rows share one emitter, so each is read back before the next row writes.
  for (const Case& c : cases) {
    (core->*c.set)(c.written);
    EXPECT_EQ((core->*c.get)(), c.read) << c.name;
  }
  // Integer settings need their own table because the member pointer types differ. Their lower
  // bounds differ as well: 0 for the particle limit and the rate, 1 for cycles.
  struct IntCase {
    const char* name;
    void (particle::Emitter::*set)(int32_t);
    int32_t (particle::Emitter::*get)() const;
    int32_t written, read;
  };
  const IntCase ints[] = {
      {"maxParticles -3", &UIParticle::set_maxParticles, &UIParticle::maxParticles, -3, 0},
      {"rate -1", &UIParticle::set_emissionRateConst, &UIParticle::emissionRateConst, -1, 0},
      {"cycles 0", &UIParticle::set_cycles, &UIParticle::cycles, 0, 1},
      {"cycles 4", &UIParticle::set_cycles, &UIParticle::cycles, 4, 4},
  };
  for (const IntCase& c : ints) {
    (core->*c.set)(c.written);
    EXPECT_EQ((core->*c.get)(), c.read) << c.name;
  }
}

// Writing 0 to a fresh emitter is clamped to 1, which equals the stored value, so no rebuild is
// asked for. Comparing the raw 0 with 1 would see a change and discard the table for nothing.
TEST_F(UIParticleTest, TilesCompareAfterClampingBeforeAskingForANewTable) {
  struct Case {
    int32_t written, stored;
    bool rebuilds;
  };
  // 1 is the current value, and 0 stores 1 too.
  const Case cases[] = {{0, 1, false}, {1, 1, false}, {4, 4, true}, {-7, 1, false}};
  for (const Case& c : cases) {
    // A new emitter for each row, since the tiles and the rebuild mark left by the row that writes
    // 4 would spoil the row after it.
    UIParticle* e = MakeEmitter();
    ASSERT_EQ(e->uvLength(), 0);
    e->set_tilesX(c.written);
    e->set_tilesY(c.written);
    EXPECT_EQ(e->tilesX(), c.stored) << c.written;
    EXPECT_EQ(e->tilesY(), c.stored) << c.written;
    // A length of -1 is the mark that a new table is wanted; the assertion above shows it starts
    // at 0. Comparing the two booleans also makes the rows with false fail if the mark appears.
    EXPECT_EQ(e->uvLength() == -1, c.rebuilds) << c.written;
  }
}

TEST_F(UIParticleTest, AShortByLifeArrayIsReplacedByThreeEmptyEntries) {
  const char* text = R"({"objects": [{"name": "root", "transform": {"type": "Engine.RectTransform"}, "components": [
    {"type": "Orlith.UIParticle", "fields": {"mForceByLife": [{"style": "RandomTwoConstants", "min": 2, "max": 3},
                                                              {"min": 4}]}}]}]})";
  std::vector<Ref<engine::GameObject>> roots;
  // Asserted because roots[0] is used next, and a failed load may leave nothing to index.
  ASSERT_TRUE(engine::LoadTemplateText(text, "short.prefab", roots));
  UIParticle* e = roots[0]->GetComponent<UIParticle>().Get();
  std::vector<UIParticle::VarFloat>& force = e->forceByLife();
  ASSERT_EQ(force.size(), 3u);
  for (const UIParticle::VarFloat& v : force) {
    // The template gave two entries, a random range from 2 to 3 and a constant 4. Finding Const
    // and 0 in all three shows that the short array was dropped whole, not padded with a third
    // entry.
    EXPECT_EQ(v.style, UIParticle::ValueStyle::Const);
    EXPECT_EQ(v.min, 0) << "the old entries are lost";
  }
  // These objects come from the template loader and not from the fixture's Make, so the test
  // destroys them itself.
  engine::DestroyImmediate(roots[0].Get());
}

TEST_F(UIParticleTest, ATemplateCarriesSourcesBurstsAndShapeIntoItsCopies) {
  const char* text = R"({"objects": [{"name": "root", "transform": {"type": "Engine.RectTransform"}, "components": [
    {"type": "Orlith.UIParticle", "fields": {
      "mDuration": 3, "loop": false, "mMaxParticles": 7, "mEmitRateConst": 5,
      "mStartSpeed": {"style": "RandomTwoConstants", "min": 1, "max": 2},
      "mStartColor": {"min": [1, 0, 0, 1], "max": [0, 1, 0, 1]},
      "mBurstsTime": [0, 0.5], "mBurstsParticles": [3],
      "mTilesX": 2, "mFlip": "Horizontally", "swirlRadius": 4,
      "mEmitRate": [[0, 10, 0, 0], [1, 0, 0, 0]],
      "mSizeByLife": {"style": "Curve", "minCurve": [[0, 1, 0, 0], [1, 3, 0, 0]]},
      "mColorByLife": null,
      "mShape": {"style": "Box", "emitFrom": 4, "box": [2, 2, 2], "rotation": [0, 0, 90]}}}]}]})";
  std::vector<Ref<engine::GameObject>> roots;
  ASSERT_TRUE(engine::LoadTemplateText(text, "emitter.prefab", roots));
  // The checks below read the copy, not the loaded root, so a field passes only if it survives
  // both loading and instantiation.
  Ref<engine::GameObject> copy = engine::Instantiate(roots[0].Get());
  UIParticle* e = copy->GetComponent<UIParticle>().Get();
  EXPECT_EQ(e->duration(), 3);
  EXPECT_FALSE(e->loop);
  EXPECT_EQ(e->maxParticles(), 7);
  EXPECT_EQ(e->emissionRateConst(), 5);
  EXPECT_EQ(e->startSpeed().style, UIParticle::ValueStyle::RandomTwoConstants);
  EXPECT_EQ(e->startSpeed().max, 2);
  EXPECT_EQ(e->startColor().max, engine::Color(0, 1, 0, 1));
  EXPECT_EQ(e->tilesX(), 2);
  EXPECT_EQ(e->flip(), UIFlip::Horizontally);
  EXPECT_EQ(e->swirlRadius, 4);
  // An empty optional must not be dereferenced, so presence is asserted before the value is read.
  ASSERT_TRUE(e->emissionRate().has_value());
  // The first number of a key is its time and the second its value: [0, 10, 0, 0] gives 10 at time
  // 0. In the same way the size curve's last key gives 3 at time 1.
  EXPECT_EQ(e->emissionRate()->Evaluate(0), 10);
  ASSERT_TRUE(e->sizeByLife().has_value());
  // Evaluate takes a generator for the random styles. This value is a single curve, so the
  // expected 3 does not depend on the seed.
  engine::Xorshift128 rng;
  EXPECT_EQ(e->sizeByLife()->Evaluate(1, rng), 3);
  // A null in the template leaves the optional empty, while the object given for mShape fills one.
  EXPECT_FALSE(e->colorByLife().has_value());
  ASSERT_TRUE(e->shape().has_value());
  EXPECT_EQ(e->shape()->style, UIParticle::ShapeStyle::Box);
  EXPECT_EQ(e->shape()->box, engine::Vector3(2, 2, 2));
  EXPECT_EQ(e->shape()->mThickness, 1) << "left out: the default";
  // Anything logged while loading or copying fails the test, and the first message is shown.
  EXPECT_TRUE(log_.empty()) << (log_.empty() ? "" : log_[0]);
  engine::DestroyImmediate(copy.Get());
  engine::DestroyImmediate(roots[0].Get());
}

TEST_F(UIParticleTest, RandomFloatUsesTheClassWideStream) {
  particle::SeedOwnRandom(5);
  const float a = UIParticle::RandomFloat(0, 1);
  // Seeding again rewinds the stream, so the next draw repeats the first one. Without it the
  // comparison would be between two successive numbers.
  particle::SeedOwnRandom(5);
  EXPECT_EQ(particle::RandomFloat(particle::OwnRandom(), 0, 1), a);
  // Compares addresses: two generators that merely held equal states would pass the check above
  // but fail here.
  EXPECT_EQ(&UIParticle::random(), &particle::OwnRandom());
}

}  // namespace
}  // namespace orlith::test
