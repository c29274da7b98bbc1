/*
 * Checks the CRC-16, CRC-32 and MD5 routines against fixed check values and, over random bytes,
 * against zlib and OpenSSL as independent references. Results must not depend on how input is
 * split, aligned or cut to a range, so many tests reach one answer by two routes and compare. The
 * file tests share a fixture with a temporary directory; two of them run a background thread,
 * where the order of writing, joining and reading matters.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

#include "tests/support/temp_dir.h"
#include "tests/util/test_support.h"
#include "util/errors.h"
#include "util/security/crc16.h"
#include "util/security/crc32.h"
#include "util/security/detail/crc32_impl.h"
#include "util/security/md5.h"

namespace zorv::security {
namespace {

using test::Bytes;
using test::CapturingLogger;
using test::RandomBytes;

TEST(Crc16, CheckValueAndFrame) {
  const auto data = Bytes("123456789");
  EXPECT_EQ(CRC::CalculateCRC16(data), 0x906E);
  EXPECT_EQ(CRC::CalculateCRC16(data, 4), CRC::CalculateCRC16(Bytes("1234")));
  EXPECT_EQ(CRC::CalculateCRC16(data, 100), 0x906E);  // count capped at the length
  EXPECT_EQ(CRC::CalculateCRC16({}), 0);

  // The checksum follows the data, low byte first: 9 bytes grow to 11, and 0x906E is stored as
  // 0x6E, then 0x90. Empty input gets no frame at all.
  const auto framed = CRC::AddCRC16(data);
  ASSERT_EQ(framed.size(), 11u);
  EXPECT_EQ(framed[9], 0x6E);
  EXPECT_EQ(framed[10], 0x90);
  EXPECT_TRUE(CRC::AddCRC16({}).empty());

  auto stripped = framed;
  EXPECT_TRUE(CRC::CheckAndStripCRC16(stripped));
  EXPECT_EQ(stripped, data);
}

TEST(Crc16, CheckAndStripRejectsDamageAndShortData) {
  auto framed = CRC::AddCRC16(Bytes("123456789"));
  framed.back() ^= 1;
  const auto damaged = framed;
  EXPECT_FALSE(CRC::CheckAndStripCRC16(framed));
  EXPECT_EQ(framed, damaged);  // untouched

  for (std::vector<uint8_t> shortData : {std::vector<uint8_t>{}, {0x00}, {0xFF, 0xFF}}) {
    const auto before = shortData;
    EXPECT_FALSE(CRC::CheckAndStripCRC16(shortData));
    EXPECT_EQ(shortData, before);
  }
}

TEST(Crc32, CheckValueAndRanges) {
  const auto data = Bytes("123456789");
  // A count of 0 means up to the end, so this covers all nine bytes. A count past the end is cut:
  // offset 2 with count 100 covers the remaining 7.
  EXPECT_EQ(CRC32::Calc(data, 0, 0), 0xCBF43926u);
  EXPECT_EQ(CRC32::Calc(data, 2, 100), CRC32::Calc(Bytes("3456789")));
  EXPECT_EQ(CRC32::Calc(data, 2, 3), CRC32::Calc(Bytes("345")));
  EXPECT_EQ(CRC32::Calc(data, 9, 0), 0u);  // empty range
  EXPECT_EQ(CRC32::Calc({}, 0, 0), 0u);
  EXPECT_THROW(CRC32::Calc(data, -1, 0), util::Error);
  EXPECT_EQ(CRC32::Table()[1], 0x77073096u);
}

// Every kernel against zlib over lengths that cross each kernel's block sizes, at
// several alignments, and chained over two pieces.
TEST(Crc32, KernelsMatchZlib) {
  const auto data = RandomBytes(5000, 11);
  std::vector<std::pair<const char*, detail::Crc32Fn>> kernels = {{"portable", &detail::Crc32Portable}};
#if defined(__x86_64__)
  // These kernels use instructions that some x86-64 CPUs lack, and running them there would kill
  // the process, so each is added only after its CPU check.
  if (detail::CpuHasClmul128()) kernels.push_back({"clmul128", &detail::Crc32Clmul128});
  if (detail::CpuHasClmul256()) kernels.push_back({"clmul256", &detail::Crc32Clmul256});
#endif
  for (const auto& [name, kernel] : kernels) {
    SCOPED_TRACE(name);
    for (size_t offset : {0, 1, 7, 13}) {
      for (size_t n = 0; n + offset <= 1400; n += (n < 300 ? 1 : 37)) {
        const uint8_t* p = data.data() + offset;
        const uint32_t expected = static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
        // A kernel works on the raw CRC register, without the inversions before and after that
        // zlib's crc32 includes. The caller therefore starts from ~0 and inverts the result; for
        // length 0 that gives 0, as zlib does.
        ASSERT_EQ(~kernel(~0u, p, n), expected) << "offset " << offset << " length " << n;
      }
    }
    // Chaining needs the register back: inverting the finished value of the first 3001 bytes
    // restores it, and the second call continues over the other 1999.
    const uint32_t first = ~kernel(~0u, data.data(), 3001);
    EXPECT_EQ(~kernel(~first, data.data() + 3001, 1999), static_cast<uint32_t>(crc32(0, data.data(), 5000)));
  }
  EXPECT_EQ(CRC32::Update(CRC32::Update(0, std::span(data).first(100)), std::span(data).subspan(100)),
            static_cast<uint32_t>(crc32(0, data.data(), 5000)));
}

class Crc32File : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return temp_.Path(name); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    temp_.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  orlith::test::TempDir temp_{"util_crc"};
};

TEST_F(Crc32File, WholeFileAndMissingFile) {
  const auto data = RandomBytes(200000, 3);
  Write("blob", data);
  EXPECT_EQ(CRC32::CalcFile(Path("blob")), CRC32::Calc(data));
  EXPECT_EQ(CRC32::CalcFile(""), 0u);

  CapturingLogger log;
  EXPECT_EQ(CRC32::CalcFile(Path("missing")), 0u);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("info: CalculateCRC32 For " + Path("missing") + " Error:", 0), 0u);
}

TEST_F(Crc32File, WorkerOverBytesOwnsItsCopy) {
  auto data = RandomBytes(100000, 5);
  const uint32_t expected = CRC32::Calc(data, 10, 5000);
  CRC32 worker(data, 10, 5000);
  data.assign(data.size(), 0);  // the caller's bytes change; the worker read its copy
  worker.thread().Join();
  EXPECT_TRUE(worker.isDone());
  EXPECT_EQ(worker.process(), 1.0f);
  EXPECT_EQ(worker.crc(), expected);
  EXPECT_EQ(worker.processMsg(), "");
}

// A FIFO blocks the worker's read until the test writes, so the time-out is reached
// by the test's clock alone; the thread then finishes after its owner is gone.
TEST_F(Crc32File, WorkerTimesOutAndOutlivesItsOwner) {
  const std::string fifo = Path("slow");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The clock refers to this variable, so it must outlive the worker's thread, which the final
  // Join ensures. Atomic, so another thread may read it meanwhile.
  std::atomic<int64_t> now{1000};
  CRC32::Thread thread;
  {
    CRC32 worker(fifo, [&now] { return now.load(); });
    // Keeps a handle beyond the block, because the worker is destroyed while its thread is still
    // blocked and must be joined later.
    thread = worker.thread();
    EXPECT_FALSE(worker.isDone());
    EXPECT_EQ(worker.process(), 0.0f);
    // Now 1000 + TIME_OUT_TICKS, exactly on the deadline, which does not count as late; the one
    // tick added next does.
    now += CRC32::TIME_OUT_TICKS;
    EXPECT_FALSE(worker.isTimeOut());  // "later than" the deadline
    now += 1;
    EXPECT_TRUE(worker.isTimeOut());
    EXPECT_TRUE(worker.isDone());
    EXPECT_EQ(worker.process(), 1.0f);
    EXPECT_EQ(worker.crc(), 0u);
  }
  EXPECT_TRUE(thread.IsAlive());
  // The temporary stream opens the FIFO, writes and closes within this statement; closing gives
  // the reader its end of file. Joining before it would wait forever.
  std::ofstream(fifo, std::ios::binary) << "123456789";
  thread.Join();
  EXPECT_FALSE(thread.IsAlive());
}

TEST(Md5, Rfc1321Suite) {
  struct Case { const char* text; const char* digest; };
  // The last two texts, 62 and 80 bytes, need a second 64-byte block once the padding byte and
  // 8-byte length are added: 62 + 9 = 71.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MD5::Get(std::string_view(c.text), false), c.digest);
  }
  EXPECT_EQ(MD5::Get(std::string_view("abc"), true), "900150983CD24FB0D6963F7D28E17F72");
}

// Fed in pieces of every size up to two blocks, the digest is the whole-buffer digest
// and OpenSSL's; Final starts over.
TEST(Md5, PiecesMatchWholeAndOpenSsl) {
  const auto data = RandomBytes(1000, 9);
  // Padding takes at least 9 bytes, so 55 still fits one 64-byte block and 56 needs two; 119 and
  // 120 straddle the next such edge.
  for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 999}) {
    unsigned char ref[16];
    unsigned int refLength = 0;
    ASSERT_EQ(EVP_Digest(data.data(), n, ref, &refLength, EVP_md5(), nullptr), 1);
    const auto whole = MD5::Compute(data, 0, n);
    ASSERT_EQ(0, std::memcmp(whole.data(), ref, 16)) << n;
    for (size_t piece = 1; piece <= 130; piece += 7) {
      MD5 md5;
      // min cuts the last piece: 65 bytes in pieces of 15 go in as four of 15 and one of 5.
      for (size_t at = 0; at < n; at += piece) md5.Input(data, at, std::min(piece, n - at));
      ASSERT_EQ(md5.Final(), whole) << n << " in pieces of " << piece;
    }
  }
  MD5 md5;
  md5.Input(Bytes("junk"));
  (void)md5.Final();
  EXPECT_EQ(md5.Final(), MD5::Compute({}));
  EXPECT_EQ(MD5::Compute(data, 10, 20), MD5::Compute(std::span(data).subspan(10, 20)));
}

// Every length around the one-block boundary, as digest and as hex, is OpenSSL's;
// ranges past the end are cut as Input cuts them.
TEST(Md5, EveryShortLengthAndCutRanges) {
  const auto data = RandomBytes(200, 11);
  for (size_t n = 0; n <= 130; ++n) {
    unsigned char ref[16];
    unsigned int refLength = 0;
    ASSERT_EQ(EVP_Digest(data.data(), n, ref, &refLength, EVP_md5(), nullptr), 1);
    const std::span<const uint8_t> head(data.data(), n);
    const auto digest = MD5::Compute(head);
    ASSERT_EQ(0, std::memcmp(digest.data(), ref, 16)) << n;
    std::string hex;
    for (unsigned char b : ref) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    ASSERT_EQ(MD5::Get(head, false), hex) << n;
  }
  struct Range { size_t offset, count; };
  // With 200 bytes, {190, 50} leaves 10 bytes, {0, 500} the whole buffer and {250, 5}, which
  // starts past the end, none.
  for (const Range r : {Range{190, 50}, Range{250, 5}, Range{0, 500}, Range{150, 60}}) {
    SCOPED_TRACE(r.offset);
    MD5 md5;
    md5.Input(data, r.offset, r.count);
    EXPECT_EQ(MD5::Compute(data, r.offset, r.count), md5.Final());
  }
}

}  // namespace
}  // namespace zorv::security
