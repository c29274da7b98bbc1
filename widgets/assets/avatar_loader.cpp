/*
 * Binds texture widgets to shared downloads, one cache entry per address. Load attaches the loader
 * to an entry and enables the component; Update then polls the entry, puts its result into the
 * widget and steps the fade until it ends, when the component disables itself. No callback reports
 * a finished download: an entry completes when the Update of some loader using it calls OnLoad.
 * Loaders hold plain pointers to entries, which works because Release empties entries but leaves
 * them in the map.
 */
#include "widgets/assets/avatar_loader.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "assets/core/asset_manager.h"
#include "assets/ui/loader_steps.h"
#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/web/media_handlers.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "widgets/assets/nui_asset_load_anim.h"
#include "widgets/assets/widget_fade.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(AvatarLoader, "Orlith.AvatarLoader", "Orlith.Widgets")

ENGINE_REFLECT(AvatarLoader) {
  using engine::Visibility;
  r.Field("mUITexture", &AvatarLoader::mUITexture, Visibility::NonPublic);
  r.Field("mAvaUrl", &AvatarLoader::mAvaUrl, Visibility::NonPublic);
  r.Field("mLoadDefault", &AvatarLoader::mLoadDefault, Visibility::NonPublic);
  r.Field("mUseAnim", &AvatarLoader::mUseAnim, Visibility::NonPublic);
  // These hold the state of a running load and are left out of serialization; the four fields
  // above are the saved settings.
  const engine::FieldOptions runtime{.visibility = Visibility::NonPublic, .serialized = false};
  r.Field("mLoadTex", &AvatarLoader::mLoadTex, runtime);
  r.Field("mFadeValue", &AvatarLoader::mFadeValue, runtime);
  r.Field("mOnFade", &AvatarLoader::mOnFade, runtime);
  r.Method("Load", &AvatarLoader::Load);
  r.Method("Dispose", &AvatarLoader::Dispose);
  r.StaticMethod("LoadAvatar", &AvatarLoader::LoadAvatarObject);
  r.StaticMethod("UnLoadAvatar", &AvatarLoader::UnLoadAvatarObject);
  // The cast picks the cache's Release(bool), since the class also brings in the base class's
  // Release under the same name.
  r.StaticMethod("Release", static_cast<void (*)(bool)>(&AvatarLoader::Release));
  r.Property("isAlive", &AvatarLoader::isAlive);
  r.Property("uiTexture", &AvatarLoader::uiTextureRef);
  r.Property("texture", &AvatarLoader::texture);
  r.Property("process", &AvatarLoader::process);
  r.Property("isDone", &AvatarLoader::isDone);
  r.Property("isTimeOut", &AvatarLoader::isTimeOut);
  r.Property("processMsg", &AvatarLoader::processMsg);
  // The delayed call finds it by name.
  r.Method("AddLoadingAnim", &AvatarLoader::AddLoadingAnim, Visibility::NonPublic);
}

namespace {

constexpr float kAnimWait = 0.5f;
constexpr double kUnusedSeconds = 180;

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// Takes the owner's handle by reference and clears it, so later Live() tests on the entry see no
// texture.
void DestroyTexture(Ref<engine::Texture2D>& t) {
  if (t.Live()) t->DestroyImmediate();
  t = nullptr;
}

}  // namespace

// ---- Avatar

AvatarLoader::Avatar::Avatar(std::string url) : _url(std::move(url)) {
  _loaders = std::make_unique<std::vector<Ref<AvatarLoader>>>();
  _loaders->reserve(4);
  if (_url.empty()) {
    _done = true;
  } else {
    StartDownload();
  }
}

AvatarLoader::Avatar::~Avatar() {
  if (www) www->Release();
}

AvatarLoader::Avatar& AvatarLoader::Avatar::undefined() {
  static Avatar* placeholder = new Avatar(std::string());  // never destroyed: loaders may point at it to the end
  return *placeholder;
}

void AvatarLoader::Avatar::StartDownload() {
  // Needed on a restart: a failed entry is still marked done, and OnLoad would ignore the new
  // request.
  _done = false;
  www = engine::WebRequest::Get(_url);
  www->set_downloadHandler(std::make_shared<engine::TextureHandler>(false));
  www->Send();
}

