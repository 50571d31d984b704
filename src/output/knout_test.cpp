// The output stage as a whole: which files, in which order, and the status
// when an MBS file cannot be created.
#include "output/knout.h"

#include <gtest/gtest.h>

#include "output_fixture.h"

namespace kavir {
namespace {

using testing::OutputRun;

TEST(Knout, FilesAsMbsCodeAsks) {
  struct Case {
    int mbscode;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {-1, {"create C:\\w\\beam.dat", "create C:\\w\\beam.vpr", "create C:\\w\\beam.mdl"}},
      {0, {"create C:\\w\\beam.dat", "create C:\\w\\beam.vpr"}},
      {1, {"create C:\\w\\beam.dat", "create C:\\w\\beam.mdl"}},
      {2, {"create C:\\w\\beam.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("MBSCODE " + std::to_string(c.mbscode));
    OutputRun r(2);
    r.C->MBSCODE = c.mbscode;
    r.run();  // the data file is created first, as by the input stage
    EXPECT_EQ(r.disk.log, c.log);
    EXPECT_EQ(r.S->STATUS, 0);
    EXPECT_TRUE(r.console.messages.empty());
    // The report is complete on the listing in every case.
    ASSERT_FALSE(r.console.screen.empty());
    EXPECT_EQ(r.console.screen.back(), "d_z  -0.020000 -0.020000");
  }
}

TEST(Knout, MbsFileThatCannotBeCreatedLeavesStatusMinusNine) {
  for (const char* name : {"C:\\w\\beam.vpr", "C:\\w\\beam.mdl"}) {
    SCOPED_TRACE(name);
    OutputRun r(2);
    r.disk.read_only = {name};
    r.run();
    EXPECT_EQ(r.S->STATUS, -9);
    EXPECT_EQ(r.S->IOUNIT, kUnitMbs);
    // The failure is the run's: told once by the run driver, from the note.
    EXPECT_TRUE(r.console.messages.empty());
    EXPECT_NE(r.failure.message.find(name), std::string::npos);
    // The other files are written all the same.
    EXPECT_EQ(r.disk.files.count("C:\\w\\beam.dat"), 1u);
    EXPECT_EQ(r.disk.files.count("C:\\w\\beam.vpr") + r.disk.files.count("C:\\w\\beam.mdl"), 1u);
  }
}

TEST(Knout, NoBodiesWritesWithoutDividing) {
  for (int n : {0, -3}) {
    OutputRun r(n);
    r.run();
    EXPECT_EQ(r.S->STATUS, 0);
    const auto mdl = r.lines("C:\\w\\beam.mdl");
    for (const auto& l : mdl) EXPECT_EQ(l.find("***"), std::string::npos) << l;
    ASSERT_FALSE(mdl.empty());
    EXPECT_EQ(mdl.back(), " TIvViewer view;");
    EXPECT_EQ(r.lines("C:\\w\\beam.dat").back(), " GEOM 201 FEDER 1  2 0.005 4 3 10");
  }
}

}  // namespace
}  // namespace kavir
