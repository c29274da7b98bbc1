/*
 * Exposes AudioManager to Lua as a static table, with BgmMode as an enum table beside it. Each
 * function checks the number and types of its arguments, picks the matching C++ overload and
 * passes the values on; results and failures of playback stay on the C++ side. Event handlers take
 * a longer path: every added function is wrapped for the engine event and also kept in a
 * process-wide list, which is what makes it possible to remove it by function or drop it once its
 * Lua state has closed.
 */
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/lua/audio_lua.h"
#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/reference.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"

namespace orlith {

namespace {

constexpr const char* kTable = "AudioManager";

// Handlers that scripts added, so that the same function can be removed again.
struct Handler {
  script::LuaFunctionPtr fn;
  // The number Event::Add returned. It is valid only for the event that the bgm flag selects, so
  // the two belong together.
  int id;
  bool bgm;
};
// One list for both events and for all Lua states, never destroyed. An entry here and its
// subscription in the event must come and go together.
std::vector<Handler>& Handlers() {
  static auto* list = new std::vector<Handler>();
  return *list;
}
engine::Event<>& EventOf(bool bgm) {
  return bgm ? AudioManager::onBgmVolumeChange() : AudioManager::onSoeVolumeChange();
}

// Handlers of closed states go before a new one comes.
void SweepHandlers() {
  // The predicate also unsubscribes: once the entry is erased its id is lost, and the wrapper
  // could no longer be removed from the event.
  std::erase_if(Handlers(), [](const Handler& h) {
    if (h.fn && h.fn->IsAlive()) return false;
    EventOf(h.bgm).Remove(h.id);
    return true;
  });
}

template <bool Bgm>
int AddHandler(lua_State* L) {
  script::LuaFunctionPtr fn = script::ToLuaFunction(L, 2);
  if (!fn) script::TypeError(L, 2, "function");
  SweepHandlers();
  // The wrapper holds its own shared copy of the function, so it does not depend on the list
  // entry, whose position changes as others are erased.
  int id = EventOf(Bgm).Add([fn] {
    // Dead handlers are swept only when a new one is added, so an event can still reach one whose
    // state has closed.
    if (!fn->IsAlive()) return;
    try {
      fn->Call();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string(Bgm ? "AudioManager.onBgmVolumeChange" : "AudioManager.onSoeVolumeChange") +
                         ": " + e.what());
    }
  });
  Handlers().push_back({std::move(fn), id, Bgm});
  return 0;
}

template <bool Bgm>
int RemoveHandler(lua_State* L) {
  script::LuaFunctionPtr fn = script::ToLuaFunction(L, 2);
  // Removing something that is not a function is silently ignored, while adding it is a type
  // error.
  if (!fn) return 0;
  auto& list = Handlers();
  for (auto it = list.begin(); it != list.end(); ++it) {
    // The same function may be registered on both events, so the event has to match as well as the
    // function.
    if (it->bgm != Bgm || it->fn != fn) continue;
    EventOf(Bgm).Remove(it->id);
    list.erase(it);
    // One entry goes per call, the oldest first: a function added twice needs two removals.
    break;
  }
  return 0;
}

int Quite(lua_State* L) {
  // lua_type is strict, so the string "3" is refused although lua_tonumber would convert it.
  if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TNUMBER) script::InvalidArguments(L, kTable, "Quite");
  AudioManager::Quite(static_cast<float>(lua_tonumber(L, 1)));
  return 0;
}

// Looks at the raw object and its type without raising an error, so PlaySoe can report a wrong
// argument in its own words.
bool IsClip(lua_State* L, int index) {
  if (!script::IsObjectUserdata(L, index)) return false;
  engine::Object* o = script::ToRawObject(L, index);
  return o && o->GetType().IsA(engine::AudioClip::StaticType());
}

int PlaySoe(lua_State* L) {
  const int n = lua_gettop(L);
  const bool text = n >= 1 && lua_type(L, 1) == LUA_TSTRING;
  bool shaped = n >= 1 && n <= 3 && (text || IsClip(L, 1));
  // Everything after the first argument must be a number. PlaySoe("x", 0.5) gives n = 2, so volume
  // is 0.5 and pitch falls back to 1.
  for (int i = 2; shaped && i <= n; ++i) shaped = lua_type(L, i) == LUA_TNUMBER;
  if (!shaped) script::InvalidArguments(L, kTable, "PlaySoe");
  const float volume = n >= 2 ? static_cast<float>(lua_tonumber(L, 2)) : 1.0f;
  const float pitch = n >= 3 ? static_cast<float>(lua_tonumber(L, 3)) : 1.0f;
  if (text) {
    AudioManager::PlaySoe(script::CheckString(L, 1), volume, pitch);
  } else {
    auto* clip = static_cast<engine::AudioClip*>(script::ToObject(L, 1));
    AudioManager::PlaySoe(engine::Ref<engine::AudioClip>(clip), volume, pitch);
  }
  return 0;
}

