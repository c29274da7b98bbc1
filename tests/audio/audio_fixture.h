// tests/audio/audio_fixture.h
#pragma once
// The asset fixture (tests/assets/core/asset_fixture.h) with the audio layer
// installed: the manager's class-wide state reset, preferences read from the
// test's data folder, a main camera to carry the listener, and music tracks as
// shipped packages of short generated clips.

#include <string>
#include <utility>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/audio_startup.h"
#include "audio/soe_set.h"
#include "platform/engine/audio/audio_mixer.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/support/audio_clips.h"

namespace orlith::test {

class AudioTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    orlith::detail::ResetAudioManager();
    engine::PlayerPrefs::Load();
    engine::PlayerPrefs::DeleteAll();
    EnsureAudioCoreTypes();
    RegisterSoeSetKind();
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("Camera");
    go->set_tag("MainCamera");
    camera_ = go->AddComponent<engine::Camera>();
  }
  void TearDown() override {
    orlith::detail::ResetAudioManager();
    engine::PlayerPrefs::DeleteAll();
    AssetTest::TearDown();
  }

  // Mono 8 kHz WAV bytes of `seconds`, each sample `value`.
  static std::string Wav(float seconds, float value = 0.25f) {
    std::vector<uint8_t> b = FloatWav(1, 8000, Flat(static_cast<int>(seconds * 8000), value));
    return std::string(b.begin(), b.end());
  }
  // Shipped packages, one track each, with their records in the asset tree.
  void Tracks(const std::vector<std::pair<std::string, float>>& tracks) {
    std::string records;
    for (const auto& [name, seconds] : tracks) {
      Package("builtin/" + name + ".respk", {{name + ".wav", Wav(seconds)}});
      records += (records.empty() ? "" : ",") + std::string(R"({"name":")") + name + "\"}";
    }
    Tree(records);
  }
  // The asset manager and the audio manager brought up, through the audio
  // manager's first frame (its start-up).
  AudioManager* Manager() {
    InitManager();
    AudioManager* m = AudioManager::Init();
    Step();
    return m;
  }
  // Frames of `dt` until `done` or `limit` frames; the frames taken.
  template <class F>
  int StepUntil(F done, float dt = 0.1f, int limit = 200) {
    int frames = 0;
    while (!done() && frames < limit) {
      Step(dt);
      ++frames;
    }
    return frames;
  }
  engine::AudioSource* Music() const { return AudioManager::bgmSource(); }
  // The captured log, for failure messages.
  std::string LogText() const {
    std::string all;
    for (const Entry& e : log_) all += e.message + "\n";
    return all;
  }

  engine::Ref<engine::Camera> camera_;
};

}  // namespace orlith::test
