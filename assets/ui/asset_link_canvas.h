// assets/ui/asset_link_canvas.h
#pragma once
// AssetLinkCanvas: the asset link targets of the canvas graphics, so that a
// loaded material, sprite, texture or font can be put into them by field name.
// Every chain ends in the one material target ("m_Material" of any graphic):
//
//   canvas graphic   "m_Material"   the wrapper's material
//   canvas image     "m_Sprite"     the wrapper's sprite, then the material target
//   canvas raw image "m_Texture"    the wrapper's Texture (default included), then
//                                   the material target
//   canvas text      "m_FontData"   the wrapper's font, compared against the font
//                                   held in the font data ("m_Font"), then the
//                                   material target
//
// The widgets above the asset layer register their own rows from there, in the
// same order, ending their chains in MaterialTarget(); the framework's text widget
// joins FontTarget() through RegisterChild. Main thread only.

#include <memory>
#include <string_view>

#include "assets/links/asset_link_target.h"
#include "platform/canvas/text.h"

namespace orlith {

class AssetLinkCanvas {
 public:
  static constexpr std::string_view FIELD_MAT = "m_Material";

  // Creates and registers the targets above in table order; once per run (later
  // calls do nothing). Called at start-up before the first scene.
  static void AssetLinkReg();

  // The shared material target, the tail of every chain.
  static const std::shared_ptr<IAssetLinkTarget>& MaterialTarget();
  // The text's nested font target.
  static const std::shared_ptr<AssetLinkTargetNest<canvas::Text>>& FontTarget();
};

}  // namespace orlith
