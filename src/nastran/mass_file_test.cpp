#include "nastran/mass_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "nastran/import_error.h"
#include "run/platform_memory.h"

namespace kavir::nastran {
namespace {

// The file's name: with a folder, which every message keeps.
const std::string kFile = "model/mass.txt";

TEST(ReadMassFile, KeywordsInAnyCaseCommentsAndLineEnds) {
  MemoryDisk disk;
  disk.files[kFile] =
      "# mass summary (t, mm)\r\n"
      "MASS     8.164e-4\r\n"
      "\r\n"
      "  cog 106.923 33.0769 10.0   # in basic\n"
      "Inertia  1.5D0 2.0 3.0 -0.5 0.25 0.125";  // no line end after the last line
  const importer::MassSummary s = read_mass_file(disk, kFile);
  EXPECT_EQ(s.set, "mass.txt");
  EXPECT_EQ(s.mass, 8.164e-4);
  EXPECT_EQ(s.cog, Eigen::Vector3d(106.923, 33.0769, 10.0));
  // Ixx Iyy Izz Ixy Iyz Izx as written.
  const importer::InertiaTensor j = importer::inertia_about_cog(s);
  EXPECT_DOUBLE_EQ(j.jxx, 1.5);
  EXPECT_DOUBLE_EQ(j.jyy, 2.0);
  EXPECT_DOUBLE_EQ(j.jzz, 3.0);
  EXPECT_DOUBLE_EQ(j.jxy, -0.5);
  EXPECT_DOUBLE_EQ(j.jyz, 0.25);
  EXPECT_DOUBLE_EQ(j.jxz, 0.125);
}

TEST(ReadMassFile, BadFiles) {
  const std::string good = "mass 2.5\ncog 0 0 0\ninertia 1 1 1 0 0 0\n";
  struct Case {
    const char* name;
    const char* text;  // null: no file
    std::set<std::string> MemoryDisk::*fault;
    std::string message;  // after the file's name
  };
  const Case cases[] = {
      {"no file", nullptr, nullptr, ": cannot open the mass summary"},
      {"no read permission", good.c_str(), &MemoryDisk::unreadable,
       ": cannot open the mass summary"},
      {"a folder", good.c_str(), &MemoryDisk::not_regular, ": cannot open the mass summary"},
      {"a read error", good.c_str(), &MemoryDisk::fail_read,
       ": cannot read the mass summary: Input/output error"},
      {"an unknown keyword", "mass 2.5\nweight 3\n", nullptr,
       " line 2: unknown keyword 'weight' (mass, cog or inertia)"},
      {"a keyword twice", "mass 2.5\nMass 2.5\n", nullptr, " line 2: mass is given a second time"},
      {"too few numbers", "mass 2.5\ncog 1 2\n", nullptr, " line 2: cog takes 3 numbers, not 2"},
      {"a number out of range", "mass 1e999\n", nullptr, " line 1: '1e999' is not a finite real"},
      // A number with a unit or a decimal comma after it is no number.
      {"a unit after the number", "mass 2.5kg\n", nullptr, " line 1: '2.5kg' is not a finite real"},
      {"a decimal comma", "mass 2.5\ncog 1,5 0 0\n", nullptr,
       " line 2: '1,5' is not a finite real"},
      {"a keyword missing", "mass 2.5\ncog 0 0 0\n", nullptr, ": no inertia line"},
      {"no mass", "mass 0\ncog 0 0 0\ninertia 1 1 1 0 0 0\n", nullptr, ": the mass is not above 0"},
  };
  for (const Case& c : cases) {
    MemoryDisk disk;
    if (c.text != nullptr) disk.files[kFile] = c.text;
    if (c.fault != nullptr) (disk.*c.fault).insert(kFile);
    std::string error = "(no error)";
    try {
      read_mass_file(disk, kFile);
    } catch (const ImportError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, kFile + c.message) << c.name;
  }
}

}  // namespace
}  // namespace kavir::nastran
