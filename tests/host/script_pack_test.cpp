/*
 * Checks script packing from names to signed folders. A script name becomes a key, its source
 * becomes a scrambled gzip member stored under that key, and a signed manifest lists a digest for
 * each stored file. The packing tests work on bytes in memory, the manifest tests feed
 * ReadManifest signed, altered and malformed text, and the folder tests run PackScriptFolder on a
 * temporary tree and read back what it wrote.
 */
#include "host/script_pack.h"

#include <gtest/gtest.h>

#include "util/security/scramble_step.h"
#include "tests/support/host_fixture.h"
#include "util/security/encryption.h"
#include "util/security/md5.h"

namespace orlith {
namespace {

using test::TempTree;
namespace fs = std::filesystem;

// The span borrows the text's storage. A temporary string is therefore valid only within the full
// expression that makes it, while a span over a string literal stays valid throughout.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ScriptKey, NamesThatShareAKey) {
  struct Case {
    std::string_view a, b;
  };
  const Case same[] = {
      {"entry", "entry.lua"},
      {"a\\b.lua", "a/b"},
      {"ui/main.lua", "ui/main"},
      {"ui.v2/main", "ui.v2/main"},  // a dot in a folder is no extension
  };
  for (const Case& c : same) {
    SCOPED_TRACE(std::string(c.a) + " ~ " + std::string(c.b));
    EXPECT_EQ(ScriptKey(c.a), ScriptKey(c.b));
  }
  // Pins the key to the MD5 of the name without its extension; the pairs above would also match
  // under any key function that treats both names alike.
  EXPECT_EQ(ScriptKey("entry"), zorv::security::MD5::Get(std::string_view("entry"), false));
  // A key cut at the first dot would be the MD5 of "ui" and fail here.
  EXPECT_EQ(ScriptKey("ui.v2/main"), zorv::security::MD5::Get(std::string_view("ui.v2/main"), false));
  // Letter case is part of the name, so a reference must spell it as the file does.
  EXPECT_NE(ScriptKey("ui/main"), ScriptKey("ui/Main"));
}

TEST(PackScript, IsGzipScrambledWithTheProgramStep) {
  const std::string source = "return 'hello'\n";
  std::vector<uint8_t> packed = PackScript(Bytes(source), 1);
  // The same bytes as the utility library's packed form with step 16.
  EXPECT_EQ(packed, zorv::security::Encryption::Compress(Bytes(source), zorv::security::EN_SKIP, 1));
  std::optional<std::vector<uint8_t>> back = UnpackScript(packed);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->begin(), back->end()), source);
  // Unscrambled with another step it is no gzip member.
  std::vector<uint8_t> copy = packed;
  EXPECT_FALSE(zorv::security::Encryption::Decompress(copy, zorv::security::EN_SKIP + 1));
}

// Empty source is the one input here that does not come back byte for byte: it unpacks to a single
// newline.
TEST(PackScript, EmptySourceStillLoads) {
  std::optional<std::vector<uint8_t>> back = UnpackScript(PackScript({}, 1));
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->begin(), back->end()), "\n");
}

TEST(PackScript, UnpackRefusesWhatIsNotPacked) {
  const std::string plain = "print('not packed')";
  EXPECT_FALSE(UnpackScript(Bytes(plain)));
  EXPECT_FALSE(UnpackScript({}));
  std::vector<uint8_t> packed = PackScript(Bytes(plain), 1);
  // A gzip trailer has eight bytes, a checksum and then a length. Dropping three leaves the
  // compressed data whole, yet the result must still be refused.
  packed.resize(packed.size() - 3);  // truncated trailer
  EXPECT_FALSE(UnpackScript(packed));
}

// The in-place and text forms read every input as the copying form does.
TEST(PackScript, InPlaceUnpackAgreesWithTheCopyingForm) {
  std::vector<uint8_t> truncated = PackScript(Bytes("return 1"), 1);
  truncated.resize(truncated.size() - 3);
  const std::span<const uint8_t> plain = Bytes("print('not packed')");
  // The first three inputs unpack and the last three are refused. The 70000 equal bytes pack to
  // far less than they unpack to, so the result cannot fit in the space of the input.
  const std::vector<uint8_t> inputs[] = {
      PackScript(Bytes("return 'hello'\n"), 1), PackScript({}, 1), PackScript(Bytes(std::string(70000, 'x')), 7),
      std::vector<uint8_t>(plain.begin(), plain.end()), truncated, {}};
  for (const std::vector<uint8_t>& input : inputs) {
    SCOPED_TRACE(input.size());
    std::optional<std::vector<uint8_t>> copied = UnpackScript(input);
    // The in-place forms take a mutable buffer, so each gets its own copy and the input stays
    // intact for the next.
    std::vector<uint8_t> bytes = input;
    std::optional<std::vector<uint8_t>> inPlace = UnpackScriptInPlace(bytes);
    // Two empty optionals compare equal, so this line covers the refused inputs too.
    EXPECT_EQ(copied, inPlace);
    std::vector<uint8_t> forText = input;
    std::optional<std::string> text = UnpackScriptTextInPlace(forText);
    ASSERT_EQ(text.has_value(), copied.has_value());
    if (text) {
      EXPECT_EQ(*text, std::string(copied->begin(), copied->end()));
    }
  }
}

