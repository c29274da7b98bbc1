/*
 * Exercises the script loaders against files on disk: a temporary tree stands for the download,
 * built-in and search folders, and each test writes files there, asks the installed loader for a
 * script by name and compares the text. The tests pin the lookup order, what makes a file count as
 * missing, and when a downloaded script may run: with a signed manifest that matches, or without a
 * key under the development setting. The application folders, public key and unsigned setting are
 * static, so the fixtures set them before a test and the tests or teardown put them back. A
 * smaller fixture repeats the lookup for the loader that reads plain text files.
 */
#include "host/lua_file_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "assets/core/asset_manager.h"
#include "core/thread_manager.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/player.h"
#include "tests/support/host_fixture.h"
#include "tests/support/poll.h"

namespace orlith {
namespace {

using engine::LogType;
using test::PackedText;
namespace fs = std::filesystem;

// Folders: data/crc (downloaded), builtin/Lua (built-in), search/ (search path).
// Unsigned downloads run (the development setting) unless a test says otherwise.
class FileLoader : public ::testing::Test {
 protected:
  // The folders and the unsigned setting are process-wide, so they are set again before each test
  // rather than trusted from the last one.
  void SetUp() override {
    LuaFileLoader::AllowUnsignedScripts(true);
    engine::SetMainThread();
    engine::Application::set_persistentDataPath(tree_.Path("data"));
    engine::Application::set_streamingAssetsPath(tree_.Path("builtin"));
    // Install takes ownership and returns the installed loader as its base type; the cast is valid
    // because the object was created as a LuaFileLoader on the same line. loader_ only borrows it.
    loader_ = &static_cast<LuaFileLoader&>(script::Loader::Install(std::make_unique<LuaFileLoader>()));
    loader_->AddSearchPath(tree_.Path("search") + "/?.lua");
  }
  // Undoes the static settings, so a key or the unsigned permission left by one test cannot decide
  // what the next one may read. The plain loader replaces the one loader_ points to.
  void TearDown() override {
    LuaFileLoader::ClearPublicKey();
    LuaFileLoader::AllowUnsignedScripts(false);
    script::Loader::Install(std::make_unique<script::Loader>());
  }

  // The file is stored under ScriptKey(name), not under the name itself, and its content is
  // packed. A test that wants an unusable file writes to the tree directly instead.
  void Downloaded(std::string_view name, std::string_view source) {
    tree_.Write("data/crc/" + ScriptKey(name), PackedText(source));
  }
  void Builtin(std::string_view name, std::string_view source) {
    tree_.Write("builtin/Lua/" + ScriptKey(name), PackedText(source));
  }
  // The marker text keeps a script that was not found distinct from one that was found but is
  // empty.
  std::string Read(std::string_view name) { return loader_->ReadFile(name).value_or("<none>"); }

  // Packs src/ into data/crc with a signed manifest; returns the public key.
  std::string PackSigned() {
    // Each call makes a new key pair, so a manifest verifies only with the public key returned by
    // the call that wrote it.
    test::KeyPair keys = test::NewKeyPair();
    PackScriptsResult r = PackScriptFolder({tree_.Path("src"), tree_.Path("data"), "", keys.privatePem});
    EXPECT_EQ(r.error, "");
    return keys.publicPem;
  }

