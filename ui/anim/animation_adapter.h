// ui/anim/animation_adapter.h
#pragma once
// AnimationAdapter: the abstract component through which windows, pages and script
// components play their show and hide animations without knowing what drives them.
// It fixes what every implementation shares: the play flags, the time-out (never
// under one second) and the finish callback; the concrete adapter keeps the play
// state. Main thread only.

#include <cstdint>
#include <string_view>

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/routine.h"
#include "platform/script/lua.h"
#include "platform/script/reference.h"

namespace orlith {

class AnimationAdapter : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(AnimationAdapter, engine::ScriptBehaviour)

 public:
  enum class PlayTag : uint32_t {
    None = 0,
    CanForward = 1,
    CanReverse = 2,
    PlayActive = 4,
    ReverseInactive = 8,
  };

  PlayTag mPlayTag = static_cast<PlayTag>(3);
  float mTimeOut = 5;
  // Real time since start-up at which the current play times out; 0 when idle.
  float mEndTime = 0;
  Callback<void(AnimationAdapter*)> onFinished;

  float timeout() const { return mTimeOut; }
  void set_timeout(float seconds) { mTimeOut = seconds < 1 ? 1 : seconds; }
  bool canForward() const { return Has(PlayTag::CanForward); }
  void set_canForward(bool on) { Set(PlayTag::CanForward, on); }
  bool canReverse() const { return Has(PlayTag::CanReverse); }
  void set_canReverse(bool on) { Set(PlayTag::CanReverse, on); }
  bool playActive() const { return Has(PlayTag::PlayActive); }
  void set_playActive(bool on) { Set(PlayTag::PlayActive, on); }
  bool reverseInactive() const { return Has(PlayTag::ReverseInactive); }
  void set_reverseInactive(bool on) { Set(PlayTag::ReverseInactive, on); }

  // Waits while isPlaying, reading it at every step from the first on: an adapter
  // that is not playing ends it at once, taking no frame. A destroyed adapter ends it.
  engine::Routine WaitCoroutine();

  // Makes onFinished call this Lua function with the adapter (one hold taken by the
  // caller); null clears it. The function is released when replaced, cleared or
  // when the adapter goes.
  void SetLuaFinished(script::LuaFunctionPtr function);
  const script::LuaFunctionPtr& luaFinished() const { return luaFinished_; }

  // The script class "AnimationAdapter": "Reset", "Play", "PlayReverse", "Pause",
  // "Stop", "IsPlaying", "IsPause", "WaitCoroutine"; "onFinished", "timeout",
  // "canForward", "canReverse", "playActive", "reverseInactive" (read and write),
  // "isForward", "isPlaying", "isPause" (read only). Entered through the class step.
  static void Register(lua_State* L);

  // ---- the implementation's slots, in order
  virtual bool isForward() const = 0;
  virtual void Reset() = 0;
  virtual void Play() = 0;
  virtual void PlayReverse() {}
  virtual void Play(int32_t index, bool forward);
  virtual void Play(std::string_view name, bool forward);
  virtual void Pause() = 0;
  virtual void Pause(int32_t index);
  virtual void Pause(std::string_view name);
  virtual void Stop() = 0;
  virtual void Stop(int32_t index);
  virtual void Stop(std::string_view name);
  virtual bool isPlaying() const = 0;
  virtual bool IsPlaying(int32_t index) const;
  virtual bool IsPlaying(std::string_view name) const;
  virtual bool isPause() const = 0;
  virtual bool IsPause(int32_t index) const;
  virtual bool IsPause(std::string_view name) const;

 protected:
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  script::LuaFunctionPtr luaFinished_;
  bool Has(PlayTag bit) const { return (static_cast<uint32_t>(mPlayTag) & static_cast<uint32_t>(bit)) != 0; }
  void Set(PlayTag bit, bool on) {
    uint32_t v = static_cast<uint32_t>(mPlayTag);
    v = on ? (v | static_cast<uint32_t>(bit)) : (v & ~static_cast<uint32_t>(bit));
    mPlayTag = static_cast<PlayTag>(v);
  }
};

ENGINE_DECLARE_ENUM(AnimationAdapter::PlayTag);

}  // namespace orlith
