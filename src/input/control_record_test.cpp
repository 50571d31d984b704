// The control record and control file as the input stage reads them:
// defaults and ranges of every field, the shapes a control file may have.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "input/kninp.h"
#include "input/kninp_fixture.h"

namespace kavir {
namespace {

using namespace kninp_fixture;

TEST(Kninp, ControlRecordDefaultsAndRanges) {
  // The record as written: ten counts and codes, then five reals as text
  // (EPS0, MINMASS, SAMPLE, shape and stiffness parameter).
  struct Record {
    int nmass = 0, neig = 0, kind = 0, nvar = 0, nstep = 0, norm = 0, fecode = 1, mbscode = 9,
        objfun = 0, modpar = 0;
    std::string eps0, minmass, sample, shape, stiffness;
    std::string text() const {
      return record({nmass, neig, kind, nvar, nstep, norm, fecode, mbscode, objfun, modpar},
                    {eps0, minmass, sample, shape, stiffness});
    }
  };
  // What the stage keeps; a member not named in a case is the program's
  // default.
  struct Kept {
    int neig = 0, nstep = 10, nvar = 0, objfun = 0;
    double eps0 = 1.0, minmass = 1.0, sample = 0.0, forminv = 2.0, stiffinv = 100.0;
  };
  struct Case {
    Record record;
    Kept kept;
  };
  const Case cases[] = {
      // Every value out of range: all defaults, and no eigenvectors with KIND 3.
      {.record = {.neig = 4,
                  .kind = 3,
                  .nvar = -1,
                  .objfun = 8,
                  .eps0 = "0.0005",
                  .minmass = "100",
                  .sample = "1",
                  .shape = "0",
                  .stiffness = "0"},
       .kept = {}},
      // The largest values in range.
      {.record = {.neig = 4,
                  .kind = -2,
                  .nvar = 1000,
                  .nstep = 1000,
                  .objfun = 7,
                  .eps0 = "0.001",
                  .minmass = "99.9",
                  .sample = "0.5",
                  .shape = "1",
                  .stiffness = "1"},
       .kept = {.neig = 4,
                .nstep = 1000,
                .nvar = 1000,
                .objfun = 7,
                .eps0 = 0.001,
                .minmass = 99.9,
                .sample = 0.5,
                .forminv = 1.0,
                .stiffinv = 1.0}},
      // Just beyond the range: defaults; shape and stiffness parameter in range
      // are kept inverted.
      {.record = {.neig = 2,
                  .kind = 1,
                  .nvar = 1001,
                  .nstep = 1001,
                  .objfun = -1,
                  .eps0 = "-1",
                  .minmass = "0",
                  .sample = "-0.1",
                  .shape = "0.25",
                  .stiffness = "0.25"},
       .kept = {.neig = 2, .forminv = 4.0, .stiffinv = 4.0}},
      // Shape and stiffness parameter above 1 get their defaults.
      {.record = {.neig = 2,
                  .kind = 1,
                  .nstep = 1,
                  .eps0 = "2.5",
                  .minmass = "0.5",
                  .sample = "0.999",
                  .shape = "1.5",
                  .stiffness = "2"},
       .kept = {.neig = 2, .nstep = 1, .eps0 = 2.5, .minmass = 0.5, .sample = 0.999}},
      // Written without a point the digits are whole numbers; 1E-320 would
      // invert to infinity and gets the default.
      {.record = {.neig = 2,
                  .kind = 1,
                  .nstep = 1,
                  .eps0 = "2",
                  .minmass = "5",
                  .sample = "0",
                  .shape = "1E-320",
                  .stiffness = "5E-1"},
       .kept = {.neig = 2, .nstep = 1, .eps0 = 2.0, .minmass = 5.0, .stiffinv = 2.0}},
  };
  for (const Case& c : cases) {
    const std::string rec = c.record.text();
    StageRun r;
    r.disk.files["job.fms"] = rec + "\n";
    r.go();
    const ModelStore& S = *r.S;
    const CommonArea& C = *r.C;
    ASSERT_EQ(S.STATUS, 0) << rec;
    EXPECT_EQ(S.NEIG, c.kept.neig) << rec;
    EXPECT_EQ(S.NSTEP, c.kept.nstep) << rec;
    EXPECT_EQ(S.NVAR, c.kept.nvar) << rec;
    EXPECT_EQ(C.OBJFUN, c.kept.objfun) << rec;
    EXPECT_EQ(S.EPS0, c.kept.eps0) << rec;
    EXPECT_EQ(S.MINMASS, c.kept.minmass) << rec;
    EXPECT_EQ(C.SAMPLE, c.kept.sample) << rec;
    EXPECT_EQ(C.FORMINV, c.kept.forminv) << rec;
    EXPECT_EQ(C.STIFFINV, c.kept.stiffinv) << rec;
    EXPECT_EQ(C.MBSCODE, 9);
    EXPECT_EQ(C.FECODE, 1);
  }
}

TEST(Kninp, ControlFileShapes) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    int status, iounit;
    const char* filename;
  };
  const std::string rec = record({0, 0, 0, 0, 0, 0, 1, 5, 0, 1}, {"", "", "", "", ""});
  const Case cases[] = {
      {"titles, then the record", {{"job.fms", "TITLE\n12AB\n" + rec + "\n"}}, 0, 1, "job.fms"},
      {"only the oma file", {{"job.oma", rec + "\n"}}, 0, 1, "job.oma"},
      {"fms comes first", {{"job.fms", rec + "\n"}, {"job.oma", "x\n"}}, 0, 1, "job.fms"},
      {"no control file", {}, -1, 1, "job.oma"},
      {"titles only", {{"job.fms", "TITLE\r\nMORE TEXT\r\n"}}, 1, 1, "job.fms"},
      {"empty file", {{"job.fms", ""}}, 1, 1, "job.fms"},
      // Kept for the optimization to refuse.
      {"negative count",
       {{"job.fms", record({-1, -2, 0, 0, 0, 0, 1, 5, 0, 1}, {"", "", "", "", ""}) + "\n"}},
       0,
       1,
       "job.fms"},
  };
  for (const Case& c : cases) {
    StageRun r;
    r.disk.files = c.files;
    r.go();
    EXPECT_EQ(r.S->STATUS, c.status) << c.what;
    EXPECT_EQ(r.S->IOUNIT, c.iounit) << c.what;
    EXPECT_EQ(r.S->FILENAME.trimmed(), c.filename) << c.what;
    if (c.status == 0) {
      EXPECT_EQ(r.C->MODPAR, 1) << c.what;
    }
  }
}

TEST(Kninp, BlankLineIsTheRecordAndTheNextLinesAreTheNames) {
  Fixture fx;
  StageRun r;
  fx.install(r.disk);
  r.disk.files["job.fms"] = "TITLE\n\njob_m\njob_n\n";
  r.go();
  // All parameters 0, then defaults; NMASS 0 reads no stiffness rows and no
  // nodes, but the mass summary of the named listing is read.
  EXPECT_EQ(r.S->STATUS, 0);
  EXPECT_EQ(r.S->NSTEP, 10);
  EXPECT_EQ(r.S->EPS0, 1.0);
  EXPECT_EQ(r.S->MINMASS, 1.0);
  EXPECT_EQ(r.C->FORMINV, 2.0);
  EXPECT_EQ(r.C->STIFFINV, 100.0);
  EXPECT_EQ(r.S->TARGET(1), 12.5);
  EXPECT_EQ(r.C->MBSCODE, 0);
  EXPECT_EQ(r.disk.files.count("job.dat"), 1u);
  EXPECT_EQ(r.C->FREQLO, 0.0);
  EXPECT_EQ(r.C->KDIAG(1), 0.0);
}

}  // namespace
}  // namespace kavir
