#include "components/toolkit/toolkit_lua_effect.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/effects/tween_begin.h"
#include "components/extend/lua_base_extend.h"
#include "core/engine_extend.h"
#include "host/lua/toolkit_finish_entry.h"
#include "platform/engine/animation.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/script/checks.h"
#include "platform/script/delegate_registry.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"
#include "platform/toolkit/controls/typewriter_effect.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/scroll/springs.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/animation_player.h"
#include "platform/toolkit/widget.h"
#include "widgets/effects/frame_animations.h"
#include "widgets/effects/sprite_timer.h"
#include "widgets/effects/widget_effects.h"
#include "widgets/effects/tweens.h"
#include "widgets/layout/binders.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

namespace {

using toolkit::Tweener;

// The scene object of a live scene object or component; none for anything else,
// destroyed objects included.
engine::GameObject* Target(lua_State* L, int index) {
  return script::ToObject(L, index) ? LuaBaseExtend::GetGo(L, index) : nullptr;
}

float OptNumber(lua_State* L, int index, float otherwise) {
  return lua_gettop(L) >= index ? static_cast<float>(script::CheckNumber(L, index)) : otherwise;
}

// ---- transitions: (target [, duration [, delay]])

enum class Shown { Always, OnlyWhenActiveSelf };

template <Shown When, auto Begin, bool Show>
int Transition(lua_State* L) {
  if (lua_gettop(L) < 1) return 0;
  engine::GameObject* go = Target(L, 1);
  if (!go) return 0;
  if (When == Shown::OnlyWhenActiveSelf && !go->activeSelf()) return 0;
  Begin(go, Show, OptNumber(L, 2, 0), OptNumber(L, 3, 0));
  return 0;
}

void ScaleBegin(engine::GameObject* go, bool in, float duration, float delay) {
  ToolkitLuaEffect::ScaleIO(go, in, duration, delay);
}

// ---- tweens: (target, duration, value [, delay]); the delay is read at the
// tweener's first step, so it is set after the start.

engine::Vector3 ReadVector3(lua_State* L, int i) { return script::CheckVector3(L, i); }
engine::Quaternion ReadRotation(lua_State* L, int i) {
  // The angles are degrees, which Euler takes as they are.
  return engine::Quaternion::Euler(script::CheckVector3(L, i));
}
float ReadFloat(lua_State* L, int i) { return static_cast<float>(script::CheckNumber(L, i)); }

toolkit::TweenPosition* BeginPosition(engine::GameObject* go, float d, engine::Vector3 v) {
  return toolkit::TweenPosition::Begin(go, d, v);
}

template <auto Read, auto Begin>
int Tween(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 3) return 0;
  engine::GameObject* go = Target(L, 1);
  if (!go) return 0;
  const float duration = ReadFloat(L, 2);
  Tweener* tweener = Begin(go, duration, Read(L, 3));
  if (!tweener) return 0;
  tweener->delay = OptNumber(L, 4, 0);
  script::PushObject(L, tweener);
  return 1;
}

// ---- one-off functions

int ResetToInit(lua_State* L) {
  if (lua_gettop(L) != 1) return 0;
  if (Tweener* t = LuaBaseExtend::GetCmp<Tweener>(L, 1)) ToolkitExtend::ResetToInit(t, true);
  return 0;
}

int SpriteTrun(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) return 0;
  toolkit::Sprite* sprite = LuaBaseExtend::GetCmp<toolkit::Sprite>(L, 1);
  if (!sprite) return 0;
  const std::optional<std::string_view> name = script::CheckStringOrNil(L, 2);
  TurnSprite::Begin(sprite, std::string(name.value_or(std::string_view())), OptNumber(L, 3, 0.2f));
  return 0;
}

