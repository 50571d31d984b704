#include "temp_dir.h"

#include <unistd.h>

#include <system_error>

namespace kavir::testing {

namespace {

// The program's folder, made at its first use and removed at the program's
// end by the destructor of this static object. A death test's child leaves
// by _exit and so does not remove the folder its parent still uses.
struct ProgramFolder {
  fs::path path;
  ProgramFolder() : path(fs::temp_directory_path() / ("kavir_test_" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~ProgramFolder() { remove_tree(path); }
};

const fs::path& program_folder() {
  static const ProgramFolder folder;
  return folder.path;
}

}  // namespace

void remove_tree(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(p, ec))) return;
  // Rights first, from the top down, so that every folder can be entered and
  // emptied; links are not followed.
  if (fs::is_directory(fs::symlink_status(p, ec))) {
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::end(it);
         it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(p, ec);
}

fs::path temp_dir(const std::string& tag) {
  const fs::path d = program_folder() / tag;
  remove_tree(d);
  fs::create_directories(d);
  return d;
}

TempDir::TempDir() {
  static int serial = 0;
  path = temp_dir("dir" + std::to_string(++serial));
}

TempDir::~TempDir() {
  remove_tree(path);
}

}  // namespace kavir::testing
