/*
 * Exercises whole-file reads and writes, path joining and a registry of hand-described types
 * through their public calls. The file tests work below a temporary folder owned by their fixture.
 * Where silence or reporting matters, a capturing logger takes over as the library's sink, and its
 * line count tells a quiet miss from a reported failure. The reflection tests share one pair of
 * types that is registered on first use, so a lookup by type name works once that registration has
 * run.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/temp_dir.h"
#include "tests/util/test_support.h"
#include "util/io/kfile.h"
#include "util/io/kpath.h"
#include "util/reflection/reflect_helper.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using io::KFile;
using io::KPath;
using test::Bytes;

// GoogleTest builds a new fixture object for each test, so every test has its own TempDir and can
// reuse names such as "empty" or "fifo" without meeting another test's files.
class Files : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return temp_.Path(name); }
  orlith::test::TempDir temp_{"util_files"};
};

TEST_F(Files, WriteCreatesFoldersReadGivesBytesBack) {
  // Neither "one" nor "two" exists yet, so the write has to create both levels before it can place
  // the file.
  const std::string path = Path("one/two/data.bin");
  const auto data = test::RandomBytes(10000, 1);
  EXPECT_TRUE(KFile::WriteFile(path, std::span<const uint8_t>(data)));
  EXPECT_EQ(KFile::Length(path), 10000);
  EXPECT_EQ(KFile::ReadFile(path), data);
  // The span points into a temporary vector that lives until the end of the full expression, which
  // covers the call. Five bytes replace 10000, so a write that failed to shorten the file would
  // leave old bytes after "short".
  EXPECT_TRUE(KFile::WriteFile(path, std::span<const uint8_t>(Bytes("short"))));  // replaces
  EXPECT_EQ(KFile::ReadFile(path), Bytes("short"));
  // Nothing but the file is left in its folder: the temporary went by rename.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.root() / "one/two"), fs::directory_iterator()), 1);
}

TEST_F(Files, AbsentBytesAndMissingFiles) {
  const std::string path = Path("keep");
  ASSERT_TRUE(KFile::WriteFile(path, std::span<const uint8_t>(Bytes("old"))));
  test::CapturingLogger log;
  // An absent value is not the same as an empty one: nullopt is refused and the file stays, while
  // an empty span is a valid write that makes an empty file.
  EXPECT_FALSE(KFile::WriteFile(path, std::nullopt));
  EXPECT_EQ(KFile::ReadFile(path), Bytes("old"));  // untouched
  // Length gives 0 for a missing file and also for an empty one, so it cannot be used to tell
  // whether a file exists.
  EXPECT_EQ(KFile::Length(Path("missing")), 0);
  EXPECT_EQ(KFile::ReadFile(Path("missing")), std::nullopt);
  // Deleting what is not there counts as done, whether the file or its whole folder is missing,
  // and adds nothing to the log.
  KFile::Delete(Path("no/such/folder/file"));
  KFile::Delete(Path("missing"));
  EXPECT_EQ(log.Count(), 0u);
}

// What is no regular file reads as absent, without a log line and without waiting:
// a folder, a FIFO nobody writes to, a path through a file.
TEST_F(Files, ReadOfWhatIsNoFileIsAbsent) {
  ASSERT_TRUE(KFile::WriteFile(Path("plain"), std::span<const uint8_t>(Bytes("x"))));
  fs::create_directories(Path("folder"));
  // An ordinary blocking open of a FIFO for reading waits for a writer. None ever comes here, so a
  // reader that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  test::CapturingLogger log;
  for (const std::string name : {"folder", "fifo", "plain/inside", "missing/inside"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KFile::ReadFile(Path(name)), std::nullopt);
  }
  // The read removes empty regular files, and a FIFO has no contents either. It must survive, so
  // emptiness alone may not trigger the deletion.
  EXPECT_TRUE(fs::exists(Path("fifo")));
  EXPECT_EQ(log.Count(), 0u);
}

TEST_F(Files, EmptyFileIsDeletedOnRead) {
  const std::string path = Path("empty");
  std::ofstream(path).close();
  // An empty file reads as nullopt, not as an empty vector, and the read itself removes it. That
  // makes ReadFile a call that can change the disk.
  EXPECT_EQ(KFile::ReadFile(path), std::nullopt);
  EXPECT_FALSE(fs::exists(path));
  // The result is checked through exists and Length because a ReadFile here would delete the file
  // again.
  EXPECT_TRUE(KFile::WriteFile(path, std::span<const uint8_t>()));  // an empty array makes an empty file
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(KFile::Length(path), 0);
}

// File after file through one buffer: each read leaves exactly that file's bytes,
// whatever the buffer held before, and every miss is a plain false.
TEST_F(Files, ReadIntoOneBufferFileAfterFile) {
  const auto big = test::RandomBytes(20000, 5);
  ASSERT_TRUE(KFile::WriteFile(Path("big"), std::span<const uint8_t>(big)));
  ASSERT_TRUE(KFile::WriteFile(Path("small"), std::span<const uint8_t>(Bytes("small"))));
  std::ofstream(Path("empty")).close();
  fs::create_directories(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  test::CapturingLogger log;
  std::vector<uint8_t> buffer;
  ASSERT_TRUE(KFile::ReadFile(Path("big"), buffer));
  EXPECT_EQ(buffer, big);
  // The buffer goes from 20000 bytes to 5 and back to 20000, so both shrinking and growing a used
  // buffer are covered.
  ASSERT_TRUE(KFile::ReadFile(Path("small"), buffer));  // shorter than what the buffer held
  EXPECT_EQ(buffer, Bytes("small"));
  ASSERT_TRUE(KFile::ReadFile(Path("big"), buffer));
  EXPECT_EQ(buffer, big);
  // The loop variable is a std::string so that empty() can pick out the last case, which passes a
  // truly empty path. Path("") would involve the temporary folder instead.
  for (const std::string name : {"missing", "empty", "folder", "fifo", "small/inside", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(KFile::ReadFile(name.empty() ? std::string() : Path(name), buffer));
  }
  EXPECT_FALSE(fs::exists(Path("empty")));  // deleted as by the plain read
  EXPECT_TRUE(fs::exists(Path("fifo")));
  EXPECT_EQ(log.Count(), 0u);
}

// A write cut short by a full disk (a file size limit stands in for one) fails, is
// logged, and leaves the path as it was: the old bytes, or no file at all.
TEST_F(Files, FailedWriteKeepsWhatWasThere) {
  // An old value of nullopt means that no file exists before the write, so the failed write must
  // not create one.
  struct Case { std::string_view name; std::optional<std::string_view> old; };
  const Case cases[] = {{"saved", "old save"}, {"fresh", std::nullopt}};
  // 64 << 10 is 65536 bytes, well past the 4096 byte limit set in the child, so the write starts
  // and is then cut short.
  const auto data = test::RandomBytes(64 << 10, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name));
    if (c.old) {
      ASSERT_TRUE(KFile::WriteFile(path, std::span<const uint8_t>(Bytes(*c.old))));
    }
    // The size limit and the ignored signal belong to the child process alone, so the parent can
    // go on writing files. The child leaves through _exit, which runs no exit handlers or static
    // destructors copied from the parent.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // Past the limit write() fails with EFBIG instead of raising SIGXFSZ.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      test::CapturingLogger log;
      // A failed EXPECT in the child would be recorded in the child's memory and lost to the
      // parent, so the outcome travels as an exit code: 0 needs both a false result and exactly
      // one log line.
      const bool written = KFile::WriteFile(path, std::span<const uint8_t>(data));
      ::_exit(written ? 1 : log.Count() == 1 ? 0 : 3);
    }
    int status = 0;
    // Waiting for the child also orders the checks: the path is inspected after the child's write
    // has ended.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so WEXITSTATUS means something only after this
    // check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: no limit, 3: not logged once";
    if (c.old) {
      EXPECT_EQ(KFile::ReadFile(path), Bytes(*c.old));
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
  }
  // The cut-short temporaries are gone too.
  for (const auto& entry : fs::directory_iterator(temp_.root())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// A write that cannot start is logged and leaves no file behind.
TEST_F(Files, FailedWriteLeavesNoFile) {
  const std::string path = Path("blocked/file");
  // A regular file cannot hold entries, so creating the folder part of "blocked/file" fails before
  // any data is written.
  std::ofstream(Path("blocked")).close();  // a file where the folder should be
  test::CapturingLogger log;
  EXPECT_FALSE(KFile::WriteFile(path, std::span<const uint8_t>(Bytes("x"))));
  EXPECT_EQ(log.Count(), 1u);

  const std::string target = Path("dir_as_target");
  // A file cannot be renamed over a folder, so this write fails even if its temporary was written
  // in full. The loop below checks that no such temporary stays behind.
  fs::create_directories(target);
  EXPECT_FALSE(KFile::WriteFile(target, std::span<const uint8_t>(Bytes("x"))));
  // The count is cumulative: one line from the blocked folder and one from this target.
  EXPECT_EQ(log.Count(), 2u);
  for (const auto& entry : fs::directory_iterator(temp_.root())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(Files, DeleteReportsOtherFailures) {
  const std::string folder = Path("folder");
  // The inner folder keeps the outer one non-empty, so a remove call that accepts empty folders
  // would fail on it as well.
  fs::create_directories(folder + "/inner");
  test::CapturingLogger log;
  KFile::Delete(folder);  // a folder is not a file
  ASSERT_EQ(log.Count(), 1u);
  // rfind with position 0 tests for a prefix. The "info: " part is added by CapturingLogger::Log,
  // which shows that the failure is reported through Log and not LogError.
  EXPECT_EQ(log.Lines()[0].rfind("info: Delete File [" + folder + "] error detail:\n", 0), 0u);
}

TEST(KPath, Concat) {
  struct Case { std::string_view left, right, joined; };
  // The joint gets exactly one separator. The left side's own is kept first ("a\" and "/b" give
  // "a\b"), then the right side's ("a" and "\b" give "a\b"), and "/" is put in if neither has one.
  // An empty side returns the other unchanged.
  const Case cases[] = {{"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a\\", "b", "a\\b"}, {"", "b", "b"},
                        {"a", "", "a"}, {"a", "\\b", "a\\b"}, {"a\\", "/b", "a\\b"}};
  for (const Case& c : cases) EXPECT_EQ(KPath::Concat(c.left, c.right), c.joined) << c.left << " + " << c.right;
  EXPECT_TRUE(KPath::IsDirSepChar('\\'));
  EXPECT_FALSE(KPath::IsDirSepChar(':'));
}

namespace refl = reflection;

struct Widget {
  int speed = 3;
  int hidden = 4;
  static inline int count = 5;
};

// A base with a private and a protected field, and a derived type that sees only the
// protected one.
const refl::TypeInfo& TestTypes() {
  // The static local runs the registration once, however many tests ask for the types. The
  // returned pointer is reused by later calls, so it relies on the registry keeping the entry in
  // place.
  static const refl::TypeInfo* derived = [] {
    auto& base = refl::TypeRegistry::Register("Test.Base", "TestModule");
    // The base fields carry no accessors: the tests look them up by name and do not read them.
    base.Field({.name = "mSecret", .fieldType = "int", .visibility = refl::Visibility::Private});
    base.Field({.name = "mShared", .fieldType = "int", .visibility = refl::Visibility::Protected});
    base.Property({.name = "baseProp", .propertyType = "int", .getValue = [](void*) { return std::any(1); }});
    // The third argument links Widget to its base, which is how lookups on the derived type reach
    // mShared and baseProp.
    auto& d = refl::TypeRegistry::Register("Test.Widget", "TestModule", &base);
    // The accessors cast the untyped pointer to Widget, so they must be given a Widget.
    // any_cast<int> needs an int exactly: a long or a string in the std::any throws.
    d.Field({.name = "speed",
             .fieldType = "int",
             .getValue = [](void* w) { return std::any(static_cast<Widget*>(w)->speed); },
             .setValue = [](void* w, const std::any& v) { static_cast<Widget*>(w)->speed = std::any_cast<int>(v); }});
    d.Field({.name = "hidden", .fieldType = "int", .visibility = refl::Visibility::Private,
             .getValue = [](void* w) { return std::any(static_cast<Widget*>(w)->hidden); }});
    // The accessor of a static member ignores the instance pointer.
    d.Field({.name = "count", .fieldType = "int", .isStatic = true, .visibility = refl::Visibility::Private,
             .getValue = [](void*) { return std::any(Widget::count); }});
    d.Property({.name = "pub", .propertyType = "int", .getValue = [](void*) { return std::any(2); }});
    d.Property({.name = "priv", .propertyType = "int", .visibility = refl::Visibility::Private,
                .setValue = [](void*, const std::any&) {}});
    d.Property({.name = "stat", .propertyType = "int", .isStatic = true, .getValue = [](void*) { return std::any(3); }});
    // Bad arguments surface as exceptions from inside the callback: at() throws if there are too
    // few, any_cast if one has the wrong type.
    d.StaticMethod("Sum", [](const refl::Args& a) { return std::any(std::any_cast<int>(a.at(0)) + std::any_cast<int>(a.at(1))); },
                   refl::Visibility::Private);
    d.StaticMethod("Throws", [](const refl::Args&) -> std::any { throw std::runtime_error("boom"); });
    return &d;
  }();
  return *derived;
}

TEST(Reflection, CallStatic) {
  const auto& type = TestTypes();
  test::CapturingLogger log;
  // The name is split into type and module, and the blank after the comma is accepted. Both parts
  // must match: the right type with "OtherModule" finds nothing.
  EXPECT_EQ(std::any_cast<int>(refl::ReflectHelper::CallStatic("Test.Widget, TestModule", "Sum", {2, 3})), 5);
  EXPECT_EQ(std::any_cast<int>(refl::ReflectHelper::CallStatic(&type, "Sum", {1, 1})), 2);
  EXPECT_FALSE(refl::ReflectHelper::CallStatic("No.Such,TestModule", "Sum", {}).has_value());
  EXPECT_FALSE(refl::ReflectHelper::CallStatic("Test.Widget,OtherModule", "Sum", {}).has_value());
  EXPECT_FALSE(refl::ReflectHelper::CallStatic(nullptr, "Sum", {}).has_value());
  EXPECT_EQ(log.Count(), 0u);  // an unknown type is silent

  // On a known type, a missing method, a wrong argument type and a throwing body each give an
  // empty result and one error line. No exception reaches the caller.
  EXPECT_FALSE(refl::ReflectHelper::CallStatic(&type, "Missing", {}).has_value());
  EXPECT_FALSE(refl::ReflectHelper::CallStatic(&type, "Sum", {std::string("x"), 1}).has_value());
  EXPECT_FALSE(refl::ReflectHelper::CallStatic(&type, "Throws", {}).has_value());
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("error: ", 0), 0u) << line;
  EXPECT_NE(lines[2].find("boom"), std::string::npos);
}

TEST(Reflection, FieldsAndProperties) {
  const auto& type = TestTypes();
  Widget w;
  const refl::FieldInfo* speed = refl::ReflectionExtensions::GetTypeField(type, "speed");
  ASSERT_NE(speed, nullptr);
  speed->setValue(&w, 9);
  EXPECT_EQ(std::any_cast<int>(speed->getValue(&w)), 9);
  EXPECT_NE(refl::ReflectionExtensions::GetTypeField(type, "hidden"), nullptr);  // private instance
  EXPECT_NE(refl::ReflectionExtensions::GetTypeField(type, "count"), nullptr);   // private static
  EXPECT_NE(refl::ReflectionExtensions::GetTypeField(type, "mShared"), nullptr);
  // Visibility matters by where the field is declared: Widget's own private fields are found, the
  // base's protected one too, but not the base's private one.
  EXPECT_EQ(refl::ReflectionExtensions::GetTypeField(type, "mSecret"), nullptr);  // a base's private
  EXPECT_EQ(refl::ReflectionExtensions::GetTypeField(type, "nope"), nullptr);

  std::vector<std::string> names;
  // The type's own properties come first in registration order, then the base's. "stat" is static
  // and is left out here, while the flags of the second call return it alone.
  for (const auto* p : refl::ReflectionExtensions::GetTypeProperties(type, true, true, false)) names.push_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"pub", "priv", "baseProp"}));
  names.clear();
  for (const auto* p : refl::ReflectionExtensions::GetTypeProperties(type, false, false, true)) names.push_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"stat"}));
}

}  // namespace
}  // namespace zorv