int TweenClear(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1) return 0;
  engine::Object* raw = script::ToRawObject(L, 1);
  if (!engine::Cast<engine::GameObject>(raw) && !engine::Cast<engine::Component>(raw)) {
    script::RaiseError(L, "EF.TweenClear: the first argument must be a GameObject or a Component, got " +
                              std::string(lua_typename(L, lua_type(L, 1))));
  }
  engine::GameObject* go = Target(L, 1);
  if (!go) return 0;
  const bool destroy = n >= 2 && script::CheckBoolean(L, 2);
  std::vector<engine::Ref<Tweener>> tweeners;
  go->GetComponents(tweeners);
  for (const engine::Ref<Tweener>& t : tweeners) {
    if (!t.Live()) continue;
    if (destroy) {
      EngineExtend::Destruct(t.Raw());
    } else {
      t->set_enabled(false);
    }
  }
  return 0;
}

int PlayAni(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) script::RaiseError(L, "PlayAnim requires at least 2 params");
  engine::Object* o = script::ToObject(L, 1);
  engine::Animation* animation = engine::Cast<engine::Animation>(o);
  engine::Animator* animator = animation ? nullptr : engine::Cast<engine::Animator>(o);
  if (!animation && !animator) {
    engine::GameObject* go = engine::Cast<engine::GameObject>(o);
    if (!go) {
      if (auto* c = engine::Cast<engine::Component>(o)) go = c->gameObject();
    }
    if (!go) script::RaiseError(L, "PlayAnim first arg must be Animation/Animator/GameObject/Component");
    animation = go->GetComponent<engine::Animation>().Get();
    if (!animation) animator = go->GetComponent<engine::Animator>().Get();
  }
  const std::string clip(script::CheckString(L, 2));
  const auto direction = static_cast<toolkit::AnimationPlayer::Direction>(n >= 3 ? script::CheckInteger(L, 3) : 1);
  const auto enable = static_cast<toolkit::AnimationPlayer::EnableCondition>(n >= 4 ? script::CheckInteger(L, 4) : 0);
  const auto disable = static_cast<toolkit::AnimationPlayer::DisableCondition>(n >= 5 ? script::CheckInteger(L, 5) : 0);
  toolkit::AnimationPlayer* player = nullptr;
  if (animation) {
    player = toolkit::AnimationPlayer::Play(animation, clip, direction, enable, disable);
  } else if (animator) {
    player = toolkit::AnimationPlayer::Play(animator, clip, direction, enable, disable);
  } else {
    return 0;
  }
  lua_pushboolean(L, player != nullptr);
  return 1;
}

int AniIsPlaying(lua_State* L) {
  if (lua_gettop(L) != 1) return 0;
  const toolkit::AnimationPlayer* player = LuaBaseExtend::GetCmp<toolkit::AnimationPlayer>(L, 1);
  lua_pushboolean(L, player && player->isPlaying());
  return 1;
}

int PlayFrame(lua_State* L) {
  if (lua_gettop(L) < 2) script::RaiseError(L, "PlayFrameAnimation requires at least 2 params");
  FrameAnimation* frames = LuaBaseExtend::GetCmp<FrameAnimation>(L, 1);
  if (!frames) script::RaiseError(L, "PlayFrameAnimation first arg must be GameObject/Component");
  frames->Play(ReadFloat(L, 2), 0);
  return 0;
}

int MoveScrollViewTo(lua_State* L) {
  if (lua_gettop(L) != 3) return 0;
  toolkit::ScrollView* view = LuaBaseExtend::GetCmp<toolkit::ScrollView>(L, 1);
  if (!view) return 0;
  ToolkitExtend::MoveTo(view, script::CheckVector3(L, 2), script::CheckBoolean(L, 3));
  return 0;
}

int SpringPosBegin(lua_State* L) {
  if (lua_gettop(L) != 3) return 0;
  engine::GameObject* go = Target(L, 1);
  if (!go) return 0;
  toolkit::SpringPosition::Begin(go, script::CheckVector3(L, 2), ReadFloat(L, 3));
  return 0;
}

