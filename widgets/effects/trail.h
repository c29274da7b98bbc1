// widgets/effects/trail.h
#pragma once
// NUITrail: a ribbon behind the widget's object as it moves. After each frame's
// updates it ages its points (life time mTime, scaled time) and records the object's
// position in the recording space (the parent of Relative, else the world) once it
// is MinVertexDistance from the last point; the fill draws a strip from the oldest
// point to the current position, EndWidth to StartWidth wide, coloured by the
// gradient, one image stretched along it. Moves are read from the transform's change
// count, so other readers of its changed flag keep theirs. At most kMaxPoints points
// are kept; a new one beyond expires the oldest. Scripts know it as "UITrail".
// Main thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math/gradient.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/rich_widget.h"
#include "widgets/effects/effect_flip.h"

struct lua_State;

namespace orlith {

class NUITrail final : public toolkit::RichWidget {
  ENGINE_SCRIPT(NUITrail, toolkit::RichWidget)

 public:
  static constexpr int32_t START_FRAME_QTY = 2;
  // Four vertices a point stay below a panel's 65,000.
  static constexpr size_t kMaxPoints = 16000;

  struct Trail {
    engine::Vector3 position;
    engine::Vector3 vector;  // unit normal of the segment ending here, in x-y (or zero)
    float dis = 0;           // length of that segment
    float life = 1;
  };

  engine::Ref<engine::Object> mRes;
  std::string mSpriteName;
  engine::Ref<engine::Shader> mShader;
  UIEffectFlip mFlip = UIEffectFlip::Nothing;
  engine::Ref<engine::Transform> mRelative;
  engine::Gradient mGradient;
  float mStartWidth = 1;
  float mEndWidth = 1;
  float mTime = 5;
  float mMinVertexDis = 0.1f;
  bool isActualBounds = false;
  engine::Vector3 mPosMin, mPosMax;
  engine::Rect mUVRegion{0, 0, 1, 1};
  std::optional<std::array<engine::Vector2, 4>> mUV;
  int32_t startFrame = 0;
  std::deque<Trail> trails;
  float listDis = 0;
  Trail trail;

  const engine::Ref<engine::Object>& res() const { return mRes; }
  void set_res(engine::Ref<engine::Object> value);
  const std::string& spriteName() const { return mSpriteName; }
  void set_spriteName(std::string value);
  UIEffectFlip flip() const { return mFlip; }
  void set_flip(UIEffectFlip value);
  const engine::Ref<engine::Transform>& Relative() const { return mRelative; }
  void set_Relative(engine::Ref<engine::Transform> value);
  float StartWidth() const { return mStartWidth; }
  void set_StartWidth(float v) { SetNonNegative(mStartWidth, v); }
  float EndWidth() const { return mEndWidth; }
  void set_EndWidth(float v) { SetNonNegative(mEndWidth, v); }
  float LifeTime() const { return mTime; }
  void set_LifeTime(float v) { SetNonNegative(mTime, v); }
  float MinVertexDistance() const { return mMinVertexDis; }
  void set_MinVertexDistance(float v) { SetNonNegative(mMinVertexDis, v); }

  void Clear();
  void GenUV();
  // The recording step (the engine's late update).
  void Record();

  bool canBeAnchored() const override { return false; }
  const Corners& localCorners() const override;
  const Corners& worldCorners() const override;
  engine::Ref<engine::Texture> texture() const override;
  engine::Ref<engine::Material> material() const override;
  void set_material(engine::Ref<engine::Material> m) override;
  void set_mainTexture(engine::Ref<engine::Texture> t) override;
  engine::Ref<engine::Shader> shader() const override;
  void set_shader(engine::Ref<engine::Shader> s) override;
  void OnPackChanged() override;
  engine::Rect GetUVRegion() const override { return mUVRegion; }
  void OnFill(toolkit::UIGeometry& g) override;

  static void Register(lua_State* L);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void LateUpdate() override { Record(); }
  void ReleaseHeld() override;

 private:
  void SetNonNegative(float& field, float value);
  // The parent of Relative when both are live, else null (world space).
  engine::Transform* RecordingParent() const;
  // The oldest point goes; its length moves to the point after it.
  void ExpireAt(size_t i);
  // Takes the new look: straight into a draw call it has alone, else a re-batch.
  void LookChanged(bool texture);
  uint64_t seenChangeCount_ = 0;
  mutable Corners actualCorners_{};
};

}  // namespace orlith
