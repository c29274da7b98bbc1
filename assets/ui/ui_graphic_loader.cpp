#include "assets/ui/ui_graphic_loader.h"

#include <algorithm>
#include <cmath>

#include "assets/core/asset_manager.h"
#include "assets/links/asset_link.h"
#include "assets/ui/ui_asset_load_anim.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/not_implemented.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(UIGraphicLoader, "Orlith.UIGraphicLoader", "Orlith.Assets")
ENGINE_DEFINE_TYPE(UIGraphicSetting, "Orlith.UIGraphicSetting", "Orlith.Assets")

ENGINE_REFLECT(UIGraphicLoader) {
  using engine::FieldOptions;
  using engine::Visibility;
  r.Field("mAssetName", &UIGraphicLoader::mAssetName, Visibility::NonPublic);
  r.Field("mMatName", &UIGraphicLoader::mMatName, Visibility::NonPublic);
  r.Field("async", &UIGraphicLoader::async);
  r.Field("showDefault", &UIGraphicLoader::showDefault);
  r.Field("showLoading", &UIGraphicLoader::showLoading);
  r.Field("smoothly", &UIGraphicLoader::smoothly);
  const FieldOptions runtime{.visibility = Visibility::NonPublic, .serialized = false};
  r.Field("mTarget", &UIGraphicLoader::mTarget, runtime);
  r.Field("mAsset", &UIGraphicLoader::mAsset, runtime);
  r.Field("mMatAsset", &UIGraphicLoader::mMatAsset, runtime);
  r.Field("mFadeValue", &UIGraphicLoader::mFadeValue, runtime);
  r.Field("mRes", &UIGraphicLoader::mRes, runtime);
  // The delayed call finds it by name.
  r.Method("AddLoadingAnim", &UIGraphicLoader::AddLoadingAnim);
}

ENGINE_REFLECT(UIGraphicSetting) {}

bool UIGraphicLoader::ValidGraphic(const canvas::Graphic* graphic) {
  if (!graphic || graphic->destroyed()) return false;
  std::optional<std::string> field = AssetLink::GetLinkFieldName(&graphic->GetType());
  return field && !field->empty();
}

void UIGraphicLoader::Awake() {
  AssetLoader::Awake();
  set_enabled(false);  // the frame step runs only while fading
  mTarget = gameObject()->GetComponent<canvas::Graphic>();
  if (!mTarget.Live()) return;
  if (!mAssetName.empty()) Load(mAssetName);
  if (!mMatName.empty()) LoadMaterial(mMatName);
}

bool UIGraphicLoader::CheckTarget() {
  if (!mTarget.Live()) mTarget = gameObject()->GetComponent<canvas::Graphic>();
  if (mTarget.Live()) return true;
  engine::Log::Warning("no Graphic in the UIGraphicLoader[" + ToString() + "]");
  return false;
}

void UIGraphicLoader::Load(std::string name) {
  if (!CheckTarget()) return;
  if (!mAsset.Live() || mAsset->mName != name) DisposeAsset();
  if (name.empty()) return;
  mAssetName = std::move(name);
  mRes = AssetLink::FORCE_APPLY_FROM();
  if (async) {
    AssetManager::LoadAssetAsync(mAssetName, this);
  } else {
    AssetManager::LoadAsset(mAssetName, this);
  }
}

void UIGraphicLoader::LoadMaterial(std::string name) {
  if (!CheckTarget()) return;
  if (!mMatAsset.Live() || mMatAsset->mName != name) DisposeMaterial();
  if (name.empty()) return;
  mMatName = std::move(name);
  if (async) {
    AssetManager::LoadAssetAsync(mMatName, this);
  } else {
    AssetManager::LoadAsset(mMatName, this);
  }
}

void UIGraphicLoader::OnAssetAdd(Asset* asset) {
  if (!asset) return;
  if (!mAssetName.empty() && asset->mName == mAssetName) {
    mAsset = Ref<Asset>(asset);
    if (showLoading && !asset->isDone()) {
      CancelInvoke("AddLoadingAnim");
      if (mTarget.Live()) Invoke("AddLoadingAnim", ANIM_WAIT_TIME);
    }
  }
  if (!mMatName.empty() && asset->mName == mMatName) mMatAsset = Ref<Asset>(asset);
}

void UIGraphicLoader::AddLoadingAnim() {
  if (showLoading && mAsset.Live() && !mAsset->isDone()) UIAssetLoadAnim::Creat(mTarget.Get(), mAsset.Get(), true);
}

void UIGraphicLoader::OnAssetComplete(Asset* asset) {
  if (asset && asset == mAsset.Raw()) {
    CancelInvoke("AddLoadingAnim");
    if (smoothly && mTarget.Live()) set_enabled(true);  // fade in
    SetAsset();
  }
  if (asset && asset == mMatAsset.Raw()) SetMaterial();
  AssetLoader::OnAssetComplete(asset);
}

bool UIGraphicLoader::Contains(const Asset* asset) const {
  return asset && (asset == mAsset.Raw() || asset == mMatAsset.Raw());
}

void UIGraphicLoader::Dispose() {
  DisposeAsset();
  DisposeMaterial();
}

