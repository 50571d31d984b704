/*
 * Tests the generator from the physics up to whole jobs. Element stiffness, frame and modes are
 * checked against mechanics, the field routines against small tables, and complete jobs through a
 * helper that writes one into a directory and reads its truth file back, so that the expectations
 * rest on what reached the disk. Listings are also read by a separate sscanf helper, so that a
 * misreading shared by the generator's writer and reader does not pass. The last tests damage
 * files, override the record's counts and submit plans that must be refused.
 */
#include "genjob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "beam_element.h"
#include "shared_listings.h"
#include "files.h"
#include "frame_model.h"
#include "job_truth.h"
#include "param_name.h"
#include "replay.h"
#include "temp_dir.h"
#include "true_model.h"

namespace genjob {
namespace {

namespace fs = std::filesystem;
using kavir::testing::read_lines;
using kavir::testing::temp_dir;
using kavir::testing::write_file;
using kavir::testing::write_lines;

// Columns col..col+width-1 (1-based) read with sscanf.
double column_value(const std::string& line, int col, int width) {
  // The value stays NaN when the columns hold no number, and NaN equals nothing, so an equality
  // test on it fails. substr throws when col lies more than one past the end of the line, so lines
  // of uncertain length need a test of their size first.
  double v = std::nan("");
  std::sscanf(line.substr(col - 1, width).c_str(), "%lf", &v);
  return v;
}

JobTruth generate(const JobPlan& plan, const fs::path& dir) {
  // EXPECT is used because ASSERT needs a function without a return value; after a failure the
  // caller goes on with the truth as far as it was read.
  std::string error;
  EXPECT_TRUE(generate_job(plan, dir.string(), &error)) << error;
  JobTruth t;
  EXPECT_TRUE(read_truth((dir / (plan.name + ".truth")).string(), t, &error)) << error;
  return t;
}

// --- Physics -----------------------------------------------------------------

TEST(BeamElement, RigidMotionsCostNoForceAndTheRestIsStiff) {
  const Eigen::Vector3d a(0.3, -0.2, 1.0), b(1.1, 0.4, 0.7);
  const Matrix12 k = beam_stiffness(tube_section(0.1, 0.005), a, b);
  EXPECT_LT((k - k.transpose()).norm(), 1e-9 * k.norm());
  for (int d = 0; d < 6; ++d) {
    Eigen::Matrix<double, 12, 1> u = Eigen::Matrix<double, 12, 1>::Zero();
    if (d < 3) {
      // Entries 0 to 5 belong to end a and 6 to 11 to end b, displacements before rotations. Equal
      // displacements of both ends move the element without strain.
      u[d] = u[6 + d] = 1.0;  // translation
    } else {
      Eigen::Vector3d w = Eigen::Vector3d::Zero();
      w[d - 3] = 1.0;  // small rotation about the origin
      // A small rotation w about the origin moves a point p by w x p and turns both ends by w
      // itself; without those end rotations the beam would bend.
      u.segment<3>(0) = w.cross(a);
      u.segment<3>(6) = w.cross(b);
      u.segment<3>(3) = u.segment<3>(9) = w;
    }
    EXPECT_LT((k * u).norm(), 1e-6 * k.norm()) << "rigid motion " << d;
  }
  const Eigen::SelfAdjointEigenSolver<Matrix12> es(k);
  // The eigenvalues come in ascending order, so index 6 is the seventh. It must stand clearly
  // above zero, while the loop has shown six motions that need no force.
  EXPECT_GT(es.eigenvalues()[6], 1e-6 * es.eigenvalues()[11]);  // exactly six rigid motions
}

TEST(Frame, StiffnessIsSymmetricPositiveDefiniteAndModesSolveTheEigenproblem) {
  for (int n : {1, 7, 12, 50}) {
    Rng rng(n);
    const Frame f = build_frame(n, rng);
    // With mount 0 there are no ground springs, so the support member alone has to keep the matrix
    // positive definite, which the Cholesky factorisation below tests.
    const Eigen::MatrixXd k = assemble_stiffness(f, 0.0);
    ASSERT_EQ(k.rows(), 6 * n);
    EXPECT_LT((k - k.transpose()).norm(), 1e-12 * k.norm()) << n;
    EXPECT_EQ(Eigen::LLT<Eigen::MatrixXd>(k).info(), Eigen::Success) << n;

    std::vector<Body> bodies(n, Body{10.0, 0.2, 0.3, 0.25});
    // One node has six degrees of freedom and so at most six modes: n = 1 asks for 6, the other
    // sizes for 10.
    const int count = std::min(10, 6 * n);
    const Modes m = lowest_modes(k, bodies, count);
    Eigen::VectorXd md(6 * n);
    for (int i = 0; i < n; ++i) md.segment<6>(6 * i) << 10.0, 10.0, 10.0, 0.2, 0.3, 0.25;
    for (int j = 0; j < count; ++j) {
      const Eigen::VectorXd v = m.vec.col(j);
      // The residual of K v = lambda M v, with the diagonal mass matrix held as a vector. It is
      // measured against K v because the size of the forces varies with the mode.
      const Eigen::VectorXd r = k * v - m.lambda[j] * md.cwiseProduct(v);
      EXPECT_LT(r.norm(), 1e-8 * (k * v).norm()) << n << " mode " << j;
      EXPECT_NEAR(v.dot(md.cwiseProduct(v)), 1.0, 1e-10);
      if (j > 0) {
        EXPECT_GE(m.lambda[j], m.lambda[j - 1]);
      }
    }
  }
}

// --- Fixed-column fields -------------------------------------------------------

TEST(Fields, NumbersFillTheirFieldWithTheDigitsThatFit) {
  struct Case {
    double v;
    int width;
    bool exp;    // exp_field with up to 9 digits, else real_field
    double rel;  // relative error allowed
  };
  const Case cases[] = {
      {2.08911137123e9, 15, true, 1e-9},
      {-1.11066533456e8, 15, true, 1e-8},
      {0.0, 15, true, 0.0},
      {-3.2e-12, 14, true, 1e-8},
      {321.194968151, 12, false, 1e-9},
      {-0.780836039123, 12, false, 1e-8},
      {-35.76067504, 12, false, 1e-8},
      {1.5e-7, 12, false, 1e-5},
      {12345678.9, 12, false, 1e-9},
  };
  for (const Case& c : cases) {
    const std::string s = c.exp ? exp_field(c.v, c.width, 9) : real_field(c.v, c.width);
    EXPECT_EQ(static_cast<int>(s.size()), c.width) << s;
    if (!c.exp) {
      EXPECT_EQ(s[0], ' ') << s;
    }
    // The bound includes equality so that 0.0, whose allowance is 0, passes when it is reproduced
    // exactly. For 1.5e-7 the allowance of 1e-5 means an error of at most 1.5e-12.
    EXPECT_LE(std::abs(value_of(s) - c.v), c.rel * std::abs(c.v)) << s;
  }
  EXPECT_EQ(record_real(0.01, 8), "    0.01");
  EXPECT_EQ(record_real(1.0, 8), "     1.0");
  EXPECT_EQ(record_real(-0.5, 8), "    -0.5");
  EXPECT_EQ(int_field(-1, 4), "  -1");
}

TEST(Fields, ReaderViewOfAField) {
  struct Case {
    const char* line;
    bool integer;
    FieldRead want;
    double value;
  };
  const Case cases[] = {
      {"   12", true, FieldRead::Number, 12},    {"     ", true, FieldRead::Number, 0},
      {"", true, FieldRead::Number, 0},          {"-1.5E+03", false, FieldRead::Number, -1500},
      {" 1.5D2", false, FieldRead::Number, 150}, {"   17.", false, FieldRead::Number, 17},
      {" ROW ", true, FieldRead::Bad, 0},        {" *** ", true, FieldRead::Bad, 0},
      {" 1.5 ", true, FieldRead::Ambiguous, 0},  {" 12 AB", false, FieldRead::Ambiguous, 0},
      {"  INF", false, FieldRead::Ambiguous, 0}, {"  -  ", false, FieldRead::Ambiguous, 0},
  };
  for (const Case& c : cases) {
    const std::string line(c.line);
    // At least five columns are read, so the empty line is a field beyond its end and counts as
    // blank, which yields 0. The start value -1 shows that this 0 was really stored.
    double v = -1;
    EXPECT_EQ(read_field(line, 1, std::max<int>(5, line.size()), c.integer, &v), c.want) << c.line;
    if (c.want == FieldRead::Number) {
      EXPECT_EQ(v, c.value) << c.line;
    }
  }
}

// --- Generated jobs ----------------------------------------------------------------

TEST(Truth, RoundTripKeepsEveryValue) {
  // With norm 1 the modal-mass targets are computed values instead of 1, and two eigenpairs fill
  // the mode arrays, so the round trip has digits to lose.
  const JobPlan s{.name = "trip", .nmass = 3, .neig = 2, .norm = 1};
  const JobTruth t = generate(s, temp_dir("trip"));
  const fs::path copy = temp_dir("trip_copy");
  std::string error;
  ASSERT_TRUE(write_truth((copy / "t.truth").string(), t, &error)) << error;
  JobTruth u;
  ASSERT_TRUE(read_truth((copy / "t.truth").string(), u, &error)) << error;
  EXPECT_EQ(u.job, t.job);
  EXPECT_EQ(u.listing, t.listing);
  EXPECT_EQ(u.params.stiffinv, t.params.stiffinv);
  EXPECT_EQ(u.target, t.target);
  EXPECT_EQ(u.k, t.k);
  EXPECT_EQ(u.kmat, t.kmat);
  EXPECT_EQ(u.kdiag, t.kdiag);
  EXPECT_EQ(u.eigvec, t.eigvec);
  EXPECT_EQ(u.omega2, t.omega2);
  EXPECT_EQ(u.freqhi, t.freqhi);
  EXPECT_EQ(u.nodeno, t.nodeno);
  EXPECT_EQ(u.posz, t.posz);
  ASSERT_EQ(u.true_bodies.size(), t.true_bodies.size());
  EXPECT_EQ(u.true_bodies[2].jzz, t.true_bodies[2].jzz);
  EXPECT_EQ(u.notes, t.notes);
  EXPECT_EQ(u.kmat.size(), 18u * 19u / 2u);
  EXPECT_EQ(u.kmat[18], t.k[1][1]);  // row 2 starts after the 18 values of row 1

  write_file(copy / "bad.truth", "KROW 1 1.0 x\n");
  EXPECT_FALSE(read_truth((copy / "bad.truth").string(), u, &error));
  write_file(copy / "unknown.truth", "SOMETHING 1\n");
  EXPECT_FALSE(read_truth((copy / "unknown.truth").string(), u, &error));
}

// The data lines sit in the reader's columns (read here with sscanf, apart
// from the generator's own reading).
TEST(Listings, DataLinesAreInTheirColumns) {
  const JobPlan s{.name = "cols", .nmass = 2, .neig = 3, .seed = 11};
  const fs::path dir = temp_dir("cols");
  const JobTruth t = generate(s, dir);

  const std::vector<std::string> control = read_lines(dir / "cols.fms");
  // The record is found by its first two integers, 2 bodies and 3 eigenpairs in four columns each.
  // The listing names follow it directly, which makes record + 1 the name of the mass listing.
  const auto record = std::find_if(control.begin(), control.end(), [](const std::string& l) {
    return l.rfind("   2   3", 0) == 0;
  });
  ASSERT_NE(record, control.end());
  EXPECT_EQ(record->size(), 80u);
  EXPECT_EQ(column_value(*record, 29, 4), -1.0);  // MBSCODE
  EXPECT_EQ(column_value(*record, 73, 8), 0.01);  // stiffness parameter v
  EXPECT_EQ(*(record + 1), "cols_m.lis");

  const std::vector<std::string> mass = read_lines(dir / "cols_m.lis");
  bool total = false, xc = false, ixy = false, row1 = false;
  for (size_t i = 0; i < mass.size(); ++i) {
    const std::string& l = mass[i];
    if (l.find("TOTAL MASS =") != std::string::npos && column_value(l, 15, 12) != 0.0)
      total = column_value(l, 15, 12) == t.target[0];
    if (l.rfind("  XC =", 0) == 0)
      xc = column_value(l, 8, 12) == t.ref[0] && column_value(l, 56, 12) == t.target[4];
    if (l.find("IXY =") != std::string::npos) ixy = column_value(l, 57, 12) == t.target[7];
    if (l.rfind("    1", 0) == 0 && l.size() == 80 && !row1) {
      row1 = true;
      // Each pair takes 20 columns, 5 for the column number and 15 for the value, with four pairs
      // in the 80 columns. The fourth starts at 3 x 20 + 1 = 61 and its value at 66.
      EXPECT_EQ(column_value(l, 6, 15), t.k[0][0]);
      EXPECT_EQ(column_value(l, 61, 5), 4.0);
      EXPECT_EQ(column_value(l, 66, 15), t.k[0][3]);
    }
  }
  EXPECT_TRUE(total && xc && ixy && row1);

  const std::vector<std::string> nodes = read_lines(dir / "cols_n.lis");
  int taken = 0;
  // Column 46 is the last one read, 35 + 12 - 1, hence the test of the length. The count
  // afterwards demands that exactly one line carries the first node's number.
  for (const std::string& l : nodes)
    if (l.size() > 46 && column_value(l, 3, 6) == t.nodeno[0]) {
      EXPECT_EQ(column_value(l, 11, 12), t.posx[0]);
      EXPECT_EQ(column_value(l, 35, 12), t.posz[0]);
      ++taken;
    }
  EXPECT_EQ(taken, 1);

  const std::vector<std::string> modes = read_lines(dir / "cols_e.lis");
  // The bound is written as i + 2 < size because size - 2 would wrap around for a file of fewer
  // than two lines.
  for (size_t i = 0; i + 2 < modes.size(); ++i)
    if (modes[i].size() >= 16 && modes[i][7] == '=' && modes[i][15] == '5') {
      const std::string& l = modes[i + 2];  // after the column heading
      EXPECT_EQ(column_value(l, 2, 14), t.omega2[0]);
      EXPECT_EQ(column_value(l, 30, 14), t.omega2[2]);
    }
}

struct JobCase {
  int n, neig, kind = 2, norm = 0;
  bool noise = true, windows = false;
  const char* ext = "fms";
};

// The case's name in the test list and in failure messages.
void PrintTo(const JobCase& c, std::ostream* os) {
  *os << "n" << c.n << "_neig" << c.neig << "_kind" << kavir::testing::signed_name(c.kind)
      << "_norm" << c.norm << (c.noise ? "" : "_plain") << (c.windows ? "_windows" : "") << "_"
      << c.ext;
}

class GeneratedJob : public ::testing::TestWithParam<JobCase> {};

// Every job reads back by the reader's rules (generate_job refuses otherwise);
// here the derived values and the modal masses are checked against the model.
TEST_P(GeneratedJob, ReadsBackAndAgreesWithItsModel) {
  const JobCase& c = GetParam();
  const JobPlan s{.name = "g" + std::to_string(c.n) + "_" + std::to_string(c.neig),
                  .nmass = c.n,
                  .neig = c.neig,
                  .seed = static_cast<std::uint64_t>(100 + c.n),
                  .kind = c.kind,
                  .norm = c.norm,
                  .control_ext = c.ext,
                  .noise = c.noise,
                  .windows_names = c.windows};
  const fs::path dir = temp_dir(s.name);
  const JobTruth t = generate(s, dir);
  EXPECT_TRUE(fs::exists(dir / (s.name + "." + c.ext)));
  EXPECT_EQ(t.retcode, 0);
  Replay r;
  std::string error;
  ASSERT_TRUE(replay_job(dir.string(), s.name, r, &error)) << error;
  EXPECT_EQ(r.retcode, 0);

  const int n = 6 * c.n;
  const bool modes = c.kind != 0 && c.neig > 0;
  EXPECT_EQ(t.params.neig, c.kind == 0 ? 0 : c.neig);
  ASSERT_EQ(static_cast<int>(t.k.size()), n);
  ASSERT_EQ(static_cast<int>(t.kmat.size()), n * (n + 1) / 2);
  for (int r = 0; r < n; ++r)
    for (int q = 0; q < n; ++q) ASSERT_EQ(t.k[r][q], t.k[q][r]);
  ASSERT_EQ(static_cast<int>(t.omega2.size()), modes ? c.neig : 0);
  EXPECT_EQ(t.kdiag[n - 1], modes ? t.k[n - 1][n - 1] : 0.0);

  // Modal masses of the true model with the printed vectors: 1 (unit modal
  // mass) or the targets formed from the stiffness matrix.
  for (int j = 0; j < static_cast<int>(t.omega2.size()); ++j) {
    double mm = 0.0, largest = 0.0;
    for (int i = 0; i < c.n; ++i) {
      const Body& b = t.true_bodies[i];
      const double* v = &t.eigvec[j][6 * i];
      mm += b.m * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) + b.jxx * v[3] * v[3] +
            b.jyy * v[4] * v[4] + b.jzz * v[5] * v[5];
      for (int d = 0; d < 6; ++d) largest = std::max(largest, std::abs(v[d]));
    }
    if (c.norm == 0) {
      EXPECT_NEAR(mm, 1.0, 1e-6) << j;
      EXPECT_EQ(t.target[10 + j], 1.0);
    } else {
      // Dividing the largest component by itself gives exactly 1, so no tolerance is needed.
      EXPECT_EQ(largest, 1.0);
      EXPECT_NEAR(t.target[10 + j] / mm, 1.0, 1e-5) << j;
    }
  }
  if (modes) {
    // There is at least one eigenvalue here, which max_element needs before its result may be
    // read. The factor is spelled out with the same digits as in the generator, so the comparisons
    // can be exact.
    const double w = *std::max_element(t.omega2.begin(), t.omega2.end());
    EXPECT_EQ(t.fmax, std::sqrt(w) * 0.1592356687898089);
    EXPECT_EQ(t.freqlo, 1.5 * t.fmax);
    // The default stiffness parameter 0.01 enters inverted: 1 / 0.01 = 100.
    EXPECT_EQ(t.freqhi, 100.0 * t.fmax);
  }
}

// The cases reach both ends of the ranges, 1 and 50 bodies and 0 and 10 eigenpairs, and mix in
// norm 1, kinds 0 and -1, plain files, Windows names and the oma extension.
INSTANTIATE_TEST_SUITE_P(
    Variants, GeneratedJob,
    ::testing::Values(JobCase{.n = 1, .neig = 4},
                      JobCase{.n = 7, .neig = 10, .norm = 1, .windows = true, .ext = "oma"},
                      JobCase{.n = 12, .neig = 4, .kind = -1, .norm = 1, .noise = false},
                      JobCase{.n = 12, .neig = 3, .kind = 0, .windows = true},
                      JobCase{.n = 9, .neig = 0}, JobCase{.n = 50, .neig = 10}),
    ::testing::PrintToStringParamName());

// The true model is a feasible point of the fit for the common sizes; one body
// never is (its own moments are the targets, which the triangle rows cap at half).
TEST(TrueModel, FeasibleForTheCommonSizes) {
  for (int n : {7, 12, 50})
    for (int neig : {0, 3, 4, 10}) {
      const JobPlan s{.name = "f",
                      .nmass = n,
                      .neig = neig,
                      .seed = static_cast<std::uint64_t>(3 * n + neig),
                      .noise = false};
      const JobTruth t = generate(s, temp_dir("feasible"));
      EXPECT_TRUE(t.feasible) << n << "/" << neig << ": "
                              << (t.violations.empty() ? "" : t.violations[0]);
      EXPECT_LT(t.eps_needed, 1e-4) << n << "/" << neig;
    }
  const JobPlan one{.name = "one", .nmass = 1, .neig = 3};
  const JobTruth t = generate(one, temp_dir("one"));
  EXPECT_FALSE(t.feasible);
  ASSERT_FALSE(t.violations.empty());
  EXPECT_NE(t.violations[0].find("triangle row"), std::string::npos);
}

// A reader that takes one line too many or too few gets other values: the
// self-check of the generator notices.
TEST(Replay, NoticesALineInTheWrongPlace) {
  const JobPlan s{.name = "moved", .nmass = 2, .neig = 2};
  const fs::path dir = temp_dir("moved");
  const JobTruth t = generate(s, dir);
  struct Edit {
    const char* file;
    const char* after;  // a blank line is put after the first line starting so
  };
  const Edit edits[] = {{"moved_m.lis", "  ZC ="}, {"moved_e.lis", "  FREQ ="}};
  for (const Edit& e : edits) {
    const std::vector<std::string> orig = read_lines(dir / e.file);
    std::vector<std::string> lines = orig;
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(e.after, 0) == 0; });
    ASSERT_NE(at, lines.end()) << e.file;
    // The blank line pushes the data after it down by one, so a reader that counts lines takes the
    // wrong ones. The ASSERT before it matters because stepping past end() is undefined.
    lines.insert(at + 1, "");
    write_lines(dir / e.file, lines);
    Replay r;
    std::string error;
    ASSERT_TRUE(replay_job(dir.string(), "moved", r, &error)) << error;
    // The replay itself still succeeds, so the damage has to show in the values. Each edit touches
    // one file, the mass or the mode listing, and a change in either value makes same false.
    const bool same = r.got.product[0] == t.target[7] && r.got.omega2 == t.omega2;
    EXPECT_FALSE(same) << e.file;
    // Restored so that the next edit is tried on an intact job.
    write_lines(dir / e.file, orig);
  }
}

