// widgets/effects/particle.cpp
// NUIParticle's settings face, controls and frame step; the arithmetic is the
// shared emitter's. Drawing is particle_fill.cpp's.

#include "widgets/effects/particle.h"

#include <algorithm>
#include <memory>

#include "host/lua/engine_reflect_bind.h"
#include "host/lua/matrix_record.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/record.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"
#include "platform/toolkit/tweeners/motion_pass.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(NUIParticle, "Orlith.NUIParticle", "Orlith.Widgets")
ENGINE_DEFINE_ENUM(NUIParticle::SimulationSpace, "Orlith.NUIParticle.SimulationSpace", "Orlith.Widgets",
                   {"Local", NUIParticle::SimulationSpace::Local}, {"World", NUIParticle::SimulationSpace::World})

ENGINE_REFLECT(NUIParticle) {
  using engine::Visibility;
  // Several private fields have a second face: mDuration is reached through the duration property
  // further down, mStartSpeed through the startSpeed row of kRecordProperties. Public ones such as
  // loop and facing are written directly, with no setter to run.
  constexpr Visibility kPrivate = Visibility::Private;
  // The serialised state, as scene files carry it (written without the setters,
  // so a file's values are not clamped).
  r.Field("mTex", &NUIParticle::mTex, toolkit::kLinkField);
  // The quoted names are the keys scene files carry, so renaming a C++ member has to leave its
  // string alone, or values already saved under the old key no longer find their field.
  r.Field("mShader", &NUIParticle::mShader, kPrivate);
  r.Field("mFlip", &NUIParticle::mFlip, kPrivate);
  r.Field("mMesh", &NUIParticle::mMesh, kPrivate);
  r.Field("facing", &NUIParticle::facing);
  r.Field("isStretched", &NUIParticle::isStretched);
  r.Field("lengthScale", &NUIParticle::lengthScale);
  r.Field("speedScale", &NUIParticle::speedScale);
  r.Field("mDuration", &NUIParticle::mDuration, kPrivate);
  r.Field("loop", &NUIParticle::loop);
  r.Field("ignoreTimeScale", &NUIParticle::ignoreTimeScale);
  r.Field("isActualBounds", &NUIParticle::isActualBounds);
  r.Field("mStartDelay", &NUIParticle::mStartDelay, kPrivate);
  r.Field("mStartLifeTime", &NUIParticle::mStartLifeTime, kPrivate);
  r.Field("mStartSpeed", &NUIParticle::mStartSpeed, kPrivate);
  r.Field("mStartSize", &NUIParticle::mStartSize, kPrivate);
  r.Field("mStartRotation", &NUIParticle::mStartRotation, kPrivate);
  r.Field("mStartColor", &NUIParticle::mStartColor, kPrivate);
  r.Field("mgGravityModifier", &NUIParticle::mgGravityModifier, kPrivate);
  r.Field("mInheritVelocity", &NUIParticle::mInheritVelocity, kPrivate);
  r.Field("mRelative", &NUIParticle::mRelative, kPrivate);
  r.Field("mPlayOnAwake", &NUIParticle::mPlayOnAwake, kPrivate);
  r.Field("mAutoDestroy", &NUIParticle::mAutoDestroy, kPrivate);
  r.Field("mMaxParticles", &NUIParticle::mMaxParticles, kPrivate);
  r.Field("mEnableEmit", &NUIParticle::mEnableEmit, kPrivate);
  r.Field("isEmitCurveRate", &NUIParticle::isEmitCurveRate);
  r.Field("mEmitRateConst", &NUIParticle::mEmitRateConst, kPrivate);
  r.Field("mEmitRate", &NUIParticle::mEmitRate, kPrivate);
  r.Field("mBurstsTime", &NUIParticle::mBurstsTime, kPrivate);
  r.Field("mBurstsParticles", &NUIParticle::mBurstsParticles, kPrivate);
  r.Field("hasShape", &NUIParticle::hasShape);
  r.Field("mShape", &NUIParticle::mShape, kPrivate);
  r.Field("hasVelocityByLife", &NUIParticle::hasVelocityByLife);
  r.Field("mVelocityByLife", &NUIParticle::mVelocityByLife, kPrivate);
  r.Field("mOrbitalByLife", &NUIParticle::mOrbitalByLife, kPrivate);
  r.Field("hasLimitVelocityByLife", &NUIParticle::hasLimitVelocityByLife);
  r.Field("mLimitVelocityByLife", &NUIParticle::mLimitVelocityByLife, kPrivate);
  r.Field("mLimitVelocityDampen", &NUIParticle::mLimitVelocityDampen, kPrivate);
  r.Field("hasForceByLife", &NUIParticle::hasForceByLife);
  r.Field("forceRandomize", &NUIParticle::forceRandomize);
  r.Field("mForceByLife", &NUIParticle::mForceByLife, kPrivate);
  r.Field("hasColorByLife", &NUIParticle::hasColorByLife);
  r.Field("mColorByLife", &NUIParticle::mColorByLife, kPrivate);
  r.Field("hasSizeByLife", &NUIParticle::hasSizeByLife);
  r.Field("mSizeByLife", &NUIParticle::mSizeByLife, kPrivate);
  r.Field("hasRotationByLife", &NUIParticle::hasRotationByLife);
  r.Field("mRotationByLife", &NUIParticle::mRotationByLife, kPrivate);
  r.Field("hasFrameAnimation", &NUIParticle::hasFrameAnimation);
  r.Field("mTilesX", &NUIParticle::mTilesX, kPrivate);
  r.Field("mTilesY", &NUIParticle::mTilesY, kPrivate);
  r.Field("mCycles", &NUIParticle::mCycles, kPrivate);
  r.Field("mFrameOverLifeTime", &NUIParticle::mFrameOverLifeTime, kPrivate);
  r.Field("hasSwirl", &NUIParticle::hasSwirl);
  r.Field("swirlCenter", &NUIParticle::swirlCenter);
  r.Field("swirlAxis", &NUIParticle::swirlAxis);
  r.Field("swirlRadius", &NUIParticle::swirlRadius);
  r.Field("swirlAngularSpeed", &NUIParticle::swirlAngularSpeed);
  r.Field("swirlSuckSpeed", &NUIParticle::swirlSuckSpeed);
  r.Field("swirlDampen", &NUIParticle::swirlDampen);
  // A write through one of these runs the setter, unlike a write to the field behind it. Setting
  // duration and loading mDuration from a file can therefore leave different values for the same
  // input.
  r.Property("duration", &NUIParticle::duration, &NUIParticle::set_duration);
  r.Property("startDelay", &NUIParticle::startDelay, &NUIParticle::set_startDelay);
  r.Property("gravityModifier", &NUIParticle::gravityModifier, &NUIParticle::set_gravityModifier);
  r.Property("inheritVelocity", &NUIParticle::inheritVelocity, &NUIParticle::set_inheritVelocity);
  r.Property("playOnAwake", &NUIParticle::playOnAwake, &NUIParticle::set_playOnAwake);
  r.Property("autoDestroy", &NUIParticle::autoDestroy, &NUIParticle::set_autoDestroy);
  r.Property("enableEmission", &NUIParticle::enableEmission, &NUIParticle::set_enableEmission);
  r.Property("maxParticles", &NUIParticle::maxParticles, &NUIParticle::set_maxParticles);
  r.Property("emissionRateConst", &NUIParticle::emissionRateConst, &NUIParticle::set_emissionRateConst);
  r.Property("limitVelocityDampen", &NUIParticle::limitVelocityDampen, &NUIParticle::set_limitVelocityDampen);
  r.Property("tilesX", &NUIParticle::tilesX, &NUIParticle::set_tilesX);
  r.Property("tilesY", &NUIParticle::tilesY, &NUIParticle::set_tilesY);
  r.Property("cycles", &NUIParticle::cycles, &NUIParticle::set_cycles);
  r.Property("flip", &NUIParticle::flip, &NUIParticle::set_flip);
  // From here to canBeAnchored no setter is passed, so these can be read but not assigned; the
  // same goes for texture and the two corner lists.
  r.Property("particleCount", &NUIParticle::particleCount);
  r.Property("time", &NUIParticle::time);
  r.Property("isPaused", &NUIParticle::isPaused);
  r.Property("isPlaying", &NUIParticle::isPlaying);
  r.Property("isStopped", &NUIParticle::isStopped);
  r.Property("canBeAnchored", &NUIParticle::canBeAnchored);
  r.Property("Relative", &NUIParticle::Relative, &NUIParticle::set_Relative);
  r.Property("emissionRate", &NUIParticle::emissionRate, &NUIParticle::set_emissionRate);
  r.Property("mesh", &NUIParticle::mesh, &NUIParticle::set_mesh);
  r.Property("texture", &NUIParticle::texture);
  r.Property("localCorners", &NUIParticle::localCornerList);
  r.Property("worldCorners", &NUIParticle::worldCornerList);
  r.Method("Play", &NUIParticle::Play);
  r.Method("Pause", &NUIParticle::Pause);
  r.Method("Stop", &NUIParticle::Stop);
  r.Method("Replay", &NUIParticle::Replay);
  r.Method("Clear", &NUIParticle::Clear);
  r.Method("Emit", &NUIParticle::Emit);
  r.Method("Simulate", &NUIParticle::Simulate);
  r.Method("FlipHorizontal", &NUIParticle::FlipHorizontal);
  r.Method("GenUV", &NUIParticle::GenUV);
  r.StaticMethod("RandomFloat", &NUIParticle::RandomFloat);
}

