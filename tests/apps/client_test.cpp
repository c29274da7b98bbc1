// Runs the real client binary on the packed demo scripts and checks what it prints
// and how it exits; for the demo's session, against the real devserver.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/texture.h"
#include "tests/support/test_certificate.h"
#include "tests/support/command.h"
#include "tests/support/devserver_process.h"
#include "tests/support/poll.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Outcome = orlith::test::CommandRun;

Outcome Execute(const std::string& command) { return orlith::test::RunCommand(command); }

Outcome RunClient(const std::string& args) { return Execute(std::string(ORLITH_CLIENT_PATH) + " " + args); }

// The pixels of a PNG file, rows from the bottom; none when it cannot be read.
std::vector<engine::Color32> PngPixels(const fs::path& png) {
  const std::string bytes = orlith::test::ReadFile(png);
  engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(1, 1);
  const bool loaded = t->LoadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  std::vector<engine::Color32> px = loaded ? t->GetPixels32() : std::vector<engine::Color32>();
  t->DestroyImmediate();
  return px;
}

// A drawn frame of a run against its fixture: first the pixels (x, y up from the
// bottom) that show the point of the frame, then the whole picture.
struct FrameCase {
  const char* frame;
  const char* fixture;
  std::vector<std::pair<std::pair<int, int>, engine::Color32>> points;
};
void ExpectFrames(const fs::path& dir, int width, int height, std::span<const FrameCase> cases) {
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.frame);
    const std::vector<engine::Color32> drawn = PngPixels(dir / c.frame);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    for (const auto& [at, color] : c.points) {
      EXPECT_EQ(drawn[static_cast<size_t>(at.second * width + at.first)], color) << at.first << "," << at.second;
    }
    const bool same = drawn == PngPixels(fs::path(ORLITH_APPS_FIXTURES) / c.fixture);
    // Kept under the fixture's name for a person to compare (or to renew it).
    const char* keep = std::getenv("ORLITH_PNG_DIR");
    if (!same && keep && *keep) fs::copy_file(dir / c.frame, fs::path(keep) / c.fixture, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(same) << "compare " << (dir / c.frame) << " with the fixture";
  }
}

// An Ed25519 key pair as PEM files in `dir`.
void WriteKeyPair(const fs::path& dir) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ASSERT_NE(key, nullptr);
  FILE* priv = fopen((dir / "demo.key").c_str(), "w");
  FILE* pub = fopen((dir / "demo.pub").c_str(), "w");
  ASSERT_TRUE(priv && pub);
  PEM_write_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_PUBKEY(pub, key);
  fclose(priv);
  fclose(pub);
  EVP_PKEY_free(key);
}

