// apps/pack/commands.h
#pragma once
// The packer's subcommands; main.cpp parses the command line and calls one of these.
// Each returns the process exit code and prints its own errors to stderr.

#include <cstdint>
#include <string>

namespace orlith::pack {

struct PackageOptions {
  std::string src;   // folder of files to pack
  std::string out;   // "<name>.respk"
  int32_t version = 0;
  std::string tree;  // when set, the asset tree file to add the new package to
};

// pack package SRC OUT.respk --version N [--tree FILE]
int RunPackage(const PackageOptions& options);
// pack list FILE
int RunList(const std::string& file);
// Adds (or replaces) the record of a finished package in an asset tree file.
int AddToAssetTree(const std::string& treeFile, const std::string& packageFile);

struct ScriptsOptions {
  std::string src;      // folder of Lua sources
  std::string data;     // data folder; scripts land in DATA/crc/
  std::string builtin;  // optional built-in resource folder; scripts land in BUILTIN/Lua/
  std::string signKey;  // optional private key (PEM) that signs the manifest
};

// pack scripts SRC DATA [--builtin DIR] [--sign KEY]
int RunScripts(const ScriptsOptions& options);

}  // namespace orlith::pack
