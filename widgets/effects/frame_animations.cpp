/*
 * Steps flip-books of sprites or textures, and swaps a sprite's name during a turn. For sprites,
 * Play gathers and sorts the frames, Update advances mIndex, and Finish resets the state, fades if
 * asked and ends in Report. For textures, both Play forms go through Played, which enables the
 * component; its end disables it again. In both flip-books the index names the frame to show next,
 * so the range checks come before the drawing.
 */
#include "widgets/effects/frame_animations.h"

#include <algorithm>
#include <cmath>

#include "core/system_extend.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/random.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/value.h"
#include "platform/toolkit/tweeners/tween_kinds.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(FrameAnimation, "Orlith.FrameAnimation", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(TextureAnimation, "Orlith.TextureAnimation", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(TurnSprite, "Orlith.TurnSprite", "Orlith.Widgets")
ENGINE_DEFINE_ENUM(FrameAnimation::Style, "Orlith.FrameAnimation.Style", "Orlith.Widgets",
                   {"Once", FrameAnimation::Style::Once}, {"Loop", FrameAnimation::Style::Loop},
                   {"PingPong", FrameAnimation::Style::PingPong},
                   {"PingPongOnce", FrameAnimation::Style::PingPongOnce},
                   {"Random", FrameAnimation::Style::Random})
ENGINE_DEFINE_ENUM(TextureAnimation::Style, "Orlith.TextureAnimation.Style", "Orlith.Widgets",
                   {"Once", TextureAnimation::Style::Once}, {"Repeat", TextureAnimation::Style::Repeat},
                   {"Loop", TextureAnimation::Style::Loop})

ENGINE_REFLECT(FrameAnimation) {
  r.Field("style", &FrameAnimation::style);
  r.Field("FPS", &FrameAnimation::FPS);
  r.Field("prefix", &FrameAnimation::prefix);
  r.Field("playOnAwake", &FrameAnimation::playOnAwake);
  r.Field("delay", &FrameAnimation::delay);
  r.Field("time", &FrameAnimation::time);
  r.Field("destroy", &FrameAnimation::destroy);
  r.Field("disappear", &FrameAnimation::disappear);
  r.Field("eventReceiver", &FrameAnimation::eventReceiver);
  r.Field("eventName", &FrameAnimation::eventName);
  r.Field("atlas", &FrameAnimation::atlas);
  r.Field("sprite", &FrameAnimation::sprite);
}

ENGINE_REFLECT(TextureAnimation) {
  r.Field("textures", &TextureAnimation::textures);
  r.Field("autoPlay", &TextureAnimation::autoPlay);
  r.Field("framePerSec", &TextureAnimation::framePerSec);
  r.Field("size", &TextureAnimation::size);
  r.Field("style", &TextureAnimation::style);
}

ENGINE_REFLECT(TurnSprite) {
  r.Field("sprite", &TurnSprite::sprite);
  r.Field("toSpName", &TurnSprite::toSpName);
  r.Field("lifeTime", &TurnSprite::lifeTime);
}

// ---- sprite frames

int32_t FrameAnimation::SortKey(const std::string& name) {
  // "run_012" gives "012", then "12", then 12. A name without "_" is parsed whole.
  const size_t cut = name.rfind('_');
  std::string_view tail(name);
  if (cut != std::string::npos) tail.remove_prefix(cut + 1);
  while (!tail.empty() && tail.front() == '0') tail.remove_prefix(1);
  return SystemExtend::ParseToInt(tail, 0);
}

toolkit::Sprite* FrameAnimation::Sprite() {
  if (!sprite) {
    sprite = GetComponent<toolkit::Sprite>();
    if (!sprite) sprite = gameObject()->AddComponent<toolkit::Sprite>();
  }
  return sprite.Get();
}