int TypeText(lua_State* L) {
  if (lua_gettop(L) != 2) return 0;
  toolkit::TypewriterEffect* typer = LuaBaseExtend::GetCmp<toolkit::TypewriterEffect>(L, 1);
  if (!typer) return 0;
  typer->ResetToBeginning(std::string(script::CheckString(L, 2)));
  return 0;
}

int TimerBegin(lua_State* L) {
  if (lua_gettop(L) < 2) return 0;
  toolkit::Sprite* sprite = LuaBaseExtend::GetCmp<toolkit::Sprite>(L, 1);
  if (!sprite) return 0;
  NUISpriteTimer::Begin(sprite, ReadFloat(L, 2), OptNumber(L, 3, 0));
  return 0;
}

int ShadowCast(lua_State* L) {
  if (lua_gettop(L) < 2) return 0;
  toolkit::Widget* widget = LuaBaseExtend::GetCmp<toolkit::Widget>(L, 1);
  if (!widget) return 0;
  WidgetShadow::Cast(widget, ReadFloat(L, 2), 0);
  return 0;
}

int BindMinDistance(lua_State* L) {
  if (lua_gettop(L) != 3) return 0;
  engine::GameObject* other = Target(L, 2);
  BindMinDis* bind = other ? LuaBaseExtend::GetOrAddCmp<BindMinDis>(L, 1) : nullptr;
  if (!bind) return 0;
  bind->Bind(other->transform(), ReadFloat(L, 3));
  return 0;
}

// ---- binders

// Every object below `root` (depth first, children in order, root excluded).
void ForEachBelow(engine::Transform* root, const std::function<void(engine::GameObject*)>& fn) {
  for (int i = 0; i < root->childCount(); ++i) {
    engine::Transform* child = root->GetChild(i);
    fn(child->gameObject());
    ForEachBelow(child, fn);
  }
}

int SetBindWidgetColor(lua_State* L) {
  if (lua_gettop(L) < 2) return 0;
  if (lua_type(L, 2) == LUA_TBOOLEAN) {
    const bool force = lua_toboolean(L, 2) != 0;
    toolkit::Widget* source = LuaBaseExtend::GetCmp<toolkit::Widget>(L, 1);
    if (!source) return 0;
    ForEachBelow(source->transform(), [&](engine::GameObject* go) {
      toolkit::Widget* w = go->GetComponent<toolkit::Widget>().Get();
      if (!w) return;
      engine::Ref<BindWidgetColor> bind = go->GetComponent<BindWidgetColor>();
      if (!bind.Live()) {
        bind = go->AddComponent<BindWidgetColor>();
        if (bind.Live()) bind->set_Bind(engine::Ref<toolkit::Widget>(source));
      } else if (force) {
        bind->set_Bind(engine::Ref<toolkit::Widget>(source));
      }
    });
    return 0;
  }
  engine::Object* value = script::ToObject(L, 2);
  auto* widget = engine::Cast<toolkit::Widget>(value);
  if (!widget && value) return 0;  // neither a widget nor nil
  if (!widget && !lua_isnil(L, 2) && !script::IsObjectUserdata(L, 2)) return 0;
  if (BindWidgetColor* bind = LuaBaseExtend::GetOrAddCmp<BindWidgetColor>(L, 1)) bind->set_Bind(engine::Ref<toolkit::Widget>(widget));
  return 0;
}

