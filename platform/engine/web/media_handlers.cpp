#include "platform/engine/web/media_handlers.h"

#include <fmt/format.h>
#include <zlib.h>

#include <cstring>

#include "platform/engine/assets/package.h"

namespace engine {

ENGINE_DEFINE_ENUM(AudioType, "Engine.AudioType", "Engine.CoreModule", {"UNKNOWN", AudioType::Unknown},
                   {"WAV", AudioType::Wav})

namespace {

bool Success(long status) { return status >= 200 && status < 300; }

int32_t Crc32Before(std::span<const uint8_t> bytes, size_t end) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const uint8_t* p = bytes.data();
  while (end > 0) {
    // zlib takes the length as a 32-bit count.
    uInt n = static_cast<uInt>(std::min<size_t>(end, 1u << 30));
    crc = crc32(crc, p, n);
    p += n;
    end -= n;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

}  // namespace

std::optional<std::string> TextureHandler::Complete(long status) {
  if (!Success(status)) return std::nullopt;
  Ref<Texture2D> texture = Texture2D::Create(2, 2, TextureFormat::RGBA32, false);
  if (!texture->LoadImage(data(), !readable_)) {
    texture->DestroyImmediate();
    return "Texture decode failed: not a PNG image";
  }
  texture_ = std::move(texture);
  return std::nullopt;
}

std::optional<std::string> AudioClipHandler::Complete(long status) {
  if (!Success(status)) return std::nullopt;
  // Unknown sniffs the body: a RIFF/WAVE header decodes as WAV.
  const std::span<const uint8_t> body = data();
  const bool riffWave = body.size() >= 12 && std::memcmp(body.data(), "RIFF", 4) == 0 &&
                        std::memcmp(body.data() + 8, "WAVE", 4) == 0;
  if (type_ == AudioType::Unknown && !riffWave) return "Audio decode failed: the audio type is unknown and the body is no RIFF/WAVE file";
  if (type_ != AudioType::Wav && type_ != AudioType::Unknown) {
    return fmt::format("Audio type {} is not supported", static_cast<int32_t>(type_));
  }
  clip_ = AudioClip::FromWav(data(), name_);
  if (!clip_.Live()) return "Audio decode failed: not a WAV file";
  return std::nullopt;
}

std::optional<std::string> PackageHandler::Complete(long status) {
  if (!Success(status)) return std::nullopt;
  std::span<const uint8_t> bytes = data();
  if (version_ != 0 || crc_ != 0) {
    std::optional<PackageTrailer> trailer = ReadPackageTrailer(bytes);
    if (!trailer) return fmt::format("Package {} has no trailer", source_);
    if (version_ != 0 && trailer->version != version_) {
      return fmt::format("Package {} is version {}, not {}", source_, trailer->version, version_);
    }
    if (crc_ != 0) {
      if (trailer->crc != crc_) return fmt::format("Package {} has CRC {}, not {}", source_, trailer->crc, crc_);
      if (Crc32Before(bytes, bytes.size() - 8) != crc_) return fmt::format("Package {} fails its CRC", source_);
    }
  }
  bundle_ = AssetBundle::LoadFromMemory(TakeData(), source_);
  if (!bundle_.Live()) return fmt::format("Package {} does not open", source_);
  return std::nullopt;
}

}  // namespace engine
