/*
 * Turns elapsed time into sample frames and mixes the voices of the enabled sources into one
 * stereo buffer for the output. EnsureAudioSession hangs a hook on the Player that calls
 * MixSeconds at the end of the frame; MixSeconds cuts the time into blocks, and Mix gathers the
 * voices, picks those that sound, moves them on, drops the ended ones and writes the buffer.
 * Everything works on one shared state and on the list that sources join in OnEnable and leave in
 * OnDisable.
 */
#include "platform/engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/audio/audio_listener.h"
#include "platform/engine/audio/audio_source.h"
#include "platform/engine/audio/detail/mix.h"
#include "platform/engine/audio/detail/sources.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"

namespace engine {

namespace {

struct MixerState {
  std::unique_ptr<AudioOutput> output = std::make_unique<NullAudioOutput>();
  double carry = 0;  // fraction of a frame owed to the next mix
  std::vector<float> buffer;
  int32_t lastVoices = 0, lastSounding = 0;
  uint64_t serial = 0;
};

// Never deleted, so it outlives other statics at exit. The output's destructor therefore does not
// run at exit either: CloseOutput has to finish it.
MixerState& State() {
  static auto* state = new MixerState();
  return *state;
}

// Lives in the Player's hook, so it goes with the Player; the next run starts
// without a carried fraction.
struct SessionToken {
  ~SessionToken() { State().carry = 0; }
};

// Weak, so the hook's copy alone keeps the session alive; once it goes, the token expires and a
// new hook can be added.
std::weak_ptr<SessionToken>& Token() {
  static auto* token = new std::weak_ptr<SessionToken>();
  return *token;
}

struct Voice {
  AudioSource* source;
  detail::VoiceState* state;
  float gain;
  bool sounding;
};

// Earlier is more important: lower priority number, then the earlier start.
bool MoreImportant(const Voice& a, const Voice& b) {
  if (a.source->priority() != b.source->priority()) return a.source->priority() < b.source->priority();
  return a.state->serial < b.state->serial;
}

}  // namespace

namespace detail {

std::vector<AudioSource*>& EnabledAudioSources() {
  static auto* list = new std::vector<AudioSource*>();
  return *list;
}

void EnsureAudioSession() {
  if (!IsMainThread()) return;
  Player* player = Player::Current();
  // A live token means the hook is in place; a second hook would mix each frame's time twice.
  if (!player || !Token().expired()) return;
  auto token = std::make_shared<SessionToken>();
  Token() = token;
  player->AddStageHook(Player::Stage::EndOfFrame,
                       [token] { AudioMixer::MixSeconds(static_cast<double>(Time::unscaledDeltaTime())); });
}

uint64_t NextVoiceSerial() { return ++State().serial; }

}  // namespace detail

void AudioMixer::SetOutput(std::unique_ptr<AudioOutput> output) {
  MixerState& s = State();
  // The old output is closed before it is replaced. The null output stands in for none, so Mix can
  // use the pointer untested.
  s.output->Close();
  s.output = output ? std::move(output) : std::make_unique<NullAudioOutput>();
  detail::EnsureAudioSession();
}

AudioOutput& AudioMixer::output() { return *State().output; }

void AudioMixer::CloseOutput() { SetOutput(nullptr); }

void AudioMixer::MixSeconds(double seconds) {
  MixerState& s = State();
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const double due = s.carry + seconds * kSampleRate;
  // A frame of more than a day is no frame the mixer can owe.
  const double whole = std::floor(std::min(due, 86400.0 * kSampleRate));
  // Example: 1/1024 s makes 46.875 frames due, so 46 are mixed and 0.875 is carried; the next
  // equal step has 47.75 due and mixes 47.
  s.carry = due - whole;
  // A remainder of a whole frame or more arises when the one-day limit cut in; it is dropped, not
  // mixed later.
  if (s.carry >= 1 || s.carry < 0) s.carry = 0;
  auto frames = static_cast<int64_t>(whole);
  // Blocks of at most one second keep the buffer small on a long frame.
  while (frames > 0) {
    const auto block = static_cast<int32_t>(std::min<int64_t>(frames, kSampleRate));
    Mix(block);
    frames -= block;
  }
}

void AudioMixer::Mix(int32_t frames) {
  if (frames <= 0) return;
  MixerState& s = State();
  static std::vector<Voice> voices;
  voices.clear();
  for (AudioSource* src : detail::EnabledAudioSources()) {
    if (src->playing_) voices.push_back({src, &src->main_, src->volume_, true});
    // These pointers reach into the source's own vector, so no one-shot may be added or erased
    // until the voices have been mixed.
    for (detail::VoiceState& v : src->oneShots_) voices.push_back({src, &v, src->volume_ * v.gainScale, true});
  }
  s.lastVoices = static_cast<int32_t>(voices.size());
  const bool paused = AudioListener::pause();
  const bool sum = s.output->wantsSamples();
  // Zeroed for each block because MixVoice adds to what is there; under the pause these zeros are
  // the silence.
  if (sum) s.buffer.assign(static_cast<size_t>(frames) * kChannels, 0.0f);
  if (voices.size() > static_cast<size_t>(kMaxVoices)) {
    // Splits without a full sort: of 40 voices the 32 most important come first, in no set order,
    // and the last 8 go silent.
    std::nth_element(voices.begin(), voices.begin() + kMaxVoices, voices.end(), MoreImportant);
    for (size_t i = kMaxVoices; i < voices.size(); ++i) voices[i].sounding = false;
  }
  s.lastSounding = paused ? 0 : std::min<int32_t>(s.lastVoices, kMaxVoices);
  if (!paused) {
    for (Voice& v : voices) {
      detail::VoiceState& st = *v.state;
      AudioClip* clip = st.clip.Get();
      if (!clip || clip->samples() <= 0) {
        st.position = 1e300;  // a clip that is gone ends its voice
        continue;
      }
      // Clip frames per output frame: 24,000 Hz at pitch 1 gives 0.5, at pitch 2 it gives 1. Pitch
      // 0 gives 0, so the voice stays in place and does not end.
      const double step = static_cast<double>(clip->frequency()) * v.source->pitch_ / kSampleRate;
      const float from = st.lastGain < 0 ? v.gain : st.lastGain;
      if (sum && v.sounding) {
        const detail::VoiceSource source{clip->data().data(), clip->channels(), clip->samples()};
        st.position = detail::MixVoice(source, st.position, step, from, v.gain, s.buffer.data(), frames);
      } else {
        st.position = detail::AdvanceVoice(st.position, step, frames);
      }
      // Kept for silent voices too, so one that is heard again ramps from its latest gain, not
      // from an old one.
      st.lastGain = v.gain;
    }
    // A separate pass, because erasing one-shots moves the elements that the voices point to.
    for (AudioSource* src : detail::EnabledAudioSources()) {
      auto ended = [](const detail::VoiceState& v) {
        const AudioClip* clip = v.clip.Get();
        return !clip || v.position >= static_cast<double>(clip->samples());
      };
      if (src->playing_ && ended(src->main_)) {
        src->playing_ = false;
        src->main_ = {};
      }
      std::erase_if(src->oneShots_, ended);
    }
    if (sum) detail::ClampSamples(s.buffer.data(), static_cast<int64_t>(s.buffer.size()));
  }
  if (sum) s.output->Write(s.buffer);
}

int32_t AudioMixer::lastVoiceCount() { return State().lastVoices; }
int32_t AudioMixer::lastSoundingCount() { return State().lastSounding; }

}  // namespace engine
