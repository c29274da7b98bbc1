/*
 * Serves PNG, WAV and package bodies from a local HTTP server and checks what the download
 * handlers make of them. Each test puts files on the server, attaches a handler to a request,
 * waits for the request to finish and then reads the handler's asset next to the request's error.
 * The two must agree: a body that fails to decode turns a completed download into a failed request
 * and leaves no live asset. An HTTP error is reported as such, before any decoding.
 */
#include "platform/engine/web/media_handlers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/assets/package.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "tests/support/audio_clips.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::TestHttpServer;
using test::WaitDone;
using orlith::test::TempDir;



class MediaHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.root();
  }

  // The handler is attached before Send, and the caller keeps its own typed pointer to read the
  // asset from afterwards. A request that fails is still returned, so tests can look at its error.
  template <class H>
  std::shared_ptr<WebRequest> Fetch(const std::string& name, std::shared_ptr<H> handler) {
    auto r = WebRequest::Get(server_.FileUrl(name));
    r->set_downloadHandler(handler);
    r->Send();
    EXPECT_TRUE(WaitDone(r));
    return r;
  }

  // A package of one text entry "note", with the given version.
  std::string Package(int32_t version) {
    fs::create_directories(dir_ / "src");
    std::ofstream(dir_ / "src" / "note.txt") << "hello";
    std::string error;
    // The package is written beside src and not inside it, so that it cannot become an entry of a
    // later package.
    fs::path out = dir_ / ("p" + std::to_string(version) + ".respk");
    EXPECT_TRUE(WritePackage((dir_ / "src").string(), out.string(), version, &error)) << error;
    // Binary mode matters on platforms that translate line ends: the checksum and the trailer
    // depend on the exact bytes.
    std::ifstream in(out, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  TempDir temp_{"media"};  // first, so removed after everything that writes into it
  Player player_;
  TestHttpServer server_;
  fs::path dir_;
};

TEST_F(MediaHandlerTest, TextureFromAPngBody) {
  Ref<Texture2D> source = Texture2D::Create(3, 2);
  source->SetPixel(2, 1, Color(1, 0, 0, 1));
  std::vector<uint8_t> png = source->EncodeToPNG();
  server_.SetFile("t.png", std::string(png.begin(), png.end()));
  server_.SetFile("bad.png", "not a png");

  auto ok = std::make_shared<TextureHandler>(false);
  auto r = Fetch("t.png", ok);
  EXPECT_FALSE(r->error());
  ASSERT_TRUE(ok->texture().Live());
  EXPECT_EQ(ok->texture()->width(), 3);
  EXPECT_EQ(ok->texture()->height(), 2);
  // Follows from the false passed to the handler's constructor above.
  EXPECT_FALSE(ok->texture()->isReadable());
  EXPECT_EQ(r->data().size(), png.size()) << "the body stays readable";

  LogCapture log;
  auto bad = std::make_shared<TextureHandler>();
  auto rb = Fetch("bad.png", bad);
  ASSERT_TRUE(rb->error());
  EXPECT_TRUE(rb->error()->starts_with("Texture decode failed"));
  EXPECT_FALSE(bad->texture().Live());

  auto missing = std::make_shared<TextureHandler>();
  auto rm = Fetch("none.png", missing);
  // The message is the HTTP status and not "Texture decode failed", which tells the two failures
  // apart.
  EXPECT_EQ(*rm->error(), "404 Not Found") << "an error page is not decoded";
  EXPECT_FALSE(missing->texture().Live());
}

TEST_F(MediaHandlerTest, AudioClipFromAWavBody) {
  server_.SetFile("s.wav", orlith::test::SilentWav(4000));
  auto clip = std::make_shared<AudioClipHandler>(AudioType::Wav, "s");
  auto r = Fetch("s.wav", clip);
  EXPECT_FALSE(r->error());
  ASSERT_TRUE(clip->audioClip().Live());
  EXPECT_FLOAT_EQ(clip->audioClip()->length(), 0.5f);

  LogCapture log;
  // Begins like a RIFF file but ends after 8 bytes, so a check of the first four characters alone
  // would let it through.
  server_.SetFile("bad.wav", "RIFF....");
  auto bad = std::make_shared<AudioClipHandler>(AudioType::Wav, "bad");
  EXPECT_TRUE(Fetch("bad.wav", bad)->error()->starts_with("Audio decode failed"));
  // Unknown decodes a RIFF/WAVE body and refuses anything else.
  auto sniffed = std::make_shared<AudioClipHandler>(AudioType::Unknown, "s");
  EXPECT_FALSE(Fetch("s.wav", sniffed)->error());
  ASSERT_TRUE(sniffed->audioClip().Live());
  EXPECT_FLOAT_EQ(sniffed->audioClip()->length(), 0.5f);
  server_.SetFile("noise.bin", "not audio at all");
  auto other = std::make_shared<AudioClipHandler>(AudioType::Unknown, "n");
  EXPECT_TRUE(Fetch("noise.bin", other)->error()->starts_with("Audio decode failed"));
  EXPECT_FALSE(other->audioClip().Live());
  // The body is the same s.wav that decoded twice above, so the refusal can only come from the
  // audio type, a value cast from a bare number.
  auto unsupported = std::make_shared<AudioClipHandler>(static_cast<AudioType>(7), "s");
  EXPECT_TRUE(Fetch("s.wav", unsupported)->error()->ends_with("is not supported"));
}

TEST_F(MediaHandlerTest, APackageOpensOnlyWhenItProvesToBeTheOneAskedFor) {
  std::string v3 = Package(3);
  // The expected checksum is read from the package just built, so the table below does not depend
  // on fixed bytes. The span only borrows v3, which must stay alive and unchanged during the call.
  auto trailer = ReadPackageTrailer(std::span(reinterpret_cast<const uint8_t*>(v3.data()), v3.size()));
  ASSERT_TRUE(trailer);
  std::string corrupt = v3;
  // XOR with a nonzero mask is sure to change the byte, and the length stays the same.
  corrupt[10] ^= 0x55;  // the trailer still claims the CRC
  server_.SetFile("v3", v3);
  server_.SetFile("corrupt", corrupt);
  server_.SetFile("junk", "definitely not a package");

  struct Case {
    const char* file;
    int32_t version, crc;
    bool opens;
  };
  // The rows change one thing at a time: version 4 against a package of version 3, then a checksum
  // that is off by one. The corrupt row asks for exactly the checksum its trailer states, so
  // comparing those two numbers would pass and the content itself has to be checked. Junk with 0
  // and 0 shows that asking for nothing still requires a real package.
  const Case cases[] = {
      {"v3", 3, trailer->crc, true},
      {"v3", 0, 0, true},  // nothing asked, nothing checked
      {"v3", 4, trailer->crc, false},
      {"v3", 3, trailer->crc + 1, false},
      {"corrupt", 3, trailer->crc, false},
      {"junk", 0, 0, false},
      {"junk", 3, trailer->crc, false},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " v" + std::to_string(c.version) + " crc " + std::to_string(c.crc));
    auto h = std::make_shared<PackageHandler>(c.version, c.crc, c.file);
    auto r = Fetch(c.file, h);
    EXPECT_EQ(h->assetBundle().Live(), c.opens);
    // A refused package has to show up on the request as well, not only as a missing bundle.
    EXPECT_EQ(!r->error(), c.opens) << r->error().value_or("");
    if (h->assetBundle().Live()) {
      EXPECT_TRUE(h->assetBundle()->Contains("note"));
      Ref<TextAsset> note = h->assetBundle()->LoadAsset<TextAsset>("note");
      ASSERT_TRUE(note.Live());
      EXPECT_EQ(note->text(), "hello");
      // The first two rows open the same bytes, so the bundle is unloaded before the next row
      // fetches them again.
      h->assetBundle()->Unload(true);
    }
  }
}

}  // namespace
}  // namespace engine