// Rebuilds the frame list from all atlases; an empty prefix takes every record. Each frame keeps
// its atlas position, so a null atlas is skipped without shifting the others.
void FrameAnimation::ApplySprites() {
  sprites.clear();
  for (size_t i = 0; i < atlas.size(); ++i) {
    const toolkit::Atlas* a = atlas[i].Get();
    if (!a) continue;
    for (const toolkit::SpriteData& record : a->spriteList()) {
      if (record.name.starts_with(prefix)) sprites.push_back({static_cast<int32_t>(i), record.name});
    }
  }
  if (sprites.empty()) return;
  // Sorting by number puts "a_2" before "a_10", which text order would not. Equal numbers keep the
  // order of atlases and records.
  std::stable_sort(sprites.begin(), sprites.end(), [](const SpriteName& x, const SpriteName& y) {
    return SortKey(x.spriteName) < SortKey(y.spriteName);
  });
  Show(sprites.front());
  // White also restores full alpha, which an earlier fade may have taken to 0.
  if (toolkit::Sprite* s = Sprite()) s->set_color(engine::Color::white);
}

void FrameAnimation::Show(const SpriteName& frame) {
  toolkit::Sprite* s = Sprite();
  // The atlas array may have shrunk since the frames were collected.
  if (!s || frame.index < 0 || static_cast<size_t>(frame.index) >= atlas.size()) return;
  s->set_atlas(atlas[static_cast<size_t>(frame.index)]);
  s->set_spriteName(frame.spriteName);
  // Comes last, so that the size follows the new frame.
  s->MakePixelPerfect();
}

// Does not reset: after Pause, the timers and mIndex go on from where they were. The other two
// forms call Reset first and so begin at frame 0.
void FrameAnimation::Play() {
  ApplySprites();
  if (sprites.empty()) {
    engine::Log::Warning("未找到sprite列表！");
    // Finish still reports, so with `destroy` set an empty list ends in the object's destruction.
    Finish();
    return;
  }
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  isPlay = true;
}

void FrameAnimation::Play(std::string newPrefix, float fps, Style newStyle, float newDelay,
                          std::vector<Ref<toolkit::Atlas>> newAtlas) {
  prefix = std::move(newPrefix);
  FPS = fps;
  style = newStyle;
  delay = newDelay;
  atlas = std::move(newAtlas);
  Reset();
  Play();
}

void FrameAnimation::Play(float newTime, float newDelay) {
  delay = newDelay;
  time = newTime;
  Reset();
  Play();
}

// Ends a run quietly: no fade, callback, message or destruction, unlike Finish.
void FrameAnimation::Stop() {
  Reset();
  if (atlas.empty() || sprites.empty()) return;
  if (toolkit::Sprite* s = Sprite()) {
    s->set_spriteName(sprites.front().spriteName);
    s->MakePixelPerfect();
  }
}

void FrameAnimation::Reset() {
  isPlay = false;
  mDelta = mTime = mDelay = 0;
  mIndex = 0;
  mDirection = 1;
  // Removes a fade left from an earlier run. Code that starts a new fade must therefore call Reset
  // first, or it would lose that fade.
  if (disappear && sprite) {
    if (Ref<toolkit::TweenAlpha> fade = sprite->GetComponent<toolkit::TweenAlpha>()) engine::Destroy(fade);
  }
}

void FrameAnimation::Start() {
  if (playOnAwake) Play();
}

