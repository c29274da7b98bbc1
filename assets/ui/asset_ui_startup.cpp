/*
 * Registers the asset core's types, then the canvas types, then this layer's components;
 * InstallAssetUi does that before it registers the canvas link targets.
 */
#include "assets/ui/asset_ui_startup.h"

#include "assets/core/asset_startup.h"
#include "assets/ui/asset_link_canvas.h"
#include "assets/ui/ui_asset_load_anim.h"
#include "assets/ui/ui_graphic_loader.h"
#include "platform/canvas/canvas_types.h"

namespace orlith {

void EnsureAssetUiTypes() {
  EnsureAssetCoreTypes();
  canvas::EnsureCanvasTypes();
  engine::EnsureRegistered<UIGraphicLoader, UIGraphicSetting, UIAssetLoadAnim>();
}

void InstallAssetUi() {
  EnsureAssetUiTypes();
  AssetLinkCanvas::AssetLinkReg();
}

}  // namespace orlith
