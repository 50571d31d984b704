#include "ccx/mass_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccx/import_error.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir::ccx {
namespace {

using kavir::testing::temp_dir;

// The block as CalculiX 2.20 prints it for a steel bar 100 x 10 x 10 mm
// (millimetre-tonne-second).
const char* const kBlock =
    "\n"
    " total mass for set EALL and time  0.1000000E+01\n"
    "\n"
    "        7.850000E-05\n"
    "\n"
    " total mass moment of inertia (xx,yy,zz,xy,xz,yz) for set EALL and time  0.1000000E+01\n"
    "\n"
    "        2.616667E-01  2.616667E-03  2.616667E-03  1.962500E-02  1.962500E-02  1.962500E-03\n"
    "\n"
    " center of gravity for set EALL and time  0.1000000E+01\n"
    "\n"
    "        5.000000E+01  5.000000E+00  5.000000E+00\n"
    "\n"
    " total mass moment of inertia about the center ofgravity (xx,yy,zz,xy,xz,yz) for set EALL "
    "and time  0.1000000E+01\n"
    "\n"
    "        6.541667E-02  6.541667E-04  6.541667E-04  6.938894E-18  4.163336E-17  3.469447E-18\n";

// The message of the ImportError that reading the file throws, "" when none.
std::string error_of(Disk& disk, const std::string& file) {
  // Only ImportError is turned into text; an exception of another type leaves the helper and fails
  // the test that called it.
  try {
    read_mass_summary(disk, file);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

// Puts the text on a fresh in-memory disk, so cases share no files. The folder in the path lets a
// test see that messages carry the path as it was given.
std::string error_of(const std::string& text) {
  MemoryDisk disk;
  disk.files["run/job.dat"] = text;
  return error_of(disk, "run/job.dat");
}

TEST(ReadMassSummary, TheBlockOfARealRun) {
  MemoryDisk disk;
  disk.files["job.dat"] = kBlock;
  const MassSummary s = read_mass_summary(disk, "job.dat");
  EXPECT_EQ(s.set, "EALL");
  EXPECT_DOUBLE_EQ(s.mass, 7.85e-5);
  EXPECT_EQ(s.cog, Eigen::Vector3d(50, 5, 5));
  // The block holds two rows of moments, and the summary must take the one about the centre of
  // gravity. The earlier row has xx = 0.2616667, larger by m d^2 = 7.85e-5 * 50^2 = 0.19625, which
  // leaves 0.0654167.
  EXPECT_DOUBLE_EQ(s.xx, 6.541667E-02);
  EXPECT_DOUBLE_EQ(s.yy, 6.541667E-04);
  EXPECT_DOUBLE_EQ(s.zz, 6.541667E-04);
  EXPECT_DOUBLE_EQ(s.xy, 6.938894E-18);
  EXPECT_DOUBLE_EQ(s.xz, 4.163336E-17);
  EXPECT_DOUBLE_EQ(s.yz, 3.469447E-18);
  // The second moments are those of a bar of length 100: m l^2 / 12.
  EXPECT_NEAR(s.xx, s.mass * 100.0 * 100.0 / 12.0, 1e-7);
}

// The values of EALL at the second time are interleaved with the mass of EBAR, so they must be
// gathered by set and not by their order in the file. The second heading writes "of gravity" with
// a space where kBlock has "ofgravity"; both spellings must be read.
TEST(ReadMassSummary, TakesTheLastCompleteBlock) {
  // Another set after the block, and a later time: the last complete one wins.
  std::string text = std::string(kBlock) +
                     " total mass for set EALL and time  0.2000000E+01\n\n  2.0E+00\n"
                     " center of gravity for set EALL and time  0.2000000E+01\n\n 1.0 2.0 3.0\n"
                     " total mass for set EBAR and time  0.2000000E+01\n\n  9.0E+00\n"
                     " total mass moment of inertia about the center of gravity (xx,yy,zz,xy,xz,"
                     "yz) for set EALL and time  0.2000000E+01\n\n 1 2 3 -4 5 -6.5-100\n"
                     // Incomplete: no centre of gravity of EBAR.
                     " total mass moment of inertia about the center ofgravity (xx,yy,zz,xy,xz,"
                     "yz) for set EBAR and time  0.2000000E+01\n\n 1 1 1 1 1 1\n";
  MemoryDisk disk;
  disk.files["job.dat"] = text;
  const MassSummary s = read_mass_summary(disk, "job.dat");
  EXPECT_EQ(s.set, "EALL");
  // Neither 7.85e-5 from the first time nor 9.0 from EBAR, whose heading comes later in the text.
  EXPECT_EQ(s.mass, 2.0);
  EXPECT_EQ(s.cog, Eigen::Vector3d(1, 2, 3));
  EXPECT_EQ(s.xy, -4.0);
  // Fortran drops the letter E when an exponent needs three digits, so "-6.5-100" is one number
  // and not two.
  EXPECT_EQ(s.yz, -6.5e-100);
}

TEST(ReadMassSummary, BadFiles) {
  struct Case {
    std::string name, text, message;
  };
  const std::string block = kBlock;
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = block;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::vector<Case> cases = {
      {"empty", "",
       "add these lines to the deck before the frequency step:\n*STEP\n*STATIC\n"
       "*EL PRINT, ELSET=EALL, TOTALS=ONLY\nEMAS\n*END STEP"},
      {"no_cog", replaced("center of gravity", "centre"), "no mass summary"},
      {"mass_of_other_set", replaced("total mass for set EALL", "total mass for set E2"),
       "no mass summary"},
      {"malformed", replaced("7.850000E-05", "7.85O000E-05"),
       "job.dat line 4: \"7.85O000E-05\" is not a finite number"},
      {"nan", replaced("5.000000E+00  5.000000E+00", "NaN  5.000000E+00"),
       "line 12: \"NaN\" is not a finite number"},
      {"stars", replaced("6.541667E-02", "************"), "line 16: \"************\""},
      {"too_few", replaced("  3.469447E-18", ""), "line 16: expected 6 values"},
      {"cut_off", block.substr(0, block.rfind("6.541667E-02")),
       "line 14: the file ends before the values"},
      {"zero_mass", replaced("7.850000E-05", "0.000000E+00"),
       "job.dat line 4: total mass 0 of set EALL is not above 0"},
      {"negative_mass", replaced("7.850000E-05", "-1.0E-05"), "total mass -1e-05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A text that reads without error gives "", which contains none of the expected fragments, so
    // a missing throw fails the case.
    const std::string msg = error_of(c.text);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
  }
  EXPECT_NE(error_of("").find("run/job.dat"), std::string::npos);
}

// What the disk refuses or fails at.
TEST(ReadMassSummary, FilesTheDiskCannotRead) {
  struct Case {
    const char* name;
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*spoil)(MemoryDisk& disk);
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", [](MemoryDisk& d) { d.files.erase("run/job.dat"); },
       "cannot open run/job.dat: No such file or directory"},
      {"unreadable", [](MemoryDisk& d) { d.unreadable.insert("run/job.dat"); },
       "cannot open run/job.dat: Permission denied"},
      {"a folder",
       [](MemoryDisk& d) {
         // The path is taken out of the readable files as well, so that it exists on the disk only
         // as something that is not a regular file.
         d.files.erase("run/job.dat");
         d.not_regular.insert("run/job.dat");
       },
       "cannot open run/job.dat: not a regular file"},
      // A block read whole does not stand for a file read whole.
      {"read error", [](MemoryDisk& d) { d.fail_read.insert("run/job.dat"); },
       "cannot read run/job.dat: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.files["run/job.dat"] = kBlock;
    // The same disk must read well before it is spoiled, which ties the error that follows to the
    // change made by spoil.
    EXPECT_EQ(error_of(disk, "run/job.dat"), "");
    c.spoil(disk);
    EXPECT_EQ(error_of(disk, "run/job.dat"), c.message);
  }
}

// On the machine's disk: a missing file and a folder given as the file.
TEST(ReadMassSummary, MissingFileOnTheMachinesDisk) {
  const std::string dir = temp_dir("mass_missing").string();
  RealDisk disk;
  EXPECT_EQ(error_of(disk, dir + "/job.dat"),
            "cannot open " + dir + "/job.dat: No such file or directory");
  // The directory itself exists, so this reaches the check for a regular file and not the one for
  // a missing path.
  EXPECT_EQ(error_of(disk, dir), "cannot open " + dir + ": not a regular file");
}

TEST(InertiaAboutCog, FromSecondMoments) {
  // Each axial moment is the sum of the two second moments across the axis
  // (Jxx = integral of y^2 + z^2 dm); the products turn their sign.
  MassSummary s;
  // The mass must not enter the result, as the moments are already integrals over it. With 1, 2
  // and 4 on the axes each pair has its own sum, 2 + 4 = 6, 1 + 4 = 5 and 1 + 2 = 3, so a mixed-up
  // axis shows. The inputs are exact in binary, which allows comparison without a tolerance.
  s.mass = 6.0;
  s.xx = 1.0;
  s.yy = 2.0;
  s.zz = 4.0;
  s.xy = 0.5;
  s.xz = -0.25;
  s.yz = 0.125;
  const InertiaTensor t = inertia_about_cog(s);
  EXPECT_EQ(t.jxx, 6.0);
  EXPECT_EQ(t.jyy, 5.0);
  EXPECT_EQ(t.jzz, 3.0);
  EXPECT_EQ(t.jxy, -0.5);
  EXPECT_EQ(t.jxz, 0.25);
  EXPECT_EQ(t.jyz, -0.125);
}

}  // namespace
}  // namespace kavir::ccx
