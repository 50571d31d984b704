#include "input/listing_lines.h"

namespace kavir {

bool next_readable(Io& io, int unit, const Layout& layout, std::vector<Field>& out,
                   const std::function<bool(const std::vector<Field>&)>& test) {
  const LineSource source = [&io, unit](std::string& line) { return io.next_line(unit, line); };
  for (;;) {
    switch (read_record(layout, source, out)) {
      case ReadResult::End:
        return false;
      case ReadResult::Unreadable:
        continue;  // consumed; of a failing line nothing counts
      case ReadResult::Ok:
        if (!test || test(out)) return true;
        continue;
    }
  }
}

void note_ended(Io& io, int unit, const std::string& during) {
  const std::string& name = io.in_name[unit];
  const int line = io.line_no[unit];
  std::string text = input_file_what(unit) + " " + name;
  if (line == 0)
    text += " is empty";
  else
    text += " ended at line " + std::to_string(line) + (during.empty() ? "" : " " + during);
  io.note({text, name, line, ""});
}

void note_not_opened(Io& io, int unit) {
  const std::string& name = io.in_name[unit];
  const std::string why = io.in_error[unit].empty() ? "unknown reason" : io.in_error[unit];
  io.note({"cannot open " + input_file_what(unit) + " " + name + ": " + why, name, 0, why});
}

}  // namespace kavir
