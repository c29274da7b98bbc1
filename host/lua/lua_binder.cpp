#include "host/lua/lua_binder.h"

#include <algorithm>
#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <stdexcept>
#include <vector>

#include "audio/lua/audio_lua.h"
#include "host/lua/engine_reflect_bind.h"
#include "host/lua/sdk_lua.h"
#include "host/lua/transform_extend.h"
#include "host/lua/web_extend.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/application.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/audio/audio_listener.h"
#include "platform/engine/audio/audio_source.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/reflection.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/engine/web/media_handlers.h"
#include "platform/engine/web/web_request_object.h"
#include "platform/script/registrar.h"
#include "platform/script/state.h"
#include "util/reflection/type_info.h"

namespace orlith {

namespace {

// The classes of engine objects that get a Lua class of their own.
std::vector<const engine::Type*> BoundClasses() {
  std::vector<const engine::Type*> types = {
      &engine::Object::StaticType(),    &engine::GameObject::StaticType(), &engine::Component::StaticType(),
      &engine::Behaviour::StaticType(), &engine::Transform::StaticType(),  &canvas::RectTransform::StaticType(),
      &engine::Camera::StaticType(),    &engine::WebRequestObject::StaticType(),
      &engine::AudioListener::StaticType(), &engine::AudioSource::StaticType(),
      &engine::AudioClip::StaticType(),
  };
  // Deepest first: a class registered earlier without a named base (the host's own
  // classes) links to the nearest engine class bound when it appears, so the
  // nearer ones must come first.
  std::stable_sort(types.begin(), types.end(),
                   [](const engine::Type* a, const engine::Type* b) { return a->Depth() > b->Depth(); });
  return types;
}

const engine::Type* NearestBound(const engine::Type& type, const std::vector<const engine::Type*>& bound) {
  for (const engine::Type* t = type.Base(); t; t = t->Base()) {
    if (std::find(bound.begin(), bound.end(), t) != bound.end()) return t;
  }
  return nullptr;
}

struct NamedHook {
  std::string_view name;
  LuaBinder::Hook hook;
};
NamedHook& HookSlot(size_t i) {
  static NamedHook hooks[] = {{"Engine.Component", {}}, {"Engine.GameObject", {}}, {"AfterEngineClasses", {}}};
  return hooks[i];
}
constexpr size_t kComponentHook = 0, kGameObjectHook = 1, kAfterHook = 2;
void RunHook(size_t i, lua_State* L) {
  if (const LuaBinder::Hook& hook = HookSlot(i).hook) hook(L);
}

lua_State* StateArgument(const zorv::reflection::Args& args) {
  if (args.size() != 1) throw std::invalid_argument("LuaBinder.Bind takes one argument, the Lua state");
  const std::any& a = args[0];
  if (auto* L = std::any_cast<lua_State*>(&a)) return *L;
  if (auto* s = std::any_cast<script::LuaState*>(&a)) return *s ? (*s)->L() : nullptr;
  if (auto* s = std::any_cast<std::shared_ptr<script::LuaState>>(&a)) return *s ? (*s)->L() : nullptr;
  throw std::invalid_argument("LuaBinder.Bind: the argument is no Lua state");
}

}  // namespace

void LuaBinder::Bind(lua_State* L) {
  if (!L) throw std::invalid_argument("LuaBinder.Bind: no Lua state");
  canvas::EnsureCanvasTypes();
  int top = lua_gettop(L);
  script::Registrar r(L);
  r.BeginModule();

  for (const engine::Type* e : {&engine::TypeOf<engine::KeyCode>(), &engine::TypeOf<engine::ScreenOrientation>(),
                                &engine::TypeOf<engine::DeviceOrientation>(),
                                &engine::TypeOf<engine::NetworkReachability>(), &engine::TypeOf<engine::AudioType>()}) {
    BindEnum(r, *engine::EnumInfoOf(*e));
  }

  std::vector<const engine::Type*> classes = BoundClasses();
  for (const engine::Type* type : classes) {
    BeginReflectedClass(r, *type, NearestBound(*type, classes));
    if (type == &engine::Transform::StaticType()) LuaTransformExtend::Register(L);
    if (type == &engine::Component::StaticType()) RunHook(kComponentHook, L);
    if (type == &engine::GameObject::StaticType()) RunHook(kGameObjectHook, L);
    if (type == &engine::WebRequestObject::StaticType()) LuaWebExtend::Register(L);  // last before the close
    r.EndClass();
  }

  for (const engine::Type* type : {&engine::Time::StaticType(), &engine::Screen::StaticType(),
                                   &engine::Input::StaticType(), &engine::Application::StaticType(),
                                   &engine::PlayerPrefs::StaticType(), &engine::Log::StaticType()}) {
    BeginReflectedStatics(r, *type);
    r.EndStaticLib();
  }

  // Hand-written classes of framework modules that come with the engine classes.
  RegisterSdk(L);
  RegisterAudioClasses(L);
  RunHook(kAfterHook, L);

  r.EndModule();
  lua_settop(L, top);
}

bool LuaBinder::SetHook(std::string_view name, Hook hook) {
  for (size_t i = 0; i <= kAfterHook; ++i) {
    if (HookSlot(i).name != name) continue;
    HookSlot(i).hook = std::move(hook);
    return true;
  }
  engine::Log::Error("LuaBinder.SetHook: no hook named [" + std::string(name) + "]");
  return false;
}

void LuaBinder::RegisterType() {
  static std::once_flag once;
  std::call_once(once, [] {
    zorv::reflection::TypeRegistry::Register(kTypeName, kModule)
        .StaticMethod("Bind", [](const zorv::reflection::Args& args) -> std::any {
          Bind(StateArgument(args));
          return {};
        });
  });
}

}  // namespace orlith
