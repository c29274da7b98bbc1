#include "core/file_helper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/utf16.h"
#include "util/security/scramble_step.h"
#include "platform/engine/application.h"
#include "util/io/kpath.h"
#include "util/security/crc16.h"
#include "util/security/encryption.h"

namespace orlith {

namespace {

using zorv::security::CRC;
using zorv::security::Encryption;

[[noreturn]] void ThrowErrno(int err, std::string_view what, const std::string& path) {
  throw std::system_error(err, std::generic_category(), std::string(what) + " '" + path + "'");
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowErrno(errno, "Could not open file", path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowErrno(errno, "Could not read file", path);
  if (!S_ISREG(st.st_mode)) ThrowErrno(EISDIR, "Could not read file", path);
  std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
  size_t got = 0;
  for (;;) {
    if (got == data.size()) data.resize(data.size() + 4096);  // the file may have grown
    ssize_t n = ::read(fd.get(), data.data() + got, data.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, "Could not read file", path);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  return data;
}

// A temporary file in the target's folder renamed over the target, so readers see
// the old bytes or the new ones, never a part.
void ReplaceFile(const std::string& path, std::span<const uint8_t> bytes) {
  static std::atomic<uint64_t> counter{0};
  const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) ThrowErrno(errno, "Could not write file", path);
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::unlink(temp.c_str());
      ThrowErrno(err, "Could not write file", path);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd.release()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    ThrowErrno(err, "Could not write file", path);
  }
}

std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string FileHelper::PathOf(std::string_view name) {
  return zorv::io::KPath::Concat(engine::Application::persistentDataPath(), name);
}

std::string FileHelper::DecodeUtf8(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return detail::Utf16ToUtf8(detail::Utf8ToUtf16(text));
}

std::vector<uint8_t> FileHelper::Pack(std::span<const uint8_t> payload, bool checksum, int32_t step) {
  if (payload.empty()) return {};
  std::vector<uint8_t> framed;
  if (checksum) {
    framed = CRC::AddCRC16(payload);
    payload = framed;
  }
  std::vector<uint8_t> packed = Encryption::Compress(payload, step, 0);
  // Compress hands the input back when it fails; a gzip member is always longer
  // than its payload, so an equal length means the plain bytes came back.
  if (packed.size() == payload.size()) throw std::runtime_error("could not compress the payload");
  return packed;
}

std::optional<std::vector<uint8_t>> FileHelper::Unpack(std::span<uint8_t> stored, bool checksum, int32_t step) {
  std::optional<std::vector<uint8_t>> payload = Encryption::Decompress(stored, step);
  if (!payload) return std::nullopt;
  if (checksum && !CRC::CheckAndStripCRC16(*payload)) return std::nullopt;
  return payload;
}

std::vector<uint8_t> FileHelper::ReadBytes(std::string_view name) { return ReadAll(PathOf(name)); }

std::string FileHelper::ReadText(std::string_view name) { return DecodeUtf8(ReadBytes(name)); }

std::optional<std::vector<uint8_t>> FileHelper::ReadBytesCE(std::string_view name) {
  std::vector<uint8_t> stored = ReadBytes(name);
  return Unpack(stored, false, zorv::security::EN_SKIP);
}

std::string FileHelper::ReadTextCE(std::string_view name) {
  std::string path = PathOf(name);
  std::vector<uint8_t> stored = ReadAll(path);
  std::optional<std::vector<uint8_t>> payload = Unpack(stored, false, zorv::security::EN_SKIP);
  if (!payload) throw std::runtime_error("not a packed file: '" + path + "'");
  return DecodeUtf8(*payload);
}

std::optional<std::vector<uint8_t>> FileHelper::ReadBytesCECRC(std::string_view name) {
  std::vector<uint8_t> stored = ReadBytes(name);
  return Unpack(stored, true, zorv::security::EN_SKIP);
}

std::optional<std::string> FileHelper::ReadTextCECRC(std::string_view name) {
  std::optional<std::vector<uint8_t>> payload = ReadBytesCECRC(name);
  if (!payload) return std::nullopt;
  return DecodeUtf8(*payload);
}

void FileHelper::WriteBytes(std::string_view name, std::span<const uint8_t> bytes) {
  ReplaceFile(PathOf(name), bytes);
}

void FileHelper::WriteText(std::string_view name, std::string_view text) { WriteBytes(name, BytesOf(text)); }

void FileHelper::WriteBytesCE(std::string_view name, std::span<const uint8_t> bytes) {
  WriteBytes(name, Pack(bytes, false, zorv::security::EN_SKIP));
}

void FileHelper::WriteTextCE(std::string_view name, std::string_view text) { WriteBytesCE(name, BytesOf(text)); }

void FileHelper::WriteBytesCECRC(std::string_view name, std::span<const uint8_t> bytes) {
  WriteBytes(name, Pack(bytes, true, zorv::security::EN_SKIP));
}

void FileHelper::WriteTextCECRC(std::string_view name, std::string_view text) {
  WriteBytesCECRC(name, BytesOf(text));
}

void FileHelper::CreateDirectory(std::string_view name) {
  std::filesystem::create_directories(std::filesystem::path(PathOf(name)));
}

}  // namespace orlith
