/*
 * Builds the links that put a loaded resource into a field of a canvas graphic, each pairing a
 * field name with a setter. The image, raw image and text links are handed the one material
 * target, so AssetLinkReg obtains that first and registers it ahead of them.
 */
#include "assets/ui/asset_link_canvas.h"

#include <string>

#include "platform/canvas/graphic.h"
#include "platform/canvas/image.h"
#include "platform/canvas/raw_image.h"

namespace orlith {

const std::shared_ptr<IAssetLinkTarget>& AssetLinkCanvas::MaterialTarget() {
  // Allocated once and not deleted, so the returned reference stays valid through static
  // destruction at exit.
  static const auto* target = new std::shared_ptr<IAssetLinkTarget>(std::make_shared<AssetLinkTarget<canvas::Graphic>>(
      std::string(FIELD_MAT),
      [](canvas::Graphic* g, const ResWrap& to) { g->set_material(to.Get<engine::Material>()); }));
  return *target;
}

const std::shared_ptr<AssetLinkTargetNest<canvas::Text>>& AssetLinkCanvas::FontTarget() {
  static const auto* target = new std::shared_ptr<AssetLinkTargetNest<canvas::Text>>(
      std::make_shared<AssetLinkTargetNest<canvas::Text>>(
          "m_FontData", "m_Font", [](canvas::Text* t, const ResWrap& to) { t->set_font(to.Get<engine::Font>()); },
          MaterialTarget()));
  return *target;
}

void AssetLinkCanvas::AssetLinkReg() {
  // The initialiser of a function static runs once, which makes later calls register nothing.
  static const bool done = [] {
    const std::shared_ptr<IAssetLinkTarget>& mat = MaterialTarget();
    AssetLink::SetLinkTarget(mat);
    AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<canvas::Image>>(
        "m_Sprite", [](canvas::Image* i, const ResWrap& to) { i->set_sprite(to.Get<engine::Sprite>()); }, mat));
    AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<canvas::RawImage>>(
        "m_Texture", [](canvas::RawImage* i, const ResWrap& to) { i->set_texture(to.Texture()); }, mat));
    AssetLink::SetLinkTarget(FontTarget());
    return true;
  }();
  (void)done;
}

}  // namespace orlith
