// platform/script/loader.h
#pragma once
// The script loader: where the layer gets the bytes of every script it runs by name
// (run-file, `require`, worker scripts). There is one class-wide current loader;
// constructing any loader makes it current, replacing the previous one, and each
// loader keeps its own search-path list. Creating a state moves the entries of its
// Lua package path into the current loader's list and empties the Lua-side path, so
// install the loader before creating states.
//
// Any thread that runs a state may read through the current loader, so the list is
// locked. Subclasses override ReadFile and FindFileError.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace script {

class Loader {
 public:
  Loader();
  virtual ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // The current loader. When none was constructed (or the current one was
  // destroyed), a plain Loader owned by the class.
  static Loader& Current();
  // Makes loader current and gives its ownership to the class (a previous owned
  // loader is destroyed). Returns the installed loader.
  static Loader& Install(std::unique_ptr<Loader> loader);

  // Search patterns such as "/data/lua/?.lua"; "?" stands for the name.
  std::vector<std::string> SearchPaths() const;
  // Adds a pattern at the end; backslashes become "/"; a duplicate is ignored.
  void AddSearchPath(std::string_view pattern);
  void ClearSearchPaths();

  // The first existing file for name, trying each pattern in order; an absolute
  // name that exists is itself the answer. Empty when none.
  std::optional<std::string> FindFile(std::string_view name) const;

  // The bytes of the script called name ("ui/main", "entry" or "entry.lua"), or
  // none. The plain loader drops a ".lua" ending and reads FindFile's file whole.
  virtual std::optional<std::string> ReadFile(std::string_view name);
  // The text put after "cannot open {0}: No such file or directory" and into the
  // `require` failure: one "\n\tno file '...'" per search path, "?" replaced.
  virtual std::string FindFileError(std::string_view name);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
};

// Reads a whole file; none when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace script
