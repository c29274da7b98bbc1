// ui/graphics/ui_particle.h
#pragma once
// UIParticle: a particle emitter inside the canvas, a rich graphic that emits,
// simulates and draws its particles in its own vertex list, so effects sort and
// clip like any other canvas widget. Its value sources, particle record and shapes
// are the shared ones of orlith::particle. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/transform.h"
#include "ui/graphics/rich_graphic.h"
#include "ui/graphics/ui_particle_data.h"
#include "ui/graphics/ui_particle_emitter.h"
#include "ui/graphics/ui_particle_shape.h"
#include "ui/graphics/ui_particle_sim.h"

namespace orlith {

class UIParticle : public RichGraphic, public particle::Emitter {
  ENGINE_OBJECT(UIParticle, RichGraphic)

 public:
  using ShapeStyle = particle::ShapeStyle;
  using ValueStyle = particle::ValueStyle;
  using VarFloat = particle::VarFloat;
  using VarColor = particle::VarColor;
  using Particle = particle::Particle;
  using EmitShape = particle::EmitShape;

  UIParticle();

  // The class-wide generator of the random sources (clock-seeded on first use).
  static engine::SystemRandom& random() { return particle::OwnRandom(); }
  static float RandomFloat(float min, float max) { return particle::RandomFloat(random(), min, max); }
  // Never 0: no order for a sort.
  static int32_t SortParticles(const Particle& x, const Particle& y) { return particle::SortParticles(x, y); }

  engine::Transform* Relative() const { return mRelative.Live() ? mRelative.Get() : nullptr; }
  void set_Relative(engine::Transform* value);

  engine::Texture* texture() const override { return mTex.Live() ? mTex.Get() : nullptr; }
  void set_texture(engine::Ref<engine::Texture> texture) override;
  // Drawn as copies of this mesh when set; writing only stores.
  engine::Mesh* mesh() const { return mMesh.Live() ? mMesh.Get() : nullptr; }
  void set_mesh(engine::Ref<engine::Mesh> value) { mMesh = std::move(value); }
  UIFlip flip() const { return mFlip; }
  void set_flip(UIFlip value);
  // Mirrors the flip left to right without marking anything; with children also
  // each child's emitter, and so on down.
  void FlipHorizontal(bool withChild);
  // Rebuilds the UV table: one row of four corners per frame (the tiles, top-left
  // first, or the whole texture), laid by the flip, in page coordinates when packed;
  // every particle's frame is clamped into it.
  void GenUV();
  void OnPackTexture(int32_t texId, const Matrix2D& m2d) override;

  // Marks the vertices dirty and asks for a new UV table.
  void MarkVerticesDirty();

  // The controls; with children each then reaches the emitter of every direct
  // child object that has one (EachChild), and so on down.
  void Play(bool withChildren);
  void Pause(bool withChildren);
  // Living particles are kept and die off.
  void Stop(bool withChildren);
  void Replay(bool withChildren);
  void Clear(bool withChildren);
  // At most the room left; count <= 0 adds nothing. The children are asked for
  // the count as limited here.
  void Emit(int32_t count, bool withChildren);
  // `action` on the emitter of each direct child object, in child order, the child
  // count read again after each.
  template <class F>
  void EachChild(F&& action) {
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
      if (UIParticle* e = t->GetChild(i)->gameObject()->GetComponent<UIParticle>().Get()) action(*e);
    }
  }
  // One step of t seconds, at most once per frame (none outside a frame).
  void Simulate(float t, bool withChildren);
  // A new particle in relative space, drawn from the engine's shared generator.
  Particle GenParticle(float t);
  using Emitter::GenParticle;
  // Refreshes the space matrices and measures the emitter's movement.
  void CheckMove();
  // The late-frame step of every enabled emitter: Start on the first one, then
  // CheckMove and, unless paused, Simulate of the frame's delta (unscaled with
  // ignoreTimeScale).
  void LateUpdate();

  // Stored only.
  bool facing = true;
  bool isStretched = false;
  float lengthScale = 1;
  float speedScale = 0;

 protected:
  using RichGraphic::OnPopulateMesh;
  void OnPopulateMesh(RichVertexHelper& vh) override;
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  void Start();

  engine::Ref<engine::Texture> mTex;
  UIFlip mFlip = UIFlip::Nothing;
  engine::Ref<engine::Mesh> mMesh;
  engine::Ref<engine::Transform> mRelative;
  bool started_ = false;
  bool vertexLimitLogged_ = false;
};

}  // namespace orlith