// The file name of a packed script: the lower-case MD5 of its name.
std::string ScriptKey(const std::string& name) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(name.data(), name.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

// The client as a child process, for runs that a test signals: what it prints on
// both streams is read as it comes, and every wait is bounded. The child dies with
// the test process.
class ClientProcess {
 public:
  explicit ClientProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      args.insert(args.begin(), ORLITH_CLIENT_PATH);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(ORLITH_CLIENT_PATH, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~ClientProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  // True once `text` has been printed; false when the output ends or `seconds` pass first.
  bool WaitFor(const std::string& text, double seconds) {
    const auto deadline = Deadline(seconds);
    while (output_.find(text) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // Reads to the end of the output, then the exit code: -signal when killed, -1000
  // (the child killed) when it is still running after `seconds`.
  int Wait(double seconds) {
    const auto deadline = Deadline(seconds);
    while (ReadSome(deadline)) {
    }
    int status = 0;
    // The output ends as the child exits, a moment before it can be reaped.
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (!orlith::test::PollUntil([&] { return waitpid(pid_, &status, WNOHANG) != 0; }, nullptr,
                                 {.seconds = std::max(left, 0.0), .pause = std::chrono::milliseconds(1)})) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1000;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  const std::string& output() const { return output_; }

 private:
  using Clock = std::chrono::steady_clock;
  static Clock::time_point Deadline(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  // False at the end of the output or past the deadline.
  bool ReadSome(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (out_ < 0 || left <= 0) return false;
    pollfd fd{out_, POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return false;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return false;
    }
    output_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.root();
  }

  // The demo packed into DATA/crc/ (and DIR/Lua/ when builtin), signed with a new key.
  void PackDemo(bool builtin = false) {
    WriteKeyPair(dir_);
    std::string command = std::string(ORLITH_PACK_PATH) + " scripts " + ORLITH_DEMO_DIR + " " + Data() +
                          " --sign " + (dir_ / "demo.key").string();
    if (builtin) command += " --builtin " + Builtin();
    Outcome packed = Execute(command);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
  }
  // `source` as the only script, "entry", packed into DATA/crc/; unsigned, it runs
  // with " --allow-unsigned-scripts".
  // Signed: with a new key, for " + Key()".
  void PackEntry(const std::string& source, bool sign = false) {
    orlith::test::WriteFile(dir_ / "src" / "entry.lua", source);
    std::string command = std::string(ORLITH_PACK_PATH) + " scripts " + (dir_ / "src").string() + " " + Data();
    if (sign) {
      WriteKeyPair(dir_);
      command += " --sign " + (dir_ / "demo.key").string();
    }
    Outcome packed = Execute(command);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
  }
  // Demo scripts of demo/client/game, copied beside the test's entry script.
  void CopyDemoScripts(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      orlith::test::WriteFile(dir_ / "src" / "game" / name,
                              orlith::test::ReadFile(fs::path(ORLITH_DEMO_DIR) / "game" / name));
    }
  }
  std::string Data() const { return (dir_ / "data").string(); }
  // Each source folder `src`/NAME packed as Builtin()/NAME.respk, at version 1.
  void PackBuiltin(const fs::path& src, std::initializer_list<const char*> names) {
    fs::create_directories(Builtin());
    for (const char* name : names) {
      Outcome packed = Execute(std::string(ORLITH_PACK_PATH) + " package " + (src / name).string() + " " +
                               Builtin() + "/" + name + ".respk --version 1");
      ASSERT_EQ(packed.exitCode, 0) << packed.output;
    }
  }
  // Demo asset packages into the built-in folder.
  void PackDemoPackages(std::initializer_list<const char*> packages) { PackBuiltin(ORLITH_DEMO_ASSETS_DIR, packages); }
  // A run of the packed scripts (with the built-in folder when it exists) that draws
  // every `pngEvery`th frame to Frames(), at frame time `dt` on a screen of `screen`
  // (WIDTHxHEIGHT), with `extra` options; it ends well and logs no error.
  Outcome RunDrawing(const std::string& dt, int frames, const std::string& screen, int pngEvery = 1,
                     const std::string& extra = {}) {
    const std::string builtin = fs::exists(Builtin()) ? " --builtin " + Builtin() : std::string();
    Outcome run = RunClient("--data " + Data() + builtin + " --allow-unsigned-scripts --dt " + dt + " --fast --frames " +
                            std::to_string(frames) + " --png-every " + std::to_string(pngEvery) + " --png-dir " +
                            Frames().string() + " --screen " + screen + extra);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(run.Has("[Error]")) << run.output;
    EXPECT_FALSE(run.Has("[Exception]")) << run.output;
    return run;
  }
  fs::path Frames() const { return dir_ / "frames"; }
  std::string Builtin() const { return (dir_ / "builtin").string(); }
  std::string Key() const { return " --script-key " + (dir_ / "demo.pub").string(); }

  orlith::test::TempDir temp_{"client"};
  fs::path dir_;
};

TEST_F(ClientTest, SignedDemoRunsHeadlessAndQuitsByItself) {
  PackDemo();
  Outcome run = RunClient("--data " + Data() + Key() + " --dt 0.02 --fast --frames 600");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // What the scripts saw and did, in order.
  const std::vector<std::string> lines = {
      "demo: entry    E2022=true EN_SKIP=16 ADR=true DEBUG=false",
      "demo: hero at    (1.00, 0.00, 5.00)    under    World",
      "demo: camera rect    (x:0.00, y:0.00, width:0.50, height:1.00)",
      "demo: badge    local (150, 90)    in    (x:-160.00, y:-100.00, width:320.00, height:200.00)",
      "demo: run    1",
      "demo: crc32    cbf43926",
      "demo: caught    false    Transform child out of bounds",
      "demo: sdk enabled    1",
      "demo: atlas pixel size 4, replaced true, back false, names 0",
      "demo: carousels    6    4",
      "demo: entry done",
      "demo: sdk init answer    -1: no platform SDK on a desktop",
      "demo: sdk status    -1",
      "demo: step    1",
      "demo: step    3",
      "demo: hero gone    true",
      "demo: done, quitting",
      "demo: OnQuit",
      "demo: OnDispose",
      "client: ran ",
  };
  size_t from = 0;
  for (const std::string& line : lines) {
    size_t at = run.output.find(line, from);
    EXPECT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << run.output;
    if (at != std::string::npos) from = at;
  }
  EXPECT_FALSE(run.Has("[Error]")) << run.output;
  EXPECT_FALSE(run.Has("[Exception]")) << run.output;
  EXPECT_FALSE(run.Has("not verified")) << run.output;
  // The worker state and the pooled coroutine report on the main thread.
  EXPECT_TRUE(run.Has("demo: worker sum    5050")) << run.output;
  EXPECT_TRUE(run.Has("demo: pooled sum    42    main    false")) << run.output;
  // The carousels turn a few frames after they are set up.
  EXPECT_TRUE(run.Has("demo: carousels turned    1    45")) << run.output;
  // The battle map's view and the world map editor from the scripts.
  EXPECT_TRUE(run.Has("demo: map view at 200,7 lock 3; world map 2 nodes, 1 city, 1 path, node 0 at 10")) << run.output;
  // The scripts quit by themselves, before the frame limit. Unpaced frames go on
  // while the worker state and the pooled run finish on their threads, so how many
  // run before the quit depends on the machine, not on the scripts.
  size_t at = run.At("client: ran ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(std::stoi(run.output.substr(at + 12)), 600) << run.output;
  // Warnings reach the day's log file.
  ASSERT_TRUE(fs::is_directory(dir_ / "data" / "ulog"));
  bool logged = false;
  for (const auto& entry : fs::directory_iterator(dir_ / "data" / "ulog")) {
    logged = logged || (entry.path().extension() == ".log" && fs::file_size(entry.path()) > 0);
  }
  EXPECT_TRUE(logged);

  // The persisted setting survives into the next run.
  Outcome again = RunClient("--data " + Data() + Key() + " --dt 0.02 --fast --frames 600");
  EXPECT_TRUE(again.Has("demo: run    2")) << again.output;
}

TEST_F(ClientTest, TamperedDownloadIsRefusedAndTheBuiltInCopyRuns) {
  PackDemo(/*builtin=*/true);
  // The entry script's downloaded copy gains a byte after signing.
  fs::path entry = dir_ / "data" / "crc" / ScriptKey("entry");
  ASSERT_TRUE(fs::is_regular_file(entry));
  std::ofstream(entry, std::ios::binary | std::ios::app) << 'x';
  Outcome run = RunClient("--data " + Data() + " --builtin " + Builtin() + Key() + " --dt 0.02 --fast --frames 600");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("crc/" + ScriptKey("entry") + " refused: its digest does not match the signed manifest"))
      << run.output;
  EXPECT_TRUE(run.Has("demo: done, quitting")) << run.output;
}

// Without a key, downloads used to run unverified. Now they do not run, and the
// built-in copy does, unless unsigned scripts are allowed for development.
TEST_F(ClientTest, WithoutAKeyDownloadsRunOnlyWhenUnsignedOnesAreAllowed) {
  struct Case {
    const char* name;
    bool builtin;  // the demo also packed as built-in scripts
    std::string args;
    int exitCode;
    std::vector<std::string> has;
    std::vector<std::string> hasNot;
  };
  const std::string refused = "do not run without a script signing key";
  const std::string unverified = "downloaded scripts are not verified";
  const Case cases[] = {
      {"refused, built-in copy runs", true, "", 0, {refused, "demo: done, quitting"}, {unverified}},
      {"refused, nothing built in", false, "", 1, {refused, "cannot open entry"}, {unverified, "demo: entry"}},
      {"allowed for development", false, " --allow-unsigned-scripts", 0, {unverified, "demo: done, quitting"},
       {refused}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "data");
    fs::remove_all(dir_ / "builtin");
    PackDemo(c.builtin);
    std::string args = "--data " + Data() + c.args + " --dt 0.02 --fast --frames 600";
    if (c.builtin) args += " --builtin " + Builtin();
    Outcome run = RunClient(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    for (const std::string& text : c.has) EXPECT_TRUE(run.Has(text)) << text << "\n" << run.output;
    for (const std::string& text : c.hasNot) EXPECT_FALSE(run.Has(text)) << text << "\n" << run.output;
  }
}

// The demo plays a click from its bundled package at start-up; --audio-out keeps
// what the run played.
TEST_F(ClientTest, AudioOutWritesWhatTheDemoPlayed) {
  PackDemo();
  fs::create_directories(Builtin());
  Outcome packed = Execute(std::string(ORLITH_PACK_PATH) + " package " + ORLITH_DEMO_ASSETS_DIR + "/demo_sfx " +
                           Builtin() + "/demo_sfx.respk --version 1");
  ASSERT_EQ(packed.exitCode, 0) << packed.output;
  const fs::path wav = dir_ / "run.wav";
  Outcome run = RunClient("--data " + Data() + " --builtin " + Builtin() + Key() +
                          " --dt 0.02 --fast --frames 100 --audio-out " + wav.string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("demo: sound    1    True    true")) << run.output;
  EXPECT_FALSE(run.Has("[Error]")) << run.output;
  std::string bytes = orlith::test::ReadFile(wav);
  engine::Ref<engine::AudioClip> clip =
      engine::AudioClip::FromWav({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "run");
  ASSERT_TRUE(clip.Live()) << run.output;
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 48000);
  size_t at = run.At("client: ran ");
  ASSERT_NE(at, std::string::npos) << run.output;
  const int frames = std::stoi(run.output.substr(at + 12));
  EXPECT_NEAR(clip->samples(), frames * 960, 1) << "every frame's time, 20 ms at 48 kHz";
  float peak = 0;
  for (float v : clip->data()) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.5f) << "the click and its second play through the effect source";

  Outcome bad = RunClient("--data " + Data() + Key() + " --frames 1 --audio-out " + (dir_ / "no/such/dir.wav").string());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.Has("cannot create")) << bad.output;
}

TEST_F(ClientTest, FrameCountLimitsTheRun) {
  PackDemo();
  Outcome run = RunClient("--data " + Data() + Key() + " --dt 0.02 --fast --frames 10");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("demo: entry done")) << run.output;
  EXPECT_FALSE(run.Has("demo: done, quitting")) << run.output;
  EXPECT_TRUE(run.Has("demo: OnQuit")) << run.output;  // the client's own quit
  EXPECT_TRUE(run.Has("client: ran 10 frames")) << run.output;
  EXPECT_TRUE(fs::is_directory(dir_ / "data" / "cache"));
}

// Two scene objects whose app components log their quit notice, and the host's own
// callbacks: each line is Lua that runs only while the state does.
constexpr const char* kQuitListeners = R"(
  for _, name in ipairs({"first", "second"}) do
    local app = Engine.GameObject.Create(name):AddCmp("Orlith.LuaCmpApp")
    app.luaTable = { OnApplicationQuit = function(self) ULog("quit notice " .. name) end }
  end
  LUA_M.OnQuit = function() ULog("LUA_M.OnQuit") end
  LUA_M.OnDispose = function() ULog("LUA_M.OnDispose") end
  ULog("listening for quit")
)";

// The host used to dispose the state in its own quit notice, before the components
// made after it had theirs: their tables were never called.
TEST_F(ClientTest, QuitReachesEveryAppComponentWhileTheStateRuns) {
  PackEntry(kQuitListeners);
  Outcome run = RunClient("--data " + Data() + " --allow-unsigned-scripts --dt 0.02 --fast --frames 5");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The host hears quit first (it was made first), the components in the order they
  // were made, and only then does the host tell the scripts it goes.
  const std::vector<std::string> lines = {"listening for quit", "LUA_M.OnQuit", "quit notice first",
                                          "quit notice second", "LUA_M.OnDispose", "client: ran 5 frames"};
  size_t from = 0;
  for (const std::string& line : lines) {
    size_t at = run.output.find(line, from);
    EXPECT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << run.output;
    if (at != std::string::npos) from = at;
  }
  EXPECT_FALSE(run.Has("[Exception]")) << run.output;
}

// The first SIGINT or SIGTERM quits the run as running out of frames does. A main
// thread stuck in a script never gets back to the frame loop that reads it, and the
// client used to ignore every signal after that: the second one now ends it at once,
// with the shell's code for that signal.
TEST_F(ClientTest, SecondSignalEndsAStuckClientAtOnce) {
  const std::string spin = "ULog('spinning') while true do end";
  const std::string note = "client: quitting; a second signal ends the client at once";
  struct Case {
    const char* name;
    std::string entry;
    std::string ready;  // printed once the scripts run
    std::vector<int> signals;
    int exitCode;
    std::vector<std::string> has;
  };
  const Case cases[] = {
      {"one TERM quits as usual", kQuitListeners, "listening for quit", {SIGTERM}, 0,
       {note, "LUA_M.OnQuit", "quit notice second", "LUA_M.OnDispose", "client: ran "}},
      {"one INT quits as usual", kQuitListeners, "listening for quit", {SIGINT}, 0, {note, "LUA_M.OnDispose"}},
      {"stuck: TERM twice", spin, "spinning", {SIGTERM, SIGTERM}, 143, {note}},
      {"stuck: INT twice", spin, "spinning", {SIGINT, SIGINT}, 130, {note}},
      {"stuck: TERM then INT", spin, "spinning", {SIGTERM, SIGINT}, 130, {note}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "data");
    PackEntry(c.entry);
    // No frame limit: only a signal ends the run.
    ClientProcess client({"--data", Data(), "--allow-unsigned-scripts", "--dt", "0.02", "--fast"});
    ASSERT_TRUE(client.WaitFor(c.ready, 60)) << client.output();
    for (size_t i = 0; i < c.signals.size(); ++i) {
      client.Signal(c.signals[i]);
      // Two signals sent at once may merge into one: the next goes once this one was taken.
      if (i + 1 < c.signals.size()) {
        ASSERT_TRUE(client.WaitFor(note, 60)) << client.output();
      }
    }
    EXPECT_EQ(client.Wait(60), c.exitCode) << client.output();
    size_t from = 0;
    for (const std::string& line : c.has) {
      size_t at = client.output().find(line, from);
      EXPECT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << client.output();
      if (at != std::string::npos) from = at;
    }
  }
}

// A fixed delta is paced to wall time, so a real server sees the time the frames
// count; --fast drops the pacing.
TEST_F(ClientTest, FixedDeltasArePacedToWallTimeUnlessFast) {
  struct Case {
    std::string args;
    double atLeast, below;  // wall seconds of the run
  };
  const Case cases[] = {
      {" --dt 0.1 --frames 6", 0.5, 30},  // frames 2..6 are due 0.1 s apart
      {" --dt 2 --frames 6 --fast", 0, 5},
  };
  PackEntry("");  // an idle one: without an entry the run ends at once
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto start = std::chrono::steady_clock::now();
    Outcome run = RunClient("--data " + Data() + " --allow-unsigned-scripts" + c.args);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("client: ran 6 frames")) << run.output;
    EXPECT_GE(seconds, c.atLeast);
    EXPECT_LT(seconds, c.below);
  }
}