bool AvatarLoader::Avatar::unUse() const {
  // A loader that was destroyed without being removed does not keep the entry in use, since its
  // handle is no longer live.
  return !_loaders || std::none_of(_loaders->begin(), _loaders->end(), [](const Ref<AvatarLoader>& l) { return l.Live(); });
}

bool AvatarLoader::Avatar::isToLongNotUse() const {
  return engine::Time::realtimeSinceStartup() - lastLoadTime > kUnusedSeconds;
}

// A loader already listed returns early, which leaves lastLoadTime as it was. The list may be
// missing because Dispose drops it, so it is made again here.
void AvatarLoader::Avatar::AddLoader(AvatarLoader* loader) {
  if (!loader) return;
  if (!_loaders) {
    _loaders = std::make_unique<std::vector<Ref<AvatarLoader>>>();
    _loaders->reserve(4);
  }
  auto& list = *_loaders;
  if (std::any_of(list.begin(), list.end(), [&](const Ref<AvatarLoader>& l) { return l.Raw() == loader; })) return;
  list.emplace_back(loader);
  // Failed, or released (a release may come mid-download and drop the request).
  if (!_texture.Live() && !www && !_url.empty()) StartDownload();
  lastLoadTime = Now();
}

void AvatarLoader::Avatar::RemoveLoader(AvatarLoader* loader) {
  if (!_loaders || !loader) return;
  std::erase_if(*_loaders, [&](const Ref<AvatarLoader>& l) { return l.Raw() == loader; });
  lastLoadTime = Now();
}

// Several loaders may poll one entry in the same frame. The first call after the request ends
// takes the result and sets _done; the others return at the guard. A failure also counts as done,
// just without a texture, so waiting loaders can go on to the default picture.
void AvatarLoader::Avatar::OnLoad() {
  if (_done || !www || !www->isDone()) return;
  _done = true;
  DestroyTexture(_texture);
  if (!www->error()) {
    _texture = static_cast<engine::TextureHandler*>(www->downloadHandler())->texture();
  } else {
    engine::Log::Error("Load Avatar Error : " + *www->error());
  }
  // The texture has to be taken from the handler before this point. Clearing www matters as well:
  // AddLoader reads a null www with no live texture as a reason to download again.
  www->Release();
  www.reset();
}

void AvatarLoader::Avatar::Dispose(bool force) {
  // `force` skips the waiting time but not the use test, so an entry with a live loader keeps its
  // texture. With lastLoadTime at 100, an unforced call starts to work after second 280.
  if (!unUse() || (!force && !isToLongNotUse())) return;
  DestroyTexture(_texture);
  if (www) {
    www->Release();
    www.reset();
  }
  _loaders.reset();
}

// ---- the cache

AvatarLoader::Avatars& AvatarLoader::avatars() {
  static Avatars* cache = new Avatars();  // never destroyed: entries outlive every scene
  return *cache;
}

AvatarLoader::Avatar* AvatarLoader::GetAvatar(const std::string& url, AvatarLoader* loader) {
  if (url.empty() || !loader) return nullptr;
  // The map holds pointers, so a rehash moves the slots but not the entries, and the loaders'
  // mAvatar pointers stay good.
  std::unique_ptr<Avatar>& slot = avatars()[url];
  if (!slot) slot = std::make_unique<Avatar>(url);
  slot->AddLoader(loader);
  return slot.get();
}

void AvatarLoader::Release(bool force) {
  for (auto& [url, avatar] : avatars()) avatar->Dispose(force);
}

// ---- the loader

AvatarLoader* AvatarLoader::LoadAvatar(toolkit::TextureWidget* widget, const std::string& avaUrl, bool loadDefault,
                                       bool useAnim) {
  if (!widget || widget->destroyed()) return nullptr;
  engine::GameObject* go = widget->gameObject();
  Ref<AvatarLoader> loader = go->GetComponent<AvatarLoader>();
  if (!loader.Live()) loader = go->AddComponent<AvatarLoader>();
  if (!loader.Live()) return nullptr;
  // The widget and both flags are set before Load: it returns at once without a live widget, and
  // reads mLoadDefault for an empty address. When Load finds the same address already showing, the
  // new flags still take effect.
  loader->mUITexture = Ref<toolkit::TextureWidget>(widget);
  loader->mLoadDefault = loadDefault;
  loader->mUseAnim = useAnim;
  loader->Load(avaUrl);
  return loader.Get();
}