namespace {

// Returns the pointer itself, not the generator, so SeedRandom can swap the object while random()
// fills it on demand. As a function-local static it is constructed at the first call, which keeps
// it independent of the order in which other statics are initialised. There is one slot for the
// whole class, not one per emitter.
std::unique_ptr<engine::SystemRandom>& OwnSlot() {
  static std::unique_ptr<engine::SystemRandom> own;
  return own;
}

// Serves Emit. The unscaled branch reads the toolkit's RealTime, whereas LateUpdate takes
// engine::Time::unscaledDeltaTime, so the two paths do not share one source for unscaled time.
float FrameDelta(bool unscaled) { return unscaled ? toolkit::RealTime::deltaTime() : engine::Time::deltaTime(); }

}  // namespace

// The widget's forms: one U per shape birth, the backlog kept at rate 0, the
// bursts re-armed in the step that fires the last one, its own space exactly
// the identity.
NUIParticle::NUIParticle()
    : particle::Emitter(Rules{.sharedShapeDraw = true,
                              .keepBacklog = true,
                              .reArmAfterFiring = true,
                              .ownSpaceIsIdentity = true}) {}

// Makes a default-seeded generator if SeedRandom has not run yet. Every emitter draws from this
// one sequence, so the numbers an emitter gets depend on how many others were drawn before.
// SeedRandom destroys the object the reference points to: fetch it anew for each use instead of
// keeping it.
engine::SystemRandom& NUIParticle::random() {
  auto& own = OwnSlot();
  if (!own) own = std::make_unique<engine::SystemRandom>();
  return *own;
}

