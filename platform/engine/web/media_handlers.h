// platform/engine/web/media_handlers.h
#pragma once
// Download handlers that turn a successful body into an engine resource once the
// transfer has ended: a texture (PNG), an audio clip (WAV) and an asset package.
// Each keeps the body in memory like BufferHandler, so data and text stay readable
// (the package handler hands its bytes over to the package it opens); a body that
// does not decode fails the request with an error text and the resource stays
// none. Bodies of other statuses are kept but never decoded. Main thread only.

#include <cstdint>
#include <string>

#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/web/download_handler.h"

namespace engine {

class TextureHandler : public BufferHandler {
 public:
  // readable false: the texture ends no longer readable, as after Apply(.., true).
  explicit TextureHandler(bool readable = true) : readable_(readable) {}
  std::optional<std::string> Complete(long status) override;
  Ref<Texture2D> texture() const { return texture_; }

 private:
  bool readable_;
  Ref<Texture2D> texture_;
};

// The audio encodings a clip may be asked for; only WAV decodes here, and Unknown
// decodes a body with a RIFF/WAVE header.
enum class AudioType : int32_t { Unknown = 0, Wav = 1 };
ENGINE_DECLARE_ENUM(AudioType);

class AudioClipHandler : public BufferHandler {
 public:
  // `name` names the clip (and the clip in messages).
  AudioClipHandler(AudioType type, std::string name) : type_(type), name_(std::move(name)) {}
  std::optional<std::string> Complete(long status) override;
  Ref<AudioClip> audioClip() const { return clip_; }

 private:
  AudioType type_;
  std::string name_;
  Ref<AudioClip> clip_;
};

// Opens the body as a package, only once it has proved to be the package that was
// asked for: with a version or CRC other than 0, the trailer must carry them, and
// with a CRC the bytes before the trailer must have it. `source` names the package
// in messages.
class PackageHandler : public BufferHandler {
 public:
  PackageHandler(int32_t version, int32_t crc, std::string source)
      : version_(version), crc_(crc), source_(std::move(source)) {}
  std::optional<std::string> Complete(long status) override;
  Ref<AssetBundle> assetBundle() const { return bundle_; }

 private:
  int32_t version_;
  int32_t crc_;
  std::string source_;
  Ref<AssetBundle> bundle_;
};

}  // namespace engine
