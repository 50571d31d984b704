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

}  // namespace kavir
