/*
 * Publishes the game's classes, enums and function tables to a Lua state in one pass. Types with a
 * reflection declaration go through BeginReflectedClass with their script base type, while others
 * bring their own Register function; both kinds write into the module that Bind opens first and
 * closes last. RegisterType makes Bind callable by name, unpacking the state from a type-erased
 * argument list.
 */
#include "game/lua_game_bind.h"

#include <any>
#include <mutex>
#include <stdexcept>

#include "game/battle/bind_skill_depth.h"
#include "game/battle/bu_map.h"
#include "game/battle/bu_map_back.h"
#include "game/battle/bu_map_strategy.h"
#include "game/battle/bu_map_view.h"
#include "game/effects/do_after.h"
#include "game/effects/effect_self_controller.h"
#include "game/effects/press_effect.h"
#include "game/effects/shake_position.h"
#include "game/effects/hit_words.h"
#include "game/effects/role_frame_animation.h"
#include "game/grid/nui_wrap_grid_old.h"
#include "game/grid/test.h"
#include "game/grid/ui_grid_rect.h"
#include "game/effects/path_move.h"
#include "game/lua_game_effect.h"
#include "game/lua_game_util.h"
#include "game/ui/advisor_tag_drag.h"
#include "game/ui/drag_map_effect.h"
#include "game/world/map_path_build.h"
#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/behaviour.h"
#include "platform/toolkit/widget.h"
#include "platform/script/registrar.h"
#include "util/reflection/type_info.h"

namespace orlith {

void LuaGameBind::Bind(lua_State* L) {
  if (!L) throw std::invalid_argument("LuaGameBind.Bind: no Lua state");
  // The height is noted before any registration so that the final lua_settop drops whatever the
  // steps left on the stack, and the caller finds it as it was.
  const int top = lua_gettop(L);
  script::Registrar r(L);
  r.BeginModule();
  LuaGameUtil::Register(L);
  LuaGameEffect::Register(L);
  BU_Map::Register(L);
  // The game's components scripts reach, from their reflection declarations.
  for (const engine::Type* type :
       {&BU_MapView::StaticType(), &BU_MapViewDrag::StaticType(), &MapPathBuild::StaticType(),
        &DragMapEffect::StaticType(), &AdvisorTagDrag::StaticType(), &BindSkillDepth::StaticType(),
        &BindUIEffectRelativeToMap::StaticType(), &Test::StaticType(), &DoAfter::StaticType()}) {
    // Each class is closed before the next one is begun; the members come from the type's own
    // reflection declaration, so a field added there needs no change here.
    BeginReflectedClass(r, *type, &engine::Behaviour::StaticType());
    r.EndClass();
  }
  for (const engine::Type* type :
       {&EffectSelfController::StaticType(), &ShakePosition::StaticType(), &PressEffect::StaticType()}) {
    BeginReflectedClass(r, *type, &engine::Behaviour::StaticType());
    r.EndClass();
  }
  // This one is given Widget as its script base instead of Behaviour, hence the separate loop.
  for (const engine::Type* type : {&BU_MapBack::StaticType()}) {
    BeginReflectedClass(r, *type, &toolkit::Widget::StaticType());
    r.EndClass();
  }
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<BindSkillDepth::BindType>()));
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<DoAfter::Work>()));
  BeginReflectedClass(r, BU_MapStrategy::StaticType(), &toolkit::Widget::StaticType());
  // The extra members have to be added while the class is still open, between its begin and
  // EndClass.
  BU_MapStrategy::AddScriptMembers(r);
  r.EndClass();
  RoleFrameAnimation::Register(L);
  HitWordEffect::Register(L);
  NUIWrapGridOld::Register(L);
  BeginReflectedClass(r, UIGridRect::StaticType(), &toolkit::RectBase::StaticType());
  r.EndClass();
  PathMove::Register(L);
  r.EndModule();
  lua_settop(L, top);
}

void LuaGameBind::RegisterType() {
  static std::once_flag once;
  // Concurrent first calls wait for a single registration. If the lambda throws, the flag stays
  // unset and the next call tries again.
  std::call_once(once, [] {
    zorv::reflection::TypeRegistry::Register(kTypeName, kModule)
        .StaticMethod("Bind", [](const zorv::reflection::Args& args) -> std::any {
          // A wrong argument leaves as bad_any_cast, which the registry's caller logs.
          if (args.size() != 1) throw std::invalid_argument("LuaGameBind.Bind takes one argument, the Lua state");
          // any_cast matches the stored type exactly: a void* holding the same address is refused,
          // so callers must pack a lua_State*.
          Bind(std::any_cast<lua_State*>(args[0]));
          return {};
        });
  });
}

}  // namespace orlith
