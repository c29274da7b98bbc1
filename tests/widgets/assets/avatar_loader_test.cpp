// The avatar loader against a loopback HTTP server, frames of 1/32 s (stepped until
// the socket work is done, then counted): two widgets sharing one download, the
// same address doing nothing, the empty address and the default avatar, releases
// now, at 181 s and forced, failed downloads (404, bytes that are no image, an
// address that is not http) logged and retried, the spinner for a held download,
// a release in the middle of a download followed by a reload, and the script faces
// through real Lua.

#include "widgets/assets/avatar_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#include "host/lua/lua_binder.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "tests/support/lua_state.h"
#include "tests/support/poll.h"
#include "tests/support/raw_http_server.h"
#include "tests/widgets/assets/widget_asset_fixture.h"

namespace orlith::test {
namespace {

using engine::Ref;
using Avatar = AvatarLoader::Avatar;

std::string Answer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Paths: /a.png and /b.png pictures, /missing a 404, /bad.png bytes that are no
// image, /flaky a 404 once and then a picture, /held a picture whose first answer
// waits until the test opens the gate.
class AvatarServer {
 public:
  AvatarServer()
      : server_([this](const std::string& head) {
          const std::string path = head.substr(4, head.find(' ', 4) - 4);
          int n = 0;
          {
            std::lock_guard lock(mutex_);
            n = ++hits_[path];
          }
          if (path == "/held" && n == 1) gate_.wait(false);
          if (path == "/a.png" || path == "/held") return Answer("200 OK", PngOf({255, 0, 0, 255}, 4));
          if (path == "/b.png" || (path == "/flaky" && n > 1)) return Answer("200 OK", PngOf({0, 0, 255, 255}, 4));
          if (path == "/bad.png") return Answer("200 OK", "not a png");
          return Answer("404 Not Found", "no");
        }) {}
  ~AvatarServer() { Open(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  int Hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }
  void Open() {
    gate_ = true;
    gate_.notify_all();
  }

 private:
  std::atomic<bool> gate_{false};
  std::mutex mutex_;
  std::map<std::string, int> hits_;
  engine::test::RawHttpServer server_;  // last: its thread stops before the rest goes
};

class AvatarLoaderTest : public WidgetAssetTest {
 protected:
  void TearDown() override {
    server_.Open();
    WidgetAssetTest::TearDown();
    AvatarLoader::Release(true);  // the loaders went with the player
  }
  // Frames until `done` holds; only socket work is waited for.
  bool FramesUntil(const std::function<bool()>& done) {
    return PollUntil(done, [this] { Frames(1); }, {.seconds = 5, .pause = std::chrono::microseconds(200)});
  }
  static std::string Shown(const toolkit::TextureWidget* w) {
    Ref<engine::Texture> t = w->mainTexture();
    return t.Live() ? std::string(t->name()) : "<none>";
  }
  // The loader of a new widget, loading `path` of the server.
  AvatarLoader* Load(const std::string& name, const std::string& path, bool loadDefault = true) {
    return AvatarLoader::LoadAvatar(MakeWidget(name), server_.Url(path), loadDefault);
  }
  Avatar* Entry(const std::string& path) {
    auto it = AvatarLoader::avatars().find(server_.Url(path));
    return it == AvatarLoader::avatars().end() ? nullptr : it->second.get();
  }

  AvatarServer server_;
};

TEST_F(AvatarLoaderTest, TwoWidgetsShareOneDownloadAndBothFadeIn) {
  AvatarLoader* a = Load("a", "/a.png");
  AvatarLoader* b = Load("b", "/a.png");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->mAvatar, b->mAvatar);
  EXPECT_TRUE(a->isAlive());
  EXPECT_FALSE(a->isDone());
  EXPECT_EQ(a->process(), 0);
  EXPECT_FALSE(a->texture().Live());
  ASSERT_TRUE(FramesUntil([&] { return a->mLoadTex && b->mLoadTex; }));
  EXPECT_EQ(server_.Hits("/a.png"), 1);
  Ref<engine::Texture2D> picture = a->mAvatar->texture();
  ASSERT_TRUE(picture.Live());
  EXPECT_FALSE(picture->isReadable());
  for (AvatarLoader* l : {a, b}) {
    EXPECT_EQ(l->uiTexture()->mainTexture(), picture);
    EXPECT_EQ(l->uiTexture()->material(), nullptr);
    EXPECT_NE(l->uiTexture()->panel(), nullptr);
    EXPECT_EQ(l->process(), 1);
  }

