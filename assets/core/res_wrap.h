// assets/core/res_wrap.h
#pragma once
// ResWrap: a value standing for either a resource or an Asset, passed between
// loaders and asset links, with an optional fallback to the manager's default
// texture. Main thread only.

#include "assets/core/asset.h"
#include "platform/engine/object.h"

namespace engine {
class Texture;
}

namespace orlith {

struct ResWrap {
  engine::Ref<engine::Object> mRes;
  engine::Ref<Asset> mAsset;
  bool mIsAsset = false;  // wraps a present asset
  bool mDefTex = false;   // fall back to the default texture

  static ResWrap Null() { return {}; }

  ResWrap() = default;
  // Implicit conversions take no fallback.
  ResWrap(engine::Ref<engine::Object> res, bool defTex = false) : mRes(std::move(res)), mDefTex(defTex) {}
  ResWrap(engine::Ref<Asset> asset, bool defTex = false);

  // The asset's main object or the resource; else the default texture with the
  // fallback.
  engine::Ref<engine::Object> Res() const;
  engine::Ref<engine::Texture> Texture() const;
  // The default texture is a fallback only for texture types.
  engine::Ref<engine::Object> Get(const engine::Type& type) const;
  // No default-texture fallback.
  template <class T>
  engine::Ref<T> Get() const {
    if (mIsAsset) return mAsset->template GetAsset<T>();
    return engine::RefCast<T>(mRes);
  }
};

}  // namespace orlith
