/*
 * Resolves a wrapped value to an object, a texture or an object of a requested type. mIsAsset
 * decides which of the two references is read, and the default texture comes in only when that one
 * yields nothing.
 */
#include "assets/core/res_wrap.h"

#include "assets/core/asset_manager.h"
#include "platform/engine/assets/texture.h"

namespace orlith {

// mIsAsset is computed from the member, since the parameter has been moved from by then. An absent
// asset leaves it false.
ResWrap::ResWrap(engine::Ref<Asset> asset, bool defTex)
    : mAsset(std::move(asset)), mIsAsset(mAsset.Live()), mDefTex(defTex) {}

engine::Ref<engine::Object> ResWrap::Res() const {
  engine::Ref<engine::Object> res = mIsAsset ? mAsset->mRes : mRes;
  if (!res && mDefTex) return AssetManager::defaultTexture();
  return res;
}

engine::Ref<engine::Texture> ResWrap::Texture() const {
  if (mIsAsset) {
    if (auto texture = mAsset->texture()) return texture;
  } else if (auto texture = engine::RefCast<engine::Texture>(mRes)) {
    return texture;
  }
  return mDefTex ? engine::Ref<engine::Texture>(AssetManager::defaultTexture()) : engine::Ref<engine::Texture>();
}

engine::Ref<engine::Object> ResWrap::Get(const engine::Type& type) const {
  if (mIsAsset) {
    if (auto found = mAsset->GetAsset(type)) return found;
  } else if (engine::Object* res = mRes.Get(); res && res->GetType().IsA(type)) {
    return mRes;
  }
  // The fallback fits any texture type: the default is a Texture2D.
  if (mDefTex && engine::Texture2D::StaticType().IsA(type) && type.IsA(engine::Texture::StaticType())) {
    // Both tests are needed: engine::Object passes the first but not the second, so it gets no
    // fallback.
    return AssetManager::defaultTexture();
  }
  return {};
}

}  // namespace orlith