// Replaces the generator outright, so the sequence starts over even when the same seed is given
// twice. It covers this generator alone: Step also receives the shared engine one, whose draws are
// unaffected by the seed.
void NUIParticle::SeedRandom(int32_t seed) { OwnSlot() = std::make_unique<engine::SystemRandom>(seed); }

namespace {

// ---- the records scripts edit in place ------------------------------------

constexpr const char* kFloatClass = "P_Float";
constexpr const char* kColorClass = "P_Color";
// Must be the name Register opens the record class under; using the constant in both places keeps
// the argument checks and the registration in step. The same holds for the float and colour names.
constexpr const char* kShapeClass = "EmitShape";
// Used for the argument check in EmitInto; Register opens the record under its longer name,
// Orlith.NUIParticle.Particle.
constexpr const char* kParticleClass = "Particle";

// The read-only record properties: each gives the emitter's own record, the same
// Lua value on every read (nil for an empty optional one), except the copies at
// the end.
struct RecordProperty {
  const char* name;
  // Has to leave exactly one value on the Lua stack, since GetRecordProperty returns 1 without
  // looking. Being a plain function pointer, it accepts lambdas without captures only; whatever a
  // row needs must come from the emitter.
  void (*push)(lua_State* L, NUIParticle& e);
};
// Register hands the address of each row to Lua as the getter's upvalue, so the table needs static
// lifetime and rows that never move. A new read-only record property takes just one more row here.
const RecordProperty kRecordProperties[] = {
    {"startLifetime", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mStartLifeTime); }},
    {"startSpeed", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mStartSpeed); }},
    {"startSize", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mStartSize); }},
    {"startRotation", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mStartRotation); }},
    {"startColor", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mStartColor); }},
    {"shape", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mShape); }},
    {"colorByLife", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mColorByLife); }},
    {"sizeByLife", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mSizeByLife); }},
    {"rotationByLife", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mRotationByLife); }},
    {"frameOverLifeTime", [](lua_State* L, NUIParticle& e) { script::PushHeldRecord(L, e, e.mFrameOverLifeTime); }},
    // The x, y, z arrays (made three entries long first) find their entries anew
    // on each use: the vectors may be replaced or grow.
    {"velocityByLife", [](lua_State* L, NUIParticle& e) { script::PushHeldRecords(L, e, e.velocityByLife()); }},
    {"orbitalByLife", [](lua_State* L, NUIParticle& e) { script::PushHeldRecords(L, e, e.orbitalByLife()); }},
    {"limitVelocityByLife",
     [](lua_State* L, NUIParticle& e) { script::PushHeldRecords(L, e, e.limitVelocityByLife()); }},
    {"forceByLife", [](lua_State* L, NUIParticle& e) { script::PushHeldRecords(L, e, e.forceByLife()); }},
    // A copy of the live list, records the script may change (EmitShape.Emit).
    {"Particles", [](lua_State* L, NUIParticle& e) { script::PushNewRecords(L, e.ParticlesCopy()); }},
    // Copies of the space matrices: a change to one never reaches the emitter.
    {"localToRelative", [](lua_State* L, NUIParticle& e) { PushMatrix(L, e.localToRelative()); }},
    {"relativeToLocal", [](lua_State* L, NUIParticle& e) { PushMatrix(L, e.relativeToLocal()); }},
};

