// Golden files of the result output: whole runs of generated jobs (N = 1, 7
// and 10 bodies) in memory with a fixed clock; the listing and the "dat",
// "vpr" and "mdl" files are compared byte for byte with golden/NAME.EXT.
// The 50-body job is checked by its structure instead.
//
// To regenerate the golden files after a deliberate change of the output,
// run the test with KAVIR_REGENERATE_GOLDEN=1 in the environment:
//   KAVIR_REGENERATE_GOLDEN=1 ./output_golden_test
// and review every changed line before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "driver/kavir.h"
#include "files.h"
#include "genjob.h"
#include "optimize/glpk_solver.h"
#include "output_fixture.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::split_lines;
using testing::starting_with;
using testing::temp_dir;
using testing::write_file;

// One generated job, run in memory: the job's files are loaded into a memory
// disk under their bare names and the job name is given on the command line,
// so every name in the output is free of temporary folders.
struct GoldenRun {
  MemoryDisk disk;
  MemoryConsole console;
  FixedClock clock;
  int rc = 0;

  // refused: names that cannot be created (as in a read-only folder).
  explicit GoldenRun(const genjob::JobPlan& plan, std::set<std::string> refused = {}) {
    const fs::path dir = temp_dir("golden_" + plan.name);
    std::string error;
    EXPECT_TRUE(genjob::generate_job(plan, dir.string(), &error)) << error;
    for (const auto& e : fs::directory_iterator(dir))
      disk.files[e.path().filename().string()] = read_file(e.path());
    testing::remove_tree(dir);
    disk.read_only = std::move(refused);
    clock.value = DateTime{2001, 2, 3, 4, 5, 6};
    auto run = std::make_unique<RunData>();
    std::vector<std::string> args = {plan.name};
    Platform p{disk, console, clock, args};
    Io io(p);
    GlpkSolver solver;
    rc = KAVIR(*run, io, solver);
  }

  std::string file(const std::string& name) const {
    auto it = disk.files.find(name);
    return it == disk.files.end() ? std::string() : it->second;
  }
};

genjob::JobPlan job(const std::string& name, int nmass, int neig) {
  const genjob::JobPlan s{.name = name,
                          .nmass = nmass,
                          .neig = neig,
                          .seed = 7,
                          .kind = neig > 0 ? 2 : 0,
                          .mbscode = -1};
  return s;
}

void compare_with_golden(const std::string& name, const std::string& actual) {
  const fs::path golden = fs::path(KAVIR_GOLDEN_DIR) / name;
  const char* regen = std::getenv("KAVIR_REGENERATE_GOLDEN");
  if (regen && *regen && std::string(regen) != "0") {
    write_file(golden, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing (KAVIR_REGENERATE_GOLDEN=1)";
  const auto want = split_lines(read_file(golden));
  const auto got = split_lines(actual);
  // Line by line first, so that a difference names its line.
  for (size_t k = 0; k < std::min(want.size(), got.size()); ++k)
    ASSERT_EQ(got[k], want[k]) << name << " line " << k + 1;
  ASSERT_EQ(got.size(), want.size()) << name;
  EXPECT_EQ(actual, read_file(golden)) << name;
}

class Golden : public ::testing::TestWithParam<int> {};

TEST_P(Golden, ListingAndMbsFiles) {
  const int n = GetParam();
  const std::string name = "g" + std::to_string(n);
  GoldenRun r(job(name, n, n == 1 ? 2 : 3));
  EXPECT_EQ(r.rc, 0);
  EXPECT_TRUE(r.console.messages.empty());
  for (const char* ext : {"lst", "dat", "vpr", "mdl"}) {
    SCOPED_TRACE(ext);
    const std::string file = name + "." + ext;
    ASSERT_EQ(r.disk.files.count(file), 1u) << file;
    compare_with_golden(file, r.file(file));
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, Golden, ::testing::Values(1, 7, 10),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "n" + std::to_string(i.param);
                         });

TEST(GoldenStructure, FiftyBodies) {
  GoldenRun r(job("g50", 50, 4));
  ASSERT_EQ(r.rc, 0);
  const auto lst = split_lines(r.file("g50.lst"));
  EXPECT_EQ(starting_with(lst, "Koerper ").size(), 9u);
  EXPECT_EQ(starting_with(lst, "Koerper ").back(), "Koerper    49        50");
  EXPECT_EQ(lst.back(), " ( Rueckkehrcode :      0  )");

  const auto dat = split_lines(r.file("g50.dat"));
  const auto frames = starting_with(dat, " ## ");
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames.front(), " ## 1 2 3 4 5 6 7 8 9 10");
  EXPECT_EQ(frames.back(), " ## 51");
  // The matrix: "##" lines after the field 1 lines (50 of them).
  EXPECT_EQ(starting_with(dat, "##").size(), 50u + 9150u);
  const auto springs = starting_with(dat, " GEOM 2");
  EXPECT_NE(std::find(dat.begin(), dat.end(), " GEOM 202 FEDER 2 3 0.005 1 3 10"), dat.end());
  EXPECT_NE(std::find(dat.begin(), dat.end(), " GEOM 1426 FEDER 50 51 0.005 1 3 10"), dat.end());
  EXPECT_EQ(starting_with(dat, "KOERPER ").size(), 50u);
  EXPECT_EQ(starting_with(dat, "START ").size(), 150u);
  EXPECT_EQ(starting_with(dat, "GEL ").size(), 51u);

  EXPECT_EQ(split_lines(r.file("g50.vpr")),
            (std::vector<std::string>{"[OBJ2]", " g50.dat", "[TASK]", "Modalanalyse", "EOF"}));

  const auto mdl = split_lines(r.file("g50.mdl"));
  const auto pairs = starting_with(mdl, "   TIvSpring Spring_");
  ASSERT_EQ(pairs.size(), 1225u);
  EXPECT_EQ(pairs.front(), "   TIvSpring Spring_1001(Body_2.BFR, Body_3.BFR);");
  EXPECT_EQ(pairs.back(), "   TIvSpring Spring_2225(Body_50.BFR, Body_51.BFR);");
  EXPECT_EQ(starting_with(mdl, "         Body_").size(), 50u);
  EXPECT_NE(std::find(mdl.begin(), mdl.end(), " \t\tStiffness=ReadMatrix(\"g50_m._c_\");"),
            mdl.end());
  EXPECT_EQ(mdl.size(), 11275u);
  for (const auto& l : mdl) ASSERT_EQ(l.find("*"), std::string::npos) << l;
}

// A model file that cannot be created ends the run with -81 although the
// report is written; the generation-3 files of a failed run replace no
// earlier ones.
TEST(GoldenStructure, ModelFileThatCannotBeCreatedGivesMinus81) {
  GoldenRun r(job("g2", 2, 0), {"g2.mdl"});
  EXPECT_EQ(r.rc, -81);
  EXPECT_EQ(r.file("g2.err"), " -81\n");
  EXPECT_EQ(r.disk.files.count("g2.vpr"), 0u);
  ASSERT_EQ(r.console.messages.size(), 1u);
  EXPECT_NE(r.console.messages[0].find("g2.mdl"), std::string::npos);
  const std::string lst = r.file("g2.lst");
  EXPECT_NE(lst.find("\nKoerper     1         2\n"), std::string::npos);
  EXPECT_NE(lst.find("\n ( Rueckkehrcode :    -81  )\n"), std::string::npos);
}

}  // namespace
}  // namespace kavir