void FrameAnimation::Update() {
  if (!isPlay) return;
  // The cap keeps a long hitch from using up the delay or the time limit in one go.
  const float step = std::min(engine::Time::deltaTime(), 0.4f);
  if (delay > mDelay) {
    mDelay += step;
    return;
  }
  const int32_t n = static_cast<int32_t>(sprites.size());
  // `!(FPS > 0)` also catches NaN and guards the division below. With no time limit, Loop,
  // PingPong and Random run until stopped or paused.
  if (n < 2 || !engine::Application::isPlaying() || !(FPS > 0) || (time > 0 && mTime >= time)) {
    Finish();
    return;
  }
  mDelta += step;
  if (time > 0) mTime += step;
  const float period = 1.0f / FPS;
  if (mDelta <= period) return;
  // At most one frame is shown per update and the surplus is carried over: at 10 FPS, an mDelta of
  // 0.25 shows one frame and leaves 0.15 for the next.
  mDelta -= period;

  // With 3 frames, Once shows 0 1 2 and finishes a period later, Loop shows 0 1 2 0 1 2, and
  // PingPong shows 0 1 2 2 1 0 0 1, each end twice. PingPongOnce finishes after the second 0.
  if (mIndex >= n) {
    switch (style) {
      case Style::PingPong:
      case Style::PingPongOnce:
        mDirection = -1;
        mIndex = n - 1;
        break;
      case Style::Once:
        Finish();
        return;
      case Style::Loop: mIndex = 0; break;
      case Style::Random: break;
    }
  } else if (mIndex < 0) {
    mIndex = 0;
    mDirection = 1;
    if (style == Style::PingPongOnce) {
      Finish();
      return;
    }
  }
  // Random keeps an index in range, so this holds for every style.
  Show(sprites[static_cast<size_t>(std::clamp(mIndex, 0, n - 1))]);
  if (style == Style::Random) {
    int32_t r = engine::Random::Range(0, n);
    // Avoids showing the same frame twice running: with 4 frames, a repeated 1 becomes 2 and a
    // repeated 3 becomes 2. At least two frames are certain here, so r - 1 is never negative.
    if (r == mIndex) r = r < n - 1 ? r + 1 : r - 1;
    mIndex = r;
  } else {
    mIndex += mDirection;
  }
}

void FrameAnimation::Finish() {
  // A routine cannot start on an inactive object: finish at once there.
  if (gameObject()->activeInHierarchy() && enabled()) {
    (void)StartCoroutine(Finishing());
    return;
  }
  Reset();
  if (disappear && sprite) toolkit::TweenAlpha::Begin(sprite->gameObject(), 0.3f, 0);
  Report();
}

engine::Routine FrameAnimation::Finishing() {
  // Before the wait, so isPlay is already false and Update cannot finish a second time during the
  // fade.
  Reset();
  if (disappear && sprite) {
    toolkit::TweenAlpha::Begin(sprite->gameObject(), 0.3f, 0);
    // Slightly longer than the 0.3 second fade, which thus ends before Report may destroy the
    // object.
    co_await engine::WaitForSeconds(0.35f);
  }
  Report();
}

// The callback or the message may destroy this component, hence the checks of `self` between the
// steps. `destroy` is read last, so the callback can clear it to keep the object.
void FrameAnimation::Report() {
  Ref<FrameAnimation> self(this);
  if (onFinished) onFinished(this);
  if (!self) return;
  if (eventReceiver && !eventName.empty()) {
    eventReceiver->SendMessage(eventName, engine::Value(self),
                               engine::SendMessageOptions::DontRequireReceiver);
  }
  if (self && destroy) engine::Destroy(gameObject());
}

// ---- texture flip-book

void TextureAnimation::Awake() {
  utx = GetComponent<toolkit::TextureWidget>();
  if (!utx) utx = gameObject()->AddComponent<toolkit::TextureWidget>();
}

void TextureAnimation::Start() {
  // A Play made before the first frame has switched it on: keep that.
  if (!switchedOn_) set_enabled(autoPlay);
}

void TextureAnimation::OnEnable() {
  if (textures.empty()) set_enabled(false);
}

void TextureAnimation::Played(Style s, int32_t fps) {
  style = s;
  framePerSec = fps;
  Reset();
  switchedOn_ = true;
  set_enabled(true);
}

// 10 textures in 3 seconds give 3.33, rounded up to 4 a second, so the run is shorter than asked.
// An empty list replaces the old one but starts nothing.
void TextureAnimation::Play(float runTime, Style s, std::vector<Ref<engine::Texture2D>> texs) {
  textures = std::move(texs);
  if (textures.empty()) return;
  // In 32 bits: 3 textures in 0.01 s give 300, not 301.
  const float fps = std::ceil(static_cast<float>(textures.size()) / std::max(runTime, 0.01f));
  Played(s, engine::Mathf::FloatToInt(fps));
}

