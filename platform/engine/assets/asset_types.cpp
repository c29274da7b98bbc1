/*
 * Registers the asset kinds, and the components that templates hold, in one call. The package
 * loaders make it before they open anything. A new kind belongs in this list too, or a lookup by
 * name may miss it.
 */
#include "platform/engine/assets/asset_types.h"

#include "platform/engine/animator.h"
#include "platform/engine/assets/animator_controller.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/font.h"
#include "platform/engine/renderer.h"

namespace engine {

void EnsureAssetTypes() {
  EnsureRegistered<Texture, Texture2D, TextAsset, DataAsset, AudioClip, Shader, Material, Mesh, Sprite, SpriteAtlas,
                   AssetBundle, Font, AnimatorController, Animator, Renderer, MeshRenderer, SpriteRenderer>();
}

}  // namespace engine