void AvatarLoader::UnLoadAvatar(toolkit::TextureWidget* widget) {
  if (!widget || widget->destroyed()) return;
  Ref<AvatarLoader> loader = widget->gameObject()->GetComponent<AvatarLoader>();
  if (loader.Live()) {
    // The component stays on the object, disabled, and the next LoadAvatar reuses it.
    loader->Dispose();
    return;
  }
  widget->set_mainTexture(nullptr);
  widget->set_material(nullptr);
}

Ref<AvatarLoader> AvatarLoader::LoadAvatarObject(engine::Object* widget, std::string avaUrl, bool loadDefault,
                                                 bool useAnim) {
  return Ref<AvatarLoader>(LoadAvatar(engine::Cast<toolkit::TextureWidget>(widget), avaUrl, loadDefault, useAnim));
}

void AvatarLoader::UnLoadAvatarObject(engine::Object* widget) {
  UnLoadAvatar(engine::Cast<toolkit::TextureWidget>(widget));
}

void AvatarLoader::Awake() {
  if (!mUITexture.Live()) mUITexture = gameObject()->GetComponent<toolkit::TextureWidget>();
}

void AvatarLoader::Start() {
  // Starts an address saved with the component, unless a Load has already chosen an entry.
  if (!mAvatar && !mAvaUrl.empty()) Load(mAvaUrl);
}

// Takes this loader off the shared entry's list, so the entry can count as unused.
void AvatarLoader::OnDestroy() { Dispose(); }

