/*
 * Loads a named asset and a named material onto the widget that shares the loader's object. Awake
 * finds the widget and starts whatever names were saved; later loads come through Load and
 * LoadMaterial, and the step logic itself is in the LoaderSteps template, which works on the
 * loader passed to it. The component stays disabled except while a fade runs, and enabling it also
 * hooks the fade callback to the widget. WidgetAssetExtend finds or adds a loader for a given
 * widget and offers the same operations to Lua.
 */
#include "widgets/assets/nui_widget_loader.h"

#include <exception>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "widgets/assets/nui_asset_load_anim.h"
#include "widgets/assets/widget_fade.h"

namespace orlith {

using engine::Ref;
using Steps = LoaderSteps<NUIWidgetLoader>;

ENGINE_DEFINE_TYPE(NUIWidgetLoader, "Orlith.NUIWidgetLoader", "Orlith.Widgets")

ENGINE_REFLECT(NUIWidgetLoader) {
  using engine::Visibility;
  r.Field("mAssetName", &NUIWidgetLoader::mAssetName, Visibility::NonPublic);
  r.Field("mAssetType", &NUIWidgetLoader::mAssetType, Visibility::NonPublic);
  r.Field("mMatName", &NUIWidgetLoader::mMatName, Visibility::NonPublic);
  r.Field("async", &NUIWidgetLoader::async);
  r.Field("showDefault", &NUIWidgetLoader::showDefault);
  r.Field("showLoading", &NUIWidgetLoader::showLoading);
  r.Field("smoothly", &NUIWidgetLoader::smoothly);
  // These hold the state of a running load, so they are reflected but not saved; after a scene
  // loads, Awake makes them anew from the saved names.
  const engine::FieldOptions runtime{.visibility = Visibility::NonPublic, .serialized = false};
  r.Field("mTarget", &NUIWidgetLoader::mTarget, runtime);
  r.Field("mAsset", &NUIWidgetLoader::mAsset, runtime);
  r.Field("mMatAsset", &NUIWidgetLoader::mMatAsset, runtime);
  r.Field("mFadeValue", &NUIWidgetLoader::mFadeValue, runtime);
  r.Field("mOnFade", &NUIWidgetLoader::mOnFade, runtime);
  r.Field("mRes", &NUIWidgetLoader::mRes, runtime);
  r.Method("Load", &NUIWidgetLoader::Load);
  r.Method("LoadMaterial", &NUIWidgetLoader::LoadMaterial);
  r.Method("Contains", &NUIWidgetLoader::ContainsObject);
  r.Method("Dispose", &NUIWidgetLoader::Dispose);
  r.StaticMethod("ValidWidget", &NUIWidgetLoader::ValidObject);
  r.Property("target", &NUIWidgetLoader::targetRef);
  r.Property("assetName", &NUIWidgetLoader::assetName);
  r.Property("asset", &NUIWidgetLoader::assetRef);
  r.Property("texture", &NUIWidgetLoader::texture);
  r.Property("material", &NUIWidgetLoader::material);
  r.Property("process", &NUIWidgetLoader::process);
  r.Property("isDone", &NUIWidgetLoader::isDone);
  r.Property("isTimeOut", &NUIWidgetLoader::isTimeOut);
  r.Property("processMsg", &NUIWidgetLoader::processMsg);
  // The delayed call finds it by name.
  r.Method("AddLoadingAnim", &NUIWidgetLoader::AddLoadingAnim, Visibility::NonPublic);
}

// A widget can take an asset only when AssetLink has a non-empty field name for its actual type.
// Null and destroyed widgets are refused before the type is asked for.
bool NUIWidgetLoader::ValidWidget(const toolkit::Widget* widget) {
  if (!widget || widget->destroyed()) return false;
  std::optional<std::string> field = AssetLink::GetLinkFieldName(&widget->GetType());
  return field && !field->empty();
}

bool NUIWidgetLoader::ValidObject(engine::Object* widget) { return ValidWidget(engine::Cast<toolkit::Widget>(widget)); }
bool NUIWidgetLoader::ContainsObject(engine::Object* asset) const { return Contains(engine::Cast<Asset>(asset)); }

void NUIWidgetLoader::Awake() {
  AssetLoader::Awake();
  set_enabled(false);  // the frame step runs only while fading
  mTarget = gameObject()->GetComponent<toolkit::Widget>();
  // Without a widget the saved names stay as they are and nothing is loaded; NoTarget() looks for
  // the widget again later.
  if (!mTarget.Live()) return;
  if (!mAssetName.empty()) Load(mAssetName);
  if (!mMatName.empty()) LoadMaterial(mMatName);
}

// Looks the widget up again when the held one is missing or destroyed, so one added after Awake is
// still found. True, with a warning, means there is nothing to load onto.
bool NUIWidgetLoader::NoTarget() {
  if (!mTarget.Live()) mTarget = gameObject()->GetComponent<toolkit::Widget>();
  if (mTarget.Live()) return false;
  engine::Log::Warning("no widget in the NUIWidgetLoader[" + ToString() + "]");
  return true;
}

// This and the other one-line methods only pass the loader to the shared steps, so a change to the
// order of loading belongs in LoaderSteps, not here.
void NUIWidgetLoader::Load(std::string assetName) { Steps::Load(*this, std::move(assetName)); }
void NUIWidgetLoader::LoadMaterial(std::string matName) { Steps::LoadMaterial(*this, std::move(matName)); }
void NUIWidgetLoader::OnAssetAdd(Asset* asset) { Steps::OnAssetAdd(*this, asset); }
void NUIWidgetLoader::AddLoadingAnim() { Steps::AddLoadingAnim(*this); }
// The asset is the spinner's progress source. Creat adds nothing when the asset is missing or
// already done, so a delayed call that comes after the load has finished shows no spinner.
void NUIWidgetLoader::AddAnim() { NUIAssetLoadAnim::Creat(mTarget.Get(), mAsset.Get(), true); }
// Searches under this object, which is where AddAnim's spinner hangs, since the target widget is a
// component of the same object.
void NUIWidgetLoader::DeleteAnim() { NUIAssetLoadAnim::Delete(gameObject()); }
void NUIWidgetLoader::OnAssetComplete(Asset* asset) { Steps::OnAssetComplete(*this, asset); }

bool NUIWidgetLoader::Contains(const Asset* asset) const {
  // Null is refused first, as it would otherwise match a handle that holds nothing.
  return asset && (asset == mAsset.Raw() || asset == mMatAsset.Raw());
}

// Lets go of the asset and the material but keeps the component, so the same loader can load
// again.
void NUIWidgetLoader::Dispose() {
  DisposeAsset();
  DisposeMaterial();
}

void NUIWidgetLoader::DisposeAsset() { Steps::DisposeAsset(*this); }
void NUIWidgetLoader::DisposeMaterial() { Steps::DisposeMaterial(*this); }
void NUIWidgetLoader::SetAsset() { Steps::SetAsset(*this); }
void NUIWidgetLoader::SetMaterial() { Steps::SetMaterial(*this); }
Ref<engine::Texture> NUIWidgetLoader::texture() const { return Steps::Texture(*this); }
Ref<engine::Material> NUIWidgetLoader::material() const { return Steps::Material(*this); }

// This and the three getters below follow the main asset only; the material's progress is not
// counted. With no live asset they give 0, false, false and an empty string.
float NUIWidgetLoader::process() const { return mAsset.Live() ? mAsset->process() : 0; }
bool NUIWidgetLoader::isDone() const { return mAsset.Live() && mAsset->isDone(); }
bool NUIWidgetLoader::isTimeOut() const { return mAsset.Live() && mAsset->isTimeOut(); }
std::string NUIWidgetLoader::processMsg() const { return mAsset.Live() ? mAsset->processMsg() : std::string(); }

void NUIWidgetLoader::Update() { Steps::Fade(*this); }

void NUIWidgetLoader::OnEnable() {
  AssetLoader::OnEnable();
  toolkit::Widget* w = mTarget.Get();
  // mOnFade is the callback's registration, 0 for none, so enabling twice does not register twice.
  // The target and smoothly must be set before the component is enabled, or no callback is added.
  if (!w || !smoothly || mOnFade != 0) return;
  mOnFade = AddFadeCallback(*w, this);
}

void NUIWidgetLoader::OnDisable() {
  // Undoes what OnEnable registered, so the widget does not go on calling a disabled loader.
  RemoveFade();
  AssetLoader::OnDisable();
}

void NUIWidgetLoader::ReleaseHeld() {
  mTarget = nullptr;
  AssetLoader::ReleaseHeld();
}

// The callback is taken off the current target, so mTarget must not move to another widget while
// one is registered. NoTarget() keeps to this by replacing only a target that is no longer live.
void NUIWidgetLoader::RemoveFade() { RemoveFadeCallback(mTarget.Get(), mOnFade); }

void NUIWidgetLoader::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &AssetLoader::StaticType(), "NUIWidgetLoader", "AssetLoader");
  r.EndClass();
}

