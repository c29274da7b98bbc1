// platform/engine/assets/asset_types.h
#pragma once
// Puts the resource kinds into the type registry, so lookups by name find them
// (Texture, Texture2D, TextAsset, DataAsset, AudioClip, Shader, Material, Mesh,
// Sprite, SpriteAtlas, AssetBundle, Font, AnimatorController), with the components
// that hold them in templates (Animator, Renderer, MeshRenderer, SpriteRenderer).
// Loading a package or a store resource does it too. Any thread.

namespace engine {

void EnsureAssetTypes();

}  // namespace engine
