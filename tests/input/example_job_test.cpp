// The example job shipped with the program (12 bodies, 4 eigenvectors, KIND
// 2, MBSCODE -1, NORM 1): read completely and run to return code 0.
#include <gtest/gtest.h>

#include "files.h"
#include "job_run.h"
#include "temp_dir.h"
#include "truth_check.h"
#include "job_truth.h"

namespace kavir::testing {
namespace {

TEST(ExampleJob, BeamIsReadCompletely) {
  const fs::path dir = temp_dir("example");
  const fs::path src = fs::path(KAVIR_SOURCE_DIR) / "examples";
  for (const char* f : {"beam.fms", "beam_m.lis", "beam_n.lis", "beam_e.lis", "beam.truth"})
    fs::copy_file(src / f, dir / f);
  genjob::JobTruth t;
  std::string error;
  ASSERT_TRUE(genjob::read_truth((dir / "beam.truth").string(), t, &error)) << error;

  JobRun r;
  EXPECT_EQ(r.go(dir, "beam"), 0);
  expect_matches_truth(*r.run, t, dir);
  EXPECT_EQ(r.run->S.NMASS, 12);
  EXPECT_EQ(r.run->S.NEIG, 4);
  EXPECT_TRUE(fs::exists(dir / "beam.dat"));
  EXPECT_EQ(read_file(dir / "beam.err"), " 0\n");
  // The values as read, for the record of this job.
  for (int k = 1; k <= 10 + r.run->S.NEIG; ++k)
    std::printf("TARGET %2d %.17g\n", k, r.run->S.TARGET(k));
  std::printf("FREQLO %.17g\nFREQHI %.17g\n", r.run->C.FREQLO, r.run->C.FREQHI);
}

}  // namespace
}  // namespace kavir::testing