// ---- WidgetAssetExtend

namespace {

// The widget must be live, which callers check with Usable. One loader serves the object and is
// used again by later loads; the result can be null, so callers test it.
NUIWidgetLoader* LoaderOf(toolkit::Widget* widget) {
  engine::GameObject* go = widget->gameObject();
  Ref<NUIWidgetLoader> loader = go->GetComponent<NUIWidgetLoader>();
  if (!loader.Live()) loader = go->AddComponent<NUIWidgetLoader>();
  return loader.Get();
}

// Asked before LoaderOf, so a widget that cannot show an asset, or an empty name, does not leave a
// loader component behind.
bool Usable(const toolkit::Widget* widget, std::string_view name) {
  return widget && !widget->destroyed() && !name.empty() && NUIWidgetLoader::ValidWidget(widget);
}

}  // namespace

NUIWidgetLoader* WidgetAssetExtend::LoadAsync(toolkit::Widget* widget, std::string_view assetName, bool showDefault,
                                              bool showLoading, bool smoothly) {
  if (!Usable(widget, assetName)) return nullptr;
  NUIWidgetLoader* loader = LoaderOf(widget);
  if (!loader) return nullptr;
  // The options are written before Load so that they hold for this load; on a loader already there
  // they replace those of the previous one.
  loader->showDefault = showDefault;
  loader->smoothly = smoothly;
  loader->showLoading = showLoading;
  loader->async = true;
  loader->Load(std::string(assetName));
  return loader;
}

