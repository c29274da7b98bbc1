// tests/assets/packing/packing_fixture.h
#pragma once
// A fresh packer per test: a Player to step frames, the packer's state reset, no
// drawing target, every shader found, and the log captured. TestHolder is a
// packable component that records what the packer tells it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/packing/pack_texture.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/render/graphics.h"

namespace orlith::test {

class TestHolder final : public engine::Component, public IPackable {
  ENGINE_OBJECT(TestHolder, engine::Component)

 public:
  struct Told {
    int32_t index;
    Matrix2D m2d;
  };

  // A holder that sets this to false reports itself as not packable; the texture and the recorded
  // calls are unaffected.
  bool wants = true;
  bool throwOnTexture = false;  // a faulty holder
  engine::Ref<engine::Texture> tex;
  std::vector<Told> told;
  std::function<void(int32_t)> onTold;  // runs inside OnPackTexture

  bool packable() const override { return wants; }
  engine::Texture* texture() const override {
    // Thrown before the reference is read, so the fault appears even when a texture is set.
    if (throwOnTexture) throw std::runtime_error("texture fault");
    return tex.Get();
  }
  void OnPackTexture(int32_t texId, const Matrix2D& m2d) override {
    // The record goes in before the callback runs, so a callback can already read this call
    // through last().
    told.push_back({texId, m2d});
    if (onTold) onTold(texId);
  }
  engine::Object* PackableObject() override { return this; }
  // Valid only after at least one OnPackTexture call, since back() on an empty vector is
  // undefined.
  const Told& last() const { return told.back(); }
};

// A texture whose every pixel differs from its neighbours and from black.
inline engine::Ref<engine::Texture2D> PatternTexture(int32_t w, int32_t h, uint8_t seed = 0) {
  engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(w, h, engine::TextureFormat::RGBA32, false);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Red steps by 7 per column and green by 5 per row, and the cast wraps at 256: x = 36 gives
      // 253 and x = 37 gives 4. Neighbours therefore still differ across the wrap.
      t->SetPixel(x, y, engine::Color32(static_cast<uint8_t>(x * 7 + 1), static_cast<uint8_t>(y * 5 + 1),
                                        static_cast<uint8_t>(seed + 100), 255));
    }
  }
  t->Apply();
  return t;
}

class PackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::EnsureRegistered<TestHolder>();
    player_ = std::make_unique<engine::Player>();
    PackTexture::ResetForTests();
    engine::Graphics::Reset();
    engine::Shader::SetMissingForTest("");
    // The old level is saved before it is switched off, so TearDown can put it back for later
    // tests.
    consoleLevel_ = engine::Log::ConsoleLevel();
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    // The handler captures this fixture, so it must be removed before the fixture is destroyed.
    logId_ = engine::Log::AddMainThreadHandler(
        [this](std::string_view message, std::string_view, engine::LogType) { log_.emplace_back(message); });
  }
  void TearDown() override {
    PackTexture::ResetForTests();
    engine::Shader::SetMissingForTest("");
    // The player goes while the handler is still installed and the console still off, so whatever
    // its destruction logs on this thread is captured and not printed.
    player_.reset();
    engine::Log::RemoveHandler(logId_);
    engine::Log::SetConsoleLevel(consoleLevel_);
  }

  TestHolder* NewHolder(engine::Ref<engine::Texture> texture) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("holder");
    engine::Ref<TestHolder> h = go->AddComponent<TestHolder>();
    h->tex = std::move(texture);
    // The fixture keeps its own reference, while the test works with the plain pointer.
    holders_.push_back(h);
    return h.Get();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) player_->Step(0.02f);
  }
  bool Logged(std::string_view text) const {
    // Matches a substring in any message since SetUp. The log is not cleared between steps, so an
    // early message still counts later.
    for (const auto& m : log_) {
      if (m.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<engine::Player> player_;
  std::vector<engine::Ref<TestHolder>> holders_;
  std::vector<std::string> log_;
  engine::Log::Level consoleLevel_{};
  int logId_ = 0;
};

}  // namespace orlith::test