void TextureAnimation::Play(int32_t fps, Style s, std::vector<Ref<engine::Texture2D>> texs) {
  textures = std::move(texs);
  if (textures.empty()) return;
  Played(s, fps);
}

void TextureAnimation::Reset() {
  index = 0;
  direction = 1;
  if (utx && !textures.empty()) utx->set_texture(Ref<engine::Texture>(textures.front().Get()));
}

// dt counts down to the next change. The update that brings it to 0 or below still returns, so the
// change comes one update later, and the overshoot is dropped.
void TextureAnimation::Update() {
  if (dt > 0) {
    dt -= engine::Time::deltaTime();
    return;
  }
  dt = 1.0f / static_cast<float>(framePerSec);
  const int32_t n = static_cast<int32_t>(textures.size());
  const auto end = [this] {
    // Disabled before the callback, so a Play made inside it stays switched on.
    set_enabled(false);
    if (onFinished) onFinished(this);
  };
  // With 3 textures, Once shows 0 1 2 and ends, Repeat starts over at 0, and Loop turns back: 0 1
  // 2 2 1 0 0 1. Only Loop sets a negative direction, so the first test ends a run whose style was
  // changed on the way back.
  if (direction < 0 && index < 0) {
    if (style != Style::Loop) return end();
    index = 0;
    direction = 1;
  } else if (direction > 0 && index >= n) {
    if (style == Style::Once) return end();
    if (style == Style::Loop) {
      index = n - 1;
      direction = -1;
    } else {
      index = 0;
      direction = 1;
    }
  }
  // With no textures, Loop has just set index to -1, which this test keeps out of the array.
  if (utx && index >= 0 && index < n) {
    utx->set_texture(Ref<engine::Texture>(textures[static_cast<size_t>(index)].Get()));
    if (size.sqrMagnitude() < 1e-10f) {
      utx->MakePixelPerfect();
    } else {
      // A size past the int range (or not a number) ends at the widget's minimum.
      utx->set_width(engine::Mathf::FloatToInt(size.x));
      utx->set_height(engine::Mathf::FloatToInt(size.y));
    }
  }
  index += direction;
}

// ---- sprite turn

TurnSprite* TurnSprite::Begin(toolkit::Sprite* s, const std::string& name, float lt) {
  if (!s || s->destroyed()) return nullptr;
  // An existing component is reused, so a second call replaces the name and the time limit instead
  // of adding a rival swap.
  Ref<TurnSprite> turn = s->GetComponent<TurnSprite>();
  if (!turn) turn = s->gameObject()->AddComponent<TurnSprite>();
  if (!turn) return nullptr;
  turn->sprite = Ref<toolkit::Sprite>(s);
  turn->mTrans = Ref<engine::Transform>(s->transform());
  turn->notTurn = true;
  turn->toSpName = name.empty() ? s->spriteName() : name;
  turn->lifeTime = lt;
  return turn.Get();
}

void TurnSprite::Start() {
  // Covers a component that was not set up through Begin; with no sprite to be found it removes
  // itself.
  if (!sprite) sprite = GetComponent<toolkit::Sprite>();
  if (!sprite) {
    engine::Destroy(this);
    return;
  }
  notTurn = true;
  mTrans = Ref<engine::Transform>(sprite->transform());
}

// While time is left, the swap waits as long as the y angle is above 90: a turn from 180 down to 0
// swaps on reaching 90. A lifeTime of 0 or less swaps at the first update.
void TurnSprite::Update() {
  if (lifeTime > 0) {
    lifeTime -= engine::Time::deltaTime();
    if (mTrans && notTurn && mTrans->localEulerAngles().y > 90.0f) return;
  }
  Turn();
}

void TurnSprite::Turn() {
  notTurn = false;
  if (sprite) sprite->set_spriteName(toSpName);
  engine::Destroy(this);
}

void TurnSprite::OnDestroy() {
  // Also covers destruction before the turn, so the sprite still ends with the new name; after
  // Turn it sets the same name again.
  if (sprite) sprite->set_spriteName(toSpName);
}

}  // namespace orlith
