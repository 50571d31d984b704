// Generated jobs of several sizes and kinds, read by a whole run from real
// files: every item the truth file holds must come out of the input stage.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "files.h"
#include "genjob.h"
#include "job_run.h"
#include "job_truth.h"
#include "param_name.h"
#include "temp_dir.h"
#include "truth_check.h"

namespace kavir::testing {
namespace {

struct JobCase {
  int n, neig, kind = 2, norm = 0, mbscode = -1;
  bool noise = true, windows = false;
  const char* ext = "fms";
};

// The case's name in the test list and in failure messages.
void PrintTo(const JobCase& c, std::ostream* os) {
  *os << "n" << c.n << "_neig" << c.neig << "_kind" << signed_name(c.kind) << "_norm" << c.norm
      << "_mbs" << signed_name(c.mbscode) << (c.noise ? "" : "_plain")
      << (c.windows ? "_windows" : "") << "_" << c.ext;
}

class GeneratedJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(GeneratedJob, ReadsEveryItemOfTheTruth) {
  const JobCase& c = GetParam();
  const genjob::JobPlan s{.name = "g" + std::to_string(c.n) + "_" + std::to_string(c.neig) + "_k" +
                                  std::to_string(c.kind + 2),
                          .nmass = c.n,
                          .neig = c.neig,
                          .seed = static_cast<std::uint64_t>(17 * c.n + c.neig),
                          .kind = c.kind,
                          .nvar = 2,
                          .norm = c.norm,
                          .mbscode = c.mbscode,
                          .control_ext = c.ext,
                          .noise = c.noise,
                          .windows_names = c.windows};
  const fs::path dir = temp_dir(s.name);
  std::string error;
  ASSERT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  genjob::JobTruth t;
  ASSERT_TRUE(genjob::read_truth((dir / (s.name + ".truth")).string(), t, &error)) << error;
  ASSERT_EQ(t.retcode, 0);

  JobRun r;
  EXPECT_EQ(r.go(dir, s.name), 0);
  expect_matches_truth(*r.run, t, dir);
  // No message, but one line for each file with fields too wide for their
  // columns (the moments of inertia of a large job in the listing's mass
  // table), as the result file lists them.
  const auto json = nlohmann::json::parse(read_file(dir / (s.name + ".json")));
  EXPECT_EQ(r.console.messages.size(), json["asterisks"].size());
  for (const std::string& m : r.console.messages)
    EXPECT_NE(m.find(" is too wide for its field and written as asterisks ("), std::string::npos)
        << m;
  // FILENAME names the control file read until the run's end builds the
  // return-code name; the data file exists exactly for generation-3 output.
  EXPECT_EQ(fs::exists(dir / (s.name + ".dat")), c.mbscode == 0 || c.mbscode == -1);
  EXPECT_EQ(read_file(dir / (s.name + ".err")), " 0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, GeneratedJob,
    ::testing::Values(
        JobCase{.n = 1, .neig = 0, .kind = 0, .mbscode = 0}, JobCase{.n = 1, .neig = 3, .norm = 1},
        JobCase{
            .n = 7, .neig = 3, .kind = -1, .norm = 1, .mbscode = 1, .windows = true, .ext = "oma"},
        JobCase{.n = 7, .neig = 10, .kind = 1, .noise = false},
        JobCase{.n = 12, .neig = 10, .kind = -2, .norm = 1, .mbscode = 7, .windows = true},
        JobCase{.n = 50, .neig = 3, .kind = 0, .mbscode = 0},
        JobCase{.n = 50, .neig = 10, .norm = 1}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace kavir::testing
