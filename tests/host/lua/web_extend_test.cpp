/*
 * Runs the web request members from Lua against a local HTTP server that serves an image, a sound
 * and a text. Requests advance as the player steps frames, so a test sends them, waits with
 * WaitFor until they are done, and only then reads results. What Lua leaves in globals is looked
 * at again from native code. A second test covers refused arguments, read-only properties and a
 * destroyed request.
 */
#include "host/lua/web_extend.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/assets/texture.h"
#include "platform/engine/web/web_request_object.h"
#include "platform/script/objects.h"
#include "tests/host/lua/tables_fixture.h"
#include "tests/support/audio_clips.h"
#include "tests/support/poll.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace orlith {
namespace {


class WebMembers : public test::ScriptTables {
 protected:
  void SetUp() override {
    ScriptTables::SetUp();
    // The image is 3 x 5, so swapped sides would show and its size cannot be confused with that of
    // a default texture.
    auto png = engine::Texture2D::Create(3, 5)->EncodeToPNG();
    server_.SetFile("img.png", std::string(png.begin(), png.end()));
    server_.SetFile("s.wav", orlith::test::SilentWav(4000));
    server_.SetFile("plain.txt", "no image here");
    lua_pushstring(L, server_.Url("").c_str());
    lua_setglobal(L, "BASE");
  }
  // Steps frames (each pumps the requests) until the Lua expression is true.
  void WaitFor(const std::string& expr) {
    EXPECT_TRUE(test::PollUntil([&] { return Bool(expr); }, [&] { player.Step(0.02f); })) << expr;
  }
  // As a member it is destroyed after TearDown, so the Lua state is closed before the server goes
  // away.
  engine::test::TestHttpServer server_;
};

TEST_F(WebMembers, DownloadsTexturesAndAudioThroughRealRequests) {
  // Download sends its request at once, while the Get functions return one that waits for
  // SendWebRequest; the asserts on isSent hold both to that. The address for "missing" has no file
  // behind it and stands for a failed load.
  Run(R"(
    W = Engine.WebRequest
    plain = W.Download(BASE .. '/files/plain.txt')
    assert(plain.isSent)
    img = W.GetTexture(BASE .. '/files/img.png')
    wav = W.GetAudioClip(BASE .. '/files/s.wav')                 -- type 0: sniffed
    wav2 = W.GetAudioClip(BASE .. '/files/s.wav', Engine.AudioType.WAV)
    pkg = W.GetAssetBundle(BASE .. '/files/plain.txt')
    missing = W.Download(BASE .. '/files/none')
    assert(not img.isSent and not wav.isSent and not pkg.isSent)
    img:SendWebRequest(); wav:SendWebRequest(); wav2:SendWebRequest(); pkg:SendWebRequest()
  )");
  // Declared in the test's own scope because the folder must last until the second script has
  // written its file there.
  test::TempDir dir("web_members");
  lua_pushstring(L, dir.Path("body").c_str());
  lua_setglobal(L, "OUT");
  // A failed request counts as done too, so the 404 does not hold up the wait.
  WaitFor("plain.isDone and img.isDone and wav.isDone and wav2.isDone and pkg.isDone and missing.isDone");
  // The text "no image here" has 13 bytes, which is what the length and the download count must
  // show. An HTTP error sets errNotFound and errRes but not errBadLen. A request made with Head
  // has nothing to hold a body, so File.Write gives false for it instead of raising.
  Run(R"(
    assert(plain.text == 'no image here' and plain.bytes.length == 13 and plain.progress == 1)
    assert(plain.bytesDownloaded == 13 and plain.responseCode == 200 and plain.error == '')
    assert(plain.audioClip == nil)
    asked = plain:getTexture(64)                                  -- no image: the asked size stays
    default = plain.texture
    decoded = img.texture
    assert(rawequal(decoded, img:getTexture(1, 1)))               -- the handler's own texture
    assert(wav.audioClip ~= nil and wav2.audioClip ~= nil)
    assert(pkg.assetBundle == nil and pkg.error ~= '')            -- the plain form opens whatever arrives
    assert(missing.errNotFound == true and missing.errRes == true and missing.errBadLen == false)
    assert(missing.responseCode == 404 and missing.error == '404 Not Found')
    assert(plain.errNotFound == false and plain.errRes == false and plain.errBadLen == false)
    missing:Release()
    -- a request's body is data for "File" and "CS" too
    assert(File.Write(OUT, plain) == true and File.ReadText(OUT) == 'no image here')
    assert(CS.DecryptText(CS.Encrypt(plain)) == 'no image here')
    assert(File.Write(OUT, W.Head(BASE .. '/files/plain.txt')) == false)   -- no download handler
  )");
  // The text cannot be decoded as an image, so those two textures keep the size they were made
  // with: getTexture(64) sets the width and leaves the height at 128, and the plain property uses
  // 128 for both.
  struct Case { const char* name; int width, height; bool readable; };
  // A failed load leaves the made texture as it was, readable; a decoded one is not.
  const Case cases[] = {{"asked", 64, 128, true}, {"default", 128, 128, true}, {"decoded", 3, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lua_getglobal(L, c.name);
    auto* t = script::CheckObject<engine::Texture2D>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), c.width);
    EXPECT_EQ(t->height(), c.height);
    EXPECT_EQ(t->isReadable(), c.readable);
  }
}

TEST_F(WebMembers, ArgumentsAndReadOnlyProperties) {
  Run(R"(
    W = Engine.WebRequest
    r = W.GetTexture(BASE .. '/files/img.png', false)
    gone = W.Get(BASE .. '/files/img.png')
    Engine.Object.Destroy(gone)
  )");
  // Destroy does not act at once; the object goes away with the next frame, so a step is needed
  // before the checks.
  player.Step(0.02f);
  // A destroyed request is no request: the error tests give false, the data members raise.
  Run("assert(gone.errRes == false and gone.errNotFound == false and gone.errBadLen == false)");
  EXPECT_NE(ErrorOf("return gone.bytes").find("Engine.WebRequest expected"), std::string::npos);
  struct Case { const char* code; const char* message; };
  // The count of arguments is checked before their types, and each refusal has its own message.
  // GetTexture and getTexture are two different functions: the second is the request's own method,
  // and called with a dot it gets no request, hence '0' arguments. For the two writes it is enough
  // that the message contains "read".
  const Case cases[] = {
      {"W.GetAssetBundle('a', 1, 2, 3)", "no overload for method takes '4' arguments"},
      {"W.GetAssetBundle()", "no overload for method takes '0' arguments"},
      {"W.GetTexture('a', 1, 2)", "no overload for method takes '3' arguments"},
      {"W.GetTexture('a', 1)", "boolean expected"},
      {"W.GetAudioClip()", "no overload for method takes '0' arguments"},
      {"W.Download()", "no overload for method takes '0' arguments"},
      {"W.Download({})", "string expected"},
      {"W.getTexture()", "no overload for method takes '0' arguments"},
      {"r.progress = 1", "read"},
      {"r.errRes = true", "read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << ErrorOf(c.code);
  }
}

}  // namespace
}  // namespace orlith
