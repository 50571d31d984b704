#include "run/kn1inp.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kavir_version.h"
#include "records/free_format.h"
#include "records/layout.h"
#include "run/fnme.h"
#include "run/job_file.h"

namespace kavir {

void KN1INP(int& IOUNIT, Text120& DIRNAME, Text120& FILENAME, CommonArea& C, Io& io) {
  static const Layout kName = must_parse("(A80)");
  // 10 or 20 arguments count as none.
  int count = static_cast<int>(io.platform.args.size()) % 10;
  std::string buffer;
  if (count > 0) {
    buffer = io.platform.args[0].substr(0, Text120::kLength);
    C.LISTUNIT = kUnitListing;
    IOUNIT = kUnitListing;
  } else {
    C.LISTUNIT = kUnitScreen;
    IOUNIT = kUnitScreen;
    io.screen().write_line(
        FreeLine().text("k a v i r  " KAVIR_VERSION " :  Eingabedateiname : ").str());
    // The end of the keyboard input before a line counts as an empty answer.
    std::string line;
    if (io.platform.console.read_line(line)) {
      std::vector<Field> v;
      if (read_line(kName, line, v) == ReadResult::Ok) buffer = v[0].s;
    }
  }
  // The directory part runs up to and including the last separator. It keeps
  // the blanks inside it, since a directory may be named "run 1" and
  // "run 1/beam" must not become the job in "run1/"; only the blanks in front
  // of the job name are no part of it. The name part loses every blank, also
  // blanks inside it: a typed "be am" is the job beam.
  size_t b = 0;
  for (size_t i = 0; i < buffer.size(); ++i)
    if (is_dir_separator(buffer[i])) b = i + 1;
  const size_t start = std::min(buffer.find_first_not_of(' '), b);
  std::string name;
  for (char c : std::string_view(buffer).substr(b))
    if (c != ' ') name.push_back(c);
  DIRNAME.set(std::string_view(buffer).substr(start, b - start));
  FILENAME.set(name);

  // Without a listing file (no name can be built, or the file cannot be
  // created) the listing goes to the screen.
  if (C.LISTUNIT == kUnitListing)
    create_job_file(io, kUnitListing, DIRNAME, FILENAME, "lst", "listing file",
                    "; the listing goes to the screen");
}

}  // namespace kavir
