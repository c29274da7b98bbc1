/*
 * Animates a sprite by choosing a frame name from the elapsed share of a pass, and lets an idle
 * guard trigger such animations at random intervals. Play stores the request and Build finds or
 * makes the list of frame names; Update then moves the clock, applies the style and sets the name.
 * An empty action name means nothing is playing. If the atlas is not there yet, Update keeps
 * trying Build until it is.
 */
#include "game/effects/role_frame_animation.h"

#include <algorithm>
#include <cmath>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/random.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/bind.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(RoleFrameAnimation, "Orlith.RoleFrameAnimation", "Orlith.Game")
ENGINE_DEFINE_TYPE(GateGuardBehaviour, "Orlith.GateGuardBehaviour", "Orlith.Game")

ENGINE_REFLECT(RoleFrameAnimation) {
  r.Field("pixelPerfect", &RoleFrameAnimation::pixelPerfect);
  r.Property("time", &RoleFrameAnimation::time, &RoleFrameAnimation::set_time);
  r.Property("curAction", &RoleFrameAnimation::curAction);
  r.Property("sprite", &RoleFrameAnimation::sprite);
  r.Method("Stop", &RoleFrameAnimation::Stop);
  r.Method("RebuildSpriteList", &RoleFrameAnimation::RebuildSpriteList);
  r.Method("IsPlay", &RoleFrameAnimation::IsPlay);
}

ENGINE_REFLECT(GateGuardBehaviour) {
  r.Field("npc", &GateGuardBehaviour::npc);
  r.Field("anim", &GateGuardBehaviour::anim);
}

toolkit::Sprite* RoleFrameAnimation::sprite() {
  if (!_sprite) _sprite = GetComponent<toolkit::Sprite>();
  return _sprite.Get();
}

// The names must not refer to this component's own strings, such as the result of curAction,
// because Stop clears those before they are copied.
void RoleFrameAnimation::Play(const std::string& prefixName, const std::string& actionName, float t, Style style) {
  Stop();
  _prefixName = prefixName;
  _actionName = actionName;
  _time = t;
  _style = style;
  Build(prefixName + actionName);
  // Also when the atlas has not arrived: the step picks the frames up later.
  if (!_actionName.empty()) set_enabled(true);
}

void RoleFrameAnimation::Play(const std::string& actionName, float t, Style style) { Play({}, actionName, t, style); }

// Leaves the sprite on the frame it last showed; only the request and the clock are cleared.
void RoleFrameAnimation::Stop() {
  _prefixName.clear();
  _actionName.clear();
  _sprites = nullptr;
  _time = 0;
  _curTime = 0;
  _direction = 1;
  set_enabled(false);
}

void RoleFrameAnimation::RebuildSpriteList() { Build(_prefixName + _actionName); }

// Also enables the component, so a call to RebuildSpriteList can wake it. An empty name or a
// missing atlas changes nothing.
void RoleFrameAnimation::Build(const std::string& name) {
  if (name.empty()) return;
  toolkit::Sprite* s = sprite();
  if (!s || !s->atlas()) return;
  if (!_actions) _actions = std::make_unique<std::unordered_map<std::string, std::vector<std::string>>>();
  auto found = _actions->find(name);
  if (found == _actions->end()) {
    std::vector<std::string> names;
    for (const toolkit::SpriteData& record : s->atlas()->spriteList()) {
      // A plain prefix test: "hero_run" takes in "hero_run1" and "hero_run2", but "hero_running1"
      // as well. Action names in one atlas must therefore not begin with one another.
      if (record.name.starts_with(name)) names.push_back(record.name);
    }
    std::sort(names.begin(), names.end());
    // A list without a match is kept too, so the atlas is searched once per name.
    found = _actions->emplace(name, std::move(names)).first;
  }
  // Pointers to the values of an unordered_map survive later insertions and rehashing, but not the
  // erasing of their entry. Entries must stay while _sprites may point at them.
  _sprites = &found->second;
  if (_sprites->empty()) {
    s->set_spriteName({});
  } else {
    s->set_spriteName(_sprites->front());
    if (pixelPerfect) s->MakePixelPerfect();
  }
  set_enabled(true);
}

// At 0.5 of a pass of 2, a new time of 4 moves the clock to 1, still a quarter through. Zero or
// less holds the first frame.
void RoleFrameAnimation::set_time(float v) {
  if (v == _time) return;
  if (v > 0) {
    _curTime = _time > 0 ? _curTime * v / _time : 0;
    _time = v;
  } else {
    _time = 0;
    _curTime = 0;
  }
}

