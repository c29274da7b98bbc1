/*
 * Saves numbered PNGs in two steps tied together by active_. A Render stage hook picks the frames
 * and requests a capture, whose callback encodes and writes the pixels. The first failure clears
 * active_ for good, so the hook stays registered but returns at once.
 */
#include "platform/engine/render/png_frames.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>
#include <vector>

#include "platform/engine/assets/detail/png_encode.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/time.h"

namespace engine {

PngFrameWriter::PngFrameWriter(std::filesystem::path dir, int32_t every)
    : dir_(std::move(dir)), every_(every < 1 ? 1 : every) {}

PngFrameWriter::~PngFrameWriter() {
  // The stored pointer is only compared, not followed, unless that player is still the current
  // one.
  if (player_ && Player::Current() == player_ && hook_) player_->RemoveStageHook(hook_);
}

std::filesystem::path PngFrameWriter::PathOf(int32_t frame) const {
  return dir_ / fmt::format("frame-{:06d}.png", frame);
}

void PngFrameWriter::Start(Player& player) {
  if (player_) return;
  player_ = &player;
  hook_ = player.AddStageHook(Player::Stage::Render, [this] {
    if (!active_) return;
    int32_t n = Time::frameCount();
    // With every_ = 5, frames 0, 5 and 10 pass and 7 does not.
    if (n % every_ != 0) return;
    RenderFrame::RequestCapture([this, n](const RenderTarget& frame) { Write(frame, n); });
  });
}

void PngFrameWriter::Write(const RenderTarget& frame, int32_t number) {
  // Drops a capture requested before a failure but delivered after it, so the error is not logged
  // again.
  if (!active_) return;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return Fail(fmt::format("cannot make the folder {}: {}", dir_.string(), ec.message()));
  std::string why;
  std::vector<uint8_t> png = detail::EncodePng(frame.color, frame.width, frame.height, true, &why);
  if (png.empty()) return Fail("cannot encode frame " + std::to_string(number) + ": " + why);
  std::filesystem::path path = PathOf(number);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes buffered bytes, so the test below also catches errors that appear only then.
  out.close();
  if (!out) return Fail("cannot write " + path.string());
  ++written_;
}

void PngFrameWriter::Fail(const std::string& why) {
  active_ = false;
  Log::Error(fmt::format("PNG frames: {}; frame capture stops", why));
}

}  // namespace engine
