#include "run/kn1inp.h"

#include <string>

#include "records/free_format.h"
#include "records/layout.h"
#include "run/fnme.h"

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
    io.screen().write_line(FreeLine().text("k a v i r  1.1 :  Eingabedateiname : ").str());
    // The end of the keyboard input before a line counts as an empty answer.
    std::string line;
    if (io.platform.console.read_line(line)) {
      std::vector<Field> v;
      if (read_line(kName, line, v) == ReadResult::Ok) buffer = v[0].s;
    }
  }
  std::string name;
  for (char c : buffer)
    if (c != ' ') name.push_back(c);
  size_t b = 0;
  for (size_t i = 0; i < name.size(); ++i)
    if (is_dir_separator(name[i])) b = i + 1;
  DIRNAME.set(name.substr(0, b));
  FILENAME.set(name.substr(b));

  if (C.LISTUNIT == kUnitListing) {
    int result = 0;
    FNME(DIRNAME, FILENAME, "lst", result);
    if (result == 0) {
      std::string why;
      if (!io.create(kUnitListing, FILENAME, &why))
        io.platform.console.message("cannot create the listing file " +
                                    std::string(FILENAME.trimmed()) + ": " + why +
                                    "; the listing goes to the screen");
    }
  }
}

}  // namespace kavir