// One C function serves every row; the second upvalue tells which. Reading startSpeed on an
// emitter arrives here with the address of the startSpeed row, whose push then gets the emitter
// checked from stack slot 1.
int GetRecordProperty(lua_State* L) {
  const auto& row = *static_cast<const RecordProperty*>(lua_touserdata(L, lua_upvalueindex(2)));
  NUIParticle* e = script::CheckObject<NUIParticle>(L, 1);
  if (!e) {
    lua_pushnil(L);  // read through a destroyed emitter
    return 1;
  }
  row.push(L, *e);
  return 1;
}

// P_Float.New(value), P_Color.New(colour), EmitShape.New(): records the script owns.
int NewFloat(lua_State* L) {
  script::PushNewRecord(L, particle::VarFloat(static_cast<float>(script::CheckNumber(L, 1))));
  return 1;
}
int NewColor(lua_State* L) {
  script::PushNewRecord(L, particle::VarColor(script::CheckColor(L, 1)));
  return 1;
}
int NewShape(lua_State* L) {
  script::PushNewRecord(L, particle::EmitShape());
  return 1;
}

// Evaluate draws from the engine's Random, EvaluateRandom from the class's own
// generator, as the emitter's step does.
int EvaluateFloat(lua_State* L) {
  particle::VarFloat* v = script::CheckRecord<particle::VarFloat>(L, 1, kFloatClass);
  // Read before WithSharedRandom is entered, so no argument check runs, and no Lua error can
  // start, inside the callback that holds the shared generator.
  const auto time = static_cast<float>(script::CheckNumber(L, 2));
  lua_pushnumber(L, particle::WithSharedRandom([&](engine::Xorshift128& rng) { return v->Evaluate(time, rng); }));
  return 1;
}
int EvaluateFloatRandom(lua_State* L) {
  particle::VarFloat* v = script::CheckRecord<particle::VarFloat>(L, 1, kFloatClass);
  // Advances the same sequence the emitters' steps use: a script calling this shifts the numbers
  // that later steps receive, and SeedRandom makes its results repeatable.
  lua_pushnumber(L, v->EvaluateRandom(static_cast<float>(script::CheckNumber(L, 2)), NUIParticle::random()));
  return 1;
}
int EvaluateColor(lua_State* L) {
  particle::VarColor* v = script::CheckRecord<particle::VarColor>(L, 1, kColorClass);
  const auto time = static_cast<float>(script::CheckNumber(L, 2));
  script::Push(L, particle::WithSharedRandom([&](engine::Xorshift128& rng) { return v->Evaluate(time, rng); }));
  return 1;
}
// shape:Emit(particle) writes the particle's position and direction, drawing as
// the widget's births do (one U for the radial factor and the cone's height).
int EmitInto(lua_State* L) {
  const particle::EmitShape* shape = script::CheckRecord<particle::EmitShape>(L, 1, kShapeClass);
  particle::Particle* p = script::CheckRecord<particle::Particle>(L, 2, kParticleClass);
  // The final true corresponds to sharedShapeDraw in the constructor's rules. Changing one without
  // the other would make particles placed by scripts spread differently from the widget's own
  // births. The particle is written in place, so nothing is returned to Lua.
  particle::WithSharedRandom([&](engine::Xorshift128& rng) { shape->Emit(*p, rng, true); });
  return 0;
}
// Takes no shape argument: scripts call it on the class, not on a shape, and anything passed is
// ignored.
int RandomDirection(lua_State* L) {
  script::Push(L, particle::WithSharedRandom(
                      [](engine::Xorshift128& rng) { return particle::EmitShape::GetRandomDirection(rng); }));
  return 1;
}

