// audio/lua/audio_lua.h
#pragma once
// The script classes of the audio layer, in the global module:
//   AudioManager   static table: Quite, PlaySoe, StopSoe, AddAlbum, PlayBgm,
//                  PlayAlbum; bgmMute, bgmVolume, soeMute, soeVolume;
//                  the events onBgmVolumeChange, onSoeVolumeChange
//   BgmMode        enum table (SingleOnce 0 ... AlbumRandom 4)
//   SoeSet         class: New, Get, get_Item, the indexer set[i] / set["name"], Count
//   SoeSetPlayer   class: Play, PlayOnce, Load, LoadImmediate, Contains, Dispose;
//                  soeSetName, asset, audio, soeSet
// LuaBinder calls RegisterAudioClasses once per start. Script event handlers run
// on the main thread; one that fails is logged and the others still run.

#include "platform/script/lua.h"

namespace orlith {

struct AudioManagerLua {
  static void Register(lua_State* L);
};
struct SoeSetLua {
  static void Register(lua_State* L);
};
struct SoeSetPlayerLua {
  static void Register(lua_State* L);
};

// All three, in that order.
void RegisterAudioClasses(lua_State* L);

}  // namespace orlith