void AvatarLoader::ReleaseHeld() {
  mUITexture = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

// The address is taken by value on purpose: Start passes mAvaUrl itself, and the Dispose below
// clears that field before the address is used.
void AvatarLoader::Load(std::string avaUrl) {
  if (!mUITexture.Live()) return;
  // Repeating the address is a no-op while it downloads or once its texture is there. A failed
  // entry, done but without a texture, passes this test and is tried again through GetAvatar. The
  // placeholder is done without a texture too, so it is named separately to keep repeated empty
  // addresses from restarting the fade.
  if (mAvatar && mAvatar->url() == avaUrl &&
      (mAvatar == &Avatar::undefined() || !mAvatar->isDone() || mAvatar->texture().Live())) {
    return;
  }
  Dispose();
  // Without mLoadDefault an empty address ends here, with the widget cleared and the component
  // disabled by Dispose.
  if (avaUrl.empty()) {
    if (mLoadDefault) {
      mAvatar = &Avatar::undefined();
      set_enabled(true);  // the default avatar goes on at the next frame
    }
    return;
  }
  mAvaUrl = std::move(avaUrl);
  // The entry may already be finished for another loader; then the next Update shows its texture
  // without a new download.
  mAvatar = GetAvatar(mAvaUrl, this);
  set_enabled(true);
  // Drops the call left from an earlier Load, so the wait counts from the latest one: loads at 0 s
  // and 0.3 s give one check at 0.8 s.
  CancelInvoke("AddLoadingAnim");
  Invoke("AddLoadingAnim", kAnimWait);
}

// Returns the loader to its idle state and may be called repeatedly. Clearing mLoadTex sends the
// next Update back to polling, and RemoveLoader restarts the entry's 180 seconds. A pending
// AddLoadingAnim is not cancelled, but it does nothing while mAvatar is null.
void AvatarLoader::Dispose() {
  mLoadTex = false;
  mAvaUrl.clear();
  set_enabled(false);
  if (mUITexture.Live()) {
    ApplyTexture(nullptr);
    mFadeValue = 0;
  }
  if (mAvatar) {
    mAvatar->RemoveLoader(this);
    mAvatar = nullptr;
  }
  NUIAssetLoadAnim::Delete(gameObject());
}

Ref<engine::Texture2D> AvatarLoader::texture() const {
  if (!mAvatar || !mAvatar->isDone()) return {};
  if (mAvatar->texture().Live()) return mAvatar->texture();
  // Reached for a failed download and for the placeholder, which has no picture of its own.
  return mLoadDefault ? AssetManager::defaultAvatar() : Ref<engine::Texture2D>();
}

bool AvatarLoader::isAlive() const {
  return mUITexture.Live() && (texture().Live() || (mAvatar && !mAvatar->isDone()));
}

void AvatarLoader::AddLoadingAnim() {
  // The state is tested again because the download may have ended, or the loader been disposed,
  // during the wait. The spinner gets this loader as its progress source and fades itself out once
  // isDone turns true.
  if (mUseAnim && mUITexture.Live() && mAvatar && !mAvatar->isDone()) {
    NUIAssetLoadAnim::Creat(mUITexture.Get(), this, true);
  }
}

// The widget must be live, as it is used here without a test; both callers check it first.
void AvatarLoader::ApplyTexture(Ref<engine::Texture> texture) {
  toolkit::TextureWidget* w = mUITexture.Get();
  w->set_mainTexture(std::move(texture));
  w->set_material(nullptr);
  w->CreatePanel();
}

void AvatarLoader::Update() {
  toolkit::TextureWidget* w = mUITexture.Get();
  if (!w) {
    set_enabled(false);
    return;
  }
  if (mLoadTex) {
    // The fade direction follows whether there is a texture to show. StepFade works on mFadeValue,
    // which Dispose resets to 0, so a new address starts its fade from the beginning.
    const FadeStep step =
        StepFade(mFadeValue, texture().Live(), w->finalAlpha(), engine::Time::unscaledDeltaTime());
    if (step != FadeStep::Running) set_enabled(false);
    if (step == FadeStep::Cleared) w->set_mainTexture(nullptr);
    // Has the widget filled again with the new fade value, the last step included.
    w->MarkAsChanged();
  } else if (mAvatar) {
    // Another loader may have completed the entry already, in which case the polling is skipped.
    // The fade starts one frame after the texture is put in, since this branch just sets mLoadTex.
    if (!mAvatar->isDone()) mAvatar->OnLoad();
    if (mAvatar->isDone()) {
      mLoadTex = true;
      ApplyTexture(texture());
    }
  }
}

void AvatarLoader::OnEnable() {
  toolkit::TextureWidget* w = mUITexture.Get();
  // The test for 0 keeps a second callback from being added while one is registered.
  if (w && mOnFade == 0) mOnFade = AddFadeCallback(*w, this);
}

void AvatarLoader::OnDisable() { RemoveFadeCallback(mUITexture.Get(), mOnFade); }

// ---- scripts

void AvatarLoader::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType(), "AvatarLoader", "Engine.Behaviour");
  r.EndClass();
}

namespace {

// w:LoadAvatar(address [, loadDefault = true [, useAnim = true]]) and w:UnLoadAvatar().
int ScriptLoadAvatar(lua_State* L) {
  const int n = lua_gettop(L);
  // The count includes the widget itself: w:LoadAvatar(url, false) gives n = 3, so loadDefault is
  // false and useAnim keeps its default of true.
  if (n < 2 || n > 4) script::InvalidArguments(L, "Toolkit.TextureWidget", "LoadAvatar");
  auto* w = engine::Cast<toolkit::TextureWidget>(script::ToObject(L, 1));
  const std::string url(script::CheckString(L, 2));
  const bool loadDefault = n >= 3 ? script::CheckBoolean(L, 3) : true;
  const bool useAnim = n >= 4 ? script::CheckBoolean(L, 4) : true;
  script::PushObject(L, AvatarLoader::LoadAvatar(w, url, loadDefault, useAnim));
  return 1;
}

int ScriptUnLoadAvatar(lua_State* L) {
  script::CheckArgs(L, 1, "Toolkit.TextureWidget", "UnLoadAvatar");
  AvatarLoader::UnLoadAvatar(engine::Cast<toolkit::TextureWidget>(script::ToObject(L, 1)));
  return 0;
}

}  // namespace

void AvatarLoader::RegisterTextureWidgetFunctions(lua_State* L) {
  script::Registrar r(L);
  r.Function("LoadAvatar", &script::Guarded<&ScriptLoadAvatar>);
  r.Function("UnLoadAvatar", &script::Guarded<&ScriptUnLoadAvatar>);
}

}  // namespace orlith
