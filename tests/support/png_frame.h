// tests/support/png_frame.h
#pragma once
// Writes a drawn frame as a PNG file for a person to look at: into the folder named
// by the environment variable `envDir` when it is set, else into `fallback` (a test's
// temporary folder; empty: nowhere). Fails the test when the frame cannot be encoded.
// ExpectFrameMatchesPng compares a frame pixel for pixel with a stored PNG fixture; a
// fixture is made (or renewed) by running the test with ORLITH_PNG_DIR set and
// copying the frame it writes there.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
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

// Every pixel of `frame` equals the stored PNG's (rows from the bottom, as frames run).
// On a difference, or without the fixture, the frame is written under the fixture's
// file name into ORLITH_PNG_DIR, when set, for a person to compare.
inline void ExpectFrameMatchesPng(const engine::RenderTarget& frame, const std::filesystem::path& fixture) {
  const std::string bytes = ReadFile(fixture);
  if (bytes.empty()) {
    SaveFramePng(frame, fixture.filename().string(), {});
    FAIL() << "no fixture at " << fixture;
  }
  engine::Ref<engine::Texture2D> stored = engine::Texture2D::Create(1, 1);
  const bool loaded = stored->LoadImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  const std::vector<engine::Color32> want = loaded ? stored->GetPixels32() : std::vector<engine::Color32>();
  const int32_t width = stored->width(), height = stored->height();
  stored->DestroyImmediate();
  ASSERT_TRUE(loaded) << fixture << " is no PNG";
  bool same = width == frame.width && height == frame.height;
  size_t differing = 0, first = 0;
  if (same) {
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i] != frame.color[i] && differing++ == 0) first = i;
    }
    same = differing == 0;
  }
  if (!same) SaveFramePng(frame, fixture.filename().string(), {});
  EXPECT_EQ(frame.width, width) << "against " << fixture;
  EXPECT_EQ(frame.height, height) << "against " << fixture;
  if (differing > 0) {
    ADD_FAILURE() << differing << " pixels differ from " << fixture << ", the first at x "
                  << first % static_cast<size_t>(frame.width) << ", y " << first / static_cast<size_t>(frame.width)
                  << " (with ORLITH_PNG_DIR set, the frame drawn is kept there)";
  }
}

}  // namespace orlith::test
