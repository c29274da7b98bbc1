// tests/support/png_frame.h
#pragma once
// Writes a drawn frame as a PNG file for a person to look at: into the folder named
// by the environment variable `envDir` when it is set, else into `fallback` (a test's
// temporary folder; empty: nowhere). Fails the test when the frame cannot be encoded.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/render/render_target.h"
#include "tests/support/temp_dir.h"

namespace orlith::test {

inline void SaveFramePng(const engine::RenderTarget& frame, const std::string& name,
                         const std::filesystem::path& fallback, const char* envDir = "ORLITH_PNG_DIR") {
  const char* dir = std::getenv(envDir);
  const bool fromEnv = dir && *dir;
  if (!fromEnv && fallback.empty()) return;
  engine::Ref<engine::Texture2D> picture = engine::Texture2D::Create(frame.width, frame.height);
  ASSERT_TRUE(picture->SetPixels32(frame.color));
  const std::vector<uint8_t> png = picture->EncodeToPNG();
  picture->DestroyImmediate();
  ASSERT_FALSE(png.empty());
  const std::filesystem::path folder = fromEnv ? std::filesystem::path(dir) : fallback;
  WriteFile(folder / name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace orlith::test