int StopSoe(lua_State* L) {
  script::CheckArgs(L, 0, kTable, "StopSoe");
  AudioManager::StopSoe();
  return 0;
}

int AddAlbum(lua_State* L) {
  const int n = lua_gettop(L);
  bool shaped = n >= 1;
  // AddAlbum("x") without tracks passes this test; AudioManager::AddAlbum then logs the empty list
  // and adds nothing.
  for (int i = 1; shaped && i <= n; ++i) shaped = lua_type(L, i) == LUA_TSTRING;
  if (!shaped) script::InvalidArguments(L, kTable, "AddAlbum");
  std::vector<std::string> bgms;
  for (int i = 2; i <= n; ++i) bgms.emplace_back(script::CheckString(L, i));
  AudioManager::AddAlbum(script::CheckString(L, 1), std::move(bgms));
  return 0;
}

// The number is not checked against the enum. With a value such as 9, GetNextBgm takes its default
// branch, so the music ends after the current track.
BgmMode ModeAt(lua_State* L, int index) { return static_cast<BgmMode>(script::CheckInteger(L, index)); }

// The type of the second argument picks the overload: a number is a mode, a string an album name.
// Without a mode the C++ defaults apply, SingleLoop for a track alone and AlbumLoop with an album.
int PlayBgm(lua_State* L) {
  const int n = lua_gettop(L);
  auto is = [&](int i, int type) { return lua_type(L, i) == type; };
  if (n == 1 && is(1, LUA_TSTRING)) {
    AudioManager::PlayBgm(script::CheckString(L, 1));
  } else if (n == 2 && is(1, LUA_TSTRING) && is(2, LUA_TNUMBER)) {
    AudioManager::PlayBgm(script::CheckString(L, 1), ModeAt(L, 2));
  } else if (n == 2 && is(1, LUA_TSTRING) && is(2, LUA_TSTRING)) {
    AudioManager::PlayBgm(script::CheckString(L, 1), script::CheckString(L, 2));
  } else if (n == 3 && is(1, LUA_TSTRING) && is(2, LUA_TSTRING) && is(3, LUA_TNUMBER)) {
    AudioManager::PlayBgm(script::CheckString(L, 1), script::CheckString(L, 2), ModeAt(L, 3));
  } else {
    script::InvalidArguments(L, kTable, "PlayBgm");
  }
  return 0;
}

int PlayAlbum(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 1 && lua_type(L, 1) == LUA_TSTRING) {
    AudioManager::PlayAlbum(script::CheckString(L, 1));
  } else if (n == 2 && lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TNUMBER) {
    AudioManager::PlayAlbum(script::CheckString(L, 1), ModeAt(L, 2));
  } else {
    script::InvalidArguments(L, kTable, "PlayAlbum");
  }
  return 0;
}

}  // namespace

void AudioManagerLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib(kTable);
  r.Function("Quite", Quite);
  r.Function("PlaySoe", PlaySoe);
  r.Function("StopSoe", StopSoe);
  r.Function("AddAlbum", AddAlbum);
  r.Function("PlayBgm", PlayBgm);
  r.Function("PlayAlbum", PlayAlbum);
  // The setters do the clamping, saving and event raising, so an assignment in a script behaves
  // exactly like a C++ call.
  r.StaticProperty<&AudioManager::bgmMute, &AudioManager::set_bgmMute>("bgmMute");
  r.StaticProperty<&AudioManager::bgmVolume, &AudioManager::set_bgmVolume>("bgmVolume");
  r.StaticProperty<&AudioManager::soeMute, &AudioManager::set_soeMute>("soeMute");
  r.StaticProperty<&AudioManager::soeVolume, &AudioManager::set_soeVolume>("soeVolume");
  r.StaticEvent("onBgmVolumeChange", AddHandler<true>, RemoveHandler<true>);
  r.StaticEvent("onSoeVolumeChange", AddHandler<false>, RemoveHandler<false>);
  r.EndStaticLib();
  // Values come from the C++ enum, so a number read here converts back to the same mode in ModeAt.
  r.BeginEnum("BgmMode");
  r.EnumValue("SingleOnce", static_cast<int>(BgmMode::SingleOnce));
  r.EnumValue("SingleLoop", static_cast<int>(BgmMode::SingleLoop));
  r.EnumValue("AlbumOnce", static_cast<int>(BgmMode::AlbumOnce));
  r.EnumValue("AlbumLoop", static_cast<int>(BgmMode::AlbumLoop));
  r.EnumValue("AlbumRandom", static_cast<int>(BgmMode::AlbumRandom));
  r.EndEnum();
  r.EndModule();
}

void RegisterAudioClasses(lua_State* L) {
  AudioManagerLua::Register(L);
  SoeSetLua::Register(L);
  SoeSetPlayerLua::Register(L);
}

}  // namespace orlith
