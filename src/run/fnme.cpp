#include "run/fnme.h"

#include <string>

namespace kavir {

void FNME(Text120& DIRNAME, Text120& FILENAME, std::string_view extension, int& RESULT) {
  RESULT = 0;
  // The extension: its characters before the first blank, at most three.
  std::string ext;
  for (char c : extension) {
    if (c == ' ' || ext.size() == 3) break;
    ext.push_back(c);
  }
  // The name loses every blank. The directory keeps the blanks inside it (a
  // directory may be named "run 1"); only the padding of the field after it
  // is blank.
  std::string N;
  for (char c : FILENAME.all())
    if (c != ' ') N.push_back(c);
  const std::string D(DIRNAME.trimmed());
  if (N.empty()) {
    RESULT = -1;
    return;
  }
  size_t b = 0;  // position after the last separator
  for (size_t i = 0; i < N.size(); ++i)
    if (is_dir_separator(N[i])) b = i + 1;
  if (b == N.size()) {
    RESULT = -1;
    return;
  }
  std::string name = N.substr(b);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  std::string full = D + name + "." + ext;
  // A name that does not fit the field is refused rather than cut: a cut name
  // would open or overwrite a different file.
  if (full.size() > static_cast<size_t>(Text120::kLength)) {
    RESULT = -1;
    return;
  }
  FILENAME.set(full);
}

namespace {

size_t name_start(std::string_view name) {
  size_t b = 0;
  for (size_t i = 0; i < name.size(); ++i)
    if (is_dir_separator(name[i])) b = i + 1;
  return b;
}

}  // namespace

std::string with_extension(std::string_view name, std::string_view ext) {
  const size_t b = name_start(name);
  const size_t dot = name.find('.', b);
  return std::string(name.substr(0, dot == std::string_view::npos ? name.size() : dot)) + "." +
         std::string(ext);
}

std::string base_name(std::string_view name) {
  std::string_view part = name.substr(name_start(name));
  const size_t dot = part.find('.');
  return std::string(part.substr(0, dot == std::string_view::npos ? part.size() : dot));
}

std::string directory_part(std::string_view name) {
  return std::string(name.substr(0, name_start(name)));
}

std::string file_part(std::string_view name) {
  return std::string(name.substr(name_start(name)));
}

std::string folder_of(std::string_view name) {
  std::string d = directory_part(name);
  const auto drive_root = [&d] { return d.size() == 3 && d[1] == ':'; };
  while (d.size() > 1 && is_dir_separator(d.back()) && !drive_root()) d.pop_back();
  return d;
}

std::string name_in(std::string_view folder, std::string_view name) {
#ifdef _WIN32
  constexpr char kSeparator = '\\';
#else
  constexpr char kSeparator = '/';
#endif
  std::string out(folder);
  if (!out.empty() && !is_dir_separator(out.back())) out += kSeparator;
  return out + std::string(name);
}

bool is_absolute_name(std::string_view name) {
  if (!name.empty() && is_dir_separator(name[0])) return true;
  const bool letter = name.size() >= 2 &&
                      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return letter && name[1] == ':';
}

std::string name_beside(std::string_view holder, std::string_view name) {
  if (is_absolute_name(name)) return std::string(name);
  return directory_part(holder) + std::string(name);
}

}  // namespace kavir