  // Fading in from 0 by 3.33 a second, then off.
  const float start = a->mFadeValue;
  EXPECT_LT(start, 0.2f);
  Frames(1);
  EXPECT_NEAR(a->mFadeValue, start + 3.33f * kDt, 1e-6f);
  EXPECT_LT(a->uiTexture()->geometry().colors().at(0).a, 255);
  Frames(12);
  EXPECT_EQ(a->mFadeValue, 1);
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  Frames(1);
  EXPECT_EQ(a->uiTexture()->geometry().colors().at(0).a, 255);

  // The same address again changes nothing; another one switches entries.
  a->Load(server_.Url("/a.png"));
  EXPECT_TRUE(a->mLoadTex);
  EXPECT_FALSE(a->enabled());
  EXPECT_EQ(a->uiTexture()->mainTexture(), picture);
  a->Load(server_.Url("/b.png"));
  EXPECT_EQ(a->mAvatar, Entry("/b.png"));
  EXPECT_EQ(a->uiTexture()->mainTexture(), nullptr);
  ASSERT_TRUE(FramesUntil([&] { return a->mLoadTex; }));
  EXPECT_NE(a->uiTexture()->mainTexture(), picture);
  EXPECT_EQ(b->uiTexture()->mainTexture(), picture);
  EXPECT_EQ(server_.Hits("/a.png"), 1);
}

TEST_F(AvatarLoaderTest, EmptyAddressShowsTheDefaultAvatarOnlyWhenAsked) {
  for (bool loadDefault : {true, false}) {
    SCOPED_TRACE(loadDefault);
    toolkit::TextureWidget* w = MakeWidget("w");
    AvatarLoader* l = AvatarLoader::LoadAvatar(w, "", loadDefault);
    EXPECT_EQ(l->enabled(), loadDefault);
    Frames(1);
    EXPECT_EQ(Shown(w), loadDefault ? "tex_avatar" : "<none>");
    EXPECT_EQ(l->isAlive(), loadDefault);
    EXPECT_EQ(l->isDone(), loadDefault);
    l->Load("");  // nothing new
    EXPECT_EQ(Shown(w), loadDefault ? "tex_avatar" : "<none>");
  }
  EXPECT_EQ(AvatarLoader::LoadAvatar(nullptr, server_.Url("/a.png")), nullptr);
  EXPECT_EQ(Entry("/a.png"), nullptr);
}

TEST_F(AvatarLoaderTest, ReleaseTakesOnlyUnusedTexturesAndWaitsUnlessForced) {
  struct Case {
    const char* name;
    bool force;
    float wait;  // seconds after the last loader went
    bool kept;
  } cases[] = {
      {"now", false, 0, true},
      {"after 179 s", false, 179, true},
      {"after 181 s", false, 181, false},
      {"forced now", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AvatarLoader* a = Load("a", "/a.png");
    AvatarLoader* b = Load("b", "/a.png");
    ASSERT_TRUE(FramesUntil([&] { return a->mLoadTex && b->mLoadTex; }));
    Avatar* entry = a->mAvatar;
    Ref<engine::Texture2D> picture = entry->texture();
    AvatarLoader::Release(true);  // b still uses it
    EXPECT_TRUE(picture.Live());
    engine::DestroyImmediate(a->gameObject());
    AvatarLoader::Release(true);
    EXPECT_TRUE(picture.Live());
    engine::DestroyImmediate(b->gameObject());
    EXPECT_TRUE(entry->unUse());
    if (c.wait > 0) Step(c.wait);
    AvatarLoader::Release(c.force);
    EXPECT_EQ(picture.Live(), c.kept);
    EXPECT_EQ(Entry("/a.png"), entry) << "entries stay";
    AvatarLoader::Release(true);
  }
  // A released entry downloads again for the next loader.
  const int before = server_.Hits("/a.png");
  AvatarLoader* again = Load("again", "/a.png");
  ASSERT_TRUE(FramesUntil([&] { return again->mLoadTex; }));
  EXPECT_TRUE(again->uiTexture()->mainTexture().Live());
  EXPECT_EQ(server_.Hits("/a.png"), before + 1);
}

TEST_F(AvatarLoaderTest, FailedDownloadsAreLoggedShowTheDefaultAndRetry) {
  struct Case {
    const char* path;  // of the server, or a whole address
    const char* logged;
  } cases[] = {
      {"/missing", "Load Avatar Error : 404 Not Found"},
      {"/bad.png", "Load Avatar Error : "},
      {"ftp://127.0.0.1:1/a.png", "Load Avatar Error : "},
      {"not an address", "Load Avatar Error : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string url = c.path[0] == '/' ? server_.Url(c.path) : c.path;
    const int logged = CountLogged(c.logged);
    for (bool loadDefault : {true, false}) {
      toolkit::TextureWidget* w = MakeWidget("w");
      AvatarLoader* l = AvatarLoader::LoadAvatar(w, url, loadDefault);
      ASSERT_TRUE(FramesUntil([&] { return l->mLoadTex; }));
      EXPECT_EQ(Shown(w), loadDefault ? "tex_avatar" : "<none>");
      EXPECT_FALSE(l->mAvatar->texture().Live());
      EXPECT_TRUE(l->isDone());
    }
    EXPECT_EQ(CountLogged(c.logged), logged + 2) << "the second loader retried the failed entry";
  }

  // The next Load of a failed address downloads again.
  AvatarLoader* l = Load("flaky", "/flaky");
  ASSERT_TRUE(FramesUntil([&] { return l->mLoadTex; }));
  EXPECT_EQ(Shown(l->uiTexture()), "tex_avatar");
  l->Load(server_.Url("/flaky"));
  EXPECT_FALSE(l->mLoadTex);
  ASSERT_TRUE(FramesUntil([&] { return l->mLoadTex; }));
  EXPECT_EQ(server_.Hits("/flaky"), 2);
  ASSERT_TRUE(l->mAvatar->texture().Live());
  EXPECT_EQ(l->uiTexture()->mainTexture(), l->mAvatar->texture());
}

TEST_F(AvatarLoaderTest, HeldDownloadShowsTheSpinnerAfterHalfASecondAndDisposeRemovesIt) {
  AvatarLoader* l = Load("w", "/held");
  engine::GameObject* go = l->gameObject();
  auto spinner = [&] { return go->GetComponentInChildren<NUIAssetLoadAnim>(true); };
  Step(0.45f);
  EXPECT_FALSE(spinner().Live());
  Step(0.1f);
  ASSERT_TRUE(spinner().Live());
  EXPECT_EQ(spinner()->progress(), static_cast<IProgress*>(l));
  EXPECT_TRUE(spinner()->showMask);
  l->Dispose();
  Frames(1);  // destroyed at the end of the frame
  EXPECT_FALSE(spinner().Live());
  EXPECT_FALSE(l->enabled());
  EXPECT_EQ(l->mAvatar, nullptr);

  // Without the animation none comes.
  AvatarLoader* quiet = AvatarLoader::LoadAvatar(MakeWidget("q"), server_.Url("/held"), true, false);
  Step(0.6f);
  EXPECT_FALSE(quiet->gameObject()->GetComponentInChildren<NUIAssetLoadAnim>(true).Live());

  // A download done within the half second (of scaled time, slowed here so the
  // socket work surely fits) never shows one.
  server_.Open();  // the server answers one request at a time
  engine::Time::set_timeScale(0.01f);
  AvatarLoader* quick = Load("quick", "/a.png");
  ASSERT_TRUE(FramesUntil([&] { return quick->mLoadTex; }));
  engine::Time::set_timeScale(1);
  Step(0.6f);
  EXPECT_FALSE(quick->gameObject()->GetComponentInChildren<NUIAssetLoadAnim>(true).Live());
  EXPECT_FALSE(quick->IsInvoking("AddLoadingAnim"));
}

// A forced release while the download runs drops its request; the entry must
// download again for the next loader rather than wait for nothing.
TEST_F(AvatarLoaderTest, ReleaseMidDownloadThenTheNextLoaderDownloadsAgain) {
  AvatarLoader* l = Load("w", "/held");
  ASSERT_TRUE(FramesUntil([&] { return server_.Hits("/held") == 1; }));
  Avatar* entry = l->mAvatar;
  ASSERT_NE(entry->www, nullptr);
  engine::DestroyImmediate(l->gameObject());
  AvatarLoader::Release(true);
  EXPECT_EQ(entry->www, nullptr);
  EXPECT_FALSE(entry->isDone());
  server_.Open();

  AvatarLoader* next = Load("next", "/held");
  EXPECT_EQ(next->mAvatar, entry);
  EXPECT_NE(entry->www, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return next->mLoadTex; }));
  EXPECT_EQ(server_.Hits("/held"), 2);
  EXPECT_TRUE(next->uiTexture()->mainTexture().Live());
}

TEST_F(AvatarLoaderTest, UnLoadAvatarDisposesOrClearsAndDisposeFadesNothing) {
  AvatarLoader* l = Load("w", "/a.png");
  ASSERT_TRUE(FramesUntil([&] { return l->mLoadTex; }));
  toolkit::TextureWidget* w = l->uiTexture();
  AvatarLoader::UnLoadAvatar(w);
  EXPECT_EQ(w->mainTexture(), nullptr);
  EXPECT_EQ(l->mFadeValue, 0);
  EXPECT_FALSE(l->enabled());
  EXPECT_EQ(l->mOnFade, 0);
  EXPECT_TRUE(l->mAvatar == nullptr && l->mAvaUrl.empty());

  // A widget without a loader loses its texture and material.
  toolkit::TextureWidget* plain = MakeWidget("plain");
  plain->set_mainTexture(engine::Texture2D::Create(2, 2));
  AvatarLoader::UnLoadAvatar(plain);
  EXPECT_EQ(plain->mainTexture(), nullptr);
  EXPECT_FALSE(plain->gameObject()->GetComponent<AvatarLoader>().Live());

  // A loader on an object without a texture widget does nothing and turns off.
  Ref<AvatarLoader> bare = engine::GameObject::Create("bare")->AddComponent<AvatarLoader>();
  bare->Load(server_.Url("/a.png"));
  EXPECT_EQ(bare->mAvatar, nullptr);
  EXPECT_EQ(bare->mOnFade, 0);
  Frames(1);
  EXPECT_FALSE(bare->enabled());
  EXPECT_FALSE(bare->isAlive());
}

// ---- through real Lua

class AvatarLoaderLua : public WidgetLuaTest<AvatarLoaderTest> {
 protected:
  void SetUp() override {
    WidgetLuaTest<AvatarLoaderTest>::SetUp();
    script::PushString(L, server_.Url("/a.png"));
    lua_setglobal(L, "url");
  }
};

TEST_F(AvatarLoaderLua, TextureWidgetFunctionsAndTheLoadersMembers) {
  Run("l = w:LoadAvatar(url, false, false)");
  AvatarLoader* l = w_->gameObject()->GetComponent<AvatarLoader>().Get();
  ASSERT_NE(l, nullptr);
  EXPECT_FALSE(l->mLoadDefault);
  EXPECT_FALSE(l->mUseAnim);
  EXPECT_EQ(Text("l.uiTexture == w"), "true");
  EXPECT_EQ(Text("l.isAlive"), "true");
  EXPECT_EQ(Text("l.isDone"), "false");
  EXPECT_EQ(Text("l.process"), "0");
  EXPECT_EQ(Text("l.texture"), "nil");
  ASSERT_TRUE(FramesUntil([&] { return l->mLoadTex; }));
  EXPECT_EQ(Text("l.isDone and l.process"), "1");
  EXPECT_EQ(Text("l.texture == w.mainTexture"), "true");
  EXPECT_EQ(Text("l.isTimeOut"), "false");
  EXPECT_EQ(Text("l.processMsg"), "");
  Run("w:UnLoadAvatar()");
  EXPECT_EQ(Text("w.mainTexture"), "nil");
  Run("l = w:LoadAvatar('')");
  EXPECT_TRUE(l->mLoadDefault && l->mUseAnim);
  Run("l:Dispose(); l:Load(url)");
  EXPECT_EQ(l->mAvaUrl, server_.Url("/a.png"));
  Run("AvatarLoader.UnLoadAvatar(w); AvatarLoader.Release(true)");
  EXPECT_EQ(l->mAvatar, nullptr);
  Run("l2 = AvatarLoader.LoadAvatar(w, url, true, true)");
  EXPECT_EQ(Text("l2 == l"), "true");
  EXPECT_NE(ErrorOf("w:LoadAvatar()").find("LoadAvatar"), std::string::npos);
  EXPECT_NE(ErrorOf("w:UnLoadAvatar(1)").find("UnLoadAvatar"), std::string::npos);
}

}  // namespace
}  // namespace orlith::test
