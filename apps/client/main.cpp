// The headless client: sets up the data folders and the player, brings up the
// game's start-up component (which starts the script host on the data folder's
// scripts) and runs frames for a count, until the scripts ask to quit, or until
// interrupted. A fixed delta is paced to wall time unless --fast; --server-tls puts
// every game-server session the scripts make on TLS. Script output and errors go to
// the console; warnings and errors also go to the daily log files under DATA/ulog/.
// --png-every N --png-dir DIR rasterises every Nth frame to DIR/frame-NNNNNN.png at
// the --screen size; --safe-area L,B,R,T takes that many pixels off the screen's left,
// bottom, right and top as unsafe borders (a notch). --debug-console stdin|PORT puts a debug console on an object
// of the client's and takes its commands (debug/console_link.h) from standard input
// or from one connection on 127.0.0.1:PORT (0 picks one; the port is printed).
// --seed N seeds the engine's shared random stream and the particle emitters' own
// ones, so runs that draw random particles give the same frames each time.
// --audio-out FILE.wav writes what the run played (48 kHz stereo,
// 16-bit PCM; playable up to its last whole second even if the run is killed).
// An entry script that never loads (missing, refused, not compiling) ends the run
// with exit code 1 and the reason on standard error. The first SIGINT or SIGTERM
// quits the run; a second ends the process at once (exit 130 or 143).
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <fmt/core.h>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/log_rec.h"
#include "debug/console_link.h"
#include "debug/debug_cmp.h"
#include "debug/debug_types.h"
#include "session/server.h"
#include "game/game_main.h"
#include "game/game_startup.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "ui/graphics/ui_particle_data.h"
#include "widgets/effects/particle.h"
#include "platform/engine/application.h"
#include "platform/engine/audio/audio_mixer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/random.h"
#include "platform/engine/player.h"
#include "platform/engine/thread_pool.h"
#include "platform/engine/render/png_frames.h"
#include "platform/engine/screen.h"

