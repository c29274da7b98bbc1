/*
 * Turns float frames into a 16-bit stereo WAV file. Open writes a header with a data size of zero,
 * Write appends converted samples and has the header patched once 48,000 or more frames have
 * gathered, and Close patches it a last time. The methods share file_: once Fail or Close has set
 * it to null, Write and Close do nothing, so the destructor may follow an explicit Close.
 */
#include "platform/engine/audio/audio_output.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "platform/engine/audio/audio_mixer.h"
#include "platform/engine/log.h"

namespace engine {

namespace {

constexpr uint32_t kHeaderSize = 44;
constexpr uint16_t kBytesPerFrame = AudioMixer::kChannels * 2;
// Past this a RIFF size no longer fits in 32 bits: the file stops growing.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderSize;

void Le16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Le32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Header(uint32_t dataBytes) {
  std::string h;
  h.reserve(kHeaderSize);
  h += "RIFF";
  // The RIFF size leaves out its own 8 leading bytes: one second of audio, 192,000 data bytes,
  // gives 192,036.
  Le32(h, kHeaderSize - 8 + dataBytes);
  h += "WAVEfmt ";
  Le32(h, 16);
  Le16(h, 1);  // PCM
  Le16(h, AudioMixer::kChannels);
  Le32(h, AudioMixer::kSampleRate);
  Le32(h, AudioMixer::kSampleRate * kBytesPerFrame);
  Le16(h, kBytesPerFrame);
  Le16(h, 16);
  h += "data";
  Le32(h, dataBytes);
  return h;
}

int16_t ToPcm16(float v) {
  const float scaled = std::round(v * 32767.0f);
  return static_cast<int16_t>(scaled > 32767.0f ? 32767.0f : scaled < -32768.0f ? -32768.0f : scaled);
}

}  // namespace

std::unique_ptr<WavFileAudioOutput> WavFileAudioOutput::Open(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = fmt::format("cannot create {}: {}", path, std::strerror(errno));
    return nullptr;
  }
  // The object owns the file from here on, so the failure return below closes it through the
  // destructor.
  std::unique_ptr<WavFileAudioOutput> out(new WavFileAudioOutput(f, path));
  const std::string header = Header(0);
  if (std::fwrite(header.data(), 1, header.size(), f) != header.size() || std::fflush(f) != 0) {
    if (error) *error = fmt::format("cannot write {}: {}", path, std::strerror(errno));
    return nullptr;
  }
  return out;
}

WavFileAudioOutput::~WavFileAudioOutput() { Close(); }

void WavFileAudioOutput::Fail(const char* what) {
  // Logged before fclose, which may change errno.
  Log::Error(fmt::format("audio output {}: {}: {}; no more audio is written", path_, what, std::strerror(errno)));
  std::fclose(file_);
  file_ = nullptr;
}

void WavFileAudioOutput::Write(std::span<const float> frames) {
  if (!file_) return;
  uint64_t count = frames.size() / AudioMixer::kChannels;
  // At 4 bytes a frame 1,073,741,812 frames fit, a little over six hours. As frames_ never passes
  // that, this cannot wrap and PatchHeader's 32-bit size holds.
  const uint64_t room = kMaxDataBytes / kBytesPerFrame - frames_;
  if (count > room) count = room;
  if (count == 0) return;
  pending_.resize(count * kBytesPerFrame);
  for (uint64_t i = 0; i < count * AudioMixer::kChannels; ++i) {
    const auto v = static_cast<uint16_t>(ToPcm16(frames[i]));
    pending_[2 * i] = static_cast<char>(v & 0xFF);
    pending_[2 * i + 1] = static_cast<char>(v >> 8);
  }
  if (std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) return Fail("write failed");
  frames_ += count;
  sincePatch_ += count;
  if (sincePatch_ >= static_cast<uint64_t>(AudioMixer::kSampleRate)) {
    sincePatch_ = 0;
    if (!PatchHeader()) Fail("header update failed");
  }
}

bool WavFileAudioOutput::PatchHeader() {
  const std::string header = Header(static_cast<uint32_t>(frames_ * kBytesPerFrame));
  // Seeks back to the end, or the next Write would overwrite the first samples. The flush hands
  // the bytes to the system, so they outlast a killed process.
  return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file_) == header.size() &&
         std::fseek(file_, 0, SEEK_END) == 0 && std::fflush(file_) == 0;
}

void WavFileAudioOutput::Close() {
  if (!file_) return;
  if (!PatchHeader()) {
    Fail("header update failed");
    return;
  }
  if (std::fclose(file_) != 0) Log::Error(fmt::format("audio output {}: close failed: {}", path_, std::strerror(errno)));
  file_ = nullptr;
}

}  // namespace engine
