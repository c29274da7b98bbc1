// assets/ui/graphic_asset_extend.h
#pragma once
// GrapchicAssetExtend: shortcuts that load a resource into a canvas graphic
// through the UIGraphicLoader of its scene object (added when it has none, reused
// by later calls). The texture shortcuts refuse (none) an absent or destroyed
// graphic, an empty name, and a graphic the asset link has no field for
// (UIGraphicLoader::ValidGraphic); the material ones only the first two.
// Main thread only.

#include <string_view>

#include "assets/ui/ui_graphic_loader.h"

namespace orlith {

class GrapchicAssetExtend {
 public:
  static UIGraphicLoader* LoadAsync(canvas::Graphic* graphic, std::string_view name, bool showDefault = false,
                                    bool showLoading = true, bool smoothly = true);
  static UIGraphicLoader* LoadSync(canvas::Graphic* graphic, std::string_view name, bool showDefault = false);
  // The loader's own async setting is back as it was after the call.
  static UIGraphicLoader* LoadMatAsync(canvas::Graphic* graphic, std::string_view name);
  static UIGraphicLoader* LoadMatSync(canvas::Graphic* graphic, std::string_view name);
  // Disposes the object's loader when it targets this very graphic.
  static void UnLoad(canvas::Graphic* graphic);
};

}  // namespace orlith