// The demo's session against the devserver: with --server-tls (trusting the server's
// own certificate through --ca) it logs in over TLS; without, it still runs, and says
// once that its login travels in the clear.
TEST_F(ClientTest, ServerTlsPutsTheScriptsSessionOnTls) {
  PackDemo();
  net::TestCertificate certificate;
  struct Case {
    const char* listener;
    std::string flags;
    int plainWarnings;
  };
  const Case cases[] = {
      {"tls", " --server-tls --ca " + certificate.certificate, 0},
      {"tcp", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listener);
    const fs::path config = dir_ / (std::string(c.listener) + ".json");
    std::ofstream(config) << R"({"listen": {")" << c.listener << R"(": 0}, "handlers": ")" << ORLITH_DEMO_SERVER_DIR
                          << R"(", "tls": {"certificate": ")" << certificate.certificate << R"(", "privateKey": ")"
                          << certificate.key << R"("}, "zones": [{"name": "game", "userKey": "uid"}]})";
    orlith::devserver::testing::DevserverProcess devserver;
    std::string error;
    ASSERT_TRUE(devserver.Start(config, 1, error)) << error;
    Outcome run = Execute("DEMO_SERVER=127.0.0.1:" + std::to_string(devserver.Port(c.listener)) + " " +
                          ORLITH_CLIENT_PATH + " --data " + Data() + Key() + " --dt 0.02 --frames 1500" + c.flags);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("demo: session    logged out")) << run.output;
    EXPECT_TRUE(run.Has("demo: session echo    0")) << run.output;
    int warnings = 0;
    for (size_t at = run.At("the login goes to the server without TLS"); at != std::string::npos;
         at = run.output.find("the login goes to the server without TLS", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, c.plainWarnings) << run.output;
  }
}

// An entry script that never loads leaves nothing to run: the client used to go on
// and exit 0. It stops after the frame that tried it and exits 1 with the reason on
// standard error. One that loads and then fails keeps the host running, as before.
TEST_F(ClientTest, EntryThatNeverLoadsEndsTheRunWithItsReason) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string args;
    int exitCode;
    std::string stderrHas;
  };
  const std::string notLoaded = "client: the entry script did not load: ";
  const Case cases[] = {
      {"missing", [] {}, "", 1, notLoaded + "cannot open entry: No such file or directory"},
      {"refused",
       [this] {
         PackEntry("ULog('entry ran')", /*sign=*/true);
         std::ofstream(dir_ / "data" / "crc" / ScriptKey("entry"), std::ios::binary | std::ios::app) << 'x';
       },
       Key(), 1, notLoaded + "cannot open entry: No such file or directory"},
      {"does not compile", [this] { PackEntry("local x = = 1"); }, " --allow-unsigned-scripts", 1,
       notLoaded + "entry:1: unexpected symbol near '='"},
      {"fails while it runs", [this] { PackEntry("error('entry broke')"); }, " --allow-unsigned-scripts", 0,
       "entry broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "data");
    c.prepare();
    // Standard error alone.
    Outcome run = Execute("{ " + std::string(ORLITH_CLIENT_PATH) + " --data " + Data() + c.args +
                          " --dt 0.02 --fast --frames 600 2>&1 >/dev/null; }");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_TRUE(run.Has(c.stderrHas)) << run.output;
    EXPECT_FALSE(run.Has("entry ran")) << run.output;
    EXPECT_TRUE(run.Has(c.exitCode == 0 ? "client: ran 600 frames" : "client: ran 2 frames")) << run.output;
    EXPECT_EQ(run.Has(notLoaded), c.exitCode != 0) << run.output;
  }
}

