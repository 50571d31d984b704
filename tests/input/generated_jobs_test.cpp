// Generated jobs of several sizes and kinds, read by a whole run from real
// files: every item the truth file holds must come out of the input stage.
#include <gtest/gtest.h>

#include "genjob.h"
#include "files.h"
#include "job_run.h"
#include "temp_dir.h"
#include "truth_check.h"
#include "job_truth.h"

namespace kavir::testing {
namespace {

struct JobCase {
  int n, neig, kind, norm, mbscode;
  bool noise, windows;
  const char* ext;
};

class GeneratedJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(GeneratedJob, ReadsEveryItemOfTheTruth) {
  const JobCase& c = GetParam();
  genjob::JobPlan s;
  s.name =
      "g" + std::to_string(c.n) + "_" + std::to_string(c.neig) + "_k" + std::to_string(c.kind + 2);
  s.nmass = c.n;
  s.neig = c.neig;
  s.kind = c.kind;
  s.norm = c.norm;
  s.mbscode = c.mbscode;
  s.noise = c.noise;
  s.windows_names = c.windows;
  s.control_ext = c.ext;
  s.nvar = 2;
  s.seed = 17 * c.n + c.neig;
  const fs::path dir = temp_dir(s.name);
  std::string error;
  ASSERT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  genjob::JobTruth t;
  ASSERT_TRUE(genjob::read_truth((dir / (s.name + ".truth")).string(), t, &error)) << error;
  ASSERT_EQ(t.retcode, 0);

  JobRun r;
  EXPECT_EQ(r.go(dir, s.name), 0);
  expect_matches_truth(*r.run, t, dir);
  EXPECT_TRUE(r.console.messages.empty());
  // FILENAME names the control file read until the run's end builds the
  // return-code name; the data file exists exactly for generation-3 output.
  EXPECT_EQ(fs::exists(dir / (s.name + ".dat")), c.mbscode == 0 || c.mbscode == -1);
  EXPECT_EQ(read_file(dir / (s.name + ".err")), " 0\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedJob,
                         ::testing::Values(JobCase{1, 0, 0, 0, 0, true, false, "fms"},
                                           JobCase{1, 3, 2, 1, -1, true, false, "fms"},
                                           JobCase{7, 3, -1, 1, 1, true, true, "oma"},
                                           JobCase{7, 10, 1, 0, -1, false, false, "fms"},
                                           JobCase{12, 10, -2, 1, 7, true, true, "fms"},
                                           JobCase{50, 3, 0, 0, 0, true, false, "fms"},
                                           JobCase{50, 10, 2, 1, -1, true, false, "fms"}));

}  // namespace
}  // namespace kavir::testing
