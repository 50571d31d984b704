#include "ccx/write_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "ccx/import_error.h"

namespace kavir::ccx {

const char* line_end() {
#ifdef _WIN32
  return "\r\n";
#else
  return "\n";
#endif
}

namespace {

std::filesystem::path temp_name(const std::filesystem::path& p) {
  std::filesystem::path t = p;
  t += ".kavir-ccx-tmp";
  return t;
}

// Writes and flushes one file; false with the reason on any failure.
bool write_one(const std::filesystem::path& path, const std::vector<std::string>& lines,
               std::string& reason) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  const char* eol = line_end();
  const size_t eol_len = std::strlen(eol);
  bool ok = true;
  for (const std::string& l : lines) {
    if (std::fwrite(l.data(), 1, l.size(), f) != l.size() ||
        std::fwrite(eol, 1, eol_len, f) != eol_len) {
      ok = false;
      break;
    }
  }
  if (ok && std::fflush(f) != 0) ok = false;
  if (!ok) reason = std::strerror(errno);
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  return ok;
}

void remove_quietly(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

}  // namespace

void write_all_or_nothing(const std::vector<OutFile>& files) {
  std::vector<std::filesystem::path> written;
  for (const OutFile& f : files) {
    const std::filesystem::path tmp = temp_name(f.path);
    std::string reason;
    if (!write_one(tmp, f.lines, reason)) {
      remove_quietly(tmp);
      for (const auto& w : written) remove_quietly(w);
      throw ImportError("cannot write " + f.path.string() + ": " + reason);
    }
    written.push_back(tmp);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    std::error_code ec;
    std::filesystem::rename(written[i], files[i].path, ec);
    if (ec) {
      for (size_t j = i; j < files.size(); ++j) remove_quietly(written[j]);
      throw ImportError("cannot replace " + files[i].path.string() + ": " + ec.message());
    }
  }
}

}  // namespace kavir::ccx