NUIWidgetLoader* WidgetAssetExtend::LoadSync(toolkit::Widget* widget, std::string_view assetName, bool showDefault) {
  if (!Usable(widget, assetName)) return nullptr;
  NUIWidgetLoader* loader = LoaderOf(widget);
  if (!loader) return nullptr;
  // Only showDefault and async are set; showLoading and smoothly keep whatever the loader had.
  loader->showDefault = showDefault;
  loader->async = false;
  loader->Load(std::string(assetName));
  return loader;
}

void WidgetAssetExtend::UnLoad(toolkit::Widget* widget) {
  if (!widget || widget->destroyed()) return;
  Ref<NUIWidgetLoader> loader = widget->gameObject()->GetComponent<NUIWidgetLoader>();
  // An object may carry several widgets, while the loader serves one of them; asking for another
  // must not drop that one's asset. No loader is added just to unload.
  if (loader.Live() && loader->target() == widget) loader->Dispose();
}

namespace {

// Arguments 1 (the widget) and 2 (the name) and up to `extra` flags after them.
void CheckLoadArgs(lua_State* L, int extra, std::string_view member) {
  // LoadAsync passes 3 and so takes 2 to 5 arguments; LoadSync passes 1 and takes 2 or 3.
  const int n = lua_gettop(L);
  if (n < 2 || n > 2 + extra) script::InvalidArguments(L, "Toolkit.Widget", member);
}

toolkit::Widget* WidgetAt(lua_State* L) { return engine::Cast<toolkit::Widget>(script::ToObject(L, 1)); }

bool FlagAt(lua_State* L, int index, bool fallback) {
  // Goes by the argument count, so only an omitted flag gets the fallback; an explicit nil counts
  // as given and goes to CheckBoolean.
  return lua_gettop(L) >= index ? script::CheckBoolean(L, index) : fallback;
}

// Bound functions raise a Lua error carrying the message of a C++ failure.
template <class F>
int Guarded(lua_State* L, F&& f) {
  std::string message;
  try {
    return f();
  } catch (const std::exception& e) {
    // The text is copied out so that the handler has ended, and the exception with it, before
    // RaiseError leaves the function.
    message = e.what();
  }
  script::RaiseError(L, message);
}

int ScriptLoadAsync(lua_State* L) {
  CheckLoadArgs(L, 3, "LoadAsync");
  toolkit::Widget* w = WidgetAt(L);
  const std::string name(script::CheckString(L, 2));
  // With only a widget and a name, the load shows the spinner and fades in, without the default.
  const bool showDefault = FlagAt(L, 3, false), showLoading = FlagAt(L, 4, true), smoothly = FlagAt(L, 5, true);
  return Guarded(L, [&] {
    script::PushObject(L, WidgetAssetExtend::LoadAsync(w, name, showDefault, showLoading, smoothly));
    return 1;
  });
}

int ScriptLoadSync(lua_State* L) {
  CheckLoadArgs(L, 1, "LoadSync");
  toolkit::Widget* w = WidgetAt(L);
  const std::string name(script::CheckString(L, 2));
  const bool showDefault = FlagAt(L, 3, false);
  return Guarded(L, [&] {
    script::PushObject(L, WidgetAssetExtend::LoadSync(w, name, showDefault));
    return 1;
  });
}

int ScriptUnLoad(lua_State* L) {
  script::CheckArgs(L, 1, "Toolkit.Widget", "UnLoad");
  toolkit::Widget* w = WidgetAt(L);
  return Guarded(L, [&] {
    WidgetAssetExtend::UnLoad(w);
    return 0;
  });
}

}  // namespace

void WidgetAssetExtend::RegisterWidgetFunctions(lua_State* L) {
  // No class is opened or closed here, so where the functions land is up to the caller.
  script::Registrar r(L);
  r.Function("LoadAsync", &ScriptLoadAsync);
  r.Function("LoadSync", &ScriptLoadSync);
  r.Function("UnLoad", &ScriptUnLoad);
}

}  // namespace orlith