// The game's start-up as the client runs it: "E2022" holds at the entry's first line,
// the battle map and the toolkit's classes are bound, and a script function handed to
// a toolkit event list runs through the delegate factory's bridge.
constexpr const char* kGameBindings = R"(
print("entry: E2022 " .. tostring(E2022))
local map = Engine.GameObject.Create("Battle"):AddComponent("BU_Map")
local units = BU_Map.InitCombatUnits(map)
units[3 * map.height + 2] = 4
print(string.format("entry: map %dx%d cells %d unit %d same %s", map.width, map.height, units.length,
  map.combatUnits[3 * map.height + 2], tostring(rawequal(units, map.combatUnits))))
local go = Engine.GameObject.Create("Texts")
local label = go:AddComponent("Label")
label.text = "hello"
print("entry: label " .. tostring(label) .. " " .. label.text)
local popup = go:AddComponent("PopupList")
local fired = 0
local id = Toolkit.EventList.Add(popup.onChange, function() fired = fired + 1 end)
Toolkit.EventList.Execute(popup.onChange)
Toolkit.EventList.Remove(popup.onChange, id)
Toolkit.EventList.Execute(popup.onChange)
print("entry: event list fired " .. fired .. ", left " .. Toolkit.EventList.Count(popup.onChange))
)";

TEST_F(ClientTest, GameBindingsReachTheEntryScript) {
  PackEntry(kGameBindings);
  Outcome run = RunClient("--data " + Data() + " --allow-unsigned-scripts --fast --dt 0.0166667 --frames 3");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> printed;
  for (size_t at = run.output.find("entry: "); at != std::string::npos; at = run.output.find("entry: ", at + 1)) {
    printed.push_back(run.output.substr(at, run.output.find('\n', at) - at));
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"entry: E2022 true", "entry: map 57x13 cells 741 unit 4 same true",
                                               "entry: label Texts (Toolkit.Label) hello",
                                               "entry: event list fired 1, left 0"}))
      << run.output;
}

TEST_F(ClientTest, StartUpFailuresExitNonZeroWithAMessage) {
  std::ofstream(dir_ / "file") << "x";
  std::ofstream(dir_ / "bad.pub") << "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--data " + (dir_ / "file").string() + " --frames 1 --dt 0.02", "is not a folder"},
      {"--data " + Data() + " --builtin " + (dir_ / "missing").string() + " --frames 1",
       "Directory does not exist"},
      {"--data " + Data() + " --script-key " + (dir_ / "bad.pub").string() + " --frames 1",
       "is no Ed25519 public key"},
      {"--data " + Data() + " --script-key " + (dir_ / "missing.pub").string() + " --frames 1",
       "File does not exist"},
      {"--frames 1", "--data is required"},
      {"--data " + Data() + " --fast --frames 1", "--fast requires --dt"},
      {"--data " + Data() + " --ca " + (dir_ / "file").string() + " --frames 1", "--ca requires --server-tls"},
      {"--data " + Data() + " --server-tls --ca " + (dir_ / "missing.pem").string() + " --frames 1",
       "File does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome run = RunClient(c.args);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has(c.message)) << run.output;
  }
}

// The demo's adapted screen from its bundled package, on a tall and on a wide
// screen with a notch of 20 pixels at the device's top: the script turns the screen
// at frame 7, and the frames before show the panels clear of the letterbox.
TEST_F(ClientTest, DemoAdaptsItsPanelsToTheScreenAndItsTurn) {
  PackDemo();
  fs::create_directories(Builtin());
  Outcome packed = Execute(std::string(ORLITH_PACK_PATH) + " package " + ORLITH_DEMO_ASSETS_DIR + "/demo_screen " +
                           Builtin() + "/demo_screen.respk --version 1");
  ASSERT_EQ(packed.exitCode, 0) << packed.output;
  struct Case {
    const char* screen;
    const char* turned;
    int width, height;
  };
  for (const Case& c : {Case{"216x468", "demo: screen turned to    3", 216, 468},
                        Case{"468x216", "demo: screen turned to    1", 468, 216}}) {
    SCOPED_TRACE(c.screen);
    const bool tall = c.height > c.width;
    const fs::path out = dir_ / (std::string("frames-") + c.screen);
    Outcome run = RunClient("--data " + Data() + " --builtin " + Builtin() + Key() +
                            " --dt 0.02 --fast --frames 40 --png-every 6 --png-dir " + out.string() + " --screen " +
                            c.screen + " --safe-area 0,0,0,20");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has(c.turned)) << run.output;
    EXPECT_FALSE(run.Has("[Error]")) << run.output;
    // The scripts' faces of the layout widgets: the title formatted through STRF,
    // the clamp's fields, the anchors' geometry and a panel's move reaching a method.
    EXPECT_TRUE(run.Has("demo: title    panels on screen")) << run.output;
    EXPECT_TRUE(run.Has("demo: clamp    1.5    true    Anchored")) << run.output;
    EXPECT_TRUE(run.Has(tall ? "demo: anchors    1    3.85" : "demo: anchors    1.21875    1")) << run.output;
    EXPECT_TRUE(run.Has("demo: panel moved    true")) << run.output;
    // Frame 6: laid out for the first orientation (still settling); the letterbox
    // (9% of the long side at 2.17:1) stays black, the middle is a panel.
    const std::string bytes = orlith::test::ReadFile(out / "frame-000006.png");
    engine::Ref<engine::Texture2D> frame = engine::Texture2D::Create(1, 1);
    ASSERT_TRUE(frame->LoadImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) << run.output;
    ASSERT_EQ(frame->width(), c.width);
    ASSERT_EQ(frame->height(), c.height);
    const std::vector<engine::Color32> px = frame->GetPixels32();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y * c.width + x)]; };
    const engine::Color32 edge = tall ? at(c.width / 2, 2) : at(2, c.height / 2);
    const engine::Color32 middle = at(c.width / 2, c.height / 2);
    EXPECT_EQ(edge.r + edge.g + edge.b, 0);
    EXPECT_GT(middle.r + middle.g + middle.b, 0);
    frame->DestroyImmediate();
  }
}