// Each test gets a new fixture and so its own key pair. Members are initialised in declaration
// order, so keys_ must stay above the two keys parsed from it.
class Manifest : public ::testing::Test {
 protected:
  test::KeyPair keys_ = test::NewKeyPair();
  Ed25519Key priv_ = *Ed25519Key::PrivateFromPem(keys_.privatePem);
  Ed25519Key pub_ = *Ed25519Key::PublicFromPem(keys_.publicPem);

  std::string Signed(const ScriptManifest& m) { return *m.Write(priv_); }
  // Signs an arbitrary body the way Write does.
  std::string SignBody(const std::string& body) {
    // The signature covers the body alone, not its own line. The body has to end in a newline, or
    // the signature would join its last line.
    std::vector<uint8_t> sig = *priv_.Sign(Bytes(body));
    return body + "signature " + ToHex(sig) + "\n";
  }
};

TEST_F(Manifest, RoundTripsItsEntries) {
  ScriptManifest m;
  m.entries["0123456789abcdef0123456789abcdef"] = Sha256(Bytes("one"));
  m.entries["_s/en/0123456789abcdef0123456789abcdef"] = Sha256(Bytes("two"));
  ManifestRead read = ReadManifest(Signed(m), pub_);
  ASSERT_EQ(read.error, ManifestError::None);
  EXPECT_EQ(read.manifest->entries, m.entries);
  // The published SHA-256 example pins the digest itself; the round trip above would pass with any
  // digest function.
  EXPECT_EQ(ToHex(Sha256(Bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(Manifest, RefusesChangedTextOrAnotherKey) {
  ScriptManifest m;
  m.entries["0123456789abcdef0123456789abcdef"] = Sha256(Bytes("one"));
  std::string text = Signed(m);

  std::string tampered = text;
  // Flipping the lowest bit turns a digit such as '7' into '6', so the length stays the same and
  // the signature is what gives the change away.
  tampered[tampered.find('\n') + 1] ^= 1;  // first digit of the digest
  EXPECT_EQ(ReadManifest(tampered, pub_).error, ManifestError::BadSignature);

  Ed25519Key other = *Ed25519Key::PublicFromPem(test::NewKeyPair().publicPem);
  EXPECT_EQ(ReadManifest(text, other).error, ManifestError::BadSignature);

  std::string wrongSig = text;
  // The last character is the newline, so size() - 2 is the last signature digit. The swap always
  // gives a different digit that is still valid hex.
  wrongSig[wrongSig.size() - 2] = wrongSig[wrongSig.size() - 2] == '0' ? '1' : '0';
  EXPECT_EQ(ReadManifest(wrongSig, pub_).error, ManifestError::BadSignature);
}

TEST_F(Manifest, RefusesMalformedTextEvenWhenSigned) {
  const std::string digest(64, 'a');
  struct Case {
    const char* what;
    std::string body;
  };
  // Each row breaks one rule of the form: a header line, then lines of 64 lower-case hex digits,
  // one blank and a relative name. SignBody makes every signature valid, so Malformed must come
  // from the body.
  const Case cases[] = {
      {"bad header", "orlith-script-manifest 2\n"},
      {"short digest", "orlith-script-manifest 1\n" + digest.substr(1) + " k\n"},
      {"upper-case digest", "orlith-script-manifest 1\n" + std::string(64, 'A') + " k\n"},
      {"no name", "orlith-script-manifest 1\n" + digest + " \n"},
      {"parent folder", "orlith-script-manifest 1\n" + digest + " ../k\n"},
      {"absolute name", "orlith-script-manifest 1\n" + digest + " /k\n"},
      {"blank in name", "orlith-script-manifest 1\n" + digest + " a b\n"},
      {"duplicate name", "orlith-script-manifest 1\n" + digest + " k\n" + digest + " k\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadManifest(SignBody(c.body), pub_).error, ManifestError::Malformed);
  }
  // The control: the same pieces in the right form are accepted. Below, the same text fails
  // without its final newline or with anything after the signature line.
  const std::string good = SignBody("orlith-script-manifest 1\n" + digest + " k\n");
  EXPECT_EQ(ReadManifest(good, pub_).error, ManifestError::None);
  EXPECT_EQ(ReadManifest(good.substr(0, good.size() - 1), pub_).error, ManifestError::Malformed);
  EXPECT_EQ(ReadManifest(good + "x\n", pub_).error, ManifestError::Malformed);
  EXPECT_EQ(ReadManifest("", pub_).error, ManifestError::Malformed);
  // One byte over the limit. The text is malformed as well, so TooLarge shows that the size is
  // checked first.
  EXPECT_EQ(ReadManifest(std::string(ScriptManifest::kMaxBytes + 1, '\n'), pub_).error, ManifestError::TooLarge);
}

TEST_F(Manifest, KeysOfTheWrongKindAreRefused) {
  EXPECT_FALSE(Ed25519Key::PublicFromPem(keys_.privatePem));  // a private key is no public key text
  EXPECT_FALSE(Ed25519Key::PublicFromPem("garbage"));
  std::string why;
  EXPECT_FALSE(Ed25519Key::PrivateFromPem(keys_.publicPem, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(pub_.Sign(Bytes("x")));  // a public key cannot sign

  // A well-formed public key of another type, so the refusal has to come from the type check and
  // not from PEM parsing. The bit count is read as a size_t from variadic arguments, hence the
  // explicit type.
  EVP_PKEY* rsa = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{1024});
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, rsa);
  EVP_PKEY_free(rsa);
  EXPECT_FALSE(Ed25519Key::PublicFromPem(test::TakeBio(bio), &why));
  EXPECT_EQ(why, "the key is not an Ed25519 key");
}

TEST(PackScriptFolder, WritesKeyedPackedFilesAndASignedManifest) {
  TempTree tree;
  tree.Write("src/entry.lua", "ULog('entry')");
  tree.Write("src/ui/main.lua", "return 1");
  tree.Write("src/empty.lua", "");
  tree.Write("src/notes.txt", "not a script");
  test::KeyPair keys = test::NewKeyPair();

  PackScriptsResult result = PackScriptFolder(
      {tree.Path("src"), tree.Path("data"), tree.Path("builtin"), keys.privatePem});
  ASSERT_EQ(result.error, "");
  // Names come sorted, with forward slashes and without the extension; notes.txt is skipped.
  EXPECT_EQ(result.scripts, (std::vector<std::string>{"empty", "entry", "ui/main"}));
  EXPECT_TRUE(fs::exists(tree.Path("src/empty.lua")));  // sources are left as they are

  for (const std::string& name : result.scripts) {
    SCOPED_TRACE(name);
    std::string packed = tree.Read("data/crc/" + ScriptKey(name));
    EXPECT_EQ(tree.Read("builtin/Lua/" + ScriptKey(name)), packed);
    ASSERT_TRUE(UnpackScript(Bytes(packed)));
  }
  std::optional<std::vector<uint8_t>> main = UnpackScript(Bytes(tree.Read("data/crc/" + ScriptKey("ui/main"))));
  EXPECT_EQ(std::string(main->begin(), main->end()), "return 1");
  EXPECT_FALSE(fs::exists(tree.Path("data/crc/" + ScriptKey("notes"))));

  ManifestRead read = ReadManifest(tree.Read("data/crc/scripts.manifest"), *Ed25519Key::PublicFromPem(keys.publicPem));
  ASSERT_EQ(read.error, ManifestError::None);
  // Three scripts give three entries: the manifest does not list itself.
  ASSERT_EQ(read.manifest->entries.size(), 3u);
  for (const auto& [file, digest] : read.manifest->entries) {
    // The digest covers the packed bytes as stored, not the source, so a file can be checked
    // before it is unpacked.
    EXPECT_EQ(digest, Sha256(Bytes(tree.Read("data/crc/" + file))));
  }
}

TEST(PackScriptFolder, ReportsBadInput) {
  TempTree tree;
  EXPECT_NE(PackScriptFolder({tree.Path("missing"), tree.Path("data")}).error, "");
  tree.Write("src/a.lua", "return 1");
  PackScriptsResult bad = PackScriptFolder({tree.Path("src"), tree.Path("data"), "", "not a key"});
  EXPECT_NE(bad.error.find("signing key"), std::string::npos);
  EXPECT_FALSE(fs::exists(tree.Path("data/crc")));  // nothing written before the key is known
}

}  // namespace
}  // namespace orlith