// Drops const because the registrar's user pointer is a plain void*. GetRecordProperty casts it
// back to a const row, so the table is never written through it.
void* Ptr(const void* p) { return const_cast<void*>(p); }

}  // namespace

void NUIParticle::Register(lua_State* L) {
  script::Registrar r(L);
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<SimulationSpace>()));
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<UIEffectFlip>()));
  // The shared core's styles, nested here as the widget declares them.
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<ValueStyle>()), "Orlith.NUIParticle.ValueStyle");
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<ShapeStyle>()), "Orlith.NUIParticle.ShapeStyle");
  // Function and Property calls apply to the class opened last, so each Begin needs its EndClass
  // before the next one starts.
  BeginReflectedRecordClass(r, L, P_Float::StaticType(), kFloatClass);
  r.Function("New", NewFloat);
  r.Function("Evaluate", EvaluateFloat);
  r.Function("EvaluateRandom", EvaluateFloatRandom);
  r.EndClass();
  BeginReflectedRecordClass(r, L, P_Color::StaticType(), kColorClass);
  r.Function("New", NewColor);
  r.Function("Evaluate", EvaluateColor);
  r.EndClass();
  BeginReflectedRecordClass(r, L, EmitShape::StaticType(), kShapeClass);
  r.Function("New", NewShape);
  r.Function("Emit", EmitInto);
  r.Function("GetRandomDirection", RandomDirection);
  r.EndClass();
  // Adds no functions of its own: scripts get the reflected members, on records that come from the
  // Particles list.
  BeginReflectedRecordClass(r, L, Particle::StaticType(), "Orlith.NUIParticle.Particle");
  r.EndClass();
  BeginReflectedClass(r, StaticType(), &toolkit::RichWidget::StaticType(), "NUIParticle", "NUIRichWidget");
  // The loop variable must stay a reference. With a copy, Ptr(&row) would point at a local that is
  // gone after the iteration, and the getter would later read a dead row. The null setter is what
  // makes the property read-only.
  for (const RecordProperty& row : kRecordProperties) r.Property(row.name, GetRecordProperty, nullptr, Ptr(&row));
  r.EndClass();
}

void NUIParticle::OnEnable() {
  // Passes the same transform and relative space that CheckMove compares on later frames, so
  // tracking starts afresh at each enable, before the base class does its own work.
  ResetMove(*transform(), Relative());
  RichWidget::OnEnable();
}

void NUIParticle::Start() {
  RichWidget::Start();
  mUVLength = -1;
  // Starts child emitters too, including a child whose own mPlayOnAwake is false.
  if (mPlayOnAwake) Play(true);
}

void NUIParticle::LateUpdate() {
  // Runs on paused frames as well, and ahead of the step, so the step works with the current
  // position.
  CheckMove();
  // Children are left out because each emitter has its own LateUpdate, with its own pause flag and
  // choice of clock.
  if (!mPause) Simulate(ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime(), false);
}

// The qualified name is needed: this method hides the base's overload, which wants the two
// transforms spelled out.
void NUIParticle::CheckMove() { Emitter::CheckMove(*transform(), Relative()); }

