// The generation-4 model file, written by KNOUT on hand-filled stores
// (MBSCODE 1).
#include "output/vor4seq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "output_fixture.h"

namespace kavir {
namespace {

using testing::index_of;
using testing::OutputRun;
using testing::starting_with;

std::vector<std::string> model_file_of(OutputRun& r) {
  r.C->MBSCODE = 1;
  r.run(false);
  return r.lines("C:\\w\\beam.mdl");
}

TEST(Vor4seq, HeaderContainerAndReferenceBody) {
  OutputRun r(1);
  const auto lines = model_file_of(r);
  ASSERT_GT(lines.size(), 70u);
  EXPECT_EQ(lines[0], " //");
  EXPECT_EQ(lines[1], " //  k a v i r V1.1 - Ergebnisse vom   : 07.03.2024  um 09:05:01 Uhr");
  EXPECT_EQ(lines[2], " //");
  EXPECT_EQ(lines[3], " IMPORT \"constants.def\";");
  EXPECT_EQ(lines[8], " IMPORT \"task.tpl\";");
  EXPECT_EQ(lines[9], " TBatch Batch1;");
  EXPECT_EQ(lines[13], " \tOutState=\"InitState\";");
  EXPECT_EQ(lines[44], " }");  // end of the batch: 36 lines from line 9
  const std::vector<std::string> expected = {
      " TBodyGround Fundament;",
      " TJointFixed Einspannung(Fundament.BFR,beam.Body_1.BFR);",
      " TContainer beam;",
      " beam {",
      "    TBody Body_1;",
      "    Body_1 {",
      "            IC {",
      "                Pos={0, 0, 0};",
      " \t       }",
      "            COM={0, 0, 0};",
      "            Mass=0.001;",
      "            Inertia={{1e-006, 0, 0}, {0, 1e-006, 0},    {0,0, 1e-006}};",
      "               }",
      "    TBody Body_2;",
      "    Body_2 {",
      "            IC {",
      "                Pos={ 1.5 , 1.75 , 3.0 };",
      "               }",
      "            COM={ 0.010000000000000009 , 0.0 , -0.020000000000000018 };",
      "            Mass= 8.0 ;",
      "            Inertia=DiagMat3( 0.5 , 0.25 , 0.125 );",
      "           }",
      "    TMultiFrameForce Stiffness( 1 ,Body_1.BFR,",
      "         Body_2.BFR);",
      " \tStiffness {",
      " \t\tDampingSwitch=\"OFF\";",
      " \t\tStiffness=ReadMatrix(\"C:\\w\\beam._c_\");",
      " \t\tNDisp={",
      " 1.5 , 1.75 , 3.0 ,0.0,0.0,0.0 };",
      "                          }",
      "    TIvBox Box_2(Body_2.COMFrame);",
      "    Box_2 {",
      "           Mat {",
      "                DiffuseColor={0, 0, 1};",
      "               }",
      "           R1= 0.0 ;",
      "           R2= 0.0 ;",
      "           R3= 0.0 ;",
      "          }",
      "    TIvCone2 Cone_2(Body_2.BFR, Body_2.COMFrame);",
      "    Cone_2 {",
      "            Mat {",
      "                 DiffuseColor={0, 0, 0};",
      "                }",
      "            R1= 0.0 ;",
      "            R2= 0.0 ;",
      "           }",
      "    TIvSpring Spring_1(Body_1.BFR, Body_2.BFR);",
      "    Spring_1 {",
      "              Mat {",
      "                   DiffuseColor={1, 0, 0 };",
      "                  }",
      "              Radius= 0.0 ;",
      "              LineWidth=1;",
      "             }",
      " }",
      " TTaskAssembly Assembly;",
      " TIvViewer view;",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 45, lines.end()), expected);
  EXPECT_EQ(r.S->FILENAME.trimmed(), "C:\\w\\beam.mdl");
}

// Every line of the file that names a body by number, for N bodies: the
// numbers 2..9 are written with one digit, 10 and up with two, and the fixed
// texts around them stay as they are.
TEST(Vor4seq, BodyNumbersAcrossTheChangeOfWidth) {
  for (int n : {8, 9, 10, 12}) {
    SCOPED_TRACE("N " + std::to_string(n));
    OutputRun r(n);
    const auto lines = model_file_of(r);
    // first: 1 where the reference body's lines share the prefix.
    auto expect_lines = [&](const std::string& prefix, auto make, int first = 2) {
      std::vector<std::string> want;
      for (int j = first; j <= n + 1; ++j) want.push_back(make(std::to_string(j)));
      EXPECT_EQ(starting_with(lines, prefix), want) << prefix;
    };
    expect_lines(
        "    TBody Body_", [](const std::string& j) { return "    TBody Body_" + j + ";"; }, 1);
    expect_lines(
        "    Body_", [](const std::string& j) { return "    Body_" + j + " {"; }, 1);
    expect_lines("    TIvBox", [](const std::string& j) {
      return "    TIvBox Box_" + j + "(Body_" + j + ".COMFrame);";
    });
    expect_lines("    Box_", [](const std::string& j) { return "    Box_" + j + " {"; });
    expect_lines("    TIvCone2", [](const std::string& j) {
      return "    TIvCone2 Cone_" + j + "(Body_" + j + ".BFR, Body_" + j + ".COMFrame);";
    });
    expect_lines("    Cone_", [](const std::string& j) { return "    Cone_" + j + " {"; });
    std::vector<std::string> frames;
    for (int j = 2; j <= n + 1; ++j)
      frames.push_back("         Body_" + std::to_string(j) + (j <= n ? ".BFR, " : ".BFR);"));
    EXPECT_EQ(starting_with(lines, "         Body_"), frames);
    EXPECT_NE(
        index_of(lines, "    TMultiFrameForce Stiffness( " + std::to_string(n) + " ,Body_1.BFR,"),
        -1);
    // Pair springs, numbered from 1001 with the outer loop over j.
    std::vector<std::string> springs;
    int number = 1001;
    for (int j = 2; j <= n; ++j)
      for (int k = j + 1; k <= n + 1; ++k)
        springs.push_back("   TIvSpring Spring_" + std::to_string(number++) + "(Body_" +
                          std::to_string(j) + ".BFR, Body_" + std::to_string(k) + ".BFR);");
    EXPECT_EQ(starting_with(lines, "   TIvSpring Spring_"), springs);
    EXPECT_EQ(starting_with(lines, "   Spring_").back(),
              "   Spring_" + std::to_string(number - 1) + " {");
  }
  // The pair (9, 10) in the mixed layout.
  OutputRun r(9);
  const auto lines = model_file_of(r);
  EXPECT_NE(index_of(lines, "   TIvSpring Spring_1036(Body_9.BFR, Body_10.BFR);"), -1);
}

TEST(Vor4seq, FiftyBodies) {
  OutputRun r(50);
  const auto lines = model_file_of(r);
  const auto springs = starting_with(lines, "   TIvSpring Spring_");
  ASSERT_EQ(springs.size(), 1225u);
  EXPECT_EQ(springs.front(), "   TIvSpring Spring_1001(Body_2.BFR, Body_3.BFR);");
  EXPECT_EQ(springs.back(), "   TIvSpring Spring_2225(Body_50.BFR, Body_51.BFR);");
  EXPECT_EQ(starting_with(lines, "         Body_").size(), 50u);
  // 45 header/batch lines, 4 + 9 container and reference body, 9 per body,
  // the force (1 + 50 frame lines, 4 + 50 NDisp lines, 1), 9 per box, 8 per
  // cone, 8 for Spring_1 and 8 per pair spring, 3 at the end.
  EXPECT_EQ(lines.size(), 45u + 13 + 9 * 50 + 106 + 9 * 50 + 8 * 50 + 8 + 8 * 1225 + 3);
}

TEST(Vor4seq, DisplaySizes) {
  struct Case {
    const char* what;
    std::vector<double> masses;
    std::vector<double> x;  // POSX; POSY and POSZ are 0
    std::vector<double> edges;
    double radius;
  };
  const Case cases[] = {
      {"one body: no extent", {5.0}, {3.0}, {0.0}, 0.0},
      {"equal masses: edge L/N, radius a quarter", {2.0, 2.0}, {0.0, 4.0}, {2.0, 2.0}, 0.5},
      {"the heaviest gets L/N, the others scale with the cube root",
       {1.0, 8.0},
       {0.0, 4.0},
       {1.0, 2.0},
       0.25},
      {"every mass 0: no box, no radius", {0.0, 0.0}, {0.0, 4.0}, {0.0, 0.0}, 0.0},
      {"nodes beyond 1000: the extent from 1000",
       {1.0, 1.0},
       {1500.0, 1600.0},
       {300.0, 300.0},
       75.0},
      {"nodes below -1000: the extent from -1000", {1.0}, {-1200.0}, {200.0}, 50.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodyProps bp;
    BodyVec x, y, z;
    const int n = static_cast<int>(c.masses.size());
    for (int i = 1; i <= n; ++i) {
      bp(4 * i - 3) = c.masses[static_cast<size_t>(i - 1)];
      x(i) = c.x[static_cast<size_t>(i - 1)];
    }
    const DisplaySizes s = display_sizes(bp, x, y, z, n);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(s.edge(i), c.edges[static_cast<size_t>(i - 1)], 1e-12);
    EXPECT_NEAR(s.radius, c.radius, 1e-12);
  }
  // No body at all: nothing divides by the count.
  BodyProps bp;
  BodyVec v;
  const DisplaySizes none = display_sizes(bp, v, v, v, 0);
  EXPECT_EQ(none.radius, 0.0);
}

TEST(Vor4seq, AllMassesZeroWriteNoNaN) {
  OutputRun r(3);
  for (int i = 1; i <= 3; ++i) r.S->BODYPROP(4 * i - 3) = 0.0;
  const auto lines = model_file_of(r);
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("nan"), std::string::npos) << l;
    EXPECT_EQ(l.find("inf"), std::string::npos) << l;
    EXPECT_EQ(l.find("***"), std::string::npos) << l;
  }
  EXPECT_EQ(starting_with(lines, "           R1= 0.0 ;").size(), 3u);
  EXPECT_EQ(starting_with(lines, "                Radius= 0.0 ;").size(), 3u);
}

TEST(Vor4seq, ContainerName) {
  EXPECT_EQ(container_name("C:\\w\\beam.mdl"), "beam");
  EXPECT_EQ(container_name("beam.mdl"), "beam");
  EXPECT_EQ(container_name("/tmp/jobs/frame.mdl"), "frame");
  EXPECT_EQ(container_name("C:\\a.b\\frame"), "frame");
}

}  // namespace
}  // namespace kavir
