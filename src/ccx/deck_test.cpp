#include "ccx/deck.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ccx/import_error.h"
#include "files.h"
#include "temp_dir.h"

namespace kavir::ccx {
namespace {

using kavir::testing::temp_dir;
using kavir::testing::write_file;

// The message of the ImportError that reading the deck throws, "" when none.
std::string error_of(const std::filesystem::path& inp) {
  try {
    read_deck(inp);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

TEST(ReadDeck, NodesSetsAndRigidBodiesWithIncludes) {
  const auto dir = temp_dir("deck_full");
  std::filesystem::create_directories(dir / "mesh");
  write_file(dir / "job.inp",
             "*HEADING\n"
             "bracket, 2 patches\n"
             "** a comment line, NSET=NOT, 1, 2\n"
             "*Node, nset = Nall\r\n"
             "1, 0.0, 0.0, 0.0\r\n"
             "  2 ,1.5e1, -2.D0 , +3.\n"
             "3, 4.0\n"
             "\n"
             "*INCLUDE, INPUT=mesh/more.inp\n"
             "*ELEMENT, TYPE=C3D8I, ELSET=EALL\n"
             "1, 1, 2, 3, 4, 5, 6, 7, 8\n"
             "*NODE\n"
             "10,0,0,0\n11,0,0,0\n12,0,0,0\n14,0,0,0\n20,0,0,0\n21,0,0,0\n"
             "*nset,nset=p1\n"
             "1, 2,\n"
             "*N SET, NSET=GEN, generate\n"
             "10, 14, 2\n"
             "20, 2000000000\n"
             "*NSET, NSET=ALLP\n"
             "p1, gen, 3\n"
             "*NSET, NSET=P1\n"
             "3\n"
             "*rigid body, nset=p1, ref node = 101, ROT NODE=102\n"
             "*RIGID BODY,ELSET=Ep2,REFNODE=103\n"
             "*Rigid Body, NSET=GEN, ROT NODE=104\n"
             "*STEP\n"
             "*FREQUENCY,SOLVER=MATRIXSTORAGE\n"
             "*END STEP\n");
  write_file(dir / "mesh" / "more.inp",
             "*NODE\n"
             "101, 1, 2, 3\n"
             "*INCLUDE, INPUT=deeper.inp\n");
  write_file(dir / "mesh" / "deeper.inp", "*NODE,NSET=REF\n99,7,8,9\n");

  const Deck d = read_deck(dir / "job.inp");
  ASSERT_EQ(d.nodes.size(), 11u);
  EXPECT_EQ(d.nodes.at(2), Eigen::Vector3d(15.0, -2.0, 3.0));
  EXPECT_EQ(d.nodes.at(3), Eigen::Vector3d(4.0, 0.0, 0.0));
  EXPECT_EQ(d.nodes.at(99), Eigen::Vector3d(7.0, 8.0, 9.0));
  EXPECT_EQ(d.max_node, 101);
  EXPECT_EQ(d.nsets.at("NALL"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(d.nsets.at("REF"), (std::vector<int>{99}));
  EXPECT_EQ(d.nsets.at("P1"), (std::vector<int>{1, 2, 3}));
  // A generated range takes the nodes that exist in it, however wide it is.
  EXPECT_EQ(d.nsets.at("GEN"), (std::vector<int>{10, 12, 14, 20, 21, 99, 101}));
  EXPECT_EQ(d.nsets.at("ALLP"), (std::vector<int>{1, 2, 10, 12, 14, 20, 21, 99, 101, 3}));
  EXPECT_EQ(d.nsets.count("EALL"), 0u);
  EXPECT_EQ(d.nsets.count("NOT"), 0u);

  ASSERT_EQ(d.rigid_bodies.size(), 3u);
  const RigidBodyCard& a = d.rigid_bodies[0];
  EXPECT_EQ(a.set, "P1");
  EXPECT_EQ(a.ref_node, 101);
  EXPECT_EQ(a.rot_node, 102);
  EXPECT_EQ(a.file, (dir / "job.inp").string());
  EXPECT_EQ(a.line, 28);
  EXPECT_EQ(d.rigid_bodies[1].set, "EP2");
  EXPECT_TRUE(d.rigid_bodies[1].element_set);
  EXPECT_FALSE(a.element_set);
  EXPECT_EQ(d.rigid_bodies[1].ref_node, 103);
  EXPECT_EQ(d.rigid_bodies[1].rot_node, 0);
  EXPECT_EQ(d.rigid_bodies[2].ref_node, 0);
  EXPECT_EQ(d.rigid_bodies[2].rot_node, 104);
}

TEST(ReadDeck, ContinuedCardsBoundaryConditionsAndRequests) {
  const auto dir = temp_dir("deck_requests");
  write_file(dir / "job.inp",
             "*NODE, NSET=NALL\n1,0,0,0\n2,1,0,0\n3,2,0,0\n7,0,1,0\n"
             "*NSET, NSET=CLAMP\n1, 2\n"
             "*BOUNDARY\nCLAMP, 1, 3\n3, 2\n7, PINNED\n"
             "*RIGID BODY, NSET=CLAMP,\n"
             "** a comment inside the card\n"
             "REF NODE=5, ROT NODE=6\n"
             "*STEP\n*STATIC\n*EL PRINT, ELSET=Eall, TOTALS=ONLY\nEMAS\n*END STEP\n"
             "*STEP\n*BOUNDARY\n3, 4, 6\n*FREQUENCY, SOLVER=MATRIXSTORAGE\n*END STEP\n");
  const Deck d = read_deck(dir / "job.inp");
  ASSERT_EQ(d.rigid_bodies.size(), 1u);
  EXPECT_EQ(d.rigid_bodies[0].ref_node, 5);
  EXPECT_EQ(d.rigid_bodies[0].rot_node, 6);
  EXPECT_EQ(d.rigid_bodies[0].line, 12);
  const std::set<std::pair<int, int>> held = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2},
                                              {2, 3}, {3, 2}, {7, 1}, {7, 2}, {7, 3},
                                              {3, 4}, {3, 5}, {3, 6}};
  EXPECT_EQ(d.held, held);
  ASSERT_EQ(d.mass_requests.size(), 1u);
  EXPECT_EQ(d.mass_requests[0].elset, "EALL");
  EXPECT_TRUE(d.mass_requests[0].totals_only);
  EXPECT_EQ(d.mass_requests[0].place.line, 17);
  EXPECT_EQ(d.matrix_request.line, 23);
  ASSERT_EQ(d.files.size(), 1u);
}

TEST(ReadDeck, IncludedDataLinesContinueTheKeywordBefore) {
  // A mesh file of data lines alone, as mesh generators write them, and the
  // keyword it opens going on after the include.
  const auto dir = temp_dir("deck_data_include");
  write_file(dir / "job.inp",
             "*NODE, NSET=NALL\n"
             "1, 0, 0, 0\n"
             "*INCLUDE, INPUT=nodes.txt\n"
             "2\n"
             "*ELEMENT, TYPE=C3D8\n"
             "*INCLUDE, INPUT=elements.txt\n");
  write_file(dir / "nodes.txt", "2, 1, 0, 0\n3, 0, 1, 0\n*NSET, NSET=TOP\n3\n");
  write_file(dir / "elements.txt", "1, 1, 2, 3, 4, 5, 6, 7, 8\n");
  const Deck d = read_deck(dir / "job.inp");
  EXPECT_EQ(d.nodes.size(), 3u);
  EXPECT_EQ(d.nsets.at("NALL"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(d.nsets.at("TOP"), (std::vector<int>{3, 2}));
}

TEST(ReadDeck, IncludeNestingUpToTwentyLevels) {
  const auto dir = temp_dir("deck_nest");
  // Level k includes level k + 1; the deck itself is level 0.
  const auto chain = [&](int levels) {
    for (int k = 0; k < levels; ++k)
      write_file(dir / ("l" + std::to_string(k) + ".inp"),
                 "*INCLUDE,INPUT=l" + std::to_string(k + 1) + ".inp\n");
    write_file(dir / ("l" + std::to_string(levels) + ".inp"), "*NODE\n5,1,1,1\n");
  };
  chain(20);
  EXPECT_EQ(read_deck(dir / "l0.inp").nodes.size(), 1u);
  chain(21);
  EXPECT_NE(error_of(dir / "l0.inp").find("more than 20 levels"), std::string::npos);
}

TEST(ReadDeck, BadDecks) {
  struct Case {
    std::string name, inp, message;
  };
  const std::vector<Case> cases = {
      {"node_number", "*NODE\n1,0,0,0\nx1,0,0,0\n", "line 3: \"x1\" is not a node number"},
      {"node_zero", "*NODE\n0,0,0,0\n", "line 2: node number 0 is below 1"},
      {"coordinate", "*NODE\n1,0,0,0\n2, 1.0, 2..0, 0\n",
       "line 3: coordinate \"2..0\" of node 2 is not a finite number"},
      {"coordinate_nan", "*NODE\n2, nan, 0, 0\n", "line 2: coordinate \"nan\""},
      {"coordinate_huge", "*NODE\n2, 1e999, 0, 0\n", "line 2: coordinate \"1e999\""},
      {"nset_number", "*NSET,NSET=A\n1, 2x\n", "line 2: \"2x\" is not a node number"},
      {"nset_unknown_set", "*NSET,NSET=A\n1, B\n", "line 2: node set B is not defined"},
      {"nset_itself", "*NSET,NSET=A\n1\n*NSET,NSET=A\nA\n", "line 4: node set A names itself"},
      {"nset_without_name", "*NSET, GENERATE\n1,2\n", "line 1: *NSET without NSET="},
      {"generate_short", "*NSET,NSET=A,GENERATE\n5\n", "line 2: expected \"first, last[, step]\""},
      {"generate_step", "*NSET,NSET=A,GENERATE\n1,5,0\n", "line 2: step \"0\""},
      {"generate_reverse", "*NSET,NSET=A,GENERATE\n5,1\n", "line 2: last node 1 is below first 5"},
      {"ref_node", "*RIGID BODY, NSET=A, REF NODE=abc\n", "line 1: REF NODE \"abc\""},
      {"rot_node", "*RIGID BODY, NSET=A, REF NODE=1, ROT NODE=-2\n", "line 1: ROT NODE \"-2\""},
      {"rigid_without_set", "*RIGID BODY, REF NODE=1\n", "line 1: *RIGID BODY without NSET="},
      {"include_missing", "*NODE\n1,0,0,0\n*INCLUDE, INPUT=gone.inp\n",
       "gone.inp: No such file or directory (included at "},
      {"include_without_input", "*INCLUDE\n", "line 1: *INCLUDE without INPUT="},
      {"include_cycle", "*INCLUDE, INPUT=bad.inp\n", "is a cycle"},
      {"include_device", "*INCLUDE, INPUT=/dev/zero\n", "/dev/zero: not a regular file"},
      {"include_folder", "*INCLUDE, INPUT=/\n", "not a regular file"},
      {"boundary_unknown_set", "*BOUNDARY\nFIX, 1, 3\n", "line 2: node set FIX is not defined"},
      {"boundary_type", "*BOUNDARY\n1, HINGE\n", "line 2: \"HINGE\" is neither a direction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = temp_dir("deck_bad_" + c.name);
    write_file(dir / "bad.inp", c.inp);
    const std::string msg = error_of(dir / "bad.inp");
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    EXPECT_NE(msg.find((dir / "bad.inp").string()), std::string::npos) << msg;
  }
}

TEST(ReadDeck, OverlongLineIsRefused) {
  const auto dir = temp_dir("deck_long");
  write_file(dir / "job.inp", "*NODE\n" + std::string(kMaxDeckLine + 1, '1') + "\n");
  EXPECT_NE(error_of(dir / "job.inp").find("line 2: a line longer than"), std::string::npos);
}

TEST(ReadDeck, MissingDeckAndIncludeCycleThroughTwoFiles) {
  const auto dir = temp_dir("deck_missing");
  EXPECT_EQ(error_of(dir / "none.inp"),
            "cannot open " + (dir / "none.inp").string() + ": No such file or directory");
  std::filesystem::create_directories(dir / "sub");
  write_file(dir / "a.inp", "*INCLUDE, INPUT=sub/b.inp\n");
  write_file(dir / "sub" / "b.inp", "** back up\n*INCLUDE, INPUT=\"../a.inp\"\n");
  const std::string msg = error_of(dir / "a.inp");
  EXPECT_NE(msg.find((dir / "sub" / "b.inp").string() + " line 2: *INCLUDE of"), std::string::npos)
      << msg;
  EXPECT_NE(msg.find("is a cycle"), std::string::npos) << msg;
}

}  // namespace
}  // namespace kavir::ccx
