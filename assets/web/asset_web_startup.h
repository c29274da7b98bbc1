// assets/web/asset_web_startup.h
#pragma once
// Brings the download side of the asset system into the program: registers its
// engine classes (WebDownTask, WebDown) in the asset module and fills the load
// routine's download step. The start-up calls it once, after InstallAssetSystem;
// repeating it does nothing new. Main thread.

namespace orlith {

void InstallAssetWeb();

}  // namespace orlith
