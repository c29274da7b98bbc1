#include "ui/graphics/graphics_links.h"

#include <memory>
#include <string>

#include "assets/links/asset_link.h"
#include "assets/ui/asset_link_canvas.h"
#include "ui/graphics/ui_image.h"
#include "ui/graphics/ui_mesh_lite.h"
#include "ui/graphics/ui_particle.h"
#include "ui/graphics/ui_raw_image.h"
#include "ui/graphics/ui_text.h"
#include "ui/graphics/ui_trail.h"

namespace orlith {

namespace {

// "mTex": the wrapper's texture (its default where it gives one), then `next`.
template <class T>
std::shared_ptr<IAssetLinkTarget> TextureTarget(std::shared_ptr<IAssetLinkTarget> next) {
  return std::make_shared<AssetLinkTarget<T>>(
      "mTex", [](T* g, const ResWrap& to) { g->set_texture(to.Texture()); }, std::move(next));
}

// "mMesh": the wrapper's mesh through the widget's own mesh write, then `next`.
template <class T>
std::shared_ptr<IAssetLinkTarget> MeshTarget(std::shared_ptr<IAssetLinkTarget> next) {
  return std::make_shared<AssetLinkTarget<T>>(
      "mMesh", [](T* g, const ResWrap& to) { g->set_mesh(to.Get<engine::Mesh>()); }, std::move(next));
}

}  // namespace

void InstallGraphicsLinks() {
  static const bool done = [] {
    AssetLinkCanvas::AssetLinkReg();
    const std::shared_ptr<IAssetLinkTarget>& mat = AssetLinkCanvas::MaterialTarget();
    AssetLinkCanvas::FontTarget()->RegisterChild<UIText>();
    AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<UIImage>>(
        "mSprite", [](UIImage* g, const ResWrap& to) { g->set_sprite(to.Get<engine::Sprite>()); }, mat));
    AssetLink::SetLinkTarget(TextureTarget<UIRawImage>(mat));
    AssetLink::SetLinkTarget(TextureTarget<UITrail>(mat));
    AssetLink::SetLinkTarget(TextureTarget<UIMeshLite>(MeshTarget<UIMeshLite>(mat)));
    // The emitter's mesh write only stores, as the row asks.
    AssetLink::SetLinkTarget(TextureTarget<UIParticle>(MeshTarget<UIParticle>(mat)));
    return true;
  }();
  (void)done;
}

}  // namespace orlith