TEST(ErrorJobs, RecordCountsOverriddenGiveTheReturnCode) {
  struct Case {
    int record_n, record_neig, retcode;
    int kind = 2;
  };
  // Too many: the count out of range, the larger when both are; the counts
  // are checked as read, before a KIND of 0 (or out of range) clears NEIG.
  const Case cases[] = {{51, 3, 51},     {10, 11, 11},    {20, 12, 12}, {60, 12, 60}, {51, 99, 99},
                        {20, 12, 12, 0}, {10, 11, 11, 3}, {5, 3, 2},    {-1, 3, 0},   {4, -2, 0}};
  for (const Case& c : cases) {
    // The listings hold 4 bodies and 3 eigenpairs throughout, a plan that passes check_plan; only
    // the record says otherwise. generate_job then skips its comparison and returns true with the
    // reader's code stored: 60 and 12 are both too large and give 60, while 5 bodies on record
    // against 4 listed give 2.
    const JobPlan s{.name = "err",
                    .nmass = 4,
                    .neig = 3,
                    .record_nmass = c.record_n,
                    .record_neig = c.record_neig,
                    .kind = c.kind};
    const JobTruth t = generate(s, temp_dir("err"));
    EXPECT_EQ(t.retcode, c.retcode) << c.record_n << "/" << c.record_neig;
    EXPECT_EQ(t.params.nmass, c.record_n);
    EXPECT_FALSE(t.notes.empty());
  }
}

TEST(Plan, RefusesWhatCannotBeWritten) {
  struct Case {
    void (*change)(JobPlan&);
  };
  const Case cases[] = {
      {[](JobPlan& s) { s.nmass = 51; }},          {[](JobPlan& s) { s.nmass = 0; }},
      {[](JobPlan& s) { s.neig = 11; }},           {[](JobPlan& s) { s.nmass = 1, s.neig = 7; }},
      {[](JobPlan& s) { s.name = "1job"; }},       {[](JobPlan& s) { s.name = "a.b"; }},
      {[](JobPlan& s) { s.nvar = 10000; }},        {[](JobPlan& s) { s.control_ext = "txt"; }},
      {[](JobPlan& s) { s.eps0 = std::nan(""); }},
  };
  for (const Case& c : cases) {
    // Each case starts from the default plan, which passes, so the refusal is due to its change.
    // One body with 7 eigenpairs fails because 6 x 1 is the most it can have.
    JobPlan s;
    c.change(s);
    std::string error;
    EXPECT_FALSE(check_plan(s, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(check_plan(JobPlan(), nullptr));
}

}  // namespace
}  // namespace genjob
