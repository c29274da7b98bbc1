/*
 * Registers the packer's classes with the engine, then assigns the rebuild hook, so a repeated
 * call just stores the same action again.
 */
#include "assets/packing/asset_packing_startup.h"

#include "assets/core/asset_hooks.h"
#include "assets/packing/pack_texture.h"
#include "platform/engine/assets/render_texture.h"
#include "platform/engine/type.h"

namespace orlith {

void InstallAssetPacking() {
  engine::EnsureRegistered<engine::RenderTexture, Rebuilder>();
  AssetHooks::ReBuildPackTexture() = [] { PackTexture::ReBuild(); };
}

}  // namespace orlith
