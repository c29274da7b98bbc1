// assets/web/package_download.h
#pragma once
// The download step of an asset's load routine: fetches an external package from
// the asset server into the local resource folder and opens it.
//
//   size query (HEAD) -> below Asset::quickDownSize: one GET, held in memory
//                     -> otherwise: ranged GETs of Asset::dataBlockSize appended to
//                        the local file, beside a ".rpkl" side record that lets a
//                        later run resume (after the data-network question)
//
// A package is opened only once its trailer carries the record's version and CRC
// and it has the size the server announced; anything else never reaches the open
// call, so a wrong or half-written file is never used. The side record stays until
// the file has its full size, so a cut download (error, time-out, the process
// gone) resumes next time; a record of another version or CRC, or one whose
// validator (the server's ETag or Last-Modified) is no longer the server's, drops
// the old file instead of mixing the two. Each ranged GET carries If-Range; only a
// 206 of exactly the asked part continues the file, and a 200 carries the whole
// file and replaces it (range_answer.h).
//
// Main thread only, inside the load routine (see AssetManager::DownloadHook).

#include "assets/core/asset_manager.h"
#include "assets/core/load_routine.h"

namespace orlith {

struct PackageDownload {
  // Fills AssetManager::DownloadHook(); the start-up calls it once.
  static void Install();
  // The step itself (what the hook runs).
  static LoadRoutine Download(LoadContext& ctx);
};

}  // namespace orlith
