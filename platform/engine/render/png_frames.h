// platform/engine/render/png_frames.h
#pragma once
// Writes the rasterised frame to DIR/frame-NNNNNN.png (NNNNNN the frame count)
// every N frames, asking the Render stage of the live Player for those frames
// only. The folder is made on the first write; a write that fails is logged once
// and capturing stops. Main thread only; destroy it before its Player.

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class Player;
struct RenderTarget;

class PngFrameWriter {
 public:
  // `every` below 1 is taken as 1.
  PngFrameWriter(std::filesystem::path dir, int32_t every);
  ~PngFrameWriter();
  PngFrameWriter(const PngFrameWriter&) = delete;
  PngFrameWriter& operator=(const PngFrameWriter&) = delete;

  // Hooks into the player's Render stage (once).
  void Start(Player& player);
  // False once a write failed.
  bool active() const { return active_; }
  int32_t framesWritten() const { return written_; }
  // DIR/frame-NNNNNN.png for frame n.
  std::filesystem::path PathOf(int32_t frame) const;

 private:
  void Write(const RenderTarget& frame, int32_t number);
  void Fail(const std::string& why);

  std::filesystem::path dir_;
  int32_t every_;
  Player* player_ = nullptr;
  int hook_ = 0;
  bool active_ = true;
  int32_t written_ = 0;
};

}  // namespace engine
