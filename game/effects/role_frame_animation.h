// game/effects/role_frame_animation.h
#pragma once
// RoleFrameAnimation: a map figure drawn as a toolkit sprite whose name switches
// frame by frame. An animation is every record of the sprite's atlas whose name
// begins with the animation's name (prefix + action), in byte order (run10 comes
// before run2), played over a time once, looping, back and forth, or back and
// forth once. The lists are cached per component by name and never cleared.
// GateGuardBehaviour: an idle gate guard that, every 5 to 30 seconds, plays its
// idle action forward and back once. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/script/lua.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/tweener.h"

namespace orlith {

class RoleFrameAnimation final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(RoleFrameAnimation, engine::ScriptBehaviour)

 public:
  using Style = toolkit::Tweener::Style;

  bool pixelPerfect = true;

  void Play(const std::string& prefixName, const std::string& actionName, float time, Style style = Style::Once);
  void Play(const std::string& actionName, float time, Style style = Style::Once);
  void Stop();
  void RebuildSpriteList();
  bool IsPlay(const std::string& actionName) const { return _actionName == actionName; }

  float time() const { return _time; }
  // Keeps the relative place in the pass.
  void set_time(float v);
  const std::string& curAction() const { return _actionName; }
  toolkit::Sprite* sprite();
  float curTime() const { return _curTime; }

  // The script class "RoleFrameAnimation": the four Play forms (by count and
  // kinds), Stop, RebuildSpriteList, IsPlay, "__eq", pixelPerfect, time,
  // curAction and sprite. Called by the game's binding step.
  static void Register(lua_State* L);

 protected:
  void Update() override;

 private:
  void Build(const std::string& name);

  std::unique_ptr<std::unordered_map<std::string, std::vector<std::string>>> _actions;
  engine::Ref<toolkit::Sprite> _sprite;
  Style _style = Style::Once;
  std::string _prefixName;
  std::string _actionName;
  const std::vector<std::string>* _sprites = nullptr;  // into _actions
  float _time = 0;
  float _curTime = 0;
  int32_t _direction = 1;
};

class GateGuardBehaviour final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(GateGuardBehaviour, engine::ScriptBehaviour)

 public:
  int32_t npc = 2;
  engine::Ref<RoleFrameAnimation> anim;
  float idleTime = 0;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace orlith
