#include "run/kn1inp.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "run/platform_memory.h"

namespace kavir {
namespace {

// The job name split into directory and name part, from the command line
// (FILENAME then holds the listing's name) or typed at the prompt.
TEST(Kn1inp, DirectoryKeepsItsBlanksTheNameLosesThem) {
  struct Case {
    std::optional<std::string> arg;  // else typed
    std::string typed;
    std::string dir, file;  // DIRNAME and FILENAME afterwards
  };
  const Case cases[] = {
      {"run 1/be am", "", "run 1/", "run 1/beam.lst"},
      {"a b/c d/x", "", "a b/c d/", "a b/c d/x.lst"},
      {"  run 1/beam  ", "", "run 1/", "run 1/beam.lst"},  // blanks in front and behind
      {"run 1 / be am ", "", "run 1 /", "run 1 /beam.lst"},
      {"C:\\my jobs\\be am", "", "C:\\my jobs\\", "C:\\my jobs\\beam.lst"},
      {"C:\\a b\\c d/e f", "", "C:\\a b\\c d/", "C:\\a b\\c d/ef.lst"},  // either separator
      {"be am", "", "", "beam.lst"},
      {"run 1/", "", "run 1/", ""},  // no name part: no listing file
      {"   ", "", "", ""},
      {std::nullopt, "  run 1/ be am  ", "run 1/", "beam"},
      {std::nullopt, " be am ", "", "beam"},
      {std::nullopt, "a b\\c d\\x y", "a b\\c d\\", "xy"},
  };
  for (const Case& c : cases) {
    MemoryDisk disk;
    MemoryConsole console;
    FixedClock clock;
    std::vector<std::string> args;
    if (c.arg) args = {*c.arg};
    console.input = {c.typed};
    Platform p{disk, console, clock, args};
    Io io(p);
    auto C = std::make_unique<CommonArea>();
    int IOUNIT = 0;
    Text120 DIRNAME, FILENAME;
    KN1INP(IOUNIT, DIRNAME, FILENAME, *C, io);
    const std::string what = c.arg ? "argument '" + *c.arg + "'" : "typed '" + c.typed + "'";
    EXPECT_EQ(DIRNAME.trimmed(), c.dir) << what;
    EXPECT_EQ(FILENAME.trimmed(), c.file) << what;
    EXPECT_EQ(IOUNIT, c.arg ? 7 : 6) << what;
    EXPECT_EQ(C->LISTUNIT, IOUNIT) << what;
    // The listing file is created under the built name, and only then.
    const bool listing = c.arg && !c.file.empty();
    EXPECT_EQ(disk.files.size(), listing ? 1u : 0u) << what;
    EXPECT_EQ(disk.files.count(disk.temporary(c.file)), listing ? 1u : 0u) << what;
  }
}

}  // namespace
}  // namespace kavir