namespace {

// SIGINT and SIGTERM taken so far. The first asks the frame loop to quit as usual
// (the scripts hear quit, the host tears down); a main thread stuck in a script
// never gets back to that check, so the second ends the process at once, with the
// shell's code for death by that signal.
std::atomic<int> gSignals{0};
static_assert(std::atomic<int>::is_always_lock_free, "touched in a signal handler");

void OnSignal(int signal) {
  if (gSignals.fetch_add(1) > 0) _exit(128 + signal);
  const int savedErrno = errno;
  static constexpr char kNote[] = "client: quitting; a second signal ends the client at once\n";
  if (write(STDERR_FILENO, kNote, sizeof kNote - 1) < 0) {
    // Nothing to be done about a closed standard error here.
  }
  errno = savedErrno;
}

// Makes sure `path` is a folder, creating it when absent. False with a message on failure.
bool EnsureFolder(const std::filesystem::path& path, std::string_view what) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  if (std::filesystem::exists(path, ec)) {
    fmt::print(stderr, "client: {} folder {} is not a folder\n", what, path.string());
    return false;
  }
  std::filesystem::create_directories(path, ec);
  if (ec) {
    fmt::print(stderr, "client: cannot create {} folder {}: {}\n", what, path.string(), ec.message());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Headless game client: runs the game's scripts on a data folder."};
  app.footer(
      "Exit codes: 0 when the run ends; 1 when the entry script never loads (missing, refused or not\n"
      "compiling; the reason on standard error). The first SIGINT or SIGTERM quits the run as its end\n"
      "would; a second one ends the client at once (130 or 143).");
  std::string data;
  std::string builtin;
  std::string scriptKey;
  int64_t frames = 0;
  double dt = 0;
  bool fast = false;
  bool serverTls = false;
  std::string caFile;
  double fps = 60;
  std::string level = "info";
  app.add_option("--data", data, "Data folder (persistent data, downloaded scripts in crc/; created when absent)")
      ->required();
  app.add_option("--builtin", builtin, "Built-in resource folder (read-only; built-in scripts in Lua/)")
      ->check(CLI::ExistingDirectory);
  app.add_option("--script-key", scriptKey,
                 "Ed25519 public key (PEM) of the signed script manifest: downloaded scripts run only when "
                 "the manifest it signed lists them")
      ->check(CLI::ExistingFile);
  bool allowUnsigned = false;
  app.add_flag("--allow-unsigned-scripts", allowUnsigned,
               "Development: without --script-key, run downloaded scripts unverified (otherwise they do not run "
               "and the built-in copies are used)");
  app.add_option("--frames", frames, "Frames to run; 0 runs until the scripts quit")->check(CLI::NonNegativeNumber);
  auto* dtOption = app.add_option("--dt", dt,
                                  "Fixed frame delta in seconds; each frame is paced to that much wall time, so a "
                                  "real server and the frame clock agree")
                       ->check(CLI::NonNegativeNumber);
  app.add_flag("--fast", fast,
               "With --dt: run frames unpaced, as fast as they can; network time-outs then run in frame time")
      ->needs(dtOption);
  app.add_option("--fps", fps, "Real-time frame rate when --dt is not given")->check(CLI::PositiveNumber);
  auto* tlsFlag = app.add_flag("--server-tls", serverTls,
                               "Every game-server session the scripts configure runs over TLS, the server's "
                               "certificate checked against the system's trusted roots");
  app.add_option("--ca", caFile, "With --server-tls: PEM file of the certificates to trust instead")
      ->check(CLI::ExistingFile)
      ->needs(tlsFlag);
  app.add_option("--log-level", level, "Console log level")
      ->check(CLI::IsMember({"off", "error", "warning", "info"}));
  int32_t pngEvery = 0;
  std::string pngDir;
  std::string screen;
  std::string debugConsole;
  auto* pngEveryOption =
      app.add_option("--png-every", pngEvery, "Rasterise every Nth frame to a PNG file")->check(CLI::PositiveNumber);
  auto* pngDirOption = app.add_option("--png-dir", pngDir, "With --png-every: folder of the frame-NNNNNN.png files");
  pngEveryOption->needs(pngDirOption);
  pngDirOption->needs(pngEveryOption);
  app.add_option("--screen", screen, "Screen size in pixels, WIDTHxHEIGHT (default 1280x720)")
      ->check([](const std::string& text) -> std::string {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 1 || h < 1 ||
            w > 16384 || h > 16384) {
          return "expected WIDTHxHEIGHT, each 1..16384";
        }
        return {};
      });
  std::string safeArea;
  app.add_option("--safe-area", safeArea, "Unsafe borders in pixels, LEFT,BOTTOM,RIGHT,TOP (default none)")
      ->check([](const std::string& text) -> std::string {
        int l = -1, b = -1, r = -1, t = -1;
        char extra = 0;
        if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &l, &b, &r, &t, &extra) != 4 || l < 0 || b < 0 || r < 0 ||
            t < 0 || l > 16384 || b > 16384 || r > 16384 || t > 16384) {
          return "expected LEFT,BOTTOM,RIGHT,TOP, each 0..16384";
        }
        return {};
      });
  app.add_option("--debug-console", debugConsole, "Debug console commands from stdin or 127.0.0.1:PORT")
      ->check([](const std::string& text) -> std::string {
        if (text == "stdin") return {};
        int port = -1;
        char extra = 0;
        if (std::sscanf(text.c_str(), "%d%c", &port, &extra) != 1 || port < 0 || port > 65535) {
          return "expected stdin or a port 0..65535";
        }
        return {};
      });
  std::string audioOut;
  app.add_option("--audio-out", audioOut, "Write the mixed audio of the run to this WAV file");
  std::optional<int32_t> seed;
  app.add_option("--seed", seed, "Seed of the random streams (engine and particle emitters), for repeatable runs");
  CLI11_PARSE(app, argc, argv);

  const std::map<std::string, engine::Log::Level> levels = {
      {"off", engine::Log::Level::Off},
      {"error", engine::Log::Level::Error},
      {"warning", engine::Log::Level::Warning},
      {"info", engine::Log::Level::Info}};
  engine::Log::SetConsoleLevel(levels.at(level));

  std::filesystem::path dataPath = std::filesystem::absolute(data);
  if (!EnsureFolder(dataPath, "data") || !EnsureFolder(dataPath / "cache", "cache")) return 1;
  engine::Application::set_persistentDataPath(dataPath.string());
  engine::Application::set_temporaryCachePath((dataPath / "cache").string());
  if (!builtin.empty()) {
    engine::Application::set_streamingAssetsPath(std::filesystem::absolute(builtin).string());
  }
  // A key that does not load would refuse every downloaded script: say so now.
  if (!scriptKey.empty() && !orlith::LuaFileLoader::SetPublicKeyFile(scriptKey)) {
    fmt::print(stderr, "client: {} is no Ed25519 public key\n", scriptKey);
    return 1;
  }
  orlith::LuaFileLoader::AllowUnsignedScripts(allowUnsigned);

  // Before the start-up component exists, so the scripts' sessions are made with it.
  if (serverTls) {
    net::ClientSettings settings = orlith::Server::DefaultClientSettings();
    settings.tls = true;
    settings.caFile = caFile;
    orlith::Server::SetDefaultClientSettings(std::move(settings));
  }

  if (seed) {
    engine::Random::InitState(*seed);
    orlith::particle::SeedOwnRandom(*seed);
    orlith::NUIParticle::SeedRandom(*seed);
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  engine::Player player;
  if (!screen.empty()) {
    int w = 0, h = 0;
    std::sscanf(screen.c_str(), "%dx%d", &w, &h);
    engine::Screen::SetSize(w, h);
  }
  if (!safeArea.empty()) {
    int l = 0, b = 0, r = 0, t = 0;
    std::sscanf(safeArea.c_str(), "%d,%d,%d,%d", &l, &b, &r, &t);
    const int w = engine::Screen::width(), h = engine::Screen::height();
    if (l + r >= w || b + t >= h) {
      fmt::print(stderr, "client: --safe-area {} leaves nothing of the {}x{} screen\n", safeArea, w, h);
      return 1;
    }
    engine::Screen::set_safeArea(engine::Rect(static_cast<float>(l), static_cast<float>(b),
                                              static_cast<float>(w - l - r), static_cast<float>(h - b - t)));
  }
  // Declared after the player so it goes first.
  std::optional<engine::PngFrameWriter> pngFrames;
  if (pngEvery > 0) {
    pngFrames.emplace(std::filesystem::absolute(pngDir), pngEvery);
    pngFrames->Start(player);
  }
  if (!audioOut.empty()) {
    std::string error;
    auto wav = engine::WavFileAudioOutput::Open(std::filesystem::absolute(audioOut).string(), &error);
    if (!wav) {
      fmt::print(stderr, "client: {}\n", error);
      return 1;
    }
    engine::AudioMixer::SetOutput(std::move(wav));
  }
  try {
    orlith::LogRec::Start();
  } catch (const std::exception& e) {
    fmt::print(stderr, "client: log files are not written: {}\n", e.what());
  }
  orlith::InstallGame();
  orlith::EnsureDebugTypes();
  engine::GameObject::Create("Main")->AddComponent<orlith::GameMain>();
  // Declared after the player so it closes first.
  std::unique_ptr<orlith::ConsoleLink> consoleLink;
  if (!debugConsole.empty()) {
    engine::GameObject::Create("DebugConsole")->AddComponent<orlith::DebugCmp>();
    consoleLink = debugConsole == "stdin" ? orlith::ConsoleLink::Stdin()
                                          : orlith::ConsoleLink::Listen(static_cast<uint16_t>(std::stoi(debugConsole)));
    if (!consoleLink) return 1;
    if (debugConsole != "stdin") fmt::print("listening debug-console 127.0.0.1:{}\n", consoleLink->port());
    std::fflush(stdout);
    // After the frame's GUI passes, so commands see what was just laid out.
    player.AddStageHook(engine::Player::Stage::EndOfFrame, [&consoleLink] { consoleLink->Apply(); });
  }

  // An entry script that never loaded leaves nothing to run: the run ends after the
  // frame that tried it, and the exit code tells.
  std::string entryLoadError;
  auto stop = [&entryLoadError] {
    if (const orlith::LuaManager* host = orlith::LuaManager::Instance()) entryLoadError = host->entryLoadError();
    return gSignals.load() != 0 || engine::Application::quitRequested() || !entryLoadError.empty();
  };
  int64_t ran = 0;
  if (dt > 0) {
    // Frame n is due n deltas after the start: a late frame is caught up by the next
    // ones instead of stretching the frame clock behind the wall clock.
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
    auto due = Clock::now();
    while ((frames == 0 || ran < frames) && !stop()) {
      if (ran > 0 && !fast) {
        due += period;
        std::this_thread::sleep_until(due);
      }
      player.Step(static_cast<float>(dt));
      ++ran;
    }
    player.Quit();
  } else {
    ran = player.RunRealTime(fps, frames > 0 ? frames : -1, stop);
  }
  // Pooled work still queued (a worker state's run, a pooled coroutine) finishes now,
  // while everything it reaches is alive: left to the pool's own end at exit, it ran
  // after the statics it uses were gone.
  engine::ThreadPool::Shared().Shutdown();
  consoleLink.reset();
  engine::AudioMixer::CloseOutput();
  engine::Log::Info(fmt::format("client: ran {} frames", ran));
  orlith::LogRec::Stop();
  if (!entryLoadError.empty()) {
    fmt::print(stderr, "client: the entry script did not load: {}\n", entryLoadError);
    return 1;
  }
  return 0;
}
