/*
 * Runs read_deck over small decks and checks either the Deck it returns or the text of the
 * ImportError it throws. Most tests put the deck and its includes into a MemoryDisk under plain
 * path names, so file errors can be staged without touching the machine; the last uses a RealDisk
 * and a temporary folder, because links, devices and ".." need a real file system. Decks that
 * should fail go through error_of, which turns the exception into a string. Many expected values
 * are line numbers counted by hand in the deck strings, so adding or removing a line there shifts
 * them.
 */
#include "ccx/deck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ccx/import_error.h"
#include "files.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir::ccx {
namespace {

using kavir::testing::temp_dir;
using kavir::testing::write_file;

// The message of the ImportError that reading the deck throws, "" when none.
std::string error_of(Disk& disk, const std::string& inp) {
  try {
    // The Deck is dropped, since only the failure matters here. An exception of another type is
    // not caught and fails the test.
    read_deck(disk, inp);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

// One deck mixes the spellings the reader must treat alike: upper and lower case, blanks inside
// keywords ("*N SET"), blanks around "=", CRLF line ends, comment lines and empty lines.
TEST(ReadDeck, NodesSetsAndRigidBodiesWithIncludes) {
  MemoryDisk disk;
  disk.files["deck/job.inp"] =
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
      "*END STEP\n";
  // Each include is taken relative to the file that holds it.
  disk.files["deck/mesh/more.inp"] =
      "*NODE\n"
      "101, 1, 2, 3\n"
      "*INCLUDE, INPUT=deeper.inp\n";
  disk.files["deck/mesh/deeper.inp"] = "*NODE,NSET=REF\n99,7,8,9\n";

  const Deck d = read_deck(disk, "deck/job.inp");
  // Nodes 1, 2 and 3 come first, 101 and 99 from the two includes, and 10, 11, 12, 14, 20 and 21
  // from the second *NODE block: 3 + 2 + 6 = 11.
  ASSERT_EQ(d.nodes.size(), 11u);
  // Node 2 is written "1.5e1, -2.D0 , +3.", so this covers the Fortran D exponent, a leading plus
  // sign and a number ending in its decimal point.
  EXPECT_EQ(d.nodes.at(2), Eigen::Vector3d(15.0, -2.0, 3.0));
  EXPECT_EQ(d.nodes.at(3), Eigen::Vector3d(4.0, 0.0, 0.0));
  EXPECT_EQ(d.nodes.at(99), Eigen::Vector3d(7.0, 8.0, 9.0));
  // The largest number comes from an included file and is followed by smaller ones, so the maximum
  // has to hold across files and later blocks.
  EXPECT_EQ(d.max_node, 101);
  // Node 101 stays out of NALL although its include follows that block directly: the *NODE card in
  // more.inp has no NSET= and so clears the current set.
  EXPECT_EQ(d.nsets.at("NALL"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(d.nsets.at("REF"), (std::vector<int>{99}));
  // A second *NSET card with the same name adds to the set instead of replacing it: 1 and 2 from
  // the first card, 3 from the later one. The empty field after "1, 2," is skipped.
  EXPECT_EQ(d.nsets.at("P1"), (std::vector<int>{1, 2, 3}));
  // A generated range takes the nodes that exist in it, however wide it is.
  EXPECT_EQ(d.nsets.at("GEN"), (std::vector<int>{10, 12, 14, 20, 21, 99, 101}));
  // Naming a set copies the members it has at that line. P1 held only 1 and 2 then; the 3 at the
  // end is ALLP's own entry, not the one P1 gains afterwards.
  EXPECT_EQ(d.nsets.at("ALLP"), (std::vector<int>{1, 2, 10, 12, 14, 20, 21, 99, 101, 3}));
  // ELSET= on *ELEMENT names an element set, which must not turn up among the node sets.
  EXPECT_EQ(d.nsets.count("EALL"), 0u);
  EXPECT_EQ(d.nsets.count("NOT"), 0u);

  ASSERT_EQ(d.rigid_bodies.size(), 3u);
  const RigidBodyCard& a = d.rigid_bodies[0];
  EXPECT_EQ(a.set, "P1");
  EXPECT_EQ(a.ref_node, 101);
  EXPECT_EQ(a.rot_node, 102);
  EXPECT_EQ(a.file, "deck/job.inp");
  // The count includes comment and empty lines of job.inp but not the lines of included files, as
  // each file is numbered from 1.
  EXPECT_EQ(a.line, 28);
  EXPECT_EQ(d.rigid_bodies[1].set, "EP2");
  EXPECT_TRUE(d.rigid_bodies[1].element_set);
  EXPECT_FALSE(a.element_set);
  EXPECT_EQ(d.rigid_bodies[1].ref_node, 103);
  EXPECT_EQ(d.rigid_bodies[1].rot_node, 0);
  EXPECT_EQ(d.rigid_bodies[2].ref_node, 0);
  EXPECT_EQ(d.rigid_bodies[2].rot_node, 104);
  // A file is listed when it is opened, so the including file stands before the one it includes.
  EXPECT_EQ(d.files, (std::vector<std::string>{"deck/job.inp", "deck/mesh/more.inp",
                                               "deck/mesh/deeper.inp"}));
}

TEST(ReadDeck, ContinuedCardsBoundaryConditionsAndRequests) {
  MemoryDisk disk;
  disk.files["job.inp"] =
      "*NODE, NSET=NALL\n1,0,0,0\n2,1,0,0\n3,2,0,0\n7,0,1,0\n"
      "*NSET, NSET=CLAMP\n1, 2\n"
      "*BOUNDARY\nCLAMP, 1, 3\n3, 2\n7, PINNED\n"
      "*RIGID BODY, NSET=CLAMP,\n"
      "** a comment inside the card\n"
      "REF NODE=5, ROT NODE=6\n"
      "*STEP\n*STATIC\n*EL PRINT, ELSET=Eall, TOTALS=ONLY\nEMAS\n*END STEP\n"
      "*STEP\n*BOUNDARY\n3, 4, 6\n*FREQUENCY, SOLVER=MATRIXSTORAGE\n*END STEP\n";
  const Deck d = read_deck(disk, "job.inp");
  ASSERT_EQ(d.rigid_bodies.size(), 1u);
  EXPECT_EQ(d.rigid_bodies[0].ref_node, 5);
  EXPECT_EQ(d.rigid_bodies[0].rot_node, 6);
  EXPECT_EQ(d.rigid_bodies[0].line, 12);
  // CLAMP, 1, 3 gives directions 1 to 3 for nodes 1 and 2, "3, 2" a single direction, PINNED 1 to
  // 3 for node 7, and the card inside the second step adds 4 to 6 for node 3. Cards add up, none
  // replaces another: 6 + 1 + 3 + 3 = 13 pairs.
  const std::set<std::pair<int, int>> held = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2},
                                              {2, 3}, {3, 2}, {7, 1}, {7, 2}, {7, 3},
                                              {3, 4}, {3, 5}, {3, 6}};
  EXPECT_EQ(d.held, held);
  ASSERT_EQ(d.mass_requests.size(), 1u);
  EXPECT_EQ(d.mass_requests[0].elset, "EALL");
  EXPECT_TRUE(d.mass_requests[0].totals_only);
  // The place is that of the *EL PRINT card, not of the EMAS line below it that triggers the
  // request.
  EXPECT_EQ(d.mass_requests[0].place.line, 17);
  EXPECT_EQ(d.matrix_request.line, 23);
  ASSERT_EQ(d.files.size(), 1u);
}

TEST(ReadDeck, IncludedDataLinesContinueTheKeywordBefore) {
  // A mesh file of data lines alone, as mesh generators write them, and the
  // keyword it opens going on after the include.
  MemoryDisk disk;
  disk.files["job.inp"] =
      "*NODE, NSET=NALL\n"
      "1, 0, 0, 0\n"
      "*INCLUDE, INPUT=nodes.txt\n"
      "2\n"
      "*ELEMENT, TYPE=C3D8\n"
      "*INCLUDE, INPUT=elements.txt\n";
  disk.files["nodes.txt"] = "2, 1, 0, 0\n3, 0, 1, 0\n*NSET, NSET=TOP\n3\n";
  disk.files["elements.txt"] = "1, 1, 2, 3, 4, 5, 6, 7, 8\n";
  const Deck d = read_deck(disk, "job.inp");
  EXPECT_EQ(d.nodes.size(), 3u);
  // Nodes 2 and 3 join NALL because *INCLUDE leaves the current block and set as they are. Were
  // the later "2" still read as node data, NALL would hold a second 2.
  EXPECT_EQ(d.nsets.at("NALL"), (std::vector<int>{1, 2, 3}));
  // The set opened in nodes.txt stays current after that file ends, so the "2" in job.inp goes to
  // TOP, behind the 3.
  EXPECT_EQ(d.nsets.at("TOP"), (std::vector<int>{3, 2}));
}

TEST(ReadDeck, ElementNodesOverSeveralLines) {
  // A C3D20R's twenty nodes over two lines (its type says how many), a type
  // the reader does not know going on after a trailing comma, and a beam.
  MemoryDisk disk;
  disk.files["job.inp"] =
      "*ELEMENT, TYPE=C3D20R, ELSET=E1\n"
      "7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,\n"
      "16, 17, 18, 19, 20\n"
      "8, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35\n"
      "36, 37, 38, 39, 40\n"
      "*ELEMENT, TYPE=U1\n"
      "1, 41, 42,\n"
      "43\n"
      "2, 44\n"
      "*ELEMENT, TYPE=B31\n"
      "3, 45, 46\n"
      "*NODE\n"
      "1, 0, 0, 0\n";
  const Deck d = read_deck(disk, "job.inp");
  // The second element's first line has no trailing comma, yet 15 nodes are fewer than the 20 of a
  // C3D20, so "36, ..." continues it instead of starting element 36. For U1 only the comma
  // decides: "43" continues, "2, 44" starts anew.
  ASSERT_EQ(d.elements.size(), 5u);
  EXPECT_EQ(d.elements[0].size(), 20u);
  EXPECT_EQ(d.elements[0].back(), 20);
  // The leading 8 is the element's number, which is checked but not stored among its nodes.
  EXPECT_EQ(d.elements[1].front(), 21);
  EXPECT_EQ(d.elements[1].back(), 40);
  EXPECT_EQ(d.elements[2], (std::vector<int>{41, 42, 43}));
  EXPECT_EQ(d.elements[3], (std::vector<int>{44}));
  EXPECT_EQ(d.elements[4], (std::vector<int>{45, 46}));
  // Elements may name nodes that no *NODE line defines, and doing so does not create them.
  EXPECT_EQ(d.nodes.size(), 1u);
  disk.files["bad.inp"] = "*ELEMENT, TYPE=C3D4\nx, 1, 2, 3, 4\n";
  EXPECT_EQ(error_of(disk, "bad.inp"), "bad.inp line 2: \"x\" is not an element number");
}

TEST(ReadDeck, IncludeNestingUpToTwentyLevels) {
  MemoryDisk disk;
  // Level k includes level k + 1; the deck itself is level 0.
  const auto chain = [&](int levels) {
    for (int k = 0; k < levels; ++k)
      disk.files["nest/l" + std::to_string(k) + ".inp"] =
          "*INCLUDE,INPUT=l" + std::to_string(k + 1) + ".inp\n";
    disk.files["nest/l" + std::to_string(levels) + ".inp"] = "*NODE\n5,1,1,1\n";
  };
  // The deepest *INCLUDE stands in l19, with 20 files open, which the limit still allows.
  chain(20);
  EXPECT_EQ(read_deck(disk, "nest/l0.inp").nodes.size(), 1u);
  // This rewrites l20 to include l21. With 21 files open, that include is refused before l21 is
  // opened.
  chain(21);
  EXPECT_NE(error_of(disk, "nest/l0.inp").find("more than 20 levels"), std::string::npos);
}

TEST(ReadDeck, BadDecks) {
  // The message is a fragment that must occur in the error, not the whole text.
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
      {"include_folder", "*INCLUDE, INPUT=mesh\n", "cases/mesh: not a regular file (included at"},
      {"include_unreadable", "*INCLUDE, INPUT=locked.inp\n",
       "cannot open cases/locked.inp: Permission denied (included at cases/bad.inp line 1)"},
      {"boundary_unknown_set", "*BOUNDARY\nFIX, 1, 3\n", "line 2: node set FIX is not defined"},
      {"boundary_type", "*BOUNDARY\n1, HINGE\n", "line 2: \"HINGE\" is neither a direction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.files["cases/bad.inp"] = c.inp;
    disk.not_regular.insert("cases/mesh");
    disk.files["cases/locked.inp"] = "*NODE\n1,0,0,0\n";
    disk.unreadable.insert("cases/locked.inp");
    const std::string msg = error_of(disk, "cases/bad.inp");
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    // Even when the failing file is the included one, the message must lead back to the deck, here
    // through its "(included at ...)" part.
    EXPECT_NE(msg.find("cases/bad.inp"), std::string::npos) << msg;
  }
}

// What the disk refuses or fails at, in the deck or in a file it includes:
// the file named, and the including line.
TEST(ReadDeck, FilesTheDiskCannotRead) {
  struct Case {
    std::string name, message;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*spoil)(MemoryDisk& disk);
  };
  const std::vector<Case> cases = {
      {"missing deck", "cannot open run/job.inp: No such file or directory",
       [](MemoryDisk& d) { d.files.erase("run/job.inp"); }},
      {"deck not a file", "cannot read run/job.inp: not a regular file",
       [](MemoryDisk& d) {
         d.files.erase("run/job.inp");
         d.not_regular.insert("run/job.inp");
       }},
      {"deck fails to read", "cannot read run/job.inp: Input/output error",
       [](MemoryDisk& d) { d.fail_read.insert("run/job.inp"); }},
      {"include fails to read", "cannot read run/mesh.inp: Input/output error",
       [](MemoryDisk& d) { d.fail_read.insert("run/mesh.inp"); }},
      {"include not a file",
       "cannot read run/mesh.inp: not a regular file (included at run/job.inp line 3)",
       [](MemoryDisk& d) {
         d.files.erase("run/mesh.inp");
         d.not_regular.insert("run/mesh.inp");
       }},
      {"long line in the deck",
       "run/job.inp line 2: a line longer than 1048576 characters: not a CalculiX deck",
       [](MemoryDisk& d) {
         // One character over the limit of 1048576.
         d.files["run/job.inp"] = "*NODE\n" + std::string(kMaxDeckLine + 1, '1') + "\n";
       }},
      {"long line in an include",
       "run/mesh.inp line 1: a line longer than 1048576 characters: not a CalculiX deck",
       [](MemoryDisk& d) { d.files["run/mesh.inp"] = std::string(kMaxDeckLine + 1, '*'); }},
      // A keyword card's continuation line counts as the line it is on.
      {"long continuation line",
       "run/mesh.inp line 2: a line longer than 1048576 characters: not a CalculiX deck",
       [](MemoryDisk& d) {
         // The blanks count towards the length although trimming would remove them, since the
         // limit applies while the line is read.
         d.files["run/mesh.inp"] = "*NSET,\n" + std::string(kMaxDeckLine + 1, ' ') + "\r\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.files["run/job.inp"] = "*NODE\n1, 0, 0, 0\n*INCLUDE, INPUT=mesh.inp\n";
    disk.files["run/mesh.inp"] = "2, 1, 0, 0\n";
    // The unspoiled pair must read without error, so that the failure below can only come from
    // spoil.
    EXPECT_EQ(error_of(disk, "run/job.inp"), "");
    c.spoil(disk);
    // The whole message is compared. A file that cannot be opened or is not regular also names the
    // including line; an error met while reading its lines names just the file itself.
    EXPECT_EQ(error_of(disk, "run/job.inp"), c.message);
  }
  // The longest line that is read.
  MemoryDisk disk;
  // "1," takes 2 characters and the blanks fill the rest, exactly 1048576 in all. The blank field
  // reads as a coordinate of 0.
  disk.files["job.inp"] = "*NODE\n1," + std::string(kMaxDeckLine - 2, ' ') + "\n";
  EXPECT_EQ(read_deck(disk, "job.inp").nodes.size(), 1u);
}

// Where the machine's disk matters: a cycle through "..", a cycle through a
// link, a device and a folder included.
TEST(ReadDeck, IncludesOnTheMachinesDisk) {
  namespace fs = std::filesystem;
  const auto dir = temp_dir("deck_real");
  RealDisk disk;
  EXPECT_EQ(error_of(disk, (dir / "none.inp").string()),
            "cannot open " + (dir / "none.inp").string() + ": No such file or directory");
  fs::create_directories(dir / "sub");
  write_file(dir / "a.inp", "*INCLUDE, INPUT=sub/b.inp\n");
  // The quotes around the name are stripped before the path is built.
  write_file(dir / "sub" / "b.inp", "** back up\n*INCLUDE, INPUT=\"../a.inp\"\n");
  std::string msg = error_of(disk, (dir / "a.inp").string());
  EXPECT_NE(msg.find((dir / "sub" / "b.inp").string() + " line 2: *INCLUDE of"), std::string::npos)
      << msg;
  EXPECT_NE(msg.find("is a cycle"), std::string::npos) << msg;

  fs::create_symlink("c.inp", dir / "link.inp");
  write_file(dir / "c.inp", "*NODE\n1,0,0,0\n*INCLUDE, INPUT=link.inp\n");
  // The cycle is found by the file's identity, but the message gives the link's name as included,
  // not its target.
  EXPECT_EQ(error_of(disk, (dir / "c.inp").string()),
            (dir / "c.inp").string() + " line 3: *INCLUDE of " + (dir / "link.inp").string() +
                " is a cycle");

  write_file(dir / "d.inp", "*INCLUDE, INPUT=/dev/zero\n");
  EXPECT_EQ(error_of(disk, (dir / "d.inp").string()),
            "cannot read /dev/zero: not a regular file (included at " + (dir / "d.inp").string() +
                " line 1)");
  write_file(dir / "e.inp", "*INCLUDE, INPUT=sub\n");
  EXPECT_NE(error_of(disk, (dir / "e.inp").string()).find("sub: not a regular file"),
            std::string::npos);
  // The same file by another name, included twice but not within itself.
  write_file(dir / "f.inp", "*INCLUDE, INPUT=c2.inp\n*INCLUDE, INPUT=./c2.inp\n");
  write_file(dir / "c2.inp", "*NODE\n3,0,0,0\n");
  // c2.inp is closed before its second include, so this is no cycle. It is listed once per
  // include: f.inp plus twice c2.inp.
  EXPECT_EQ(read_deck(disk, (dir / "f.inp").string()).files.size(), 3u);
}

}  // namespace
}  // namespace kavir::ccx
