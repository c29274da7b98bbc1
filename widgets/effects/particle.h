// widgets/effects/particle.h
#pragma once
// NUIParticle: a particle emitter inside the widget toolkit, a rich widget that
// emits, steps and draws its particles as quads, stretched quads or mesh copies,
// batched with the other widgets of its panel. Settings, play state, spaces,
// birth and the step are the shared particle::Emitter's, in the widget's forms:
// one U per shape birth, a backlog kept while the rate is 0, the bursts re-armed
// in the step that fires the last one. Children are the toolkit's child rects
// while the object is active, else the emitters on direct child transforms.
// Scripts know it as "NUIParticle", its value sources as "P_Float" and "P_Color",
// its shape as "EmitShape", copies of its particles as "Particle" and copies of
// its space matrices as "Engine.Matrix4x4". Main thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/math/system_random.h"
#include "platform/toolkit/rich_widget.h"
#include "ui/graphics/ui_particle_emitter.h"
#include "widgets/effects/effect_flip.h"

struct lua_State;

namespace orlith {

class NUIParticle : public toolkit::RichWidget, public particle::Emitter {
  ENGINE_OBJECT(NUIParticle, toolkit::RichWidget)

 public:
  using ShapeStyle = particle::ShapeStyle;
  using ValueStyle = particle::ValueStyle;
  using P_Float = particle::VarFloat;
  using P_Color = particle::VarColor;
  using Particle = particle::Particle;
  using EmitShape = particle::EmitShape;
  // Declared for scripts; the space is chosen by Relative.
  enum class SimulationSpace : int32_t { Local = 0, World = 1 };
  // Meshes with more vertices draw nothing (no bounds, no post-fill).
  static constexpr int32_t kMaxMeshVertices = 6499;
  // Sheets with more frames log once and draw the whole texture.
  static constexpr int64_t kMaxFrames = 65536;

  NUIParticle();

  // The class's own generator (EvaluateRandom, the end-of-step reseed).
  static engine::SystemRandom& random();
  // Reseeds it (tests, seeded runs).
  static void SeedRandom(int32_t seed);
  static float RandomFloat(float min, float max) { return particle::RandomFloat(random(), min, max); }
  // Never 0: no order for a sort.
  static int32_t SortParticles(const Particle& x, const Particle& y) { return particle::SortParticles(x, y); }

  engine::Transform* Relative() const { return mRelative.Live() ? mRelative.Get() : nullptr; }
  void set_Relative(engine::Transform* value);

  // ---- controls; with children each reaches every emitter below (EachChild)
  void Play(bool withChildren);
  void Pause(bool withChildren);
  void Stop(bool withChildren);
  void Replay(bool withChildren);
  void Clear(bool withChildren);
  void Emit(int32_t count, bool withChildren);
  // One step, at most once per engine frame; children through the child rects only.
  void Simulate(float t, bool withChildren);
  void CheckMove();
  // The emitters below: the child rects that are emitters while the object is
  // active in the hierarchy, else the emitter on each direct child transform.
  template <class F>
  void EachChild(F&& action) {
    for (NUIParticle* e : ChildEmitters()) action(*e);
  }

  // ---- drawing
  engine::Ref<engine::Texture> texture() const override;
  engine::Ref<engine::Texture> mainTexture() const override { return RichWidget::mainTexture(); }
  void set_mainTexture(engine::Ref<engine::Texture> t) override;
  engine::Ref<engine::Material> material() const override { return RichWidget::material(); }
  void set_material(engine::Ref<engine::Material> m) override;
  engine::Ref<engine::Shader> shader() const override;
  void set_shader(engine::Ref<engine::Shader> s) override;
  // The uv table is rebuilt in pack space at the next fill; the look is read
  // again so an unpacked emitter leaves the pack page's draw call.
  void OnPackChanged() override;
  UIEffectFlip flip() const { return mFlip; }
  void set_flip(UIEffectFlip value);
  engine::Ref<engine::Mesh> mesh() const { return mMesh; }
  void set_mesh(engine::Ref<engine::Mesh> value) { mMesh = std::move(value); }
  // Mirrors the flip left to right (values outside 0..5 stay); the table is not
  // rebuilt for it.
  void FlipHorizontal(bool withChild);
  void GenUV();
  bool canBeAnchored() const override { return false; }
  const Corners& localCorners() const override;
  const Corners& worldCorners() const override;
  void OnFill(toolkit::UIGeometry& g) override;

  // Scripts get a copy of the live list.
  std::vector<Particle> ParticlesCopy() const { return mParticles; }
  engine::Vector3 posMin() const { return mPosMin; }
  engine::Vector3 posMax() const { return mPosMax; }

  static void Register(lua_State* L);

  // Stored only.
  bool facing = true;
  bool isStretched = false;
  float lengthScale = 1;
  float speedScale = 0;
  bool isActualBounds = false;

  engine::Ref<engine::Texture> mTex;
  engine::Ref<engine::Shader> mShader;
  UIEffectFlip mFlip = UIEffectFlip::Nothing;
  engine::Ref<engine::Mesh> mMesh;
  engine::Ref<engine::Transform> mRelative;

 protected:
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;

 private:
  std::vector<NUIParticle*> ChildEmitters();
  // The draw call holds this widget alone and no material is set: the look can
  // change in place.

  engine::Vector3 mPosMin, mPosMax;
  bool framesLogged_ = false;
};
ENGINE_DECLARE_ENUM(NUIParticle::SimulationSpace);

}  // namespace orlith
