#include "driver/kavir.h"

#include <gtest/gtest.h>

#include "optimize/glpk_solver.h"
#include "run/platform_memory.h"

namespace kavir {
namespace {

struct Harness {
  MemoryDisk disk;
  MemoryConsole console;
  FixedClock clock;
  std::vector<std::string> args;
  RunData run;

  int go() {
    run = RunData{};
    Platform p{disk, console, clock, args};
    Io io(p);
    GlpkSolver solver;
    return KAVIR(run, io, solver);
  }
};

// A control file without a control record: the input stage ends the run with
// return code 1, whatever the later stages do.
const char* const kControlWithoutRecord = "Title line only\n";

const char* kLineFor(int rc) {
  static std::string s;
  char buf[64];
  std::snprintf(buf, sizeof buf, " ( Rueckkehrcode : %6d  )", rc);
  s = buf;
  return s.c_str();
}

TEST(RunDriver, MissingControlFileGivesMinusOneInListingAndReturnCodeFile) {
  Harness h;
  h.args = {"C:\\work\\jobs\\beam"};
  EXPECT_EQ(h.go(), -1);
  EXPECT_EQ(h.disk.files["C:\\work\\jobs\\beam.lst"], "\n ( Rueckkehrcode :     -1  )\n");
  EXPECT_EQ(h.disk.files["C:\\work\\jobs\\beam.err"], " -1\n");
  EXPECT_TRUE(h.console.screen.empty());
  EXPECT_EQ(h.console.beeps, 1);
  // The control file was looked for as "fms", then as "oma"; the MBS files
  // were looked for, to tell whether they are from an earlier run.
  std::vector<std::string> expected = {
      "create C:\\work\\jobs\\beam.lst",      "open C:\\work\\jobs\\beam.fms",
      "open C:\\work\\jobs\\beam.oma",        "open C:\\work\\jobs\\beam.dat",
      "open C:\\work\\jobs\\beam.vpr",        "open C:\\work\\jobs\\beam.mdl",
      "open C:\\work\\jobs\\beam_mujoco.xml", "create C:\\work\\jobs\\beam.err",
      "create C:\\work\\jobs\\beam.json",     "create C:\\work\\jobs\\beam.html"};
  EXPECT_EQ(h.disk.log, expected);
  // The listing, the result files, the return-code file last; nothing left
  // under a temporary name.
  const std::vector<std::string> replaced = {
      "rename C:\\work\\jobs\\beam.lst", "rename C:\\work\\jobs\\beam.json",
      "rename C:\\work\\jobs\\beam.html", "rename C:\\work\\jobs\\beam.err"};
  EXPECT_EQ(h.disk.replaced, replaced);
  EXPECT_FALSE(h.disk.holds_temporaries());
  EXPECT_EQ(h.console.messages,
            std::vector<std::string>{
                "beam: cannot open the control file C:\\work\\jobs\\beam.fms or "
                "C:\\work\\jobs\\beam.oma: No such file or directory (return code -1)"});
}

TEST(RunDriver, ResultFilesThatCannotBeCreatedLeaveTheReturnCode) {
  Harness h;
  h.args = {"beam"};
  h.disk.read_only = {"beam.json", "beam.html"};
  EXPECT_EQ(h.go(), -1);
  EXPECT_EQ(h.disk.files["beam.err"], " -1\n");
  ASSERT_EQ(h.console.messages.size(), 3u);
  EXPECT_EQ(h.console.messages[0].rfind("cannot create beam.json", 0), 0u);
  EXPECT_EQ(h.console.messages[1].rfind("cannot create beam.html", 0), 0u);
  EXPECT_EQ(h.console.messages[2].rfind("beam: cannot open the control file", 0), 0u);
}

TEST(RunDriver, UnusableJobNames) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> typed;
    int rc;
  };
  const Case cases[] = {
      {{"jobs\\"}, {}, -7},  // ends with a backslash, from the command line
      {{"jobs/"}, {}, -7},   // the slash separates too
      {{}, {"   "}, -6},     // blanks only, typed at the prompt
      {{}, {}, -6},          // the keyboard input ends before a line
      {{""}, {}, -7},        // an empty argument
  };
  for (const auto& c : cases) {
    Harness h;
    h.args = c.args;
    h.console.input = c.typed;
    EXPECT_EQ(h.go(), c.rc);
    // No return-code file can be named; the listing line is written all the same.
    for (const auto& [name, content] : h.disk.files)
      EXPECT_EQ(name.find(".err"), std::string::npos);
    const auto& screen = h.console.screen;
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.back(), kLineFor(c.rc));
  }
}

