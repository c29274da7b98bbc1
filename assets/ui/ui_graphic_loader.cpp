/*
 * Shows a texture and, if one is named, a material on the canvas graphic of the same game object.
 * The load, apply, dispose and fade steps are forwarded to the LoaderSteps template, which reaches
 * this class's private hooks through the friend declaration. What stays here is particular to a
 * graphic: finding the target, answering questions about the asset's state and scaling vertex
 * alpha. Awake leaves the component disabled and starts the loads named in the scene; Update runs
 * the fade, and ModifyMesh reads the resulting mFadeValue. A second small component changes the
 * canvas's default texture.
 */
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
  // These fields are the state of a running loader: reflection knows them, but they are not saved
  // with the scene as the names and flags above are.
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
  // Both tests come before GetType, so the link is asked only about a living graphic.
  if (!graphic || graphic->destroyed()) return false;
  std::optional<std::string> field = AssetLink::GetLinkFieldName(&graphic->GetType());
  return field && !field->empty();
}

void UIGraphicLoader::Awake() {
  AssetLoader::Awake();
  set_enabled(false);  // the frame step runs only while fading
  mTarget = gameObject()->GetComponent<canvas::Graphic>();
  // Without a graphic neither load starts and nothing is logged; CheckTarget looks again when it
  // is called, and does warn.
  if (!mTarget.Live()) return;
  if (!mAssetName.empty()) Load(mAssetName);
  if (!mMatName.empty()) LoadMaterial(mMatName);
}

bool UIGraphicLoader::CheckTarget() {
  // A graphic that was added after Awake, or that replaces a destroyed one, is picked up here.
  if (!mTarget.Live()) mTarget = gameObject()->GetComponent<canvas::Graphic>();
  if (mTarget.Live()) return true;
  engine::Log::Warning("no Graphic in the UIGraphicLoader[" + ToString() + "]");
  return false;
}

using Steps = LoaderSteps<UIGraphicLoader>;

void UIGraphicLoader::Load(std::string name) { Steps::Load(*this, std::move(name)); }
void UIGraphicLoader::LoadMaterial(std::string name) { Steps::LoadMaterial(*this, std::move(name)); }
void UIGraphicLoader::OnAssetAdd(Asset* asset) { Steps::OnAssetAdd(*this, asset); }
void UIGraphicLoader::AddLoadingAnim() { Steps::AddLoadingAnim(*this); }
void UIGraphicLoader::AddAnim() { UIAssetLoadAnim::Creat(mTarget.Get(), mAsset.Get(), true); }
void UIGraphicLoader::DeleteAnim() { UIAssetLoadAnim::Delete(gameObject()); }
void UIGraphicLoader::OnAssetComplete(Asset* asset) { Steps::OnAssetComplete(*this, asset); }

bool UIGraphicLoader::Contains(const Asset* asset) const {
  // The null test keeps a null argument from matching a slot that holds no asset.
  return asset && (asset == mAsset.Raw() || asset == mMatAsset.Raw());
}

void UIGraphicLoader::Dispose() {
  DisposeAsset();
  DisposeMaterial();
}

void UIGraphicLoader::DisposeAsset() { Steps::DisposeAsset(*this); }
void UIGraphicLoader::DisposeMaterial() { Steps::DisposeMaterial(*this); }
void UIGraphicLoader::SetAsset() { Steps::SetAsset(*this); }
void UIGraphicLoader::SetMaterial() { Steps::SetMaterial(*this); }
Ref<engine::Texture> UIGraphicLoader::texture() const { return Steps::Texture(*this); }
Ref<engine::Material> UIGraphicLoader::material() const { return Steps::Material(*this); }

Ref<engine::Object> UIGraphicLoader::GetAsset(const engine::Type& type) const {
  Asset* a = mAsset.Get();
  if (!a || !a->isDone()) return {};
  Ref<engine::Object> o = a->GetAsset(type);
  // The two IsA tests let through a type that is both a base of Texture2D (or Texture2D itself)
  // and a kind of Texture. Asking for Texture or Texture2D may give the default texture; asking
  // for plain Object or for a material may not.
  if (!o.Live() && showDefault && engine::Texture2D::StaticType().IsA(type) &&
      type.IsA(engine::Texture::StaticType())) {
    o = AssetManager::defaultTexture();
  }
  return o;
}

// Without a live asset the loader reads as 0 progress, not done and not timed out, so waiting on
// isDone alone goes on until something is loaded.
float UIGraphicLoader::process() const { return mAsset.Live() ? mAsset->process() : 0; }
bool UIGraphicLoader::isDone() const { return mAsset.Live() && mAsset->isDone(); }
bool UIGraphicLoader::isTimeOut() const { return mAsset.Live() && mAsset->isTimeOut(); }
std::string UIGraphicLoader::processMsg() const { return mAsset.Live() ? mAsset->processMsg() : std::string(); }

bool UIGraphicLoader::isSuccess() const {
  Asset* a = mAsset.Get();
  return a && a->isDone() && a->GetAsset<engine::Texture>().Live();
}

void UIGraphicLoader::Update() { Steps::Fade(*this); }

uint8_t UIGraphicLoader::Faded(uint8_t alpha, float fade) {
  // A step may take the fade just past 0; the byte never wraps.
  const float v = static_cast<float>(alpha) * fade;
  // Written as a negated test so that a NaN gives 0 as well. An alpha of 200 becomes 100 at fade
  // 0.5, and 0 at fade -0.05.
  if (!(v > 0)) return 0;
  return static_cast<uint8_t>(std::min(v, 255.0f));
}

void UIGraphicLoader::ModifyMesh(canvas::VertexHelper& vh) {
  if (!Fading()) return;
  const int n = vh.currentVertCount();
  for (int i = 0; i < n; ++i) {
    vh.PopulateUIVertex(_VERTEX, i);
    // The scaling starts from the alpha already in the mesh, so it must run once for each rebuilt
    // mesh: twice at fade 0.5 would take 200 to 100 and then to 50.
    _VERTEX.color.a = Faded(_VERTEX.color.a, mFadeValue);
    vh.SetUIVertex(_VERTEX, i);
  }
}

void UIGraphicLoader::ModifyMesh(engine::Mesh& mesh) {
  if (!Fading()) return;
  std::vector<engine::Color32> colors = mesh.colors32();
  for (engine::Color32& c : colors) c.a = Faded(c.a, mFadeValue);
  // The loop changed a local vector, so the mesh sees the new alphas only through this call.
  mesh.set_colors32(std::move(colors));
}

void UIGraphicSetting::Awake() {
  // The setter is static, so the change reaches beyond this component and does not need it to stay
  // alive.
  canvas::Graphic::set_defaultWhiteTexture(engine::Texture2D::blackTexture());
  engine::Destroy(this);
}

}  // namespace orlith
