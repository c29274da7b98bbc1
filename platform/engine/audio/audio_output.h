// platform/engine/audio/audio_output.h
#pragma once
// Where the mixer's samples go: interleaved stereo float frames at the mixer's
// rate (48,000 Hz), each value already clamped to -1..1. The null output (the
// default) takes nothing, so the mixer only moves the voices on; the WAV output
// writes 16-bit PCM stereo and patches its header every second of audio and when
// it closes, so a run that is killed still leaves a file that plays up to its last
// whole second. Main thread only.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace engine {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // False: the mixer sums nothing for this output (voices still advance).
  virtual bool wantsSamples() const { return true; }
  // Interleaved left/right frames.
  virtual void Write(std::span<const float> frames) = 0;
  // Finishes the output; called once, before it is dropped.
  virtual void Close() {}
};

class NullAudioOutput final : public AudioOutput {
 public:
  bool wantsSamples() const override { return false; }
  void Write(std::span<const float>) override {}
};

class WavFileAudioOutput final : public AudioOutput {
 public:
  // None, with the reason in `error`, when the file cannot be created.
  static std::unique_ptr<WavFileAudioOutput> Open(const std::string& path, std::string* error);
  ~WavFileAudioOutput() override;

  void Write(std::span<const float> frames) override;
  void Close() override;

  uint64_t framesWritten() const { return frames_; }
  const std::string& path() const { return path_; }

 private:
  WavFileAudioOutput(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  // Writes the RIFF and data sizes for the frames so far; false when it could not.
  bool PatchHeader();
  void Fail(const char* what);

  std::FILE* file_;
  std::string path_;
  uint64_t frames_ = 0;
  uint64_t sincePatch_ = 0;
  std::string pending_;  // reused conversion buffer
};

}  // namespace engine