// Frames rasterised to PNG at the screen size, every Nth frame; an unwritable
// folder is said once and the run goes on.
TEST_F(ClientTest, WritesPngFramesEveryNthFrame) {
  const fs::path out = dir_ / "frames";
  PackEntry("");
  Outcome run = RunClient("--data " + Data() + " --allow-unsigned-scripts --dt 0.02 --fast --frames 6 --png-every 2" +
                          " --png-dir " + out.string() + " --screen 64x32");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (int n = 1; n <= 6; ++n) {
    const fs::path frame = out / ("frame-00000" + std::to_string(n) + ".png");
    EXPECT_EQ(fs::exists(frame), n % 2 == 0) << frame;
  }
  // The PNG header's size fields, big-endian at bytes 16..23.
  std::ifstream png(out / "frame-000004.png", std::ios::binary);
  std::vector<unsigned char> head(24);
  png.read(reinterpret_cast<char*>(head.data()), 24);
  ASSERT_TRUE(png) << run.output;
  EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
  auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  EXPECT_EQ(be32(16), 64);
  EXPECT_EQ(be32(20), 32);

  std::ofstream(dir_ / "blocked") << "x";
  Outcome blocked = RunClient("--data " + Data() + " --allow-unsigned-scripts --dt 0.02 --fast --frames 4" +
                              " --png-every 1 --png-dir " + (dir_ / "blocked").string());
  EXPECT_EQ(blocked.exitCode, 0) << blocked.output;
  size_t first = blocked.At("frame capture stops");
  ASSERT_NE(first, std::string::npos) << blocked.output;
  EXPECT_EQ(blocked.output.find("frame capture stops", first + 1), std::string::npos) << blocked.output;
  EXPECT_TRUE(blocked.Has("client: ran 4 frames")) << blocked.output;

  for (const char* bad : {" --screen 64", " --screen 0x10", " --png-every 2", " --png-every 0 --png-dir x",
                          " --safe-area 1,2,3", " --safe-area -1,0,0,0", " --screen 64x32 --safe-area 32,0,32,0"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(RunClient("--data " + Data() + " --frames 1" + bad).exitCode, 0);
  }
}

// The demo's rich graphics package: the entry script copies its template into the
// scene and walks the trail; the drawn frame equals the stored one pixel for pixel.
TEST_F(ClientTest, DrawsTheRichGraphicsTemplateOfAPackage) {
  PackDemoPackages({"rich_demo", "rich_tex", "rich_frame"});
  CopyDemoScripts({"rich.lua", "template.lua"});
  PackEntry("require('game.rich').Start()\n");
  Outcome run = RunDrawing("0.03125", 16, "64x64");
  EXPECT_TRUE(run.Has("demo: rich graphics    6")) << run.output;
  const FrameCase cases[] = {{"frame-000016.png", "rich_demo_frame.png", {}}};
  ExpectFrames(Frames(), 64, 64, cases);
}

// The demo's particle package: the entry script copies its emitter template (one
// still particle that spins, its texture through the template's asset hub) into
// the scene; with constant sources and no shape every frame is the same whatever
// the clock seeds, so the drawn frame equals the stored one pixel for pixel.
TEST_F(ClientTest, DrawsTheParticleEmitterTemplateOfAPackage) {
  PackDemoPackages({"particle_demo", "rich_tex"});
  CopyDemoScripts({"particle.lua", "template.lua"});
  PackEntry("require('game.particle').Start()\n");
  Outcome run = RunDrawing("0.03125", 16, "64x64");
  EXPECT_TRUE(run.Has("demo: particle emitter    emitter")) << run.output;
  const FrameCase cases[] = {{"frame-000004.png", "particle_demo_frame-000004.png", {}},
                             {"frame-000016.png", "particle_demo_frame-000016.png", {}}};
  ExpectFrames(Frames(), 64, 64, cases);
}

// The demo's effect widgets package: the entry script lays out the multi texture's
// units, points the copy at it, fills the script widget with two quads, keys and
// plays the cloth (its texture through the "mRes" link) and plays the emitter.
// Under --seed the emitter's random draws repeat run to run, so each
// frame equals its stored one pixel for pixel.
TEST_F(ClientTest, DrawsTheEffectWidgetsFromScriptsUnderASeed) {
  PackDemoPackages({"effects_demo", "rich_tex"});
  orlith::test::WriteFile(dir_ / "src" / "Rect.lua", orlith::test::ReadFile(fs::path(ORLITH_DEMO_DIR) / "Rect.lua"));
  CopyDemoScripts({"effects.lua", "template.lua"});
  PackEntry("require('game.effects').Start()\n");
  Outcome run = RunDrawing("0.05", 12, "128x64", 6, " --seed 7");
  EXPECT_TRUE(run.Has("demo: effect widgets    3    true    true    mark")) << run.output;
  const FrameCase cases[] = {{"frame-000006.png", "effects_demo_frame-000006.png", {}},
                             {"frame-000012.png", "effects_demo_frame-000012.png", {}}};
  ExpectFrames(Frames(), 128, 64, cases);
}

// The demo's carousels, set up by its script on a toolkit panel: the ring's nearest
// square on top of its neighbours and largest, the drag view's back child at half
// brightness and lower; then both turned. Each frame equals its stored one.
TEST_F(ClientTest, DrawsTheCarouselsFromScripts) {
  CopyDemoScripts({"carousel.lua"});
  PackEntry("require('game.carousel').Start()\n");
  Outcome run = RunDrawing("0.03125", 8, "128x64");
  EXPECT_TRUE(run.Has("demo: carousels    6    4")) << run.output;
  EXPECT_TRUE(run.Has("demo: carousels turned    1    45")) << run.output;
  using engine::Color32;
  const FrameCase cases[] = {
      {"frame-000004.png", "carousels_front.png",
       {{{32, 23}, Color32(255, 0, 0, 255)},        // the front square, red, drawn over its neighbours
        {{22, 27}, Color32(255, 0, 0, 255)},        // where it overlaps magenta
        {{41, 27}, Color32(255, 0, 0, 255)},        // and yellow
        {{32, 43}, Color32(0, 255, 255, 255)},      // the back square, cyan, smallest
        {{96, 33}, Color32(255, 255, 255, 255)},    // the drag view's front child at full brightness
        {{72, 31}, Color32(191, 191, 191, 255)},    // a side child at three quarters
        {{96, 22}, Color32(128, 128, 128, 255)}}},  // the back child, below the front one, at half
      {"frame-000008.png", "carousels_turned.png",
       {{{32, 23}, Color32(255, 255, 0, 255)},      // one item on: yellow in front
        {{22, 27}, Color32(255, 255, 0, 255)},      // over red
        {{82, 25}, Color32(223, 223, 223, 255)},    // 45 degrees: two children at 7/8 brightness
        {{82, 23}, Color32(159, 159, 159, 255)}}},  // and two behind at 5/8
  };
  ExpectFrames(Frames(), 128, 64, cases);
}

// The battle's overview strip, set up by the demo's script filling a battle map: the
// frame the client draws is the one the game's own strip test draws, pixel for pixel.
TEST_F(ClientTest, DrawsTheBattleStripFromScripts) {
  CopyDemoScripts({"battle_strip.lua"});
  PackEntry("require('game.battle_strip').Start()\n");
  Outcome run = RunDrawing("0.02", 4, "64x40", 2);
  EXPECT_TRUE(run.Has("demo: battle strip    18    2")) << run.output;
  const FrameCase cases[] = {{"frame-000004.png", "../../game/fixtures/map_strategy.png", {}}};
  ExpectFrames(Frames(), 64, 40, cases);
}

// The demo's wrap view of 10,000 rows, five in view, filled from its script by the
// colour of each data row: at the top, after a jump half-way down, and after a glide
// from a written velocity, the pool's eight objects showing other rows each time.
TEST_F(ClientTest, RecyclesTheRowsOfAWrapViewFromScripts) {
  orlith::test::WriteFile(dir_ / "src" / "Rect.lua", orlith::test::ReadFile(fs::path(ORLITH_DEMO_DIR) / "Rect.lua"));
  CopyDemoScripts({"rows.lua"});
  PackEntry("require('game.rows').Start()\n");
  // The demo's frame time: the same line is checked in the demo's log.
  Outcome run = RunDrawing("0.02", 18, "192x64");
  EXPECT_TRUE(run.Has("demo: 10000 rows in a pool of 8: row 0 in item 0, after the jump row 4997 in item 5, after "
                      "the glide row 5001 in item 1"))
      << run.output;
  using engine::Color32;
  const Color32 red(255, 0, 0, 255), orange(255, 128, 0, 255), green(0, 255, 0, 255), cyan(0, 255, 255, 255),
      magenta(255, 0, 255, 255), black(0, 0, 0, 255);
  // The top row in view, the next, and a gap between rows or a point outside the clip.
  const FrameCase cases[] = {
      {"frame-000003.png", "rows_filled.png", {{{160, 56}, red}, {{160, 44}, orange}, {{160, 50}, black}}},
      {"frame-000006.png", "rows_jumped.png", {{{160, 59}, magenta}, {{160, 50}, red}, {{160, 63}, black}}},
      {"frame-000017.png", "rows_glided.png", {{{160, 59}, green}, {{160, 50}, cyan}, {{135, 50}, black}}},
  };
  ExpectFrames(Frames(), 192, 64, cases);
}

// A widget wrap table connected to a script through its holder properties: rows 20,
// 40 and 30 high, 4 apart, in a 100 x 60 hard-clipping panel, then scrolled 50.
constexpr const char* kWrapTable = R"(
local root = Engine.GameObject.Create("Table")
root.transform.localPosition = Vector3.New(52, 32, 0)
local panel = root:AddComponent("Toolkit.Panel")
panel.clipping = 1
panel.baseClipRegion = Vector4.New(0, 0, 100, 60)
local scroll = root:AddComponent("Toolkit.ScrollView")
local rows = Engine.GameObject.Create("rows")
rows.transform:SetParent(root.transform, false)
local tbl = rows:AddComponent("NUIWrapTable")
local row = Engine.GameObject.Create("row")
row:SetActive(false)
row:AddComponent("Toolkit.TextureWidget")
local heights = { [0] = 20, 40, 30 }
local hues = { Color.New(1, 0, 0, 1), Color.New(0, 1, 0, 1), Color.New(0, 0, 1, 1), Color.New(1, 1, 0, 1) }
local owner = rows:AddComponent("LuaCmp")
owner.luaTable = { OnWrapGridInitItem = function(_, item, index)
  local widget = item:GetComponent("Toolkit.TextureWidget")
  widget.width = 80
  widget.height = heights[index] or 20
  widget.color = hues[index % #hues + 1]
  return true
end }
tbl.itemPrefab = row
tbl.padding = Vector2.New(0, 4)
tbl.luaCmp = owner
local function Frames(n) for _ = 1, n do coroutine.step() end end
coroutine.start(function()
  Frames(1)
  tbl.realCount = 10
  Frames(4)
  ULog("demo: table shows " .. tbl.viewEnd .. " rows, items " .. #tbl.items + 1)
  scroll:MoveRelative(Vector3.New(0, 50, 0))
  Frames(4)
  ULog("demo: scrolled, the window ends at " .. tbl.viewEnd)
end)
)";

TEST_F(ClientTest, AWrapTableOfRowsFilledFromAScript) {
  orlith::test::WriteFile(dir_ / "src" / "Rect.lua", orlith::test::ReadFile(fs::path(ORLITH_DEMO_DIR) / "Rect.lua"));
  PackEntry(kWrapTable);
  Outcome run = RunDrawing("0.02", 12, "104x64");
  EXPECT_TRUE(run.Has("demo: table shows 2 rows, items 2")) << run.output;
  EXPECT_TRUE(run.Has("demo: scrolled, the window ends at 4")) << run.output;
  EXPECT_FALSE(run.Has("[Error]")) << run.output;
  using engine::Color32;
  const Color32 red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), yellow(255, 255, 0, 255),
      black(0, 0, 0, 255);
  // Rows 0 and 1 under the top (62 down to 42, then from 38), then rows 1, 2 and 3.
  const FrameCase cases[] = {
      {"frame-000005.png", "table_rows.png", {{{52, 52}, red}, {{52, 40}, black}, {{52, 30}, green}}},
      {"frame-000010.png", "table_scrolled.png", {{{52, 55}, green}, {{52, 30}, blue}, {{52, 5}, yellow}}},
  };
  ExpectFrames(Frames(), 104, 64, cases);
}

// Four coloured cells, 16 units wide, in a hard-clipping panel that shows two of
// them; a scroll rect on the panel moves the strip along x from the script.
constexpr const char* kScrollCells = R"(
local root = Engine.GameObject.Create("Scroll")
local panel = root:AddComponent("Toolkit.Panel")
panel.clipping = 1
panel.baseClipRegion = Vector4.New(32, 16, 32, 16)
local content = Engine.GameObject.Create("content")
content.transform:SetParent(root.transform, false)
local strip = content:AddComponent("Toolkit.Widget")
strip.width = 64
strip.height = 16
strip.pivot = 6
-- A pivot change keeps the corners and moves the transform: place it after.
content.transform.localPosition = Vector3.New(16, 8, 0)
local colors = { Color.New(1, 0, 0, 1), Color.New(0, 1, 0, 1), Color.New(0, 0, 1, 1), Color.New(1, 1, 0, 1) }
for i, color in ipairs(colors) do
  local cell = Engine.GameObject.Create("cell" .. i)
  cell.transform:SetParent(content.transform, false)
  cell.transform.localPosition = Vector3.New(16 * i - 8, 8, 0)
  local widget = cell:AddComponent("Toolkit.TextureWidget")
  widget.width = 16
  widget.height = 16
  widget.color = color
end
local sr = root:AddComponent("NUIScrollRect")
sr.vertical = false
sr.Content = strip
sr:UpdateRect()
ULog("scroll: view", tostring(sr.ViewRect), "content", tostring(sr.ContentRect))
for _, call in ipairs({ function() sr:ScrollNormalized("half", 0 / 0, 0) end,
                        function() sr:ScrollTo(Vector3.New(1, 2, 3), 0) end,
                        function() sr.velocity = 5 end }) do
  ULog("scroll: refused", select(2, pcall(call)))
end
local function Report(what)
  ULog("scroll: " .. what, Engine.Time.frameCount, string.format("%.3f", sr.HorizontalNormalizedPosition))
end
local function Frames(n) for _ = 1, n do coroutine.step() end end
coroutine.start(function()
  Frames(1)
  Report("at rest")
  sr:ScrollNormalized(0.5, 0 / 0, 0)
  Report("half")
  Frames(1)
  sr:ScrollNormalized(1, 0 / 0, 0.25)
  Frames(3)
  Report("moving")
  Frames(30)
  Report("at the end")
  sr.velocity = Vector2.New(-400, 0)
  for _ = 1, 12 do Frames(1) Report("flung") end
end)
)";

