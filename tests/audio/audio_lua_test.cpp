// The audio classes as scripts see them, on a bare state.
#include <gtest/gtest.h>

#include <string>

#include "audio/lua/audio_lua.h"
#include "audio/soe_set_player.h"
#include "platform/script/objects.h"
#include "tests/audio/audio_fixture.h"
#include "tests/support/lua_state.h"

namespace orlith::test {
namespace {

class AudioLuaTest : public LuaStateTest<AudioTest> {
 protected:
  // The base fixture goes up before the Lua state is opened, so the manager's class-wide state is
  // already reset when the classes are registered. TearDown runs the other way round: the state
  // closes first, while the objects its globals refer to have not yet been torn down by the
  // fixture.
  void SetUp() override {
    AudioTest::SetUp();
    OpenState();
    RegisterAudioClasses(L);
  }
  void TearDown() override {
    CloseState();
    AudioTest::TearDown();
  }
  // Makes an engine object visible to the next script under a global name. lua_setglobal pops what
  // PushObject pushed, so the stack is left as it was.
  void Set(const char* global, engine::Object* o) {
    script::PushObject(L, o);
    lua_setglobal(L, global);
  }
};

TEST_F(AudioLuaTest, SettingsEventsAndTheModeTable) {
  // The manager has to exist before the script runs: without an instance, setting the music volume
  // raises no event and calls would stay 0.
  Manager();
  // Lua has no +=, so a handler is added and removed by assigning the event plus or minus the
  // function. Setting 0.5 makes calls 1, and setting 7 is clamped to 1 and makes it 2. The handler
  // is then removed, so the mute that follows leaves the count at 2.
  Run(R"(
    calls = 0
    local f = function() calls = calls + 1 end
    AudioManager.onBgmVolumeChange = AudioManager.onBgmVolumeChange + f
    AudioManager.bgmVolume = 0.5
    AudioManager.bgmVolume = 7
    assert(AudioManager.bgmVolume == 1)
    AudioManager.onBgmVolumeChange = AudioManager.onBgmVolumeChange - f
    AudioManager.bgmMute = true
    assert(calls == 2 and AudioManager.bgmMute == true)
    AudioManager.onSoeVolumeChange = AudioManager.onSoeVolumeChange + function() error("handler fails") end
    AudioManager.soeMute = true
    assert(AudioManager.soeMute)
    assert(BgmMode.SingleOnce == 0 and BgmMode.SingleLoop == 1 and BgmMode.AlbumOnce == 2 and
           BgmMode.AlbumLoop == 3 and BgmMode.AlbumRandom == 4)
  )");
  // The error stays inside the event: the soeMute assignment that raised it completes, and the
  // script's next assert still runs.
  EXPECT_TRUE(Logged(engine::LogType::Error, "handler fails")) << "a failing handler is logged";
  for (const char* ev : {"onBgmVolumeChange", "onSoeVolumeChange"}) {
    EXPECT_EQ(ErrorOf(std::string("AudioManager.") + ev + " = function() end"),
              std::string("The event 'AudioManager.") + ev +
                  "' can only appear on the left hand side of += or -= when used outside of the type 'AudioManager'");
  }
}

TEST_F(AudioLuaTest, FunctionsCheckTheirForms) {
  Manager();
  Tracks({{"bgm_a", 3}});
  auto clip = MakeClip("click", 1, 48000, Flat(4800, 0.1f));
  Set("clip", clip.Get());
  // Goes through the accepted argument forms. No frame is stepped afterwards, so this covers the
  // choice of overload and the state set by the call itself, not loading or playback.
  Run(R"(
    AudioManager.AddAlbum("al", "bgm_a", "bgm_b")
    AudioManager.PlaySoe(clip)
    AudioManager.PlaySoe(clip, 1)
    AudioManager.PlaySoe("nothing_by_that_name", 0.5, 1.2)
    AudioManager.StopSoe()
    AudioManager.PlayBgm("bgm_a")
    AudioManager.PlayBgm("bgm_a", BgmMode.SingleOnce)
    AudioManager.PlayBgm("bgm_a", "al")
    AudioManager.PlayBgm("bgm_a", "al", BgmMode.AlbumRandom)
    AudioManager.PlayAlbum("al")
    AudioManager.PlayAlbum("al", BgmMode.AlbumOnce)
    AudioManager.Quite(0)
  )");
  // PlayAlbum with AlbumOnce is the last request to name a mode, which shows that the mode is
  // stored at the call without waiting for a frame, and that Quite(0) leaves it alone.
  EXPECT_EQ(AudioManager::Instance()->mBgmMode, BgmMode::AlbumOnce);
  struct Case {
    const char* code;
    const char* error;
  };
  // Both the number of arguments and their types are checked. A number is not taken where text is
  // expected, although Lua's own string check would accept one: PlaySoe(1) and AddAlbum('a', 3)
  // are refused.
  const Case cases[] = {
      {"AudioManager.PlaySoe()", "invalid arguments to method: AudioManager.PlaySoe"},
      {"AudioManager.PlaySoe(1)", "invalid arguments to method: AudioManager.PlaySoe"},
      {"AudioManager.PlaySoe('a', 'loud')", "invalid arguments to method: AudioManager.PlaySoe"},
      {"AudioManager.PlaySoe('a', 1, 1, 1)", "invalid arguments to method: AudioManager.PlaySoe"},
      {"AudioManager.PlayBgm()", "invalid arguments to method: AudioManager.PlayBgm"},
      {"AudioManager.PlayBgm('a', true)", "invalid arguments to method: AudioManager.PlayBgm"},
      {"AudioManager.PlayBgm('a', 1, 1)", "invalid arguments to method: AudioManager.PlayBgm"},
      {"AudioManager.PlayAlbum()", "invalid arguments to method: AudioManager.PlayAlbum"},
      {"AudioManager.PlayAlbum('al', 'x')", "invalid arguments to method: AudioManager.PlayAlbum"},
      {"AudioManager.Quite()", "invalid arguments to method: AudioManager.Quite"},
      {"AudioManager.Quite(1, 2)", "invalid arguments to method: AudioManager.Quite"},
      {"AudioManager.StopSoe(1)", "invalid arguments to method: AudioManager.StopSoe"},
      {"AudioManager.AddAlbum('a', 3)", "invalid arguments to method: AudioManager.AddAlbum"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

TEST_F(AudioLuaTest, SoeSetIndexerAndLookups) {
  auto a = MakeClip("ui_hit", 1, 48000, Flat(480, 0.1f));
  auto b = MakeClip("ui_back", 1, 48000, Flat(480, 0.1f));
  // The first argument picks which underscore-separated part of a clip name serves as its key,
  // counted from 0. With 1, "ui_hit" is found as "hit" and "ui_back" as "back".
  auto set = SoeSet::Create(1, {a, b});
  Set("set", set.Get());
  Set("a", a.Get());
  Set("b", b.Get());
  // Get, get_Item and the brackets share one lookup by position or key. A position outside 0 to
  // Count - 1 or an unknown key gives nil, not an error; just a key of the wrong type raises one,
  // as the cases below show.
  Run(R"(
    assert(set.Count == 2)
    assert(set:Get(0) == a and set:Get("back") == b and set:get_Item(1) == b)
    assert(set[0] == a and set["hit"] == a and set[1] == b)
    assert(set[2] == nil and set[-1] == nil and set["none"] == nil and set:Get(5) == nil)
    local empty = SoeSet.New()
    assert(empty.Count == 0 and empty[0] == nil)
  )");
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"return SoeSet.New(1)", "invalid arguments to ctor method: SoeSet.New"},
      {"return set:Get()", "invalid arguments to method: SoeSet.Get"},
      {"return set:Get(true)", "invalid arguments to method: SoeSet.Get"},
      {"return set:get_Item({})", "invalid arguments to method: SoeSet.get_Item"},
      {"return set[true]", "invalid arguments to operator method: SoeSet.this"},
      {"set.Count = 3", "property 'SoeSet.Count' is read-only"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

TEST_F(AudioLuaTest, SoeSetPlayerMembers) {
  Package("builtin/sfx.respk", {{"ui_hit.wav", Wav(1)}, {"sfx.soeset", R"({"namePart": 1, "clips": ["ui_hit"]})"}});
  Tree(R"({"name":"sfx"})");
  InitManager();
  auto go = engine::GameObject::Create("Speaker");
  // The source sits on the same object as the player, and the script checks that p.audio is this
  // very source.
  auto source = go->AddComponent<engine::AudioSource>();
  auto player = go->AddComponent<SoeSetPlayer>();
  Set("p", player.Get());
  Set("src", source.Get());
  Run(R"(
    p:LoadImmediate("sfx")
    assert(p.soeSetName == "sfx" and p.audio == src and p.soeSet.Count == 1)
    assert(p:Contains(p.asset))
    p:Play("hit")
    p:PlayOnce(0)
    p:Play(3)
    p:Dispose()
    assert(p.asset == nil)
    p:Load("")
  )");
  // The source is still playing after Play(3), which is out of range for a set of one clip, and
  // after Dispose, which drops the asset. The one-shot counted below comes from PlayOnce(0).
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->oneShotCount(), 1);
  struct Case {
    const char* code;
    const char* error;
  };
  // The call p.Play(nil, 'hit') uses a dot, so nil arrives as the object itself; it is reported as
  // bad arguments like the rest.
  const Case cases[] = {
      {"p:Play()", "invalid arguments to method: SoeSetPlayer.Play"},
      {"p:Play(true)", "invalid arguments to method: SoeSetPlayer.Play"},
      {"p:PlayOnce({})", "invalid arguments to method: SoeSetPlayer.PlayOnce"},
      {"p.Play(nil, 'hit')", "invalid arguments to method: SoeSetPlayer.Play"},
      {"p:Load(3)", "invalid arguments to method: SoeSetPlayer.Load"},
      {"p.soeSet = nil", "property 'SoeSetPlayer.soeSet' is read-only"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

}  // namespace
}  // namespace orlith::test
