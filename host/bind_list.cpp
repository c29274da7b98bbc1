#include "host/bind_list.h"

#include <any>
#include <string>
#include <vector>

#include "assets/core/lua/asset_lua.h"
#include "assets/packing/lua/pack_texture_lua.h"
#include "assets/web/lua/web_down_task_lua.h"
#include "core/lua/env_lua.h"
#include "core/lua/log_rec_lua.h"
#include "core/lua/type_util_lua.h"
#include "core/lua/ui_math_lua.h"
#include "debug/lua/hud_lua.h"
#include "host/lua/crc32_binding.h"
#include "host/lua/lua_io.h"
#include "host/lua/lua_str.h"
#include "host/lua/lua_util.h"
#include "host/lua/value_type_extend.h"
#include "host/lua_manager.h"
#include "host/lua_srf.h"
#include "host/threads/lua/lua_reflect.h"
#include "host/threads/lua/lua_state_thread_lua.h"
#include "host/threads/lua/lua_thread_manager_extend.h"
#include "platform/engine/log.h"
#include "platform/script/registrar.h"
#include "util/reflection/reflect_helper.h"

namespace orlith {

namespace {

struct Entry {
  std::string_view name;
  void (*builtIn)(lua_State*) = nullptr;  // set: the entry is not a slot
  LuaBindCustom::Register slot = {};
};

// The registration order. Slots are the classes of layers above the host (or not
// linked at all); they keep their place here when they are filled.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries = {
      {"LuaManager", &LuaManager::Register},
      {"LuaCmp"},
      {"LuaContainer"},
      {"LuaServer"},
      {"LuaWin"},
      {"LuaPage"},
      {"LuaSrf", &LuaSrf::Register},
      {"LuaButton"},
      {"LuaCmpFloat"},
      {"LuaFuncBridge"},
      {"LuaFloatEvent"},
      {"LuaThreadManagerExtend", &LuaThreadManagerExtend::Register},
      {"LuaUtil", &LuaUtil::Register},
      {"LuaStr", &LuaStr::Register},
      {"LuaIO", &LuaIO::Register},
      {"LuaEffect"},
      {"LuaReflect", &LuaReflect::Register},
      {"LuaStateThread", &LuaStateThreadLua::Register},
      {"LuaBaseExtend.ArrayReg"},
      {"NUILuaWidget"},
      {"ToolkitLuaEffect"},        // the widget toolkit's script effect component
      {"ToolkitLuaDragDropItem"},  // the widget toolkit's drag-and-drop item
      // The script tables and classes of the core services, the utility library and
      // the asset system.
      {"ENV", &EnvLua::Register},
      {"UIMath", &UIMathLua::Register},
      {"TypeUtil", &TypeUtilLua::Register},
      {"LogRec", &LogRecLua::Register},
      {"Zorv.Security.CRC32", &RegisterCrc32},
      {"AssetClasses", &RegisterAssetClasses},
      {"PackTexture", &PackTextureLua::Register},
      {"WebDownTask", &WebDownTaskLua::Register},
      {"HUD", &HudLua::Register},  // the screen text overlay (debug/)
  };
  return entries;
}

}  // namespace

void LuaBindCustom::Bind(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  for (const Entry& entry : Entries()) {
    if (entry.builtIn) {
      entry.builtIn(L);
    } else if (entry.slot) {
      entry.slot(L);
    }
  }
  r.EndModule();
}

void LuaBindCustom::BindByName(lua_State* L) {
  using zorv::reflection::ReflectHelper;
  ReflectHelper::CallStatic("LuaGameBind", "Bind", {std::any(L)});
  ReflectHelper::CallStatic("LuaBinder", "Bind", {std::any(L)});
  ReflectHelper::CallStatic("LuaDelegateFactory", "Init", {});
}

void LuaBindCustom::BindValueTypes(lua_State* L) { LuaValueTypeExtend::Register(L); }

bool LuaBindCustom::SetSlot(std::string_view name, Register reg) {
  for (Entry& entry : Entries()) {
    if (entry.name != name) continue;
    if (entry.builtIn) break;
    entry.slot = std::move(reg);
    return true;
  }
  engine::Log::Error("LuaBindCustom.SetSlot: no slot named [" + std::string(name) + "]");
  return false;
}

}  // namespace orlith