TEST(RunDriver, PromptedJobListsOnTheScreen) {
  Harness h;
  h.console.input = {" be am  "};
  h.disk.files["beam.fms"] = kControlWithoutRecord;
  EXPECT_EQ(h.go(), 1);
  std::vector<std::string> expected = {" k a v i r  1.1 :  Eingabedateiname : ", "", kLineFor(1)};
  EXPECT_EQ(h.console.screen, expected);
  EXPECT_EQ(h.disk.files.count("beam.lst"), 0u);
  EXPECT_EQ(h.disk.files["beam.err"], " 1\n");
  EXPECT_EQ(h.run.C.LISTUNIT, 6);
}

TEST(RunDriver, TypedLineIsCutAfter80Characters) {
  Harness h;
  h.console.input = {std::string(80, 'a') + "XYZ"};
  h.go();
  EXPECT_EQ(h.disk.files.count(std::string(80, 'a') + ".err"), 1u);
}

TEST(RunDriver, TenArgumentsCountAsNone) {
  Harness h;
  h.args = std::vector<std::string>(10, "beam");
  h.console.input = {"other"};
  h.disk.files["other.oma"] = kControlWithoutRecord;
  EXPECT_EQ(h.go(), 1);
  EXPECT_EQ(h.console.screen.front(), " k a v i r  1.1 :  Eingabedateiname : ");
  EXPECT_EQ(h.disk.files["other.err"], " 1\n");
}

TEST(RunDriver, SecondRunReplacesTheReturnCodeFile) {
  Harness h;
  h.args = {"beam"};
  EXPECT_EQ(h.go(), -1);
  EXPECT_EQ(h.disk.files["beam.err"], " -1\n");
  h.disk.files["beam.fms"] = kControlWithoutRecord;
  EXPECT_EQ(h.go(), 1);
  EXPECT_EQ(h.disk.files["beam.err"], " 1\n");
  EXPECT_EQ(h.disk.files["beam.lst"], "\n ( Rueckkehrcode :      1  )\n");
}

TEST(RunDriver, ListingFileThatCannotBeCreatedGoesToTheScreen) {
  Harness h;
  h.args = {"beam"};
  h.disk.read_only = {"beam.lst", "beam.err"};
  EXPECT_EQ(h.go(), -1);
  ASSERT_EQ(h.console.messages.size(), 3u);
  EXPECT_NE(h.console.messages[0].find("beam.lst"), std::string::npos);
  EXPECT_NE(h.console.messages[1].find("beam.err"), std::string::npos);
  EXPECT_NE(h.console.messages[2].find("(return code -1)"), std::string::npos);
  ASSERT_FALSE(h.console.screen.empty());
  EXPECT_EQ(h.console.screen.back(), kLineFor(-1));
}

// The run takes the lock of its control file, waits (with a message) while
// another run holds it, and then removes what runs that died left under
// temporary names in the job's directory, its own files in the making and
// other directories untouched.
TEST(RunDriver, OneRunOfAJobAtATimeAndStaleTemporariesGo) {
  Harness h;
  h.args = {"beam"};
  h.disk.files["beam.fms"] = kControlWithoutRecord;
  h.disk.files["beam.lst.kavir-tmp-17"] = "half a listing";
  h.disk.files["beam_m._c_.kavir-tmp-17"] = "half a matrix";
  h.disk.files["sub/beam.lst.kavir-tmp-17"] = "another directory";
  h.disk.held = {"beam.fms"};
  EXPECT_EQ(h.go(), 1);
  EXPECT_EQ(h.disk.locks, std::vector<std::string>{"beam.fms"});
  ASSERT_EQ(h.console.messages.size(), 2u);
  EXPECT_EQ(h.console.messages[0],
            "beam: waiting for the other run of the job to end (beam.fms is locked)");
  EXPECT_EQ(h.disk.files.count("beam.lst.kavir-tmp-17"), 0u);
  EXPECT_EQ(h.disk.files.count("beam_m._c_.kavir-tmp-17"), 0u);
  EXPECT_EQ(h.disk.files.count("sub/beam.lst.kavir-tmp-17"), 1u);
  EXPECT_EQ(h.disk.files["beam.lst"], "\n ( Rueckkehrcode :      1  )\n");
}

// A job name from which no file name can be built has no job to name: the
// line tells the return code all the same.
TEST(RunDriver, UnusableJobNameIsToldWithItsReturnCode) {
  Harness h;
  h.args = {"jobs/"};
  EXPECT_EQ(h.go(), -7);
  ASSERT_FALSE(h.console.messages.empty());
  EXPECT_EQ(h.console.messages.back(),
            "no file name can be built from the job name \"jobs/\": it ends with a directory "
            "separator (return code -7)");
}

TEST(RunDriver, ProgressStep) {
  EXPECT_DOUBLE_EQ(progress_step(10, 0, 2), 1.0 / 11);
  EXPECT_DOUBLE_EQ(progress_step(10, 4, 2), 1.0 / 11 / 5);
  EXPECT_DOUBLE_EQ(progress_step(10, 4, -1), 1.0 / 11);
  EXPECT_DOUBLE_EQ(progress_step(10, 4, 0), 1.0 / 11 / 5);
}

}  // namespace
}  // namespace kavir
