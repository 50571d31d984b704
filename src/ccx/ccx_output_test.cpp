#include "ccx/ccx_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccx/import_error.h"
#include "run/platform_memory.h"

namespace kavir::ccx {
namespace {

// A deck in two files that asks for the matrices and the mass summary, and
// ccx's output of it, each file with the time of its last change.
struct CcxRun {
  MemoryDisk disk;
  const std::vector<std::string> outputs = {"runs/job.sti", "runs/job.mas", "runs/job.dof"};

  CcxRun() {
    disk.files["runs/job.inp"] =
        "*INCLUDE, INPUT=mesh.inp\n"
        "*STEP\n*STATIC\n*EL PRINT, ELSET=Eall, TOTALS=ONLY\nEMAS\n*END STEP\n"
        "*STEP\n*FREQUENCY, SOLVER=MATRIXSTORAGE\n*END STEP\n";
    disk.files["runs/mesh.inp"] = "*NODE\n1, 0, 0, 0\n";
    disk.modified = {{"runs/job.inp", 10}, {"runs/mesh.inp", 20}};
    for (const std::string& f : outputs) {
      disk.files[f] = "1 1 1.0\n";
      disk.modified[f] = 30;
    }
  }

  std::string check() {
    try {
      check_ccx_output(disk, read_deck(disk, "runs/job.inp"), "runs/job", outputs);
    } catch (const ImportError& e) {
      return e.what();
    }
    return "";
  }

  std::string mass(MassSummary* s = nullptr) {
    try {
      bool from_matrices = false;
      const MassSummary m = choose_mass_summary(disk, read_deck(disk, "runs/job.inp"), "runs/job",
                                                std::nullopt, from_matrices);
      if (s != nullptr) *s = m;
    } catch (const ImportError& e) {
      return e.what();
    }
    return "";
  }
};

// The outputs against the newest file of the deck, by the times the disk
// tells; an output of the same time as the deck is not older.
TEST(CheckCcxOutput, OutputsNewerThanEveryFileOfTheDeck) {
  CcxRun run;
  EXPECT_EQ(run.check(), "");
  run.disk.modified["runs/mesh.inp"] = 30;
  EXPECT_EQ(run.check(), "");
  run.disk.modified["runs/mesh.inp"] = 31;
  EXPECT_EQ(run.check(),
            "runs/job.sti is older than runs/mesh.inp: ccx has not been run since the deck was "
            "changed; run ccx -i job again");
  run.disk.modified["runs/mesh.inp"] = 20;
  run.disk.modified["runs/job.dof"] = 19;
  EXPECT_EQ(run.check(),
            "runs/job.dof is older than runs/mesh.inp: ccx has not been run since the deck was "
            "changed; run ccx -i job again");
}

// A missing output: ccx's error lines from the files it writes as it runs
// (line ends and trailing blanks left out), not from what is no file.
TEST(CheckCcxOutput, MissingOutputShowsCcxsErrors) {
  CcxRun run;
  run.disk.files.erase("runs/job.mas");
  run.disk.files["runs/job.sta"] = "step 1\n *ERROR in e_c3d: nonpositive jacobian  \r\n";
  run.disk.files["runs/job.dat"] = "*ERROR reading *INCLUDE\n";
  const std::string missing =
      "ccx did not finish: runs/job.mas is missing, though runs/job.inp line 8 asks for the "
      "matrices; run ccx -i job and see its messages";
  EXPECT_EQ(run.check(), missing +
                             "\n  runs/job.sta:  *ERROR in e_c3d: nonpositive jacobian"
                             "\n  runs/job.dat: *ERROR reading *INCLUDE");
  run.disk.files.erase("runs/job.sta");
  run.disk.not_regular.insert("runs/job.sta");
  run.disk.unreadable.insert("runs/job.dat");
  EXPECT_EQ(run.check(), missing);
}

TEST(ChooseMassSummary, PrintedOrWhyNot) {
  CcxRun run;
  EXPECT_EQ(run.mass(),
            "ccx did not finish the step that prints the mass summary: runs/job.dat holds none "
            "for set EALL, though runs/job.inp line 4 asks for it; run ccx -i job and see its "
            "messages");
  run.disk.files["runs/job.dat"] =
      " total mass for set EALL and time 1\n\n 2.0\n"
      " center of gravity for set EALL and time 1\n\n 1 2 3\n"
      " total mass moment of inertia about the center of gravity (xx,yy,zz,xy,xz,yz) for set "
      "EALL and time 1\n\n 1 2 3 0 0 0\n";
  MassSummary s;
  EXPECT_EQ(run.mass(&s), "");
  EXPECT_EQ(s.mass, 2.0);
  run.disk.fail_read.insert("runs/job.dat");
  EXPECT_EQ(run.mass(), "cannot read runs/job.dat: Input/output error");
}

}  // namespace
}  // namespace kavir::ccx