TEST_F(ClientTest, ScrollsClippedCellsFromScripts) {
  orlith::test::WriteFile(dir_ / "src" / "Rect.lua", orlith::test::ReadFile(fs::path(ORLITH_DEMO_DIR) / "Rect.lua"));
  PackEntry(kScrollCells);
  Outcome run = RunDrawing("0.03125", 50, "64x32");
  // The frame number in a line is the frame after the one drawn in that state.
  for (const char* line : {
           "scroll: view    (x:16.00, y:8.00, width:32.00, height:16.00)    content    (x:16.00, y:8.00, width:64.00",
           "scroll: refused    number expected, got string", "scroll: refused    Vector2 expected, got Vector3",
           "scroll: refused    Vector2 expected, got number",
           "scroll: at rest    3    0.000",  // the refused calls moved nothing
           "scroll: half    3    0.500",     // smooth time 0: at once, NaN leaves y
           "scroll: moving    7    0.585", "scroll: at the end    37    0.996",
           "scroll: flung    39    1.512",  // past the end by half a cell, then back
           "scroll: flung    49    1.007"}) {
    EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
  }
  using engine::Color32;
  const Color32 red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), yellow(255, 255, 0, 255),
      black(0, 0, 0, 255);
  const FrameCase cases[] = {
      {"frame-000002.png", "scroll_rest.png",
       {{{20, 16}, red}, {{40, 16}, green}, {{56, 16}, black}}},  // blue lies outside the clip
      {"frame-000003.png", "scroll_half.png", {{{20, 16}, green}, {{40, 16}, blue}, {{8, 16}, black}}},
      {"frame-000006.png", "scroll_moving.png", {{{20, 16}, green}, {{36, 16}, blue}, {{46, 16}, yellow}}},
      {"frame-000038.png", "scroll_flung.png", {{{20, 16}, yellow}, {{40, 16}, black}}},  // the view past the end
  };
  ExpectFrames(Frames(), 64, 32, cases);
}

