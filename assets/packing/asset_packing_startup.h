// assets/packing/asset_packing_startup.h
#pragma once
// Brings the texture packer into the program: registers its engine classes and
// fills the asset core's rebuild hook (a full release pass rebuilds the pages).
// The start-up calls it once, after InstallAssetWeb; repeating it does nothing new.
// Main thread.

namespace orlith {

void InstallAssetPacking();

}  // namespace orlith
