#include "run/job_file.h"

#include <string>

#include "run/fnme.h"
#include "run/own_file.h"

namespace kavir {
namespace {

// The name to show when none could be built: the name field as it stands,
// behind the job's directory when the field carries none of its own (the job
// name "jobs/" is then shown whole), or "" for an empty name.
std::string unbuilt_name(const Text120& DIRNAME, const Text120& NAME) {
  const std::string_view name = NAME.trimmed();
  std::string shown(name);
  bool has_dir = false;
  for (char c : name) has_dir = has_dir || is_dir_separator(c);
  if (!has_dir) shown = std::string(DIRNAME.trimmed()) + shown;
  return shown.empty() ? std::string("\"\"") : shown;
}

// Tells that the file cannot be created: the run's failure note for a file
// that carries the return code, else a message on the console.
void tell_not_created(Io& io, int unit, const std::string& text, const std::string& file,
                      const std::string& why) {
  if (carries_return_code(unit))
    io.note({text, file, 0, why});
  else
    io.platform.console.message(text);
}

// The text in double quotes. Built by appending: a literal put before a
// temporary string makes GCC 12 at -O3 warn of an overlapping copy that
// cannot happen.
std::string quoted(std::string_view text) {
  std::string q = "\"";
  q.append(text).append("\"");
  return q;
}

}  // namespace

std::string why_unbuilt(const Text120& DIRNAME, const Text120& NAME) {
  const std::string_view name = NAME.trimmed();
  if (name.empty()) return "the name is blank";
  if (is_dir_separator(name.back())) return quoted(name) + " ends with a directory separator";
  return quoted(name) + " is too long for a file name of " + std::to_string(Text120::kLength) +
         " characters in " +
         (DIRNAME.blank() ? std::string("the current directory") : quoted(DIRNAME.trimmed()));
}

int check_job_file(Io& io, int unit, const Text120& DIRNAME, const Text120& NAME,
                   std::string_view extension, std::string_view what) {
  Text120 dir = DIRNAME, name = NAME;
  int built = 0;
  FNME(dir, name, extension, built);
  if (built != 0) return 0;
  const std::string file(name.trimmed());
  const ExistingFile old = existing_file(io.platform.disk, file);
  if (old.foreign.empty()) return 0;
  tell_not_created(io, unit,
                   "cannot create the " + std::string(what) + " " + file + ": " + old.foreign, file,
                   old.foreign);
  return -unit;
}

int create_job_file(Io& io, int unit, Text120& DIRNAME, Text120& NAME, std::string_view extension,
                    std::string_view what, std::string_view after) {
  int built = 0;
  FNME(DIRNAME, NAME, extension, built);
  std::string shown, why;
  int result = 0;
  if (built != 0) {
    shown = unbuilt_name(DIRNAME, NAME);
    why = "no file name can be built";
    result = -1;
  } else if (!io.create(unit, NAME, &why)) {
    shown = std::string(NAME.trimmed());
    if (why.empty()) why = "unknown reason";
    result = -unit;
  }
  if (result == 0) {
    io.out_what[unit] = std::string(what);
    return 0;
  }
  const std::string text =
      "cannot create the " + std::string(what) + " " + shown + ": " + why + std::string(after);
  tell_not_created(io, unit, text, result == -1 ? std::string() : shown,
                   result == -1 ? std::string() : why);
  return result;
}

}  // namespace kavir