  // Declared before log_, so the folders are removed only after the log capture has ended.
  test::TempTree tree_;
  LuaFileLoader* loader_ = nullptr;
  engine::LogCapture log_;
};

// Copies are added from the lowest priority to the highest and none is removed, so each read shows
// that the new place wins over those already filled.
TEST_F(FileLoader, DownloadedThenBuiltinThenSearchPath) {
  tree_.Write("search/mod.lua", PackedText("search"));
  EXPECT_EQ(Read("mod"), "search");
  Builtin("mod", "builtin");
  EXPECT_EQ(Read("mod"), "builtin");
  Downloaded("mod", "downloaded");
  EXPECT_EQ(Read("mod"), "downloaded");
  // The name's extension and separators do not change the file.
  EXPECT_EQ(Read("mod.lua"), "downloaded");
  EXPECT_EQ(Read(""), "<none>");
  EXPECT_EQ(Read("absent"), "<none>");
}

// Downloaded files go through one read buffer: each script comes back whole and
// alone, after longer and shorter ones and after misses.
TEST_F(FileLoader, ScriptsOfEverySizeReadBackExactly) {
  // One repeated byte packs to very little, so this script covers a large result from a small
  // file, while the next one covers a large file.
  const std::string big(50000, 'b');
  // Packed larger than the buffer a thread keeps: text that hardly compresses.
  std::string bigger(2u << 20, ' ');
  // A fixed seed makes the text the same on each run. The 32-bit product wraps, and the shift by
  // 26 keeps the top six bits, an index from 0 to 63 into the 64 characters. The first step gives
  // 1664525 + 1013904223 = 1015568748, which shifted is 15, the letter p.
  uint32_t seed = 1;
  for (char& c : bigger) {
    seed = seed * 1664525u + 1013904223u;
    c = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/"[seed >> 26];
  }
  Downloaded("big", big);
  Downloaded("small", "s");
  Downloaded("bigger", bigger);
  Builtin("builtin", "from builtin");
  // The second round starts from whatever the first left in the buffer, so a stale tail or a wrong
  // length kept from the largest script would show up here.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Read("big"), big);
    EXPECT_EQ(Read("small"), "s");
    EXPECT_EQ(Read("absent"), "<none>");
    EXPECT_EQ(Read("builtin"), "from builtin");
    EXPECT_EQ(Read("bigger"), bigger);
    EXPECT_EQ(Read("small"), "s");
  }
}

// A file that exists but cannot be unpacked must not end the search: the next place is asked as if
// the file were not there.
TEST_F(FileLoader, UnusableFilesCountAsMissing) {
  Builtin("mod", "builtin");
  struct Case {
    const char* what;
    std::string downloaded;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not packed", "return 'plain'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree_.Write("data/crc/" + ScriptKey("mod"), c.downloaded);
    EXPECT_EQ(Read("mod"), "builtin");
  }
  // The last case left a plain text file in data/crc, so now both the downloaded and the built-in
  // copy fail to unpack and only the search path can answer.
  tree_.Write("builtin/Lua/" + ScriptKey("mod"), "not packed either");
  tree_.Write("search/mod.lua", PackedText("search"));
  EXPECT_EQ(Read("mod"), "search");
}

// The script then fails as missing, so the log names the file that was found.
TEST_F(FileLoader, SearchPathFileThatDoesNotUnpackGivesNoneAndNamesTheFile) {
  tree_.Write("search/plain.lua", "return 'plain'");
  // Drops earlier lines, so the error looked for below must come from this read.
  log_.Clear();
  EXPECT_EQ(Read("plain.lua"), "<none>");
  EXPECT_TRUE(log_.Contains(LogType::Error, "script plain.lua: " + tree_.Path("search/plain.lua") +
                                                " is not a packed script file"));
}

// Changes static folders without a fixture, so it saves both at the start and writes them back at
// the end. The checks between are EXPECT, which lets a failed one still reach the restoring lines.
TEST(LuaConstFields, FollowTheApplicationFolders) {
  const std::string dataPath = engine::Application::dataPath();
  const std::string persistent = engine::Application::persistentDataPath();
  engine::Application::set_dataPath("/app/data");
  engine::Application::set_persistentDataPath("/keep");
  // The resource folder already ends in a slash, and the double slash in the mobdebug path is part
  // of the expected text. The folders are set before this table is built because the values are
  // computed while it is filled.
  const std::pair<std::string, std::string> cases[] = {
      {LuaConst::luaDir(), "/app/data/Lua"},
      {LuaConst::luaResDir(), "/keep/crc/"},
      {LuaConst::zbsDir(), "/keep/crc//mobdebug/"},
      {std::string(LuaConst::luaInDir), "Lua"},
      {std::string(LuaConst::osDir), "Android"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(value, expected);
  EXPECT_TRUE(LuaConst::openLuaSocket);
  EXPECT_FALSE(LuaConst::openLuaDebugger);
  engine::Application::set_dataPath(dataPath);
  engine::Application::set_persistentDataPath(persistent);
}

// Without a key, downloads used to run unverified; now they run only with the
// development setting. Built-in scripts run either way.
TEST_F(FileLoader, WithoutKeyDownloadsRunOnlyWhenUnsignedOnesAreAllowed) {
  struct Case {
    const char* name;
    bool allowUnsigned;
    bool downloaded;  // a crc/ copy of "a" besides the built-in one
    const char* read;
    const char* warning;  // logged once over three reads; empty: no warning at all
  };
  const Case cases[] = {
      {"refused, built-in runs", false, true, "builtin A", "do not run without a script signing key"},
      {"built-in only", false, false, "builtin A", ""},
      {"allowed for development", true, true, "downloaded A", "downloaded scripts are not verified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new loader per case carries nothing over from the loader before it. loader_ has to follow,
    // or Read would go on asking the one that was replaced.
    script::Loader::Install(std::make_unique<LuaFileLoader>());
    loader_ = &static_cast<LuaFileLoader&>(script::Loader::Current());
    LuaFileLoader::AllowUnsignedScripts(c.allowUnsigned);
    // Removes the copy a previous case may have downloaded; without this the built-in only case
    // could find a leftover file.
    fs::remove_all(tree_.Path("data/crc"));
    Builtin("a", "builtin A");
    if (c.downloaded) Downloaded("a", "downloaded A");
    log_.Clear();
    EXPECT_EQ(Read("a"), c.read);
    EXPECT_EQ(Read("a"), c.read);
    // No folder holds a "b", so the third read is a plain miss and must not add a second warning.
    EXPECT_EQ(Read("b"), "<none>");
    // An empty warning text has the terminating zero as its first character, so the expected count
    // becomes 0; any other text expects exactly one line.
    EXPECT_EQ(log_.Count(LogType::Warning), *c.warning ? 1 : 0);
    if (*c.warning) {
      EXPECT_TRUE(log_.Contains(LogType::Warning, c.warning));
    }
    EXPECT_EQ(log_.Count(LogType::Error), 0);
  }
}

// The fixture allows unsigned scripts, yet with a key set the manifest decides. Listed files pass
// without a warning or an error in the log.
TEST_F(FileLoader, SignedManifestAdmitsListedFiles) {
  tree_.Write("src/entry.lua", "downloaded entry");
  tree_.Write("src/ui/main.lua", "downloaded main");
  ASSERT_TRUE(LuaFileLoader::SetPublicKey(PackSigned()));
  log_.Clear();
  EXPECT_EQ(Read("entry"), "downloaded entry");
  EXPECT_EQ(Read("ui.main"), "<none>");  // the layer turns dots into slashes before asking
  EXPECT_EQ(Read("ui/main"), "downloaded main");
  EXPECT_EQ(log_.Count(LogType::Error), 0);
  EXPECT_EQ(log_.Count(LogType::Warning), 0);
}

// Each case breaks one link between file, manifest and signature. The refused download must be
// logged with its reason, and the built-in copy must be returned in its place.
TEST_F(FileLoader, SignedManifestRefusesOtherFilesAndFallsBack) {
  tree_.Write("src/entry.lua", "downloaded entry");
  const std::string pub = PackSigned();
  Builtin("entry", "builtin entry");
  Builtin("extra", "builtin extra");
  ASSERT_TRUE(LuaFileLoader::SetPublicKey(pub));

  struct Case {
    const char* what;
    // Runs after a successful read of the same loader, so the loader has to notice a file or
    // manifest that changed since then.
    std::function<void()> change;
    std::string name;
    std::string expected;
    std::string logged;
  };
  // Kept as signed, both to restore it before each case and as the text that the edited case
  // alters.
  const std::string manifest = tree_.Read("data/crc/scripts.manifest");
  const Case cases[] = {
      {"tampered file", [&] { Downloaded("entry", "evil"); }, "entry", "builtin entry",
       "digest does not match the signed manifest"},
      {"file not listed", [&] { Downloaded("extra", "evil"); }, "extra", "builtin extra",
       "not listed in the signed manifest"},
      {"manifest missing", [&] { fs::remove(tree_.Path("data/crc/scripts.manifest")); }, "entry",
       "builtin entry", "scripts.manifest is missing"},
      {"manifest edited",
       [&] {
         // Changes the third character of the second line: with the newline at index 10, that is
         // index 13. Choosing b when the character is already a makes sure the text really
         // differs.
         std::string edited = manifest;
         edited[edited.find('\n') + 3] = edited[edited.find('\n') + 3] == 'a' ? 'b' : 'a';
         tree_.Write("data/crc/scripts.manifest", edited);
       },
       "entry", "builtin entry", "bad signature"},
      {"manifest garbled", [&] { tree_.Write("data/crc/scripts.manifest", "junk"); }, "entry", "builtin entry",
       "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the signed pack.
    ASSERT_EQ(PackScriptFolder({tree_.Path("src"), tree_.Path("data"), "", ""}).error, "");
    // The repack above has no private key, so the saved manifest is written back. It still matches
    // because packing the same source again gives the same bytes.
    tree_.Write("data/crc/scripts.manifest", manifest);
    EXPECT_EQ(Read("entry"), "downloaded entry");
    c.change();
    log_.Clear();
    EXPECT_EQ(Read(c.name), c.expected);
    EXPECT_TRUE(log_.Contains(LogType::Error, c.logged)) << c.logged;
  }
}

// A key that cannot be used still counts as a key being set. Downloads are then refused even
// though the fixture allows unsigned ones, until ClearPublicKey brings that permission back.
TEST_F(FileLoader, BadKeyRefusesEveryDownloadedFile) {
  tree_.Write("src/entry.lua", "downloaded entry");
  PackSigned();
  Builtin("entry", "builtin entry");
  EXPECT_FALSE(LuaFileLoader::SetPublicKey("not a key"));
  EXPECT_TRUE(LuaFileLoader::HasPublicKey());
  EXPECT_EQ(Read("entry"), "builtin entry");
  EXPECT_TRUE(log_.Contains(LogType::Error, "no usable script signing key"));
  // A key file that does not exist leaves downloads refused in the same way as unreadable key
  // text.
  EXPECT_FALSE(LuaFileLoader::SetPublicKeyFile(tree_.Path("no-such.pem")));
  EXPECT_EQ(Read("entry"), "builtin entry");
  LuaFileLoader::ClearPublicKey();
  EXPECT_EQ(Read("entry"), "downloaded entry");
}

TEST_F(FileLoader, SubPackageFileComesFirstAndIsCheckedByItsPath) {
  engine::Player player;
  tree_.Write("builtin/Data/dat_asset_tree.asset", R"({"version":1,"paths":[],"subs":[""],"assets":[]})");
  AssetManager::Init();
  AssetManager::SetSub("en");
  ASSERT_EQ(AssetManager::subDir(), "_s/en/");
  const std::string key = ScriptKey("mod");
  Downloaded("mod", "base");
  // Same key as the base file, one folder deeper, so only the active sub-package decides which of
  // the two is read.
  tree_.Write("data/crc/_s/en/" + key, PackedText("sub"));
  EXPECT_EQ(Read("mod"), "sub");

  // The manifest names the file by its path below crc/.
  test::KeyPair keys = test::NewKeyPair();
  ScriptManifest manifest;
  const std::string sub = tree_.Read("data/crc/_s/en/" + key);
  // The digest covers the packed bytes as they lie on disk, not the script text. The base file is
  // left out of the entries on purpose, which the later reads depend on.
  manifest.entries["_s/en/" + key] = Sha256(std::span(reinterpret_cast<const uint8_t*>(sub.data()), sub.size()));
  tree_.Write("data/crc/scripts.manifest", *manifest.Write(*Ed25519Key::PrivateFromPem(keys.privatePem)));
  ASSERT_TRUE(LuaFileLoader::SetPublicKey(keys.publicPem));
  EXPECT_EQ(Read("mod"), "sub");
  // A refused sub-package file ends the downloaded step: the built-in copy comes next.
  tree_.Write("data/crc/_s/en/" + key, PackedText("evil"));
  Builtin("mod", "builtin");
  EXPECT_EQ(Read("mod"), "builtin");
  // With the sub-package file gone the base file is next, but a key is set and the manifest does
  // not list it.
  fs::remove(tree_.Path("data/crc/_s/en/" + key));
  EXPECT_EQ(Read("mod"), "builtin");  // the base file is not in the manifest
  LuaFileLoader::ClearPublicKey();
  EXPECT_EQ(Read("mod"), "base");
  // The active sub-package is static; an empty one keeps later tests from looking below _s/en/.
  AssetManager::SetSub("");
}

TEST_F(FileLoader, WorkerThreadReadsBuiltinThroughTheMainThread) {
  engine::Player player;
  ThreadManager::Init();
  Builtin("mod", "builtin");
  // The worker writes got before it sets this flag, and the test reads got only after the join, so
  // the string needs no lock of its own.
  std::atomic<bool> done{false};
  std::string got;
  std::thread worker([&] {
    got = Read("mod");
    done = true;
  });
  // The built-in read waits for the main thread's queue, drained each frame.
  EXPECT_TRUE(done || test::PollUntil([&] { return done.load(); }, [&] { player.Step(0.01f); }));
  worker.join();
  // Comes after the join, so the worker can no longer be waiting on the queue that is being reset.
  ThreadManager::Reset();
  EXPECT_EQ(got, "builtin");
}

// Unlike the fixture above, this one leaves unsigned downloads off, since its lookup test needs to
// see both settings. Teardown switches the setting off again.
class ResLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetMainThread();
    engine::Application::set_persistentDataPath(tree_.Path("data"));
    engine::Application::set_streamingAssetsPath(tree_.Path("builtin"));
    loader_ = &static_cast<LuaResLoader&>(script::Loader::Install(std::make_unique<LuaResLoader>()));
  }
  void TearDown() override {
    LuaFileLoader::AllowUnsignedScripts(false);
    script::Loader::Install(std::make_unique<script::Loader>());
  }
  test::TempTree tree_;
  LuaResLoader* loader_ = nullptr;
};

// These files hold plain text under their own names, with neither packing nor keys. Copies are
// again added from the lowest priority to the highest.
TEST_F(ResLoader, PlainDownloadedThenBuiltinThenSearchPath) {
  loader_->AddSearchPath(tree_.Path("search") + "/?.lua");
  tree_.Write("search/m.lua", "search");
  EXPECT_EQ(loader_->ReadFile("m").value_or("<none>"), "search");
  tree_.Write("builtin/Lua/m.lua", "builtin");
  EXPECT_EQ(loader_->ReadFile("m").value_or("<none>"), "builtin");
  tree_.Write("data/crc/m.lua", "downloaded");
  // Without a key a downloaded file runs only with the development setting.
  EXPECT_EQ(loader_->ReadFile("m.lua").value_or("<none>"), "builtin");
  LuaFileLoader::AllowUnsignedScripts(true);
  EXPECT_EQ(loader_->ReadFile("m.lua").value_or("<none>"), "downloaded");
  // Lies outside the three folders, so it can be found only because an absolute path is opened as
  // given.
  tree_.Write("elsewhere.lua", "absolute");
  EXPECT_EQ(loader_->ReadFile(tree_.Path("elsewhere.lua")).value_or("<none>"), "absolute");
}

TEST_F(ResLoader, FindFileErrorListsEveryPlaceSearched) {
  loader_->AddSearchPath("/one/?.lua");
  loader_->AddSearchPath("/two/?/init.lua");
  // Ends in a slash already, so the expected message holds a double slash before x.lua.
  const std::string res = LuaConst::luaResDir();
  EXPECT_EQ(loader_->FindFileError("x.lua"),
            "\n\tno file '/one/x.lua'\n\tno file '/two/x/init.lua'\n\tno file './Resources/x.lua'\n\tno file '" +
                res + "/x.lua'");
  EXPECT_EQ(loader_->FindFileError("/abs/x.lua"), "/abs/x.lua");
}

}  // namespace
}  // namespace orlith