int SetBindWidgetDepth(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) return 0;
  BindWidgetDepth* bind = LuaBaseExtend::GetOrAddCmp<BindWidgetDepth>(L, 1);
  if (!bind) return 0;
  int sourceAt = 2;
  int32_t offset = 0;
  if (lua_type(L, 2) == LUA_TNUMBER) {
    offset = script::CheckInteger(L, 2);
    sourceAt = 3;
  } else if (n >= 3) {
    offset = script::CheckInteger(L, 3);
  }
  // A widget, or the object of a scene object or component: its depth binder when
  // it has one, else its widget.
  engine::Object* o = script::ToObject(L, sourceAt);
  toolkit::Widget* widget = engine::Cast<toolkit::Widget>(o);
  BindWidgetDepth* followed = nullptr;
  if (widget) {
    followed = widget->GetComponent<BindWidgetDepth>().Get();
  } else if (engine::GameObject* go = o ? Target(L, sourceAt) : nullptr) {
    followed = go->GetComponent<BindWidgetDepth>().Get();
    if (!followed) widget = go->GetComponent<toolkit::Widget>().Get();
  }
  if (followed && followed != bind) {
    bind->Bind(followed->bind.Get(), n == 2 ? followed->depthOffset : offset);
  } else {
    bind->Bind(widget, offset);
  }
  return 0;
}

int SetBindRectCorner(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) return 0;
  BindRectCorner* bind = LuaBaseExtend::GetOrAddCmp<BindRectCorner>(L, 1);
  if (!bind) return 0;
  bind->rect = engine::Ref<toolkit::RectBase>(LuaBaseExtend::GetCmp<toolkit::RectBase>(L, 2));
  if (n >= 3) bind->offset = ReadFloat(L, 3);
  if (n >= 4) bind->dre = script::CheckInteger(L, 4);
  bind->MarkAsChanged();
  return 0;
}

// ---- clip moves

// The panel's clip-move callback type, as the script delegate factory makes it.
using ClipMoveCallback = script::Callback<"toolkit_Panel_ClipMove", void(toolkit::Panel*)>;

// A panel's list is by id: each subscription keeps its callback beside its id.
struct ClipMoveHold {
  ClipMoveCallback callback;
  int id = 0;
};
struct PanelHolds {
  engine::Ref<toolkit::Panel> panel;
  std::vector<ClipMoveHold> holds;
};

std::vector<PanelHolds>& AllHolds() {
  static std::vector<PanelHolds> all;
  return all;
}

// The holds of a live panel; those of panels gone are dropped first.
std::vector<ClipMoveHold>& HoldsOf(toolkit::Panel* panel) {
  std::vector<PanelHolds>& all = AllHolds();
  std::erase_if(all, [](const PanelHolds& p) { return !p.panel.Live(); });
  auto it = std::find_if(all.begin(), all.end(), [panel](const PanelHolds& p) { return p.panel.Get() == panel; });
  if (it != all.end()) return it->holds;
  all.push_back({engine::Ref<toolkit::Panel>(panel), {}});
  return all.back().holds;
}

int OnClipMoveAdd(lua_State* L) {
  if (lua_gettop(L) != 2) return 0;
  toolkit::Panel* panel = LuaBaseExtend::GetCmp<toolkit::Panel>(L, 1);
  if (!panel) return 0;
  ClipMoveCallback callback = script::Convert<ClipMoveCallback>::Check(L, 2);
  if (!callback) return 0;
  const int id = panel->AddClipMove([callback](toolkit::Panel* p) { callback(p); });
  HoldsOf(panel).push_back({std::move(callback), id});
  return 0;
}

int OnClipMoveRemove(lua_State* L) {
  if (lua_gettop(L) != 2) return 0;
  toolkit::Panel* panel = LuaBaseExtend::GetCmp<toolkit::Panel>(L, 1);
  if (!panel) return 0;
  const ClipMoveCallback what = script::Convert<ClipMoveCallback>::Check(L, 2);
  if (!what) return 0;
  std::vector<ClipMoveHold>& holds = HoldsOf(panel);
  for (auto it = holds.begin(); it != holds.end(); ++it) {
    // Each hold is one entry: taking out an equal one leaves none, and releases
    // one hold of its function.
    if (script::RemoveDelegate(it->callback, what)) continue;
    panel->RemoveClipMove(it->id);
    holds.erase(it);
    break;
  }
  return 0;
}

int GetOnTweenOut(lua_State* L) {
  PushFinishEntry(L, ToolkitLuaEffect::_OnTweenOut);
  return 1;
}

}  // namespace

