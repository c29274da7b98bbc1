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
#include "host/lua/matrix_record.h"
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
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/controls/popup_list.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/toolkit/tweeners/tweener.h"
#include "platform/toolkit/widget.h"
#include "util/reflection/type_info.h"

namespace orlith {

namespace {

// Deepest first: a class registered earlier without a named base (the host's own
// classes) links to the nearest bound class when it appears, so the nearer ones
// must come first.
std::vector<const engine::Type*> DeepestFirst(std::vector<const engine::Type*> types) {
  std::stable_sort(types.begin(), types.end(),
                   [](const engine::Type* a, const engine::Type* b) { return a->Depth() > b->Depth(); });
  return types;
}

// The classes of engine objects that get a Lua class of their own.
const std::vector<const engine::Type*>& EngineClasses() {
  static const std::vector<const engine::Type*> types = DeepestFirst({
      &engine::Object::StaticType(),    &engine::GameObject::StaticType(), &engine::Component::StaticType(),
      &engine::Behaviour::StaticType(), &engine::Transform::StaticType(),  &canvas::RectTransform::StaticType(),
      &engine::Camera::StaticType(),    &engine::WebRequestObject::StaticType(),
      &engine::AudioListener::StaticType(), &engine::AudioSource::StaticType(),
      &engine::AudioClip::StaticType(),
  });
  return types;
}

// The toolkit's classes that scripts reach; the others push as the nearest of these.
const std::vector<const engine::Type*>& ToolkitClasses() {
  static const std::vector<const engine::Type*> types = DeepestFirst({
      &toolkit::RectBase::StaticType(),    &toolkit::Widget::StaticType(),      &toolkit::Panel::StaticType(),
      &toolkit::TextureWidget::StaticType(), &toolkit::Sprite::StaticType(),    &toolkit::Label::StaticType(),
      &toolkit::ScrollView::StaticType(),  &toolkit::InputField::StaticType(),  &toolkit::PopupList::StaticType(),
      &toolkit::Tweener::StaticType(),     &toolkit::ProgressBar::StaticType(), &toolkit::Scrollbar::StaticType(),
  });
  return types;
}

bool IsBound(const engine::Type* type) {
  for (const auto* list : {&EngineClasses(), &ToolkitClasses()}) {
    if (std::find(list->begin(), list->end(), type) != list->end()) return true;
  }
  return false;
}

const engine::Type* NearestBound(const engine::Type& type) {
  for (const engine::Type* t = type.Base(); t; t = t->Base()) {
    if (IsBound(t)) return t;
  }
  return nullptr;
}

constexpr std::string_view kAfterHook = "AfterEngineClasses";

// The named hooks: the engine's two, the one after the engine classes, and one per
// toolkit class (its full name). Filled before the host starts, main thread only.
struct NamedHook {
  std::string_view name;
  std::vector<LuaBinder::Hook> hooks;
};
std::vector<NamedHook>& Hooks() {
  static std::vector<NamedHook> hooks = [] {
    std::vector<NamedHook> made = {{"Engine.Component", {}}, {"Engine.GameObject", {}}, {kAfterHook, {}}};
    for (const engine::Type* type : ToolkitClasses()) made.push_back({type->FullName(), {}});
    return made;
  }();
  return hooks;
}
NamedHook* FindHook(std::string_view name) {
  for (NamedHook& hook : Hooks()) {
    if (hook.name == name) return &hook;
  }
  return nullptr;
}
// For the setters: a name with no hook is logged.
NamedHook* HookToFill(std::string_view name, const char* caller) {
  NamedHook* named = FindHook(name);
  if (!named) engine::Log::Error(std::string(caller) + ": no hook named [" + std::string(name) + "]");
  return named;
}
void RunHooks(std::string_view name, lua_State* L) {
  if (const NamedHook* named = FindHook(name)) {
    for (const LuaBinder::Hook& hook : named->hooks) hook(L);
  }
}

// The class step: entries in the order they were first added.
std::vector<std::pair<std::string, LuaBinder::Hook>>& ClassSteps() {
  static std::vector<std::pair<std::string, LuaBinder::Hook>> steps;
  return steps;
}

void BindClasses(script::Registrar& r, lua_State* L, const std::vector<const engine::Type*>& classes) {
  for (const engine::Type* type : classes) {
    BeginReflectedClass(r, *type, NearestBound(*type));
    if (type == &engine::Transform::StaticType()) LuaTransformExtend::Register(L);
    RunHooks(type->FullName(), L);  // a class with a hook has one of its full name
    if (type == &engine::WebRequestObject::StaticType()) LuaWebExtend::Register(L);  // last before the close
    r.EndClass();
  }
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
  toolkit::EnsureToolkitTypes();
  int top = lua_gettop(L);
  script::Registrar r(L);
  r.BeginModule();

  for (const engine::Type* e : {&engine::TypeOf<engine::KeyCode>(), &engine::TypeOf<engine::ScreenOrientation>(),
                                &engine::TypeOf<engine::DeviceOrientation>(),
                                &engine::TypeOf<engine::NetworkReachability>(), &engine::TypeOf<engine::AudioType>()}) {
    BindEnum(r, *engine::EnumInfoOf(*e));
  }

  // The toolkit's classes exist, empty, before any engine class closes: a class
  // registered earlier of a type below a widget then links to its toolkit class,
  // not to the engine class that closes first.
  for (const engine::Type* type : ToolkitClasses()) {
    r.BeginClass(type->FullName(), type, NearestBound(*type)->FullName());
    r.EndClass();
  }
  BindClasses(r, L, EngineClasses());
  BindClasses(r, L, ToolkitClasses());
  RegisterMatrixRecord(L);

  for (const engine::Type* type : {&engine::Time::StaticType(), &engine::Screen::StaticType(),
                                   &engine::Input::StaticType(), &engine::Application::StaticType(),
                                   &engine::PlayerPrefs::StaticType(), &engine::Log::StaticType()}) {
    BeginReflectedStatics(r, *type);
    r.EndStaticLib();
  }

  // Hand-written classes of framework modules that come with the engine classes.
  RegisterSdk(L);
  RegisterAudioClasses(L);
  RunHooks(kAfterHook, L);
  for (const auto& [name, step] : ClassSteps()) step(L);

  r.EndModule();
  lua_settop(L, top);
}

bool LuaBinder::SetHook(std::string_view name, Hook hook) {
  NamedHook* named = HookToFill(name, "LuaBinder.SetHook");
  if (!named) return false;
  named->hooks.clear();
  if (hook) named->hooks.push_back(std::move(hook));
  return true;
}

bool LuaBinder::AddHook(std::string_view name, Hook hook) {
  NamedHook* named = HookToFill(name, "LuaBinder.AddHook");
  if (!named) return false;
  if (hook) named->hooks.push_back(std::move(hook));
  return true;
}

void LuaBinder::AddClasses(std::string_view name, Hook fn) {
  auto& steps = ClassSteps();
  auto it = std::find_if(steps.begin(), steps.end(), [name](const auto& step) { return step.first == name; });
  if (!fn) {
    if (it != steps.end()) steps.erase(it);
  } else if (it != steps.end()) {
    it->second = std::move(fn);
  } else {
    steps.emplace_back(std::string(name), std::move(fn));
  }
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
