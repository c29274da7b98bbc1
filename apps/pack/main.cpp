// apps/pack/main.cpp
// The packer: asset packages and packed script folders.

#include <CLI/CLI.hpp>

#include "apps/pack/commands.h"
#include "audio/soe_set.h"
#include "game/ui/ui_atlas.h"

// Parsing fills the locals that the options are bound to, and the exit code of the chosen command
// becomes that of the process.
int main(int argc, char** argv) {
  CLI::App app{"Packs asset packages and script folders."};
  app.require_subcommand(1);
  // Kinds that the layers above the engine add to packages.
  orlith::RegisterSoeSetKind();
  // Registration has to come before the commands below, which work with the kinds of package
  // entries.
  orlith::RegisterUIAtlasKind();

  orlith::pack::PackageOptions package;
  CLI::App* packageCmd = app.add_subcommand("package", "Pack a folder of files into an asset package.");
  packageCmd->add_option("SRC", package.src, "Folder of files to pack")->required()->check(CLI::ExistingDirectory);
  packageCmd->add_option("OUT", package.out, "Package file to write (<name>.respk)")->required();
  packageCmd->add_option("--version", package.version, "Package version written into the trailer")->required();
  packageCmd->add_option("--tree", package.tree, "Asset tree file that gets the package's record");

  std::string listFile;
  CLI::App* listCmd = app.add_subcommand("list", "Print a package's manifest and trailer.");
  // There is no ExistingFile check here: RunList reports a file it cannot read and returns 1.
  listCmd->add_option("FILE", listFile, "Package file")->required();

  orlith::pack::ScriptsOptions scripts;
  CLI::App* scriptsCmd = app.add_subcommand("scripts", "Pack a folder of Lua sources into a data folder.");
  scriptsCmd->add_option("SRC", scripts.src, "Folder of Lua sources")->required()->check(CLI::ExistingDirectory);
  scriptsCmd->add_option("DATA", scripts.data, "Data folder (scripts go to DATA/crc/)")->required();
  scriptsCmd->add_option("--builtin", scripts.builtin, "Built-in resource folder (scripts go to DIR/Lua/)");
  scriptsCmd->add_option("--sign", scripts.signKey, "Ed25519 private key (PEM) that signs the manifest")
      ->check(CLI::ExistingFile);

  // The macro returns from main when parsing throws, for bad arguments as well as for --help, so
  // no command runs then.
  CLI11_PARSE(app, argc, argv);

  if (*packageCmd) {
    int rc = orlith::pack::RunPackage(package);
    // The tree is touched only after the package was written and read back, so a failed pack adds
    // no record. For OUT "ui.respk" the record is named "ui".
    if (rc == 0 && !package.tree.empty()) rc = orlith::pack::AddToAssetTree(package.tree, package.out);
    return rc;
  }
  if (*listCmd) return orlith::pack::RunList(listFile);
  // require_subcommand(1) lets exactly one subcommand through, so with the other two ruled out
  // this one is scripts.
  return orlith::pack::RunScripts(scripts);
}