void UIGraphicLoader::DisposeAsset() {
  Ref<Asset> held = std::move(mAsset);
  mAsset = nullptr;
  RemoveAsset(held.Raw(), false);
  if (mTarget.Live()) {
    if (!smoothly) {
      SetAsset();
    } else if (gameObject()->activeInHierarchy() && mTarget->mainTexture().Live()) {
      if (mFadeValue <= 0) mFadeValue = 1;
      set_enabled(true);  // fade out
    } else {
      mFadeValue = 0;
    }
  }
  mAssetName.clear();
  // A pending start of the animation is left: it finds the current asset.
  UIAssetLoadAnim::Delete(gameObject());
}

void UIGraphicLoader::DisposeMaterial() {
  Ref<Asset> held = std::move(mMatAsset);
  mMatAsset = nullptr;
  RemoveAsset(held.Raw(), false);
  SetMaterial();
  mMatName.clear();
}

void UIGraphicLoader::SetAsset() {
  canvas::Graphic* graphic = mTarget.Get();
  if (!graphic) return;
  std::optional<std::string> field = AssetLink::GetLinkFieldName(&graphic->GetType());
  if (!field || field->empty()) {
    engine::Log::Warning(graphic->ToString() + " link field name is null or empty");
    return;
  }
  AssetLink::ApplyAsset(graphic, *field, mRes, ResWrap(mAsset, showDefault));
}

void UIGraphicLoader::SetMaterial() {
  canvas::Graphic* graphic = mTarget.Get();
  if (!graphic) return;
  try {
    Ref<engine::Material> m = material();
    if (m.Live()) {
      graphic->set_material(m);
    } else if (!mMatName.empty()) {
      // Only the material this loader put there, by name; another one stays.
      Ref<engine::Material> current = graphic->material();
      if (current.Live() && current->name() == mMatName) graphic->set_material(nullptr);
    }
  } catch (const engine::NotImplementedError&) {
    // A kind without materials of its own keeps what it has.
  }
}

Ref<engine::Texture> UIGraphicLoader::texture() const {
  Asset* a = mAsset.Get();
  if (!a || !a->isDone()) return {};
  Ref<engine::Texture> t = a->GetAsset<engine::Texture>();
  if (!t.Live() && showDefault) t = AssetManager::defaultTexture();
  return t;
}

Ref<engine::Material> UIGraphicLoader::material() const {
  Asset* a = mMatAsset.Get();
  if (!a || !a->isDone()) return {};
  return a->material();
}

Ref<engine::Object> UIGraphicLoader::GetAsset(const engine::Type& type) const {
  Asset* a = mAsset.Get();
  if (!a || !a->isDone()) return {};
  Ref<engine::Object> o = a->GetAsset(type);
  if (!o.Live() && showDefault && engine::Texture2D::StaticType().IsA(type) &&
      type.IsA(engine::Texture::StaticType())) {
    o = AssetManager::defaultTexture();
  }
  return o;
}

float UIGraphicLoader::process() const { return mAsset.Live() ? mAsset->process() : 0; }
bool UIGraphicLoader::isDone() const { return mAsset.Live() && mAsset->isDone(); }
bool UIGraphicLoader::isTimeOut() const { return mAsset.Live() && mAsset->isTimeOut(); }
std::string UIGraphicLoader::processMsg() const { return mAsset.Live() ? mAsset->processMsg() : std::string(); }

bool UIGraphicLoader::isSuccess() const {
  Asset* a = mAsset.Get();
  return a && a->isDone() && a->GetAsset<engine::Texture>().Live();
}

void UIGraphicLoader::Update() {
  canvas::Graphic* graphic = mTarget.Get();
  if (!graphic) {
    set_enabled(false);
    return;
  }
  const float dt = engine::Time::unscaledDeltaTime();
  if (texture().Live()) {
    if (mFadeValue < 1) {
      mFadeValue += FADE_IN_SPEED * dt;
    } else {
      mFadeValue = 1;
      set_enabled(false);
    }
  } else {
    if (mFadeValue > 0) {
      mFadeValue -= FADE_OUT_SPEED * dt;
    } else {
      mFadeValue = 0;
      set_enabled(false);
      SetAsset();  // the old picture goes only now
    }
  }
  graphic->SetVerticesDirty();
}

uint8_t UIGraphicLoader::Faded(uint8_t alpha, float fade) {
  // A step may take the fade just past 0; the byte never wraps.
  const float v = static_cast<float>(alpha) * fade;
  if (!(v > 0)) return 0;
  return static_cast<uint8_t>(std::min(v, 255.0f));
}

void UIGraphicLoader::ModifyMesh(canvas::VertexHelper& vh) {
  if (!Fading()) return;
  const int n = vh.currentVertCount();
  for (int i = 0; i < n; ++i) {
    vh.PopulateUIVertex(_VERTEX, i);
    _VERTEX.color.a = Faded(_VERTEX.color.a, mFadeValue);
    vh.SetUIVertex(_VERTEX, i);
  }
}

void UIGraphicLoader::ModifyMesh(engine::Mesh& mesh) {
  if (!Fading()) return;
  std::vector<engine::Color32> colors = mesh.colors32();
  for (engine::Color32& c : colors) c.a = Faded(c.a, mFadeValue);
  mesh.set_colors32(std::move(colors));
}

void UIGraphicSetting::Awake() {
  canvas::Graphic::set_defaultWhiteTexture(engine::Texture2D::blackTexture());
  engine::Destroy(this);
}

}  // namespace orlith