void RoleFrameAnimation::Update() {
  if (_actionName.empty()) return;
  _curTime += engine::Time::deltaTime() * static_cast<float>(_direction);
  if (_time > 0) {
    // The two turning cases of the ping-pong styles.
    const auto turn = [this] {
      if (_curTime >= _time) {
        _direction = -1;
        // Reflects the overshoot: with a time of 0.3, a clock at 0.35 turns back to 0.25.
        _curTime = _time - std::fmod(_curTime, _time);
      } else if (_direction == 0) {
        _direction = 1;
      }
    };
    switch (_style) {
      case Style::Loop:
        _direction = 1;
        if (_curTime >= _time) _curTime = std::fmod(_curTime, _time);
        break;
      case Style::PingPong:
        if (_curTime <= 0) {
          _direction = 1;
          // The same reflection at the start: -0.05 becomes 0.05.
          _curTime = std::fmod(std::fabs(_curTime), _time);
        } else {
          turn();
        }
        break;
      case Style::PingPongOnce:
        // The clock can come back to 0 only after the turn at the far end, or if it has not
        // advanced at all; either ends the pass.
        if (_curTime <= 0) {
          Stop();
          return;
        }
        turn();
        break;
      case Style::Once:
      default:
        _direction = 1;
        if (_curTime >= _time) {
          Stop();
          return;
        }
        break;
    }
  } else {
    _curTime = 0;
  }

  toolkit::Sprite* s = sprite();
  if (!s) return;
  if (!_sprites && s->atlas()) RebuildSpriteList();
  if (!_sprites || _sprites->empty()) return;
  const size_t count = _sprites->size();
  size_t index = 0;
  if (_time > 0) {
    // With 4 frames and a time of 0.3, a clock at 0.2 gives 2.67 and so frame 2. A clock at
    // exactly 0.3 gives 4, which the remainder wraps to 0 to stay inside the list.
    const float at = engine::Mathf::Clamp01(_curTime / _time) * static_cast<float>(count);
    index = static_cast<size_t>(std::floor(at)) % count;
  }
  const std::string& name = (*_sprites)[index];
  // Setting the name only on a change also limits the pixel-perfect resize to real frame switches.
  if (s->spriteName() != name) {
    s->set_spriteName(name);
    if (pixelPerfect) s->MakePixelPerfect();
  }
}

namespace {

using Style = RoleFrameAnimation::Style;

// The four script forms, told apart by count and strict kinds.
void PlayAT(RoleFrameAnimation* self, std::string action, float t) { self->Play(action, t); }
// The number is cast unchecked; one that matches no case in Update runs as Once.
void PlayATS(RoleFrameAnimation* self, std::string action, float t, int32_t style) {
  self->Play(action, t, static_cast<Style>(style));
}
void PlayPAT(RoleFrameAnimation* self, std::string prefix, std::string action, float t) {
  self->Play(prefix, action, t);
}
void PlayPATS(RoleFrameAnimation* self, std::string prefix, std::string action, float t, int32_t style) {
  self->Play(prefix, action, t, static_cast<Style>(style));
}

}  // namespace

void RoleFrameAnimation::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType());
  // Bound here by hand because Play is overloaded, so its bare name does not pick out one
  // function.
  r.Function<script::Overloads<&PlayAT, &PlayATS, &PlayPAT, &PlayPATS>>("Play");
  r.Metamethod("__eq", &script::ObjectEquals);
  r.EndClass();
}

// ---- gate guard

void GateGuardBehaviour::Start() {
  // A random first wait keeps guards that start together from moving in step.
  idleTime = engine::Random::Range(5.0f, 30.0f);
  if (!anim) anim = GetComponent<RoleFrameAnimation>();
}

void GateGuardBehaviour::Update() {
  if (idleTime > 0) {
    idleTime -= engine::Time::deltaTime();
    return;
  }
  // Drawn before playing, so the wait runs from the start of the action. There and back takes
  // about 0.6 s, well inside the shortest wait of 5 s. For npc 2 the frames begin with
  // "npc_2_idle".
  idleTime = engine::Random::Range(5.0f, 30.0f);
  if (anim) anim->Play("npc_" + std::to_string(npc) + "_idle", 0.3f, Style::PingPongOnce);
}

}  // namespace orlith
