// What the machine's disk (real_disk.cpp) needs from the operating system,
// one implementation for POSIX systems (os_files_posix.cpp) and one for
// Windows (os_files_win32.cpp): process ids, a file created new, the flush
// to the disk, and the locks.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "run/platform.h"

namespace kavir::os {

// The platform's line end for every file the program writes.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

// The process id that names this process's temporary files.
long process_id();

// True when no process of the id is alive (its temporary files are stale).
bool process_gone(long pid);

// What tells the file at path from every other one while it exists (device
// and inode, or volume and file index); "" when it cannot be known.
std::string file_identity(const std::string& path);

// Writes every buffered byte of the file to the disk.
bool sync_file(FILE* f);

// A temporary file created new, for writing: never through a link or into a
// file that something else put at its name (such a thing is removed first;
// unlinking a link leaves the file it points to alone).
FILE* create_new(const std::string& path);

// The exclusive lock of the file at path, waiting while another process
// holds it (wait is called before each wait). The lock taken is that of the
// file at path when it is granted: a file replaced meanwhile is let go and
// the new one locked. Null (and a reason) when the file cannot be opened or
// locked.
std::unique_ptr<HeldLock> lock_path(const std::string& path, const std::function<void()>& wait,
                                    std::string* error);

// The exclusive lock of the file being written through f under the name
// temp, which stays with the file when it is renamed and after f is closed.
// Null (and a reason) when it cannot be taken.
std::unique_ptr<HeldLock> lock_written(FILE* f, const std::string& temp, std::string* error);

}  // namespace kavir::os
