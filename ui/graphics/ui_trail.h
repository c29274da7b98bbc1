// ui/graphics/ui_trail.h
#pragma once
// UITrail: a ribbon drawn behind the graphic's object as it moves. Points are
// recorded late each frame in a storage space (the parent of `relative`, else the
// world), age out after `lifeTime` seconds of scaled time, and are drawn as a strip
// whose width runs from startWidth at the head to endWidth at the tail and whose
// colour is the graphic's colour times the gradient (key 0 at the head, 1 at the
// tail). A straight run draws only its ends. Moves are read from the transform's
// change count, so other users of its changed flag are not disturbed. The first
// point is taken no earlier than two frames after enabling; without a texture (its
// own or a packed page) nothing is drawn. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/math/gradient.h"
#include "platform/engine/transform.h"
#include "ui/graphics/rich_graphic.h"

namespace orlith {

class UITrail : public RichGraphic {
  ENGINE_OBJECT(UITrail, RichGraphic)

 public:
  static constexpr int32_t START_FRAME_QTY = 2;

  struct Trail {
    engine::Vector3 position;
    engine::Vector3 vector;  // unit perpendicular of the segment ending here, in x-y
    float dis = 0;           // length of that segment
    float life = 1;
  };

  UITrail();

  engine::Texture* texture() const override { return mTex.Live() ? mTex.Get() : nullptr; }
  void set_texture(engine::Ref<engine::Texture> texture) override;
  UIFlip flip() const { return mFlip; }
  void set_flip(UIFlip value);
  engine::Transform* relative() const { return mRelative.Get(); }
  void set_relative(engine::Transform* value);
  const engine::Gradient& gradient() const { return mGradient; }
  void set_gradient(const engine::Gradient& value);
  // Writes below 0 store 0.
  float startWidth() const { return mStartWidth; }
  void set_startWidth(float value);
  float endWidth() const { return mEndWidth; }
  void set_endWidth(float value);
  float lifeTime() const { return mTime; }
  void set_lifeTime(float value);
  float minVertexDistance() const { return mMinVertexDis; }
  void set_minVertexDistance(float value);

  void Clear();
  const std::vector<Trail>& trails() const { return mTrails; }
  const Trail& head() const { return mTrail; }
  float listDistance() const { return mListDis; }

  // The late-frame step: age, record, mark (run for every enabled trail).
  void RecordFrame(float dt, int32_t frame);

 protected:
  using RichGraphic::OnPopulateMesh;
  void OnEnable() override;
  void OnDisable() override;
  void OnPopulateMesh(RichVertexHelper& vh) override;
  void ReleaseHeld() override;

 private:
  void GenUV();
  // A float setter's shared steps: below 0 stores 0, a change marks the vertices.
  void SetWidthLike(float& field, float value);
  // The storage space's parent, or null for the world.
  engine::Transform* StorageParent() const;

  engine::Ref<engine::Texture> mTex;
  UIFlip mFlip = UIFlip::Nothing;
  engine::Ref<engine::Transform> mRelative;
  engine::Gradient mGradient;
  float mStartWidth = 1;
  float mEndWidth = 1;
  float mTime = 5;
  float mMinVertexDis = 0.1f;
  engine::Vector2 mUV[4];
  int32_t mStartFrame = 0;
  std::vector<Trail> mTrails;
  float mListDis = 0;
  Trail mTrail;
  bool started_ = false;
  uint64_t seenChangeCount_ = 0;
};

}  // namespace orlith
