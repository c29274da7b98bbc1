/*
 * Downloads one package for the asset load routine and opens it as a bundle. Download first asks
 * the server for the size and validator, then hands over to Small, which holds the whole body in
 * memory, or to Large, which writes ranges to disk and can resume a partial file. Both accept a
 * package only when its trailer agrees with the version and CRC in the asset's record. Results go
 * back through the shared LoadContext: bundle, interrupt and size. The routines are coroutines
 * that give up control at NextStep while a request or an opening is running.
 */
#include "assets/web/package_download.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "assets/core/asset.h"
#include "assets/core/url.h"
#include "assets/web/download_file.h"
#include "assets/web/range_answer.h"
#include "assets/web/ranged_fetch.h"
#include "core/engine_extend.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/log.h"
#include "platform/engine/web/web_request.h"
#include "util/io/kfile.h"

namespace orlith {

using engine::Log;
using engine::WebRequest;
using zorv::io::KFile;

namespace {

// Waits for a request, renewing the load whenever more of it arrived; the share
// of the whole file it stands for is `share(progress)`.
template <class Share>
LoadRoutine Await(Asset* asset, std::shared_ptr<WebRequest> request, Share share) {
  float last = 0;
  while (!request->isDone()) {
    float p = request->downloadProgress();
    if (p > last) {
      last = p;
      asset->ResetExpiredTime();
    }
    // The maximum keeps the shown progress from falling: at 0.6 it stays 0.6 while a new request
    // still reports 0.1.
    asset->mPercent = std::max(asset->mPercent, share(p));
    co_await NextStep{};
  }
}

// Whether a package's trailer is the record's; `why` says what is wrong.
bool TrailerMatches(const AssetMeta& meta, std::optional<engine::PackageTrailer> trailer, std::string* why) {
  if (!trailer) {
    *why = "no trailer";
    return false;
  }
  if (trailer->version != meta.ver || trailer->crc != meta.crc) {
    *why = fmt::format("trailer version {} CRC {}, the record's {} and {}", trailer->version, trailer->crc, meta.ver,
                       meta.crc);
    return false;
  }
  return true;
}

LoadRoutine Small(LoadContext& ctx, int64_t size) {
  Asset* asset = ctx.asset;
  const std::string& name = asset->name();
  // This path does not resume, so an earlier file and its side record go before the request
  // starts.
  KFile::Delete(ctx.localPath);
  Asset::DeleteUnFinishedInfo(ctx.localPath);

  auto request = WebRequest::Get(Url::Dynamic(ctx.url));
  request->Send();
  co_await Await(asset, request, [](float p) { return p; });
  if (request->error()) {
    // A 404 leaves interrupt as it was and ends without a bundle; other errors set it.
    if (!EngineExtend::Is404NotFound(*request)) ctx.interrupt = true;
    Log::Warning(fmt::format("dl [{}] {}", name, *request->error()));
    request->Release();
    co_return;
  }

  std::span<const uint8_t> body = request->data();
  std::string why;
  engine::Ref<engine::AssetBundle> bundle;
  // The first test that fails ends the chain, and the write is the last of them: a body with the
  // wrong length or trailer does not reach localPath.
  if (body.empty()) {
    ctx.interrupt = true;
    Log::Warning(fmt::format("can not write [{}], size={}", name, body.size()));
  } else if (size > 0 && static_cast<int64_t>(body.size()) != size) {
    ctx.interrupt = true;
    Log::Warning(fmt::format("dl [{}] bad package: {} bytes, the server announced {}", name, body.size(), size));
  } else if (!TrailerMatches(*asset->mMeta, engine::ReadPackageTrailer(body), &why)) {
    ctx.interrupt = true;
    Log::Warning(fmt::format("dl [{}] bad package: {}", name, why));
  } else if (!KFile::WriteFile(ctx.localPath, body)) {
    ctx.interrupt = true;
    Log::Warning(fmt::format("can not write [{}], size={}", name, body.size()));
  } else {
    asset->mMeta->AddTag(AssetMetaTag::CrcChecked);
    bundle = engine::AssetBundle::LoadFromFile(ctx.localPath);
    if (bundle.Live()) {
      Log::Info(fmt::format("dl [{}] success", name));
    } else {
      Log::Info(fmt::format("dl [{}] not bundle", name));
      // A file that does not open may still be served by a bundle already found under this name.
      // Only when that fails too is the file deleted and the load interrupted.
      bundle = AssetManager::FindAssetBundle(name);
      if (!bundle.Live()) {
        KFile::Delete(ctx.localPath);
        ctx.interrupt = true;
      }
    }
  }
  // body points into the request's data, so the request is released only after the last use of it.
  request->Release();
  ctx.bundle = bundle;
}

// The validator is taken by value because it must last across suspensions and may be cleared
// below. ctx is a reference and must outlive the routine.
LoadRoutine Large(LoadContext& ctx, int64_t size, std::string validator) {
  Asset* asset = ctx.asset;
  AssetMeta& meta = *asset->mMeta;
  const std::string& name = asset->name();
  // The side record holds the size in 32 bits: 2 GiB and more are kept as INT32_MAX.
  auto size32 = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
  // Above 2 GiB different sizes share one stored value: 3 GiB and 4 GiB both become INT32_MAX.
  // There the version, CRC and validator tell the files apart.
  if (!asset->CheckUnFinishedInfo(ctx.localPath, size32)) {
    // Another version's partial file is gone with its record: start a new one.
    Asset::WriteUnFinishedInfo(ctx.localPath, size32, meta.ver, meta.crc, validator);
  } else {
    int32_t recSize = 0, recVer = 0, recCrc = 0;
    std::string kept;
    Asset::ReadUnFinishedInfo(ctx.localPath, recSize, recVer, recCrc, &kept);
    if (kept.empty()) {
      // A record without a validator: its bytes are resumed without If-Range, guarded
      // by the version, the CRC and the trailer check.
      validator.clear();
    } else if (kept != validator) {
      // The server's file changed under the same record: its bytes are not a part of it.
      Log::Warning(fmt::format("dl [{}] the server's file changed since the partial download; starting again", name));
      // The old bytes go before the new record is written, so a stop in between cannot leave them
      // under the new validator.
      KFile::Delete(ctx.localPath);
      Asset::WriteUnFinishedInfo(ctx.localPath, size32, meta.ver, meta.crc, validator);
    }
  }

  DownloadFile file;
  std::string why;
  std::error_code ec;
  if (std::filesystem::exists(ctx.localPath, ec) && !file.OpenExisting(ctx.localPath, &why)) {
    Log::Error(fmt::format("dl [{}] {}", name, why));
  }
  // Reached when there was no file and also when the existing one did not open; Create cuts it to
  // nothing, so the download starts at 0.
  if (!file.isOpen()) {
    std::filesystem::create_directories(std::filesystem::path(ctx.localPath).parent_path(), ec);
    if (!file.Create(ctx.localPath, &why)) {
      Log::Error(fmt::format("dl [{}] {}", name, why));
      ctx.interrupt = true;
      co_return;
    }
  }
  int64_t offset = file.position();
  // A file longer than the server's cannot be a part of it: 900 bytes against a size of 800 start
  // again at 0. Exactly 800 skips the fetch and goes on to the trailer check.
  if (offset > size && !file.Truncate(0, &why)) {
    Log::Error(fmt::format("dl [{}] {}", name, why));
    ctx.interrupt = true;
    co_return;
  }
  offset = file.position();
  Log::Info(fmt::format("big res load {}/{} ", offset, size));

  if (offset < size) {
    // The division is done in double because a float holds whole numbers exactly only up to 2^24;
    // 30 of 120 million bytes give 0.25.
    asset->mPercent = static_cast<float>(static_cast<double>(offset) / static_cast<double>(size));
    // Only the bytes still to come count, so a nearly finished file goes on without asking.
    if (AssetManager::isDataNet() && size - offset > Asset::quickDownSize) {
      const Asset::DataNetPermRequest& ask = Asset::requestDataNetPerm();
      // A permission of 0 means no answer yet and 2 a refusal; any other value lets the download
      // go on. Without a handler nobody is asked and 0 goes on as well.
      if (asset->mDataNetPerm == 0 && ask) {
        ask(asset);
        while (asset->mDataNetPerm == 0) co_await NextStep{};
      }
      if (asset->mDataNetPerm == 2) {
        Log::Info(fmt::format("dl [{}] refused on the data network", name));
        // This skips the fetch and leads to the early return for an incomplete file, which keeps
        // the bytes so far.
        ctx.interrupt = true;
      }
    }
  }

  if (offset < size && !ctx.interrupt) {
    RangedFetch fetch{.url = ctx.url,
                      .size = size,
                      .validator = validator,
                      .block = Asset::dataBlockSize,
                      .where = fmt::format("dl [{}]", name),
                      .chunkLog = "big res loading {}-{}",
                      .progress = [asset](float share, bool grew) {
                        if (grew) asset->ResetExpiredTime();
                        asset->mPercent = std::max(asset->mPercent, share);
                      }};
    bool failed = false;
    // The fetch reports failure through a reference to `failed`, which lives in this coroutine's
    // frame while it waits.
    co_await FetchRanges(file, std::move(fetch), failed);
    if (failed) {
      ctx.interrupt = true;
    } else {
      asset->mPercent = 1;
    }
  }
  offset = file.position();
  // The file is closed before its trailer is read and the bundle is opened from the same path.
  file.Close();

  if (offset < size) {
    // Not all there: file and record stay for the next load to resume.
    ctx.interrupt = true;
    co_return;
  }
  int32_t version = 0;
  int32_t crc = AssetManager::GetAssetCRCAndVer(ctx.localPath, version);
  if (!TrailerMatches(meta, engine::PackageTrailer{version, crc}, &why)) {
    // Complete but not this package: nothing to resume.
    Log::Warning(fmt::format("dl [{}] bad package: {}", name, why));
    KFile::Delete(ctx.localPath);
    Asset::DeleteUnFinishedInfo(ctx.localPath);
    ctx.interrupt = true;
    co_return;
  }
  // Until the trailer has matched, the side record is what lets a later load resume, so it goes
  // only now.
  Asset::DeleteUnFinishedInfo(ctx.localPath);
  meta.AddTag(AssetMetaTag::CrcChecked);

  asset->ResetExpiredTime();
  auto open = engine::AssetBundle::LoadFromFileAsync(ctx.localPath);
  while (!open->isDone()) co_await NextStep{};
  engine::Ref<engine::AssetBundle> bundle = open->assetBundle();
  if (!bundle.Live()) bundle = AssetManager::FindAssetBundle(name);
  ctx.bundle = bundle;
}

}  // namespace

// Assigns through the reference the hook function returns; installing again stores the same
// function.
void PackageDownload::Install() { AssetManager::DownloadHook() = &PackageDownload::Download; }

LoadRoutine PackageDownload::Download(LoadContext& ctx) {
  Asset* asset = ctx.asset;
  asset->ResetExpiredTime();
  Log::Info(fmt::format("dl [{}] begin", asset->name()));
  int64_t size = 0;
  std::string validator;

  auto head = WebRequest::Head(Url::Dynamic(ctx.url));
  head->Send();
  while (!head->isDone()) co_await NextStep{};
  if (!head->error()) {
    size = ParseContentLength(head->GetResponseHeader("Content-Length"));
    validator = PickValidator(head->GetResponseHeader("ETag"), head->GetResponseHeader("Last-Modified"));
  } else if (!EngineExtend::Is404NotFound(*head)) {
    ctx.interrupt = true;
    Log::Warning(fmt::format("dl [{}] size query: {}", asset->name(), *head->error()));
  }
  // The size and validator are already in locals, so the request and its headers are no longer
  // needed.
  head->Release();
  asset->ResetExpiredTime();

  // A size still at 0, as after a 404, goes to Small if quickDownSize is positive, and Small then
  // skips its length check.
  if (size < Asset::quickDownSize) {
    co_await Small(ctx, size);
  } else {
    co_await Large(ctx, size, std::move(validator));
  }
  // An unknown size leaves the value that ctx came with.
  if (size > 0) ctx.size = size;
}

}  // namespace orlith
