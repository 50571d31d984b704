#include "run/job_file.h"

#include <gtest/gtest.h>

#include "run/platform_memory.h"

namespace kavir {
namespace {

// The name built, the file created on its unit, and every failure told once
// with the file's name and the reason; the result is what a stage takes as its
// STATUS.
TEST(CreateJobFile, ResultNameAndMessage) {
  struct Case {
    const char* title;
    std::string dir, name;  // DIRNAME and NAME before
    int unit;
    const char* ext;
    const char* what;
    const char* after;
    bool refused;       // the disk refuses the built name
    int result;         // 0, -1 or -unit
    std::string built;  // NAME afterwards
    std::string message;
  };
  const std::string long_name(118, 'x');
  const Case cases[] = {
      {"created", "C:\\w\\", "beam", 7, "lst", "listing file", "", false, 0, "C:\\w\\beam.lst", ""},
      {"extension replaced, directory of the field dropped", "C:\\w\\", "D:\\fe\\beam.fms", 9,
       "dat", "MBS data file", "", false, 0, "C:\\w\\beam.dat", ""},
      {"refused, with what follows", "C:\\w\\", "beam", 7, "lst", "listing file",
       "; the listing goes to the screen", true, -7, "C:\\w\\beam.lst",
       "cannot create the listing file C:\\w\\beam.lst: Permission denied; the listing goes to the "
       "screen"},
      {"refused on the matrix file's unit", "", "beam_m.lis", 2, "_c_", "matrix file", "", true, -2,
       "beam_m._c_", "cannot create the matrix file beam_m._c_: Permission denied"},
      {"empty name", "", "", 8, "err", "return-code file", "", false, -1, "",
       "cannot create the return-code file \"\": no file name can be built"},
      {"job name ending with a separator: shown with its directory", "jobs/", "", 8, "err",
       "return-code file", "", false, -1, "",
       "cannot create the return-code file jobs/: no file name can be built"},
      {"field with a directory of its own, ending with a separator", "C:\\w\\", "sub\\", 9, "mdl",
       "MBS model file", "", false, -1, "sub\\",
       "cannot create the MBS model file sub\\: no file name can be built"},
      {"too long for the field", "", long_name, 9, "mdl", "MBS model file", "", false, -1,
       long_name, "cannot create the MBS model file " + long_name + ": no file name can be built"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    MemoryDisk disk;
    MemoryConsole console;
    FixedClock clock;
    std::vector<std::string> args;
    Platform p{disk, console, clock, args};
    Io io(p);
    if (c.refused) disk.read_only = {c.built};
    Text120 dir(c.dir), name(c.name);
    EXPECT_EQ(create_job_file(io, c.unit, dir, name, c.ext, c.what, c.after), c.result);
    EXPECT_EQ(name.trimmed(), c.built);
    EXPECT_EQ(io.out[c.unit] != nullptr, c.result == 0);
    if (c.result == 0) {
      EXPECT_TRUE(console.messages.empty());
      // Written under its temporary name until it is replaced.
      EXPECT_EQ(disk.files.count(disk.temporary(c.built)), 1u);
    } else {
      // A matrix or MBS file carries the return code: its failure is the
      // run's, told once at the end of the run.
      if (carries_return_code(c.unit)) {
        EXPECT_TRUE(console.messages.empty());
        EXPECT_EQ(io.failure.message, c.message);
      } else {
        EXPECT_EQ(console.messages, std::vector<std::string>{c.message});
      }
    }
    // Nothing was created under any other name.
    for (const auto& [f, content] : disk.files) EXPECT_EQ(f, disk.temporary(c.built));
  }
}

}  // namespace
}  // namespace kavir
