// widgets/effects/frame_animations.h
#pragma once
// Components that change what a widget shows over time:
//   FrameAnimation: a flip-book of atlas sprites on a toolkit sprite, the frames
//     being every record whose name begins with a prefix, ordered by the number
//     after the last "_"; five styles; at the end an optional fade, a callback, a
//     message and the object's destruction.
//   TextureAnimation: an array of textures on a texture widget at a frame rate.
//   TurnSprite: swaps a sprite's name once its transform has turned past 90
//     degrees about the vertical axis, or when a time limit runs out.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/routine.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/sprites.h"

namespace orlith {

class FrameAnimation final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(FrameAnimation, engine::ScriptBehaviour)

 public:
  enum class Style : int32_t { Once = 0, Loop = 1, PingPong = 2, PingPongOnce = 3, Random = 4 };
  struct SpriteName {
    int32_t index = 0;  // position of the atlas in `atlas`
    std::string spriteName;
  };

  Style style = Style::Once;
  float FPS = 30;
  std::string prefix;
  bool playOnAwake = false;
  float delay = 0;
  float time = 0;  // 0 or less: no limit
  bool destroy = true;
  bool disappear = false;
  std::function<void(FrameAnimation*)> onFinished;
  engine::Ref<engine::GameObject> eventReceiver;
  std::string eventName;
  std::vector<engine::Ref<toolkit::Atlas>> atlas;
  engine::Ref<toolkit::Sprite> sprite;
  std::vector<SpriteName> sprites;
  bool isPlay = false;
  float mDelta = 0;
  float mTime = 0;
  int32_t mIndex = 0;
  int32_t mDirection = 1;
  float mDelay = 0;

  // The own sprite, added when missing.
  toolkit::Sprite* Sprite();
  bool IsPlay() const { return isPlay; }

  void Play();
  void Play(std::string prefix, float fps, Style style, float delay, std::vector<engine::Ref<toolkit::Atlas>> atlas);
  void Play(float time, float delay);
  void Pause() { isPlay = false; }
  void Stop();
  void Reset();
  void ApplySprites();

  // The number after the last "_" (leading zeros dropped), 0 when there is none.
  static int32_t SortKey(const std::string& name);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Finish();
  engine::Routine Finishing();
  void Report();
  void Show(const SpriteName& frame);
};

class TextureAnimation final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(TextureAnimation, engine::ScriptBehaviour)

 public:
  enum class Style : int32_t { Once = 0, Repeat = 1, Loop = 2 };

  std::vector<engine::Ref<engine::Texture2D>> textures;
  bool autoPlay = false;
  int32_t framePerSec = 12;
  engine::Vector2 size{};  // (0, 0): pixel-perfect instead
  Style style = Style::Once;
  std::function<void(TextureAnimation*)> onFinished;
  engine::Ref<toolkit::TextureWidget> utx;
  int32_t index = 0;
  int32_t direction = 1;
  float dt = 0;

  // A run of about `time` seconds: ceil(count / max(time, 0.01)) frames a second.
  void Play(float time, Style style, std::vector<engine::Ref<engine::Texture2D>> texs);
  void Play(int32_t framePerSec, Style style, std::vector<engine::Ref<engine::Texture2D>> texs);
  void Reset();

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Played(Style s, int32_t fps);
  bool switchedOn_ = false;  // a Play before the first frame keeps it on
};

class TurnSprite final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(TurnSprite, engine::ScriptBehaviour)

 public:
  engine::Ref<toolkit::Sprite> sprite;
  engine::Ref<engine::Transform> mTrans;
  std::string toSpName;
  bool notTurn = true;
  float lifeTime = 0;

  // None when the sprite does not exist; an empty name keeps the sprite's own.
  static TurnSprite* Begin(toolkit::Sprite* sprite, const std::string& toSpName, float lt);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Turn();
};

ENGINE_DECLARE_ENUM(FrameAnimation::Style);
ENGINE_DECLARE_ENUM(TextureAnimation::Style);

}  // namespace orlith
