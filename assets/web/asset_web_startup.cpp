/*
 * Makes the download classes known to the engine, then installs the package download as the asset
 * manager's hook.
 */
#include "assets/web/asset_web_startup.h"

#include "assets/web/package_download.h"
#include "assets/web/web_down.h"
#include "assets/web/web_down_task.h"
#include "platform/engine/type.h"

namespace orlith {

void InstallAssetWeb() {
  engine::EnsureRegistered<WebDownTask, WebDown>();
  PackageDownload::Install();
}

}  // namespace orlith