void NUIParticle::set_Relative(engine::Transform* value) {
  if (mRelative.Raw() == value) return;
  // Has to be read before mRelative is overwritten, since CarryTo takes both the old and the new
  // space; afterwards Relative() would answer with the new one. Assigning the current value
  // returns above and carries nothing.
  engine::Transform* old = Relative();
  mRelative = Ref<engine::Transform>(value);
  CarryTo(*transform(), old, value);
}

// Gives direct children only; deeper emitters are reached because each control calls itself on the
// children. An active object uses the toolkit's childRects, an inactive one walks the transform
// instead. On that second route an emitter sitting below a child that has no emitter is not found.
std::vector<NUIParticle*> NUIParticle::ChildEmitters() {
  std::vector<NUIParticle*> out;
  if (gameObject()->activeInHierarchy()) {
    for (const Ref<toolkit::RectBase>& r : childRects()) {
      if (auto* e = engine::Cast<NUIParticle>(r.Get())) out.push_back(e);
    }
    return out;
  }
  engine::Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i) {
    if (NUIParticle* e = t->GetChild(i)->gameObject()->GetComponent<NUIParticle>().Get()) out.push_back(e);
  }
  return out;
}

void NUIParticle::Play(bool withChildren) {
  PlayState();
  // Passes true on, so the call runs down through the children's children. The emitter's own state
  // changes first, then its children's; Pause, Stop, Replay and Clear follow the same order.
  if (withChildren) EachChild([](NUIParticle& e) { e.Play(true); });
}

void NUIParticle::Pause(bool withChildren) {
  PauseState();
  if (withChildren) EachChild([](NUIParticle& e) { e.Pause(true); });
}

void NUIParticle::Stop(bool withChildren) {
  StopState();
  if (withChildren) EachChild([](NUIParticle& e) { e.Stop(true); });
}

void NUIParticle::Replay(bool withChildren) {
  ReplayState();
  if (withChildren) EachChild([](NUIParticle& e) { e.Replay(true); });
}

void NUIParticle::Clear(bool withChildren) {
  ClearState();
  if (withChildren) EachChild([](NUIParticle& e) { e.Clear(true); });
}

void NUIParticle::Emit(int32_t count, bool withChildren) {
  const float t = FrameDelta(ignoreTimeScale);
  // count is overwritten with what EmitNow returns, and the children receive that figure, not the
  // one asked for. If 50 are requested and EmitNow returns 20, each child is told to emit 20, and
  // passes its own result on in turn. The time, by contrast, is worked out by each child from its
  // own ignoreTimeScale.
  count = particle::WithSharedRandom([&](engine::Xorshift128& rng) { return EmitNow(count, t, rng); });
  if (withChildren) EachChild([count](NUIParticle& e) { e.Emit(count, true); });
}

void NUIParticle::Simulate(float t, bool withChildren) {
  const int32_t frame = engine::Time::frameCount();
  // An emitter steps at most once per frame, and the first call wins whatever its time. If a
  // script calls Simulate(0.5, true) in frame 100 before LateUpdate, the LateUpdate call of frame
  // 100 does nothing; a script call made after LateUpdate is dropped in the same way, children
  // included.
  if (frame == mLastSimulateFrame) return;
  // Recorded before any work, so a call that comes back to this emitter during the step or from a
  // child is ignored too.
  mLastSimulateFrame = frame;
  if (withChildren) {
    // Iterates over a copy, because a child's step can end in Destroy and so may alter the list
    // being walked. Children are stepped before their parent and get the same t, regardless of
    // their own ignoreTimeScale; the mPause test sits in LateUpdate, so this call does not consult
    // it.
    for (const Ref<toolkit::RectBase>& r : std::vector<Ref<toolkit::RectBase>>(childRects())) {
      if (auto* e = engine::Cast<NUIParticle>(r.Get())) e->Simulate(t, true);
    }
  }
  // Step needs both generators: the engine's shared one, lent for the length of the callback, and
  // the class's own from random().
  const StepResult r =
      particle::WithSharedRandom([&](engine::Xorshift128& rng) { return Step(t, rng, random()); });
  // Removes the whole game object, not just this component, so anything else attached to it goes
  // as well.
  if (r.finished && mAutoDestroy) engine::Destroy(gameObject());
  // Raised only when the step reports an update, so an idle emitter does not mark itself changed
  // every frame.
  if (r.updated) mChanged = true;
}

}  // namespace orlith
