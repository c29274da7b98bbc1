// widgets/assets/avatar_loader.h
#pragma once
// AvatarLoader: shows a picture downloaded from a web address (a player's avatar)
// in the toolkit texture widget of its scene object. Downloads are shared: one
// cache entry (Avatar) per address holds the request and the texture for every
// loader showing that address. A download still running after half a second of
// scaled time shows the spinner (nui_asset_load_anim.h); the picture fades in
// (3.33 per unscaled second) and out (5 per second) through a post-fill callback
// registered while the component is enabled (Load enables it; it turns itself off
// once the fade has ended).
//
// The cache never shrinks: an entry keeps its address for the whole run, and its
// texture goes only with Release (force, or after 180 real seconds without a
// loader added or removed). A released entry, or one whose download failed,
// downloads again when a loader is next added. Main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/web/web_request.h"
#include "platform/toolkit/sprites.h"

struct lua_State;

namespace orlith {

class AvatarLoader : public engine::ScriptBehaviour, public IProgress {
  ENGINE_SCRIPT(AvatarLoader, engine::ScriptBehaviour)

 public:
  // The shared download and texture of one address.
  class Avatar final : public IProgress {
   public:
    // An empty address is done at once; any other starts its download.
    explicit Avatar(std::string url);
    ~Avatar();
    Avatar(const Avatar&) = delete;
    Avatar& operator=(const Avatar&) = delete;

    // The placeholder: no address, done, no texture.
    static Avatar& undefined();

    std::string _url;
    engine::Ref<engine::Texture2D> _texture;  // owned: destroyed by Dispose or a new download
    bool _done = false;
    std::shared_ptr<engine::WebRequest> www;  // the running download, else none
    float lastLoadTime = 0;                   // real seconds, when a loader came or went
    std::unique_ptr<std::vector<engine::Ref<AvatarLoader>>> _loaders;

    const std::string& url() const { return _url; }
    const engine::Ref<engine::Texture2D>& texture() const { return _texture; }
    float process() const override { return _done ? 1.0f : 0.0f; }
    bool isDone() const override { return _done; }
    bool isTimeOut() const override { return false; }
    std::string processMsg() const override { return {}; }
    void set_processMsg(std::string) override {}
    // No loader list, or no live loader in it.
    bool unUse() const;
    // More than 180 real seconds since lastLoadTime.
    bool isToLongNotUse() const;

    // Adds a loader not yet in the list; an entry with neither texture nor request
    // (failed, or released, even mid-download) downloads again.
    void AddLoader(AvatarLoader* loader);
    void RemoveLoader(AvatarLoader* loader);
    // Takes the finished download's texture, or logs "Load Avatar Error : " + its
    // error; then the request goes.
    void OnLoad();
    // Unused entries only, and unless `force` only after 180 s: the texture, the
    // request and the loader list go; the entry stays.
    void Dispose(bool force);

   private:
    void StartDownload();
  };

  using Avatars = std::unordered_map<std::string, std::unique_ptr<Avatar>>;
  // The cache by address; entries stay put for the whole run.
  static Avatars& avatars();
  // The entry for `url` with `loader` added (created when absent); none for an
  // empty address or a missing loader.
  static Avatar* GetAvatar(const std::string& url, AvatarLoader* loader);

  // ---- fields
  engine::Ref<toolkit::TextureWidget> mUITexture;
  std::string mAvaUrl;
  bool mLoadDefault = true;
  bool mUseAnim = true;
  Avatar* mAvatar = nullptr;  // the entry in use (in the cache, or the placeholder)
  bool mLoadTex = false;      // the entry's result is in the widget
  float mFadeValue = 0;
  int mOnFade = 0;  // the post-fill callback's id while registered, else 0

  // None for a missing widget; else the widget's loader (added when there is none),
  // set up and loading `avaUrl`.
  static AvatarLoader* LoadAvatar(toolkit::TextureWidget* widget, const std::string& avaUrl, bool loadDefault = true,
                                  bool useAnim = true);
  // Disposes the widget's loader, or clears its texture and material without one.
  static void UnLoadAvatar(toolkit::TextureWidget* widget);
  // Disposes every cache entry under Avatar::Dispose(force).
  static void Release(bool force);
  using engine::Object::Release;  // the handle count's, hidden by the name above

  void Load(std::string avaUrl);
  void Dispose();

  toolkit::TextureWidget* uiTexture() const { return mUITexture.Get(); }
  // None while there is no entry or it runs; else its texture, or (mLoadDefault)
  // the manager's default avatar.
  engine::Ref<engine::Texture2D> texture() const;
  // The widget lives and there is a texture or the entry still runs.
  bool isAlive() const;
  float process() const override { return mAvatar && mAvatar->isDone() ? 1.0f : 0.0f; }
  bool isDone() const override { return mAvatar && mAvatar->isDone(); }
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return {}; }
  void set_processMsg(std::string) override {}

  // The delayed start of the spinner ("AddLoadingAnim"), 0.5 s after Load.
  void AddLoadingAnim();

  // The Lua class "AvatarLoader" (base "Engine.Behaviour"), and the texture
  // widget functions LoadAvatar and UnLoadAvatar (its class block is open).
  static void Register(lua_State* L);
  static void RegisterTextureWidgetFunctions(lua_State* L);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The widget's fade callback holds this loader: drop the widget, or the two would
  // keep each other's memory.
  void ReleaseHeld() override;

 private:
  void ApplyTexture(engine::Ref<engine::Texture> texture);
  // Script forms.
  engine::Ref<toolkit::TextureWidget> uiTextureRef() const { return mUITexture; }
  static engine::Ref<AvatarLoader> LoadAvatarObject(engine::Object* widget, std::string avaUrl, bool loadDefault,
                                                    bool useAnim);
  static void UnLoadAvatarObject(engine::Object* widget);
};

}  // namespace orlith