void ToolkitLuaEffect::OnTweenOut() {
  Tweener* t = Tweener::current;
  if (!t || t->destroyed() || t->tweenFactor() > 0) return;
  if (engine::GameObject* go = t->gameObject()) go->SetActive(false);
}

toolkit::TweenScale* ToolkitLuaEffect::ScaleIO(engine::GameObject* go, bool in, float duration, float delay) {
  toolkit::TweenScale* tweener = TweenBegin<toolkit::TweenScale>(go, duration, delay);
  if (!tweener) return nullptr;
  if (!tweener->ContainsOnFinished(_OnTweenOut)) tweener->AddOnFinished(_OnTweenOut);
  if (duration > 0) {
    if (in) {
      if (!go->activeInHierarchy()) {
        tweener->set_tweenFactor(0);
        tweener->Sample(0, false);
        go->SetActive(true);
      }
      tweener->PlayForward();
    } else if (go->activeInHierarchy()) {
      tweener->PlayReverse();
    } else {
      tweener->set_tweenFactor(0);
      tweener->Sample(0, true);
      tweener->set_enabled(false);
      go->SetActive(false);
    }
    return tweener;
  }
  const float end = in ? 1.0f : 0.0f;
  tweener->set_tweenFactor(end);
  tweener->Sample(end, true);
  tweener->set_enabled(false);
  go->SetActive(in);
  return tweener;
}

void ToolkitLuaEffect::Register(lua_State* L) {
  script::Registrar r(L);
  if (!r.ReopenClass("EF")) r.BeginStaticLib("EF");
  r.Function("GetOnTweenOut", &GetOnTweenOut);
  r.Function("FadeIn", &Transition<Shown::Always, &TweenFade::Begin, true>);
  r.Function("FadeOut", &Transition<Shown::OnlyWhenActiveSelf, &TweenFade::Begin, false>);
  r.Function("MoveIn", &Transition<Shown::Always, &TweenMove::Begin, true>);
  r.Function("MoveOut", &Transition<Shown::OnlyWhenActiveSelf, &TweenMove::Begin, false>);
  r.Function("ScaleIn", &Transition<Shown::Always, &ScaleBegin, true>);
  r.Function("ScaleOut", &Transition<Shown::OnlyWhenActiveSelf, &ScaleBegin, false>);
  r.Function("Move", &Tween<&ReadVector3, &BeginPosition>);
  r.Function("Scale", &Tween<&ReadVector3, &toolkit::TweenScale::Begin>);
  r.Function("Rotate", &Tween<&ReadRotation, &toolkit::TweenRotation::Begin>);
  r.Function("Alpha", &Tween<&ReadFloat, &toolkit::TweenAlpha::Begin>);
  r.Function("Volume", &Tween<&ReadFloat, &toolkit::TweenVolume::Begin>);
  r.Function("ResetToInit", &ResetToInit);
  r.Function("SpriteTurn", &SpriteTrun);
  r.Function("TweenClear", &TweenClear);
  r.Function("PlayAni", &PlayAni);
  r.Function("AniIsPlaying", &AniIsPlaying);
  r.Function("PlayFrame", &PlayFrame);
  r.Function("MoveSVTo", &MoveScrollViewTo);
  r.Function("OnClipMoveAdd", &OnClipMoveAdd);
  r.Function("OnClipMoveRemove", &OnClipMoveRemove);
  r.Function("SpringPos", &SpringPosBegin);
  r.Function("TypeText", &TypeText);
  r.Function("BindWidgetColor", &SetBindWidgetColor);
  r.Function("BindWidgetDepth", &SetBindWidgetDepth);
  r.Function("BindRectCorner", &SetBindRectCorner);
  r.Function("TimerBegin", &TimerBegin);
  r.Function("wsCast", &ShadowCast);
  r.Function("bdMinDis", &BindMinDistance);
  r.EndStaticLib();
}

}  // namespace orlith