// A texture bent through five points and a repeat row's counts, driven from the
// entry script over stepped frames: the fifth point walks down one step a frame.
constexpr const char* kMeshTexture = R"(
local root = Engine.GameObject.Create("Mesh")
root.transform.localPosition = Vector3.New(32, 32, 0)
root:AddComponent("Toolkit.Panel")
local go = Engine.GameObject.Create("bent")
go.transform:SetParent(root.transform, false)
local bent = go:AddComponent("Orlith.NUIMeshTexture")
bent.width = 48
bent.height = 48
bent:LoadSync("rich_tex")
bent:SetPoint(1, Vector2.New(-24, 24))
bent:SetPoint(2, Vector2.New(0, -14))
bent:AddNewPoiint()
bent:SetPoint(3, Vector2.New(0, 14))
bent:AddNewPoiint()
bent:SetPoint(4, Vector2.New(24, 24))
ULog("mesh: points", bent.pointCount, tostring(bent:GetPoint(3)))
local counter = Engine.GameObject.Create("row")
counter.transform:SetParent(root.transform, false)
local row = counter:AddComponent("Orlith.NUIRepeat")
row.TotalCount = 4
coroutine.start(function()
  for step = 1, 8 do
    coroutine.step()
    bent:SetPoint(4, Vector2.New(24, 24 - step * 4))
    row.Count = step
  end
  ULog("mesh: walked", tostring(bent:GetPoint(4)), row.Count, row.TotalCount)
end)
)";

TEST_F(ClientTest, BendsAMeshTextureAndCountsARepeatRowFromTheEntryScript) {
  PackDemoPackages({"rich_tex"});
  PackEntry(kMeshTexture);
  Outcome run = RunDrawing("0.02", 10, "64x64", 5);
  EXPECT_TRUE(run.Has("mesh: points    5    (0.00, 14.00)")) << run.output;
  // Count stays within the total.
  EXPECT_TRUE(run.Has("mesh: walked    (24.00, -8.00)    4    4")) << run.output;
  const FrameCase cases[] = {{"frame-000005.png", "mesh_texture_step5.png", {}},
                             {"frame-000010.png", "mesh_texture_step10.png", {}}};
  ExpectFrames(Frames(), 64, 64, cases);
}

// A scene of the test package "win_scene" (a canvas holding the window root with its
// half-dark backdrop, and a message box whose buttons are 50 wide) and three windows
// opened by name from packages of their own: two opaque general ones that overlap
// and a float on top. Then a box of three buttons, answered through the box.
constexpr const char* kWindows = R"(
require("game.template").Copy("Windows", "win_scene")
Win.onEvent = function(win, hook)
  if hook == "OnOpen" then ULog("windows: open", win.name, Engine.Time.frameCount) end
end
local function Frames(n) for _ = 1, n do coroutine.step() end end
coroutine.start(function()
  Frames(1)
  for _, name in ipairs({ "win_a", "win_b", "win_float" }) do
    Win.Open(name)
    Frames(1)
  end
  Frames(5)
  MsgBox.Show("", "A|B|C", function(i) ULog("windows: answered", i, Engine.Time.frameCount) end, false)
  Frames(14)
  ULog("windows: box shows", MsgBox.Instance.ButtonCount)
  MsgBox.Instance:HandleClick(2)
end)
)";

// Drawn at 320 x 180 the three buttons fit the box's 192 wide text row (0.6 of the
// width) in one row; at 180 x 320 (0.8: 144) they take two rows, two and one. Under
// the box the backdrop lies between the general windows: the lower one (red) shows
// dimmed where it sticks out, the float (yellow) above all.
TEST_F(ClientTest, DrawsWindowsAndAMessageBoxFromScripts) {
  PackBuiltin(fs::path(ORLITH_APPS_FIXTURES) / "windows", {"win_scene", "win_a", "win_b", "win_float"});
  CopyDemoScripts({"template.lua"});
  PackEntry(kWindows);
  using engine::Color32;
  const Color32 red(217, 51, 51, 255), dimRed(108, 25, 25, 255), blue(51, 89, 217, 255), yellow(230, 204, 51, 255),
      green(51, 178, 76, 255), panel(230, 230, 230, 255), black(0, 0, 0, 255);
  struct Case {
    const char* screen;
    int width, height;
    std::vector<FrameCase> frames;
  };
  const Case cases[] = {
      {"320x180", 320, 180,
       {{"frame-000010.png", "windows_wide.png",
         {{{100, 120}, dimRed}, {{200, 60}, blue}, {{180, 140}, yellow}, {{20, 20}, black}}},
        {"frame-000024.png", "windows_wide_box.png",
         {{{100, 88}, green}, {{160, 88}, green}, {{220, 88}, green}, {{72, 88}, panel}, {{200, 40}, blue}}},
        // The box hid 0.3 s after the answer: the windows as before.
        {"frame-000044.png", "windows_wide.png", {}}}},
      {"180x320", 180, 320,
       {{"frame-000010.png", "windows_tall.png", {{{30, 190}, dimRed}, {{150, 110}, blue}, {{130, 210}, yellow}}},
        {"frame-000024.png", "windows_tall_box.png",
         {{{60, 175}, green}, {{120, 175}, green}, {{60, 145}, green}, {{120, 145}, panel}}},
        {"frame-000044.png", "windows_tall.png", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    Outcome run = RunDrawing("0.02", 44, c.screen);
    for (const char* line : {"windows: open    win_a    5", "windows: open    win_b    6",
                             "windows: open    win_float    7", "windows: box shows    3",
                             "windows: answered    2    25"}) {
      EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
    }
    ExpectFrames(Frames(), c.width, c.height, c.frames);
  }
}

TEST_F(ClientTest, DebugConsoleAnswersOnStandardInput) {
  // The client's own console object, with idle scripts: open it, then list it.
  PackEntry("");
  Outcome run = Execute("printf 'click 打开\\nshow\\nprint(1)\\n' | " + std::string(ORLITH_CLIENT_PATH) +
                        " --data " + Data() + " --allow-unsigned-scripts --dt 0.02 --fast --frames 300" +
                        " --debug-console stdin");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("clicked button \"打开\"")) << run.output;
  EXPECT_TRUE(run.Has("tab \"控制台\" on")) << run.output;
  EXPECT_TRUE(run.Has("toggle \"保持最新\" on")) << run.output;
  EXPECT_TRUE(run.Has("commands: click LABEL, row N, show")) << run.output;  // no script text
  EXPECT_LT(run.At("clicked button"), run.At("tab \"控制台\"")) << run.output;

  EXPECT_NE(RunClient("--data " + Data() + " --frames 1 --debug-console nowhere").exitCode, 0);
}

// The widget loaders from an entry script through the client: the widget functions
// in each argument form on a bundled texture, the loader's members, and an avatar
// downloaded from a loopback server, read over stepped frames.
constexpr const char* kLoaders = R"(
local root = Engine.GameObject.Create("root")
root:AddComponent("Toolkit.Panel")
local function Widget(name)
  local go = Engine.GameObject.Create(name)
  go.transform:SetParent(root.transform, false)
  local w = go:AddComponent("Toolkit.TextureWidget")
  w.width = 16
  w.height = 16
  return w
end
local w = Widget("pic")
local function Flags(l)
  return table.concat({tostring(l.async), tostring(l.showDefault), tostring(l.showLoading), tostring(l.smoothly)}, " ")
end
for _, call in ipairs({
  function() return w:LoadAsync("rich_tex") end,
  function() return w:LoadAsync("rich_tex", true) end,
  function() return w:LoadAsync("rich_tex", true, false) end,
  function() return w:LoadAsync("rich_tex", false, false, false) end,
  function() return w:LoadSync("rich_tex") end,
  function() return w:LoadSync("rich_tex", true) end}) do
  ULog("loader: flags", Flags(call()))
end
local l = w:LoadSync("rich_tex")
ULog("loader: members", l.assetName, tostring(l.isDone), l.process, tostring(l.target == w), w.texture.name)
w:UnLoad()
ULog("loader: unloaded", tostring(l.asset), tostring(w:LoadAsync("")))
local av = Widget("avatar")
local a = av:LoadAvatar(URL)
ULog("avatar: start", tostring(a.isDone), a.process, tostring(a.isAlive), tostring(a.uiTexture == av))
coroutine.start(function()
  while not a.isDone do coroutine.step() end
  ULog("avatar: done", a.process, tostring(a.texture ~= nil), tostring(av.mainTexture == a.texture), tostring(a.isAlive))
  av:UnLoadAvatar()
  ULog("avatar: unloaded", tostring(av.mainTexture), tostring(a.isAlive))
end)
)";

TEST_F(ClientTest, WidgetLoadersFromTheEntryScript) {
  PackDemoPackages({"rich_tex"});
  engine::Ref<engine::Texture2D> picture = engine::Texture2D::Create(3, 2);
  const std::vector<uint8_t> png = picture->EncodeToPNG();
  picture->DestroyImmediate();
  engine::test::RawHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(png.size()) +
                                     "\r\nConnection: close\r\n\r\n" + std::string(png.begin(), png.end()));
  PackEntry("URL = '" + server.Url("/me.png") + "'\n" + kLoaders);
  Outcome run = RunClient("--data " + Data() + " --builtin " + Builtin() +
                          " --allow-unsigned-scripts --dt 0.03125 --fast --frames 4000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const char* line : {
           "loader: flags    true false true true", "loader: flags    true true true true",
           "loader: flags    true true false true", "loader: flags    true false false false",
           "loader: flags    false false false false", "loader: flags    false true false false",
           "loader: members    rich_tex    true    1    true    rich_tex", "loader: unloaded    nil    nil",
           "avatar: start    false    0    true    true", "avatar: done    1    true    true    true",
           "avatar: unloaded    nil    false"}) {
    EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
  }
  EXPECT_FALSE(run.Has("[Error]")) << run.output;
}

}  // namespace

