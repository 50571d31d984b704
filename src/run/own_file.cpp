#include "run/own_file.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "records/free_format.h"
#include "run/model_data.h"

namespace kavir {
namespace {

enum class Kind { kData, kProject, kModel, kMatrix, kMujoco, kOther };

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool starts_with(std::string_view s, std::string_view start) {
  return s.compare(0, start.size(), start) == 0;
}

// The kind of file by the extension that the file-name builder gave it.
Kind kind_of(std::string_view name) {
  if (ends_with(name, ".dat")) return Kind::kData;
  if (ends_with(name, ".vpr")) return Kind::kProject;
  if (ends_with(name, ".mdl")) return Kind::kModel;
  if (ends_with(name, "._c_")) return Kind::kMatrix;
  if (ends_with(name, "_mujoco.xml")) return Kind::kMujoco;
  return Kind::kOther;
}

// How many lines of the file tell whether it is kavir's: the project file's
// five and one more, which must not be there.
size_t lines_needed(Kind kind) {
  return kind == Kind::kProject ? 6 : 2;
}

// The stamp line of a header: the opening, a version of digits and points,
// then the rest up to the date.
bool stamp_line(std::string_view line, std::string_view opening, std::string_view rest) {
  if (!starts_with(line, opening)) return false;
  size_t p = opening.size();
  const size_t version = p;
  while (p < line.size() && ((line[p] >= '0' && line[p] <= '9') || line[p] == '.')) ++p;
  return p > version && starts_with(line.substr(p), rest);
}

// A row of the stiffness matrix as kavir writes it into the matrix file.
bool matrix_row(std::string_view line) {
  if (line.size() < 2 || line[0] != ' ') return false;
  size_t count = 0;
  size_t p = 1;
  while (p <= line.size()) {
    size_t end = line.find(' ', p);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view number = line.substr(p, end - p);
    double v = 0.0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size() ||
        !std::isfinite(v) || free_real(v) != number)
      return false;
    ++count;
    p = end + 1;
  }
  return count % kDofPerNode == 0 && count <= static_cast<size_t>(kMaxDof);
}

bool kavirs(Kind kind, const std::vector<std::string>& head) {
  switch (kind) {
    case Kind::kData:
      return head.size() >= 2 && head[0] == " !" &&
             stamp_line(head[1], " !  k a v i r V", "-Ergebnisse vom   : ");
    case Kind::kModel:
      return head.size() >= 2 && head[0] == " //" &&
             stamp_line(head[1], " //  k a v i r V", " - Ergebnisse vom   : ");
    case Kind::kProject:
      return head.size() == 5 && head[0] == "[OBJ2]" && head[1].size() > 5 && head[1][0] == ' ' &&
             head[1][1] != ' ' && ends_with(head[1], ".dat") && head[2] == "[TASK]" &&
             head[3] == "Modalanalyse" && head[4] == "EOF";
    case Kind::kMatrix:
      return head.size() >= 2 && matrix_row(head[0]) && head[1].empty();
    case Kind::kMujoco:
      return stamp_line(head[0], "<!-- kavir ", ": the lumped model of job ");
    case Kind::kOther:
      break;
  }
  return true;
}

// How a message shows the beginning of a file: its first line that is not
// blank, without the blanks around it, cut after 40 characters, and every
// byte that is no printable ASCII as "?".
std::string beginning(const std::vector<std::string>& head) {
  constexpr size_t kShown = 40;
  for (const std::string& line : head) {
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::string_view text =
        std::string_view(line).substr(first, line.find_last_not_of(' ') + 1 - first);
    std::string s;
    for (size_t i = 0; i < text.size() && i < kShown; ++i)
      s.push_back(text[i] >= 0x20 && text[i] <= 0x7e ? text[i] : '?');
    if (text.size() > kShown) s += "...";
    return "its first line of text is \"" + s + "\"";
  }
  return "it begins with blank lines";
}

}  // namespace

ExistingFile existing_file(Disk& disk, const std::string& name) {
  ExistingFile out;
  const Kind kind = kind_of(name);
  if (kind == Kind::kOther) return out;
  std::string why;
  const std::unique_ptr<LineReader> in = disk.open_existing(name, &why);
  if (!in) {
    out.present = disk.holds_file(name);
    if (out.present) out.foreign = "it cannot be read to tell whether kavir wrote it: " + why;
    return out;
  }
  out.present = true;
  std::vector<std::string> head;
  std::string line;
  while (head.size() < lines_needed(kind) && in->read_line(line)) head.push_back(line);
  if (!head.empty() && !kavirs(kind, head))
    out.foreign = "not written by kavir (" + beginning(head) + ")";
  return out;
}

}  // namespace kavir
