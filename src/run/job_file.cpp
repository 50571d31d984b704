#include "run/job_file.h"

#include <string>

#include "run/fnme.h"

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

}  // namespace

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
  if (result != 0)
    io.platform.console.message("cannot create the " + std::string(what) + " " + shown + ": " +
                                why + std::string(after));
  return result;
}

}  // namespace kavir
