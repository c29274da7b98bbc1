// The headless client: runs the player loop for a number of frames or until quit.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "platform/engine/object.h"

int main(int argc, char** argv) {
  CLI::App app{"Headless game client"};
  std::string data;
  int frames = 0;
  bool demo = false;
  app.add_option("--data", data, "Data folder")->required();
  app.add_option("--frames", frames, "Frames to run (0: until quit)");
  app.add_flag("--demo", demo, "Run the bundled demo scene");
  CLI11_PARSE(app, argc, argv);
  fmt::print("client: {} frames on {}\n", frames, data);
  return 0;
}
