/*
 * Checks a reversible byte scramble and the gzip packing that can be combined with it. Data is
 * packed first and scrambled last; reading unscrambles in place in the caller's buffer, then
 * unpacks. Expected results come from a plain restatement of the scramble rule, from zlib and from
 * Python's gzip module. A failed unpack yields an empty optional, or an empty string from
 * DecompressStr.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "tests/util/test_support.h"
#include "util/security/crc16.h"
#include "util/security/detail/scramble.h"
#include "util/security/encryption.h"

namespace zorv::security {
namespace {

using test::Bytes;
using test::RandomBytes;

TEST(Scramble, KnownVectors) {
  struct Case { int skip; std::vector<uint8_t> out; };
  // "abc" is 61 62 63. The first byte is inverted: 9E. The next is mixed with the previous result
  // and inverted: ~(62 ^ 9E) = 03. The last differs by form: without a step 63 ^ 03 = 60, with
  // step 16 the same inverted, 9F; step 1 visits positions 0, 1 and 3, so 63 stays.
  const Case cases[] = {{0, {0x9E, 0x03, 0x60}}, {16, {0x9E, 0x03, 0x9F}}, {1, {0x9E, 0x03, 0x63}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    auto bytes = Bytes("abc");
    // In this table 0 selects the form without a step; passing 0 as the step is a different call,
    // which changes nothing, as the end of the test shows.
    const auto result = c.skip == 0 ? Encryption::Encrypt(bytes) : Encryption::Encrypt(bytes, c.skip);
    EXPECT_EQ(result.data(), bytes.data());  // in place, the same bytes back
    EXPECT_EQ(bytes, c.out);
    c.skip == 0 ? Encryption::Decrypt(bytes) : Encryption::Decrypt(bytes, c.skip);
    EXPECT_EQ(bytes, Bytes("abc"));
  }
  for (int skip : {0, 1, 16}) {
    std::vector<uint8_t> one = {0x42};
    skip == 0 ? Encryption::Encrypt(one) : Encryption::Encrypt(one, skip);
    EXPECT_EQ(one, std::vector<uint8_t>{0x42});
  }
  auto untouched = Bytes("abc");
  Encryption::Encrypt(untouched, 0);
  Encryption::Encrypt(untouched, -3);
  EXPECT_EQ(untouched, Bytes("abc"));
}

// The sparse form over a long block: the first byte and the widening positions change
// by the chain rule, every other byte stays.
TEST(Scramble, SparsePositions) {
  const auto data = RandomBytes(200, 2);
  auto bytes = data;
  Encryption::Encrypt(bytes, 16);
  std::vector<size_t> positions;
  // The gap grows by one every 16 positions: 1 to 16 in single steps, then 18, 20 up to 32, then
  // 35.
  for (size_t p = 1; p < 200; p += p / 16 + 1) positions.push_back(p);
  EXPECT_EQ(positions[15], 16u);
  EXPECT_EQ(positions[16], 18u);  // every second byte after 16
  std::vector<bool> touched(200, false);
  touched[0] = true;
  EXPECT_EQ(bytes[0], static_cast<uint8_t>(~data[0]));
  // The chain runs through the touched positions, so byte 18 is mixed with the result at 16, not
  // with its neighbour 17.
  uint8_t prev = bytes[0];
  for (size_t p : positions) {
    touched[p] = true;
    EXPECT_EQ(bytes[p], static_cast<uint8_t>(~(data[p] ^ prev))) << p;
    prev = bytes[p];
  }
  for (size_t i = 0; i < 200; ++i) {
    if (!touched[i]) {
      EXPECT_EQ(bytes[i], data[i]) << i;
    }
  }
}

TEST(Scramble, RoundTripsEveryLengthAndStep) {
  const auto data = RandomBytes(300, 4);
  for (size_t n = 0; n <= data.size(); ++n) {
    std::vector<uint8_t> whole(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
    Encryption::Encrypt(whole);
    Encryption::Decrypt(whole);
    ASSERT_TRUE(std::equal(whole.begin(), whole.end(), data.begin())) << n;
    for (int skip = 1; skip <= 40; ++skip) {
      std::vector<uint8_t> sparse(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
      Encryption::Encrypt(sparse, skip);
      Encryption::Decrypt(sparse, skip);
      ASSERT_TRUE(std::equal(sparse.begin(), sparse.end(), data.begin())) << n << " skip " << skip;
    }
  }
}

// The vector kernels against the byte-by-byte definition, across their block edges.
TEST(Scramble, KernelsMatchTheDefinition) {
  const auto data = RandomBytes(700, 8);
  for (size_t n = 2; n <= data.size(); n += (n < 100 ? 1 : 13)) {
    std::vector<uint8_t> expected(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
    expected[0] = static_cast<uint8_t>(~data[0]);
    for (size_t i = 1; i + 1 < n; ++i) expected[i] = static_cast<uint8_t>(~(data[i] ^ expected[i - 1]));
    // The last byte is mixed but not inverted, so the loop above stops one short; for n = 2 it
    // does not run at all.
    expected[n - 1] = static_cast<uint8_t>(data[n - 1] ^ expected[n - 2]);
    for (auto [scramble, unscramble] : {std::pair{&detail::ScrambleWhole, &detail::UnscrambleWhole},
                                        std::pair{&detail::ScrambleWholePortable, &detail::UnscrambleWholePortable}}) {
      std::vector<uint8_t> b(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
      scramble(b.data(), n);
      ASSERT_EQ(b, expected) << n;
      unscramble(b.data(), n);
      ASSERT_TRUE(std::equal(b.begin(), b.end(), data.begin())) << n;
    }
  }
}

std::vector<uint8_t> ZlibGzip(const std::vector<uint8_t>& in) {
  z_stream z{};
  // 31 is the 15-bit window plus 16, which asks zlib for a gzip wrapper instead of its own.
  EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, in.size()) + 32);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::optional<std::vector<uint8_t>> ZlibGunzip(const std::vector<uint8_t>& in) {
  z_stream z{};
  if (inflateInit2(&z, 31) != Z_OK) return std::nullopt;
  // Holds 1048576 bytes of output. Longer content would not reach Z_STREAM_END and would come back
  // as nullopt.
  std::vector<uint8_t> out(1 << 20);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  if (r != Z_STREAM_END) return std::nullopt;
  return out;
}

std::vector<uint8_t> ScriptText(size_t n) {
  std::string s;
  while (s.size() < n) s += "local function f" + std::to_string(s.size() % 97) + "(a, b) return a + b * 2 end\n";
  s.resize(n);
  return Bytes(s);
}

TEST(Gzip, MemberFramingAndEachSideReadsTheOther) {
  const auto plain = ScriptText(50000);
  const auto member = Encryption::Compress(plain, 0, 1);
  // 10 header bytes and 8 trailer bytes make 18, so no member can be shorter. The fixed header is
  // then compared byte for byte: gzip marks, method 8, no flags, a time of 1, and FF for an
  // unknown system.
  ASSERT_GE(member.size(), 18u);
  EXPECT_EQ(std::vector<uint8_t>(member.begin(), member.begin() + 10),
            (std::vector<uint8_t>{0x1F, 0x8B, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF}));
  EXPECT_EQ(ZlibGunzip(member), plain);  // zlib reads ours

  auto fromZlib = ZlibGzip(plain);
  EXPECT_EQ(Encryption::Decompress(fromZlib, 0), plain);  // we read zlib's

  auto copy = member;
  EXPECT_EQ(Encryption::Decompress(copy, 0), plain);
  EXPECT_EQ(Encryption::DecompressStr(copy, 0), std::string(plain.begin(), plain.end()));
  EXPECT_EQ(Encryption::DecompressText(copy, 0), std::string(plain.begin(), plain.end()));
}

TEST(Gzip, ScrambledMemberAndTextForms) {
  const std::string text = "héllo wörld, " + std::string(100, 'x');
  auto packed = Encryption::Compress(text, 16, 0);
  ASSERT_NE(packed[0], 0x1F);  // the member is scrambled
  // Reading unscrambles the buffer in place, and doing that a second time would ruin it, so the
  // text form gets its own copy.
  auto again = packed;
  auto unpacked = Encryption::Decompress(packed, 16);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(std::string(unpacked->begin(), unpacked->end()), text);
  EXPECT_EQ(packed[0], 0x1F);  // the caller's bytes were unscrambled in place
  EXPECT_EQ(Encryption::DecompressText(again, 16), text);
  EXPECT_EQ(again, packed);  // unscrambled in place alike

  // A checksummed script file: frame, pack, unpack, check.
  auto framed = CRC::AddCRC16(Bytes(text));
  auto stored = Encryption::Compress(framed, 16, 0);
  // Undone in reverse order: the checksum was added before packing, so it is checked after
  // unpacking and covers the plain text.
  auto back = Encryption::Decompress(stored, 16);
  ASSERT_TRUE(back);
  EXPECT_TRUE(CRC::CheckAndStripCRC16(*back));
  EXPECT_EQ(*back, Bytes(text));

  EXPECT_TRUE(Encryption::Compress(std::span<const uint8_t>(), 16, 0).empty());
  std::vector<uint8_t> none;
  // Empty input is a success with an empty result, unlike damage, which gives nullopt.
  EXPECT_EQ(Encryption::Decompress(none, 16), std::vector<uint8_t>{});
  EXPECT_EQ(Encryption::DecompressStr(none, 16), "");
  EXPECT_EQ(Encryption::DecompressText(none, 16), "");
  auto secret = Bytes("secret");
  Encryption::Encrypt(secret);
  EXPECT_EQ(Encryption::DecryptStr(secret), "secret");
}

// Every damaged form is one logged line and no result.
TEST(Gzip, DamagedMembersFail) {
  const auto good = Encryption::Compress(ScriptText(3000), 0, 1);
  struct Case { const char* what; std::vector<uint8_t> bytes; };
  std::vector<Case> cases;
  cases.push_back({"not gzip", Bytes("plain text that is long enough")});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 5)});
  auto crc = good;
  // The trailer is the CRC-32 at size - 8 and the plain length at size - 4, both low byte first,
  // so this hits the CRC's low byte and the next edit the length's.
  crc[crc.size() - 8] ^= 1;
  cases.push_back({"crc", crc});
  auto length = good;
  length[length.size() - 4] ^= 1;
  cases.push_back({"length", length});
  auto huge = good;
  huge[huge.size() - 1] = 0x7F;
  cases.push_back({"stored length too large", huge});
  auto body = good;
  body[20] ^= 0x55;
  cases.push_back({"deflate data", body});
  auto trailing = good;
  trailing.push_back(0);
  cases.push_back({"trailing byte", trailing});
  auto method = good;
  method[2] = 7;
  cases.push_back({"method", method});
  auto flags = good;
  flags[3] = 0x20;
  cases.push_back({"reserved flag", flags});
  auto name = good;
  name[3] = 0x08;  // a name that never ends
  cases.push_back({"unterminated name", std::vector<uint8_t>(name.begin(), name.begin() + 12)});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::CapturingLogger log;
    EXPECT_EQ(Encryption::Decompress(c.bytes, 0), std::nullopt);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(Encryption::DecompressText(c.bytes, 0), std::nullopt);
    EXPECT_EQ(log.Count(), 2u);
    // This form turns failure into an empty string, the same answer as for empty input.
    EXPECT_EQ(Encryption::DecompressStr(c.bytes, 0), "");
  }
  // The wrong scramble step turns a good block into damage, not a crash.
  auto scrambled = Encryption::Compress(ScriptText(3000), 16, 1);
  test::CapturingLogger log;
  // Steps 15 and 16 visit the same positions up to 15 and then part: 17 against 16. The header is
  // therefore restored correctly and the damage falls in the compressed data.
  EXPECT_EQ(Encryption::Decompress(scrambled, 15), std::nullopt);
}

TEST(Gzip, OptionalHeaderFieldsAreRead) {
  const auto plain = ScriptText(1000);
  auto member = Encryption::Compress(plain, 0, 1);
  // Insert FEXTRA, FNAME and FCOMMENT after the fixed header.
  std::vector<uint8_t> withFields(member.begin(), member.begin() + 10);
  withFields[3] = 0x04 | 0x08 | 0x10;
  // The extra field starts with its own length, 2, low byte first, followed by two bytes.
  for (int b : {2, 0, int{'a'}, int{'b'}}) withFields.push_back(static_cast<uint8_t>(b));
  // The count of 13 takes in the inner zero that ends the name and the literal's final zero that
  // ends the comment; without it the string would stop after "name".
  for (char c : std::string("name\0comment", 13)) withFields.push_back(static_cast<uint8_t>(c));
  withFields.insert(withFields.end(), member.begin() + 10, member.end());
  EXPECT_EQ(Encryption::Decompress(withFields, 0), plain);
}

// Python's gzip module is a second standard reader of our member.
TEST(Gzip, PythonReadsOurMember) {
  if (std::system("python3 -c 'import gzip' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
  const auto plain = ScriptText(20000);
  const auto member = Encryption::Compress(plain, 0, 0);
  const orlith::test::TempDir dir("util_gz");
  const std::string in = dir.Path("member.gz");
  const std::string out = in + ".out";
  // The temporary stream is closed at the end of the statement, so the whole file is written
  // before Python opens it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(member.data()),
                                           static_cast<std::streamsize>(member.size()));
  const std::string cmd = "python3 -c \"import gzip,sys; open(sys.argv[2],'wb').write(gzip.open(sys.argv[1]).read())\" " +
                          in + " " + out;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(out, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, plain);
}

}  // namespace
}  // namespace zorv::security
