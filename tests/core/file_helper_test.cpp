/*
 * Writes files through FileHelper in three stored forms, reads them back, and also looks at the
 * raw bytes on disk. Plain stores the payload as it is, the packed form compresses and scrambles
 * it, and the checksum form adds a two-byte CRC before packing. Damaged content gives none or,
 * from ReadTextCE, an exception, while a missing file raises.
 */
#include "core/file_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "core/klogger.h"
#include "util/security/scramble_step.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "tests/support/temp_folder.h"
#include "util/security/crc16.h"
#include "util/security/encryption.h"

namespace orlith {
namespace {

using test::Bytes;
using test::TempFolder;
using zorv::security::Encryption;

// Names given to FileHelper resolve inside the temporary folder, which is why Stored can read the
// same file raw. The logger is process-wide, so the destructor puts the previous one back.
class FileHelperTest : public ::testing::Test {
 protected:
  FileHelperTest() { previous_ = zorv::util::KLogger::SetLogger(&KLogger::Shared()); }
  ~FileHelperTest() override { zorv::util::KLogger::SetLogger(previous_); }

  std::vector<uint8_t> Stored(std::string_view name) const { return TempFolder::Read(folder.Path(name)); }

  TempFolder folder;
  zorv::util::IKLogger* previous_;
};

enum class Form { Plain, Packed, Checksum };

void WriteIn(Form form, std::string_view name, std::string_view text) {
  switch (form) {
    case Form::Plain: FileHelper::WriteText(name, text); break;
    case Form::Packed: FileHelper::WriteTextCE(name, text); break;
    case Form::Checksum: FileHelper::WriteTextCECRC(name, text); break;
  }
}

std::optional<std::string> ReadIn(Form form, std::string_view name) {
  switch (form) {
    case Form::Plain: return FileHelper::ReadText(name);
    case Form::Packed: return FileHelper::ReadTextCE(name);
    case Form::Checksum: return FileHelper::ReadTextCECRC(name);
  }
  return std::nullopt;
}

TEST_F(FileHelperTest, EachFormStoresItsBytesAndReadsThemBack) {
  struct Case {
    Form form;
    std::string_view payload;
  };
  const Case cases[] = {
      {Form::Plain, "x"},
      {Form::Packed, "x"},
      {Form::Checksum, "x"},  // one byte: three before packing
      {Form::Plain, "\xEF\xBB\xBFhello"},
      {Form::Packed, "\xEF\xBB\xBFhello"},
      {Form::Checksum, "\xEF\xBB\xBFhello"},
      {Form::Checksum, "123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.payload) + " form " + std::to_string(static_cast<int>(c.form)));
    WriteIn(c.form, "f.dat", c.payload);
    std::vector<uint8_t> stored = Stored("f.dat");
    std::vector<uint8_t> expected = Bytes(c.payload);
    // Builds the checksum form by hand: payload, then the CRC's low byte, then its high byte.
    if (c.form == Form::Checksum) {
      expected.push_back(0);
      expected.push_back(0);
      uint16_t crc = static_cast<uint16_t>(zorv::security::CRC::CalculateCRC16(Bytes(c.payload)));
      expected[expected.size() - 2] = static_cast<uint8_t>(crc & 0xFF);
      expected[expected.size() - 1] = static_cast<uint8_t>(crc >> 8);
    }
    if (c.form == Form::Plain) {
      EXPECT_EQ(stored, expected);
    } else {
      // Scrambled with the program's step, so a plain gunzip refuses it.
      std::vector<uint8_t> copy = stored;
      // Decompress gets a copy here, so that the next check starts from the stored bytes, whatever
      // this attempt does to its input.
      EXPECT_FALSE(Encryption::Decompress(copy, 0));
      EXPECT_EQ(Encryption::Decompress(stored, zorv::security::EN_SKIP), expected);
    }
    EXPECT_EQ(ReadIn(c.form, "f.dat"), std::string(c.payload));  // a leading BOM is kept
  }
}

// The nine payload bytes have the CRC 0x906E, so the eleven unpacked bytes end in 0x6E, 0x90.
TEST_F(FileHelperTest, ChecksumOfTheCheckStringIsAppendedLowByteFirst) {
  FileHelper::WriteTextCECRC("c.dat", "123456789");
  std::vector<uint8_t> stored = Stored("c.dat");
  auto framed = Encryption::Decompress(stored, zorv::security::EN_SKIP);
  ASSERT_TRUE(framed);
  ASSERT_EQ(framed->size(), 11u);
  EXPECT_EQ((*framed)[9], 0x6E);
  EXPECT_EQ((*framed)[10], 0x90);
}

TEST_F(FileHelperTest, BytesFormsRoundTripBinaryPayloads) {
  std::vector<uint8_t> payload;
  // 7 is odd, so i * 7 cut to a byte runs through all 256 values, zero included, every 256 steps.
  for (int i = 0; i < 3000; ++i) payload.push_back(static_cast<uint8_t>(i * 7));
  FileHelper::WriteBytes("a", payload);
  FileHelper::WriteBytesCE("b", payload);
  FileHelper::WriteBytesCECRC("c", payload);
  EXPECT_EQ(FileHelper::ReadBytes("a"), payload);
  EXPECT_EQ(FileHelper::ReadBytesCE("b"), payload);
  EXPECT_EQ(FileHelper::ReadBytesCECRC("c"), payload);
}

// An empty payload is stored as a file of zero bytes, with no packing and no CRC. The checksum
// readers find no CRC there and give none, while the other readers take the file as an empty
// payload.
TEST_F(FileHelperTest, EmptyPayloadsWriteEmptyFilesThatOnlyTheChecksumFormRefuses) {
  FileHelper::WriteTextCECRC("e", "");
  EXPECT_TRUE(Stored("e").empty());
  EXPECT_EQ(FileHelper::ReadTextCECRC("e"), std::nullopt);  // none, not the empty text
  EXPECT_EQ(FileHelper::ReadBytesCECRC("e"), std::nullopt);
  EXPECT_EQ(FileHelper::ReadBytesCE("e"), std::vector<uint8_t>{});
  EXPECT_EQ(FileHelper::ReadTextCE("e"), "");
  EXPECT_EQ(FileHelper::ReadText("e"), "");

  FileHelper::WriteBytesCE("e2", {});
  FileHelper::WriteText("e3", "");
  EXPECT_TRUE(Stored("e2").empty());
  EXPECT_TRUE(Stored("e3").empty());
}

TEST_F(FileHelperTest, MalformedUtf8ReadsAsReplacementCharacters) {
  // The literal is split because \xFFb would be read as one hex escape. The stray 0xFF and the
  // 0xC3 with its second byte missing become one replacement character each.
  TempFolder::Write(folder.Path("bad"), std::string_view("a\xFF" "b\xC3", 4));
  EXPECT_EQ(FileHelper::ReadText("bad"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST_F(FileHelperTest, DamagedFilesGiveNoneAfterALoggedFailure) {
  FileHelper::WriteTextCECRC("sum", "payload");
  // Unpack, change one payload byte, pack again without fixing the checksum.
  std::vector<uint8_t> stored = Stored("sum");
  auto framed = Encryption::Decompress(stored, zorv::security::EN_SKIP);
  ASSERT_TRUE(framed);
  (*framed)[0] ^= 1;
  // Packing again with the same step leaves the file readable, so it is the CRC that refuses it.
  TempFolder::Write(folder.Path("sum"), Encryption::Compress(*framed, zorv::security::EN_SKIP, 1));
  EXPECT_EQ(FileHelper::ReadTextCECRC("sum"), std::nullopt);

  FileHelper::WriteTextCE("zip", "some text that compresses");
  std::vector<uint8_t> zip = Stored("zip");
  // XOR with a value other than 0 is sure to change the byte.
  zip[zip.size() / 2] ^= 0x5A;
  TempFolder::Write(folder.Path("zip"), zip);
  TempFolder::Write(folder.Path("plain"), std::string_view("not packed at all"));

  // Starts after the CRC case, so the entries counted come from the three reads below. Of these,
  // ReadTextCE raises where the byte readers give none.
  engine::LogCapture log;
  EXPECT_EQ(FileHelper::ReadBytesCE("zip"), std::nullopt);
  EXPECT_EQ(FileHelper::ReadBytesCECRC("plain"), std::nullopt);
  EXPECT_THROW(FileHelper::ReadTextCE("plain"), std::runtime_error);
  EXPECT_GE(log.Entries().size(), 3u);
}

TEST_F(FileHelperTest, FileErrorsReachTheCaller) {
  // An absent file raises instead of giving none, so a caller can tell it from a damaged one.
  EXPECT_THROW(FileHelper::ReadBytes("missing"), std::system_error);
  EXPECT_THROW(FileHelper::ReadTextCECRC("missing"), std::system_error);
  // Writers create no folders.
  EXPECT_THROW(FileHelper::WriteText("sub/f.txt", "x"), std::system_error);
  FileHelper::CreateDirectory("sub/deeper");
  FileHelper::WriteText("sub/deeper/f.txt", "x");
  EXPECT_EQ(FileHelper::ReadText("sub/deeper/f.txt"), "x");
}

TEST_F(FileHelperTest, AWriteReplacesTheWholeFileAndLeavesNoTemporary) {
  FileHelper::WriteText("r.txt", "a much longer first content");
  FileHelper::WriteText("r.txt", "short");
  EXPECT_EQ(FileHelper::ReadText("r.txt"), "short");
  int files = 0;
  // The folder must hold r.txt alone; a leftover from either write would raise the count.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.dir())) ++files;
  EXPECT_EQ(files, 1);
}

// One slash is dropped when both sides have one and added when neither has. A leading backslash
// counts as a separator and stays, and an empty folder leaves the bare name.
TEST_F(FileHelperTest, NamesJoinTheDataFolderWithOneSeparator) {
  std::string saved = engine::Application::persistentDataPath();
  struct Case {
    std::string_view folder, name, path;
  };
  const Case cases[] = {
      {"/data/", "/f.txt", "/data/f.txt"},
      {"/data", "f.txt", "/data/f.txt"},
      {"/data/", "f.txt", "/data/f.txt"},
      {"/data", "\\f.txt", "/data\\f.txt"},
      {"", "f.txt", "f.txt"},
  };
  for (const Case& c : cases) {
    engine::Application::set_persistentDataPath(std::string(c.folder));
    EXPECT_EQ(FileHelper::PathOf(c.name), c.path) << c.folder << " + " << c.name;
  }
  // The data path is process-wide, so later tests need the saved one back.
  engine::Application::set_persistentDataPath(saved);
}

}  // namespace
}  // namespace orlith
