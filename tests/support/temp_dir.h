// Temporary folders for tests that use the machine's disk. All of them lie
// below one folder of the test program's own (its process id in the name),
// which is removed with everything in it when the program ends.
#pragma once

#include <filesystem>
#include <string>

namespace kavir::testing {

namespace fs = std::filesystem;

// An empty folder named tag below the program's folder (emptied when it is
// there already); it stays until the program ends, for inspection.
fs::path temp_dir(const std::string& tag);

// A folder of its own below the program's folder, removed with everything in
// it (read-only parts too) when the object goes.
struct TempDir {
  fs::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The full name of a file in the folder.
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Removes a tree, giving the owner back the rights to every folder in it
// first (a test may have made one read-only); errors are ignored.
void remove_tree(const fs::path& p);

}  // namespace kavir::testing
