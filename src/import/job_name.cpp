#include "import/job_name.h"

#include <cctype>

#include "run/fnme.h"

namespace kavir::importer {

std::string default_job_name(const std::string& job) {
  std::string name = job;
  for (char& c : name)
    if (c == ' ' || c == '.' || c == '\t') c = '_';
  return name + "_kavir";
}

std::string job_name_fault(const std::string& name, const FeJob& job, const std::string& dir) {
  if (name.empty()) return "the job name is empty";
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t') return "kavir removes the blanks from a job name";
    if (c == '.') return "kavir takes a dot in a job name for the start of its extension";
    if (c == '/' || c == '\\' || c == ':') return "the job name is a file name, without a folder";
    if (u < 32 || u == 127) return "the job name holds a control character";
  }
  auto fold = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  // Case folded: the file systems of Windows do not tell the cases apart.
  if (fold(name) == fold(job.name))
    return "the job would have " + job.what + ", and kavir's files (" + name +
           ".dat) would replace " + job.program + "'s";
  // The listing names of the control file hold 80 characters, and kavir
  // builds every file name of a job in 120: the longest is NAME_m.lis.
  if (name.size() + 2 > 80) return "the job name is longer than 78 characters";
  const std::string arg = next_command_argument(name, dir);
  if (arg.size() + 6 > 120)
    return "kavir's file names for it (" + arg + "_m.lis) would be longer than 120 characters";
  return "";
}

std::string next_command_argument(const std::string& name, const std::string& dir) {
  // kavir removes blanks from the name it is given, folder included: a
  // folder with blanks is entered first.
  if (dir.empty() || dir.find(' ') != std::string::npos) return name;
  return name_in(dir, name);
}

std::vector<std::string> next_step_lines(const std::string& name, const std::string& dir) {
  std::vector<std::string> lines;
  const std::string arg = next_command_argument(name, dir);
  if (arg == name && !dir.empty())
    lines.push_back("Run kavir in the folder " + dir + " (kavir removes blanks from a path)");
  lines.push_back("Next: kavir " + arg);
  return lines;
}

}  // namespace kavir::importer
