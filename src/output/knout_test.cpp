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

// A value too wide for its field is written as asterisks, as before, and
// gathered for the run: per file the line of the first such field, what it
// holds, what to do, and how many there are.
TEST(Knout, FieldsOfAsterisksAreGatheredPerFile) {
  struct Expected {
    int fields;
    std::string quantity, value, remedy;
  };
  struct Case {
    const char* what;
    void (*change)(OutputRun&);
    Expected listing, data;  // fields 0: none
  };
  const std::string length = "use a larger length unit (e.g. m instead of mm)";
  const std::string node = "give the chosen FE nodes numbers below 10000";
  const Case cases[] = {
      {"every field fits", [](OutputRun&) {}, {0, "", "", ""}, {0, "", "", ""}},
      // Nodes 12345.5 and 12346.0 from the origin: the positions and centres
      // of mass (two rows of two bodies) in the listing's F10.6, the node
      // positions and start values in the data file's F10.5.
      {"positions of 12345 and more",
       [](OutputRun& r) { r.S->REFX = 12345.0; },
       {4, "node position x_0 of body 1", "12345.5", length},
       {4, "node position x_0 of body 1", "12345.5", length}},
      // 10001 fits the first column of the listing's node row (I5), not the
      // second (I4); every node number of the data file is I4.
      {"node numbers from 10000",
       [](OutputRun& r) {
         r.S->NODENO(1) = 10001;
         r.S->NODENO(2) = 10002;
       },
       {1, "node number of body 2", "10002", node},
       {6, "node number of body 1", "10001", node}},
      {"a mass of 100000",
       [](OutputRun& r) {
         r.S->BODYPROP(5) = 1e5;
         r.S->TARGET(1) = r.S->ACHIEVED(1) = 1e5 + 8.0;
       },
       {3, "target value of M", "100008.0", "use a larger mass unit (e.g. t instead of kg)"},
       {1, "mass of body 2", "1E+05", "use a larger mass unit (e.g. t instead of kg)"}},
      {"a stiffness of 1E+11",
       [](OutputRun& r) { r.C->KMAT(9) = 1e11; },
       {0, "", "", ""},
       {1, "stiffness matrix row 1, column 9", "1E+11", "use another system of units"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputRun r(2);
    c.change(r);
    r.run();
    const std::string dat = "C:\\w\\beam.dat";
    std::vector<std::pair<std::string, Expected>> files;
    if (c.listing.fields > 0) files.emplace_back("", c.listing);
    if (c.data.fields > 0) files.emplace_back(dat, c.data);
    ASSERT_EQ(r.asterisks.size(), files.size());
    for (size_t f = 0; f < files.size(); ++f) {
      const auto& [file, want] = files[f];
      const AsteriskFields& got = r.asterisks[f];
      EXPECT_EQ(got.file, file);
      EXPECT_EQ(got.fields, want.fields) << file;
      EXPECT_EQ(got.quantity, want.quantity) << file;
      EXPECT_EQ(got.value, want.value) << file;
      EXPECT_EQ(got.remedy, want.remedy) << file;
      // The line is the first of the file (the screen holds the listing)
      // with a field of asterisks.
      const std::vector<std::string> lines = file.empty() ? r.console.screen : r.lines(file);
      int first = 0;
      while (first < static_cast<int>(lines.size()) &&
             lines[static_cast<size_t>(first)].find('*') == std::string::npos)
        ++first;
      EXPECT_EQ(got.first_line, first + 1) << file;
    }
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
