/*
 * Runs the start-up installation in one fixed sequence: types first, then the asset, graphics and
 * audio systems, then the game's own classes, and last what the scripts need. Nothing here creates
 * a scene object or starts the script host. That happens later in GameMain::OnInit, which relies
 * on the registrations and on the formatter hook left here.
 */
#include "game/game_startup.h"

#include "assets/core/asset_startup.h"
#include "assets/links/asset_hub.h"
#include "assets/packing/asset_packing_startup.h"
#include "assets/ui/asset_ui_startup.h"
#include "assets/web/asset_web_startup.h"
#include "audio/audio_startup.h"
#include "components/components_startup.h"
#include "components/windows/lua_ui_localize.h"
#include "core/core_types.h"
#include "delegates/lua_delegate_factory.h"
#include "delegates/toolkit_event_lists.h"
#include "session/lua/lua_server_lua.h"
#include "ui/graphics/graphics_links.h"
#include "session/lua_server.h"
#include "game/battle/bind_skill_depth.h"
#include "game/battle/bu_map.h"
#include "game/battle/bu_map_back.h"
#include "game/battle/bu_map_strategy.h"
#include "game/battle/bu_map_view.h"
#include "game/effects/ef_show_skill.h"
#include "game/effects/en_effect.h"
#include "game/effects/force_move.h"
#include "game/effects/hero_shield_effect.h"
#include "game/effects/hit_words.h"
#include "game/effects/mesh_2d.h"
#include "game/effects/node_move.h"
#include "game/effects/path_move.h"
#include "game/effects/role_frame_animation.h"
#include "game/effects/swirl.h"
#include "game/game_main.h"
#include "game/grid/nui_wrap_grid_old.h"
#include "game/grid/test.h"
#include "game/grid/ui_grid_rect.h"
#include "game/lua_game_bind.h"
#include "game/lua_game_effect.h"
#include "game/lua_game_util.h"
#include "game/ui/advisor_tag_drag.h"
#include "game/ui/drag_map_effect.h"
#include "game/ui/ui_atlas.h"
#include "game/world/map_path_build.h"
#include "host/lua/lua_binder.h"
#include "host/lua_manager.h"
#include "platform/canvas/canvas_types.h"
#include "platform/engine/type.h"
#include "widgets/assets/asset_link_toolkit.h"

namespace orlith {

// The formatter hook is only stored here. GameMain::OnInit calls it as its last step, after
// LuaManager::Init, so `customFormat` is not set by this function itself.
void InstallGame() {
  EnsureCoreTypes();
  canvas::EnsureCanvasTypes();
  InstallAssetSystem();
  InstallAssetHub();
  InstallAssetWeb();
  InstallAssetPacking();
  InstallAssetUi();
  InstallGraphicsLinks();
  AssetLinkToolkit::AssetLinkReg();
  InstallAudio();
  // GameMain sits on the first scene's root object and is looked up by name, so it has to be
  // registered before that scene loads. A new component class that scenes name belongs in one of
  // these lists.
  engine::EnsureRegistered<LuaManager, GameMain, LuaServer, LuaGameUtil, LuaGameEffect, BU_Map, BU_MapView,
                           EFShowSkill>();
  engine::EnsureRegistered<MapPathBuild, MapNatData, BU_MapViewDrag, DragMapEffect, BU_MapBack, BU_BindBackPos,
                           AdvisorTagDrag>();
  engine::EnsureRegistered<BU_MapStrategy>();
  engine::EnsureRegistered<BindSkillDepth, BindUIEffectRelativeToMap>();
  engine::EnsureRegistered<RoleFrameAnimation, GateGuardBehaviour>();
  engine::EnsureRegistered<HitWordEffect, PopItemTip, TipEffect>();
  engine::EnsureRegistered<NUIWrapGridOld, UIGridRect, Test>();
  engine::EnsureRegistered<Mesh2D, HeroShieldEffect>();
  engine::EnsureRegistered<PathMove, NodeMove, EF_Sign, ForceMove, RotateAround>();
  engine::EnsureRegistered<ParticleSwirl, TranSwirl, EnEffect>();
  // BindType is nested in BindSkillDepth and goes through EnsureReflected, separately from the
  // component registered above.
  engine::EnsureReflected<BindSkillDepth::BindType>();
  RegisterUIAtlasKind();
  LuaServerLua::Install();
  InstallComponents();
  // Every localised label in custom-format style formats through the scripts' STRF.
  GameMain::FormatterInstall() = [] { BaseUILocalize::customFormat = &LuaBaseUILocalize::CustumFormat; };
  // These three entries have to stand before GameMain::OnInit brings up the script host, which
  // finds them by type name.
  LuaBinder::RegisterType();
  LuaGameBind::RegisterType();
  LuaDelegateFactory::RegisterType();
  InstallToolkitEventLists();
}

}  // namespace orlith