namespace {

// The recycling grid driven by a script table: a soft-clipped panel of 20 x 50 (the
// default softness of 4), rows of 10 coloured by their data, scrolled 130, then rows
// 14 and 15 removed smoothly: rows 13 .. 17 show data 13, 16 .. 19 in their cells.
constexpr const char* kRecyclingGrid = R"(
local root = Engine.GameObject.Create("Grid")
root.transform.localPosition = Vector3.New(12, 27, 0)
local panel = root:AddComponent("Toolkit.Panel")
panel.clipping = 2
panel.baseClipRegion = Vector4.New(0, 0, 20, 50)
local scroll = root:AddComponent("Toolkit.ScrollView")
scroll.restrictWithinPanel = false
local rows = Engine.GameObject.Create("rows")
rows.transform:SetParent(root.transform, false)
local grid = rows:AddComponent("NUIWrapGridOld")
local cell = Engine.GameObject.Create("cell")
cell:SetActive(false)
cell:AddComponent("Toolkit.TextureWidget")
local data = {}
for i = 0, 29 do data[i] = i end
local owner = rows:AddComponent("LuaCmp")
owner.luaTable = { OnWrapGridInitItem = function(_, item, row)
  local widget = item:GetComponent("Toolkit.TextureWidget")
  local k = data[row] % 10
  widget.width = 18
  widget.height = 8
  widget.color = Color.New(0.1 + 0.09 * k, 1 - 0.08 * k, row % 2 == 1 and 0.9 or 0.2, 1)
  return true
end }
grid.gridWidth = 20
grid.gridHeight = 10
grid.orginAlign = NUIWrapGridOld.Align.Head
grid.addItemWaitTime = -1
grid.itemPrefab = cell
grid.luaCmp = owner
local function Frames(n) for _ = 1, n do coroutine.step() end end
coroutine.start(function()
  Frames(1)
  grid.realCount = 30
  Frames(3)
  scroll:MoveRelative(Vector3.New(0, 130, 0))
  Frames(3)
  ULog("demo: grid window ends at " .. grid.viewEnd)
  table.remove(data, 15)
  table.remove(data, 14)
  for i = 14, 27 do data[i] = i + 2 end
  grid.animateSmoothly = true
  grid:Remove(14, 2)
  Frames(40)
  ULog("demo: removed, " .. grid.realCount .. " rows")
end)
)";

TEST_F(ClientTest, ARecyclingGridDrivenByAScriptRemovesRowsSmoothly) {
  orlith::test::WriteFile(dir_ / "src" / "Rect.lua", orlith::test::ReadFile(fs::path(ORLITH_DEMO_DIR) / "Rect.lua"));
  PackEntry(kRecyclingGrid);
  Outcome run = RunDrawing("0.015625", 52, "24x54");
  EXPECT_TRUE(run.Has("demo: grid window ends at 19")) << run.output;
  EXPECT_TRUE(run.Has("demo: removed, 28 rows")) << run.output;
  using engine::Color32;
  const FrameCase cases[] = {{"frame-000050.png", "grid_removed_client.png",
                              {{{12, 46}, Color32(94, 194, 230, 255)}, {{12, 28}, Color32(186, 112, 230, 255)}}}};
  ExpectFrames(Frames(), 24, 54, cases);
}

// The widget fade and move started from a script: a red square hides over 0.5 s
// and ends switched off, a green one moves in from its out place 16 to the right.
// Every second frame is written; the middle one and the last equal their stored ones.
constexpr const char* kFadeAndMove = R"(
local root = Engine.GameObject.Create("Tweens")
root:AddComponent("Toolkit.Panel")
local function Square(name, x, color)
  local go = Engine.GameObject.Create(name)
  go.transform:SetParent(root.transform, false)
  go.transform.localPosition = Vector3.New(x, 16, 0)
  local widget = go:AddComponent("Toolkit.TextureWidget")
  widget.width = 16
  widget.height = 16
  widget.color = color
  return go
end
local fading = Square("fading", 12, Color.New(1, 0, 0, 1))
local moving = Square("moving", 52, Color.New(0, 1, 0, 1))
local move = moving:AddComponent("TweenMove")
move.inPos = Vector3.New(36, 16, 0)
move.outPos = Vector3.New(52, 16, 0)
TweenFade.Begin(fading, false, 0.5, 0)
TweenMove.Begin(moving, true, 0.5, 0)
local function Frames(n) for _ = 1, n do coroutine.step() end end
coroutine.start(function()
  Frames(6)
  ULog("demo: tweens done, fading shown " .. tostring(fading.activeSelf) .. ", moving at " ..
    moving.transform.localPosition.x)
end)
)";

TEST_F(ClientTest, FadesAndMovesWidgetsFromAScriptEverySecondFrame) {
  PackEntry(kFadeAndMove);
  Outcome run = RunClient("--data " + Data() + " --allow-unsigned-scripts --dt 0.125 --fast --frames 8" +
                          " --png-every 2 --png-dir " + Frames().string() + " --screen 64x32");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(run.Has("[Error]")) << run.output;
  EXPECT_FALSE(run.Has("[Exception]")) << run.output;
  EXPECT_TRUE(run.Has("demo: tweens done, fading shown false, moving at 36")) << run.output;
  EXPECT_FALSE(fs::exists(Frames() / "frame-000003.png"));
  using engine::Color32;
  const Color32 green(0, 255, 0, 255), black(0, 0, 0, 255);
  const FrameCase cases[] = {
      {"frame-000004.png", "tweens_midway.png", {{{50, 16}, green}, {{30, 16}, black}}},
      {"frame-000008.png", "tweens_done.png", {{{12, 16}, black}, {{36, 16}, green}, {{50, 16}, black}}},
  };
  ExpectFrames(Frames(), 64, 32, cases);
}

}  // namespace
