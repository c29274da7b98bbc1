#include "util/security/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>


namespace zorv::security {
namespace {

constexpr uint8_t PADDING[64] = {0x80};

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLE(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline void Encode(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}

// The round functions, written so that the part that does not depend on the newest
// word (b) is computed off the critical path.
#define RF(a, b, c, d, x, s, t) a = b + RotateLeft(a + (x) + (t) + ((((c) ^ (d)) & (b)) ^ (d)), s)
#define RG(a, b, c, d, x, s, t) a = b + RotateLeft(a + (x) + (t) + (~(d) & (c)) + ((d) & (b)), s)
#define RH(a, b, c, d, x, s, t) a = b + RotateLeft(a + (x) + (t) + (((c) ^ (d)) ^ (b)), s)
#define RI(a, b, c, d, x, s, t) a = b + RotateLeft(a + (x) + (t) + ((c) ^ ((b) | ~(d))), s)

}  // namespace

void MD5::Init() {
  A = 0x67452301;
  B = 0xEFCDAB89;
  C = 0x98BADCFE;
  D = 0x10325476;
  N0 = N1 = 0;
}

void MD5::Transform(const uint8_t* blocks, size_t count) {
  uint32_t a = A, b = B, c = C, d = D;
  for (; count > 0; --count, blocks += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE(blocks + 4 * i);
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    RF(a, b, c, d, x[0], 7, 0xd76aa478);  RF(d, a, b, c, x[1], 12, 0xe8c7b756);
    RF(c, d, a, b, x[2], 17, 0x242070db); RF(b, c, d, a, x[3], 22, 0xc1bdceee);
    RF(a, b, c, d, x[4], 7, 0xf57c0faf);  RF(d, a, b, c, x[5], 12, 0x4787c62a);
    RF(c, d, a, b, x[6], 17, 0xa8304613); RF(b, c, d, a, x[7], 22, 0xfd469501);
    RF(a, b, c, d, x[8], 7, 0x698098d8);  RF(d, a, b, c, x[9], 12, 0x8b44f7af);
    RF(c, d, a, b, x[10], 17, 0xffff5bb1); RF(b, c, d, a, x[11], 22, 0x895cd7be);
    RF(a, b, c, d, x[12], 7, 0x6b901122); RF(d, a, b, c, x[13], 12, 0xfd987193);
    RF(c, d, a, b, x[14], 17, 0xa679438e); RF(b, c, d, a, x[15], 22, 0x49b40821);

    RG(a, b, c, d, x[1], 5, 0xf61e2562);  RG(d, a, b, c, x[6], 9, 0xc040b340);
    RG(c, d, a, b, x[11], 14, 0x265e5a51); RG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    RG(a, b, c, d, x[5], 5, 0xd62f105d);  RG(d, a, b, c, x[10], 9, 0x02441453);
    RG(c, d, a, b, x[15], 14, 0xd8a1e681); RG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    RG(a, b, c, d, x[9], 5, 0x21e1cde6);  RG(d, a, b, c, x[14], 9, 0xc33707d6);
    RG(c, d, a, b, x[3], 14, 0xf4d50d87); RG(b, c, d, a, x[8], 20, 0x455a14ed);
    RG(a, b, c, d, x[13], 5, 0xa9e3e905); RG(d, a, b, c, x[2], 9, 0xfcefa3f8);
    RG(c, d, a, b, x[7], 14, 0x676f02d9); RG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    RH(a, b, c, d, x[5], 4, 0xfffa3942);  RH(d, a, b, c, x[8], 11, 0x8771f681);
    RH(c, d, a, b, x[11], 16, 0x6d9d6122); RH(b, c, d, a, x[14], 23, 0xfde5380c);
    RH(a, b, c, d, x[1], 4, 0xa4beea44);  RH(d, a, b, c, x[4], 11, 0x4bdecfa9);
    RH(c, d, a, b, x[7], 16, 0xf6bb4b60); RH(b, c, d, a, x[10], 23, 0xbebfbc70);
    RH(a, b, c, d, x[13], 4, 0x289b7ec6); RH(d, a, b, c, x[0], 11, 0xeaa127fa);
    RH(c, d, a, b, x[3], 16, 0xd4ef3085); RH(b, c, d, a, x[6], 23, 0x04881d05);
    RH(a, b, c, d, x[9], 4, 0xd9d4d039);  RH(d, a, b, c, x[12], 11, 0xe6db99e5);
    RH(c, d, a, b, x[15], 16, 0x1fa27cf8); RH(b, c, d, a, x[2], 23, 0xc4ac5665);

    RI(a, b, c, d, x[0], 6, 0xf4292244);  RI(d, a, b, c, x[7], 10, 0x432aff97);
    RI(c, d, a, b, x[14], 15, 0xab9423a7); RI(b, c, d, a, x[5], 21, 0xfc93a039);
    RI(a, b, c, d, x[12], 6, 0x655b59c3); RI(d, a, b, c, x[3], 10, 0x8f0ccc92);
    RI(c, d, a, b, x[10], 15, 0xffeff47d); RI(b, c, d, a, x[1], 21, 0x85845dd1);
    RI(a, b, c, d, x[8], 6, 0x6fa87e4f);  RI(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    RI(c, d, a, b, x[6], 15, 0xa3014314); RI(b, c, d, a, x[13], 21, 0x4e0811a1);
    RI(a, b, c, d, x[4], 6, 0xf7537e82);  RI(d, a, b, c, x[11], 10, 0xbd3af235);
    RI(c, d, a, b, x[2], 15, 0x2ad7d2bb); RI(b, c, d, a, x[9], 21, 0xeb86d391);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  A = a;
  B = b;
  C = c;
  D = d;
}

void MD5::Input(std::span<const uint8_t> bytes, size_t offset, size_t count) {
  if (offset > bytes.size()) offset = bytes.size();
  if (count > bytes.size() - offset) count = bytes.size() - offset;
  const uint8_t* p = bytes.data() + offset;
  const size_t used = (N0 >> 3) & 63;
  const uint64_t bits = (static_cast<uint64_t>(N1) << 32 | N0) + (static_cast<uint64_t>(count) << 3);
  N0 = static_cast<uint32_t>(bits);
  N1 = static_cast<uint32_t>(bits >> 32);
  if (used > 0) {
    const size_t take = std::min(count, 64 - used);
    std::memcpy(mBuffer + used, p, take);
    p += take;
    count -= take;
    if (used + take < 64) return;
    Transform(mBuffer, 1);
  }
  if (count >= 64) {
    Transform(p, count / 64);
    p += count & ~size_t{63};
    count &= 63;
  }
  if (count > 0) std::memcpy(mBuffer, p, count);
}

MD5::Digest MD5::Final() {
  uint8_t length[8];
  Encode(length, N0);
  Encode(length + 4, N1);
  const size_t used = (N0 >> 3) & 63;
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  Input(PADDING, 0, pad);
  Input(length, 0, 8);
  Digest out;
  Encode(out.data(), A);
  Encode(out.data() + 4, B);
  Encode(out.data() + 8, C);
  Encode(out.data() + 12, D);
  Init();
  return out;
}

MD5::Digest MD5::Compute(std::span<const uint8_t> bytes, size_t offset, size_t count) {
  if (offset > bytes.size()) offset = bytes.size();
  if (count > bytes.size() - offset) count = bytes.size() - offset;
  MD5 md5;
  if (count >= 56) {
    md5.Input(bytes, offset, count);
    return md5.Final();
  }
  // Short input (names, keys): its one padded block built directly.
  uint8_t block[64] = {};
  if (count > 0) std::memcpy(block, bytes.data() + offset, count);
  block[count] = 0x80;
  Encode(block + 56, static_cast<uint32_t>(count << 3));
  md5.Transform(block, 1);
  Digest out;
  Encode(out.data(), md5.A);
  Encode(out.data() + 4, md5.B);
  Encode(out.data() + 8, md5.C);
  Encode(out.data() + 12, md5.D);
  return out;
}

std::string MD5::Get(std::span<const uint8_t> bytes, bool upperCase) {
  const Digest digest = Compute(bytes);
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out(2 * digest.size(), '0');
  for (size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = digits[digest[i] >> 4];
    out[2 * i + 1] = digits[digest[i] & 15];
  }
  return out;
}

std::string MD5::Get(std::string_view text, bool upperCase) {
  return Get(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), upperCase);
}

}  // namespace zorv::security
