#include "platform/script/loader.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace script {

namespace {

std::mutex gCurrentMutex;
Loader* gCurrent = nullptr;
std::unique_ptr<Loader> gOwned;  // the loader the class owns, if any

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

std::string_view DropLuaExtension(std::string_view name) {
  constexpr std::string_view kExt = ".lua";
  if (name.size() > kExt.size() && name.substr(name.size() - kExt.size()) == kExt) {
    name.remove_suffix(kExt.size());
  }
  return name;
}

}  // namespace

Loader::Loader() {
  std::lock_guard lock(gCurrentMutex);
  gCurrent = this;
}

Loader::~Loader() {
  std::lock_guard lock(gCurrentMutex);
  if (gCurrent == this) gCurrent = nullptr;
}

Loader& Loader::Current() {
  {
    std::lock_guard lock(gCurrentMutex);
    if (gCurrent) return *gCurrent;
  }
  return Install(std::make_unique<Loader>());
}

Loader& Loader::Install(std::unique_ptr<Loader> loader) {
  std::unique_ptr<Loader> previous;
  Loader* installed = loader.get();
  {
    std::lock_guard lock(gCurrentMutex);
    previous = std::move(gOwned);
    gOwned = std::move(loader);
    gCurrent = installed;
  }
  // The old owned loader's destructor takes the lock; it is no longer current.
  if (previous.get() == installed) previous.release();
  return *installed;
}

std::vector<std::string> Loader::SearchPaths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

void Loader::AddSearchPath(std::string_view pattern) {
  std::string p = ReplaceAll(std::string(pattern), "\\", "/");
  if (p.empty()) return;
  std::lock_guard lock(mutex_);
  for (const std::string& existing : paths_) {
    if (existing == p) return;
  }
  paths_.push_back(std::move(p));
}

void Loader::ClearSearchPaths() {
  std::lock_guard lock(mutex_);
  paths_.clear();
}

std::optional<std::string> Loader::FindFile(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::path direct(name);
  if (direct.is_absolute() && std::filesystem::is_regular_file(direct, ec)) return std::string(name);
  for (const std::string& pattern : SearchPaths()) {
    std::string candidate = ReplaceAll(pattern, "?", name);
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> Loader::ReadFile(std::string_view name) {
  std::optional<std::string> path = FindFile(DropLuaExtension(name));
  if (!path) return std::nullopt;
  return ReadWholeFile(*path);
}

std::string Loader::FindFileError(std::string_view name) {
  std::string text;
  std::string stem(DropLuaExtension(name));
  for (const std::string& pattern : SearchPaths()) {
    text += "\n\tno file '";
    text += ReplaceAll(pattern, "?", stem);
    text += '\'';
  }
  return text;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

}  // namespace script
