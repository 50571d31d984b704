/*
 * Checks a finished run against the truth of its generated job, in the order control parameters,
 * targets, reference point and nodes, stiffness matrix, eigenvectors, then the matrix file on
 * disk. The run's accessors count from 1 and the truth's vectors from 0, hence the index shifts
 * throughout. EXPECT checks let the comparison go on, while a failed ASSERT on a size leaves this
 * function only, so a caller still continues after it.
 */
#include "truth_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "files.h"

namespace kavir::testing {

namespace fs = std::filesystem;

namespace {

// Relative closeness for values computed in another order of summation.
bool close(double a, double b, double rel) {
  // The bound scales with the larger magnitude, so two zeros pass, but with a small rel a zero
  // never matches a nonzero value.
  return std::abs(a - b) <= rel * std::max(std::abs(a), std::abs(b));
}

}  // namespace

void expect_matches_truth(const RunData& run, const genjob::JobTruth& t, const fs::path& dir) {
  const ModelStore& S = run.S;
  const CommonArea& C = run.C;
  const genjob::RunParams& p = t.params;
  EXPECT_EQ(S.NMASS, p.nmass);
  EXPECT_EQ(S.NEIG, p.neig);
  EXPECT_EQ(S.KIND, p.kind);
  EXPECT_EQ(S.NVAR, p.nvar);
  EXPECT_EQ(S.NSTEP, p.nstep);
  EXPECT_EQ(C.NORM, p.norm);
  EXPECT_EQ(C.FECODE, p.fecode);
  EXPECT_EQ(C.MBSCODE, p.mbscode);
  EXPECT_EQ(C.OBJFUN, p.objfun);
  EXPECT_EQ(C.MODPAR, p.modpar);
  EXPECT_EQ(S.EPS0, p.eps0);
  EXPECT_EQ(S.MINMASS, p.minmass);
  EXPECT_EQ(C.SAMPLE, p.sample);
  EXPECT_EQ(C.FORMINV, p.forminv);
  EXPECT_EQ(C.STIFFINV, p.stiffinv);

  for (int k = 1; k <= 20; ++k) {
    const double want = t.target[static_cast<size_t>(k - 1)];
    // Computed modal masses: the quadratic form cancels (stiffnesses of 1e9
    // and more against a result of lambda times a modal mass), and the truth
    // is formed in extended precision, so the last digits differ.
    if (k > 10 && p.norm != 0)
      EXPECT_TRUE(close(S.TARGET(k), want, 1e-9))
          << "TARGET " << k << ": " << S.TARGET(k) << " != " << want;
    else
      EXPECT_EQ(S.TARGET(k), want) << "TARGET " << k;
  }
  EXPECT_EQ(S.REFX, t.ref[0]);
  EXPECT_EQ(S.REFY, t.ref[1]);
  EXPECT_EQ(S.REFZ, t.ref[2]);
  const int N = t.bodies;
  ASSERT_EQ(static_cast<int>(t.nodeno.size()), N);
  for (int i = 1; i <= N; ++i) {
    const size_t x = static_cast<size_t>(i - 1);
    EXPECT_EQ(S.NODENO(i), t.nodeno[x]) << i;
    // The truth holds absolute positions and the run holds them relative to the reference point;
    // exact equality relies on both sides rounding the same way.
    EXPECT_EQ(S.NODEX(i), t.posx[x] - t.ref[0]) << i;
    EXPECT_EQ(S.NODEY(i), t.posy[x] - t.ref[1]) << i;
    EXPECT_EQ(S.NODEZ(i), t.posz[x] - t.ref[2]) << i;
  }
  const int n = 6 * N;
  // One triangle with its diagonal, packed: 2 bodies give n = 12 and 78 entries. The size must
  // hold before the loop below indexes the vector.
  ASSERT_EQ(t.kmat.size(), static_cast<size_t>(n * (n + 1) / 2));
  int kmat_diffs = 0;
  for (int q = 1; q <= n * (n + 1) / 2; ++q)
    if (C.KMAT(q) != t.kmat[static_cast<size_t>(q - 1)]) ++kmat_diffs;
  EXPECT_EQ(kmat_diffs, 0);
  for (int r = 1; r <= n; ++r) EXPECT_EQ(C.KDIAG(r), t.kdiag[static_cast<size_t>(r - 1)]) << r;
  for (int k = 1; k <= kMaxEig; ++k) {
    // Slots past the vectors in the truth must be zero, as must components beyond n in the slots
    // that were read. Testing this first also keeps the truth's vectors from being indexed past
    // their end.
    const bool read = k <= static_cast<int>(t.omega2.size());
    EXPECT_EQ(C.OMEGA2(k), read ? t.omega2[static_cast<size_t>(k - 1)] : 0.0) << k;
    int vec_diffs = 0;
    for (int j = 1; j <= kMaxDof; ++j) {
      const double want =
          read && j <= n ? t.eigvec[static_cast<size_t>(k - 1)][static_cast<size_t>(j - 1)] : 0.0;
      if (S.EIGVEC(k, j) != want) ++vec_diffs;
    }
    EXPECT_EQ(vec_diffs, 0) << "eigenvector " << k;
  }
  EXPECT_EQ(C.FREQLO, t.freqlo);
  EXPECT_EQ(C.FREQHI, t.freqhi);

  // The matrix file: each printed row as one line of n numbers, then an empty
  // line.
  const std::string stem = t.listing[0].substr(0, t.listing[0].find('.'));
  const fs::path matrix = dir / (stem + "._c_");
  if (p.mbscode == 1 || p.mbscode == -1) {
    EXPECT_EQ(C.MATNAME.trimmed(), matrix.string());
    const std::vector<std::string> lines = read_lines(matrix);
    // Row r is at index 2(r-1) and its empty line at 2r-1, so with n = 12 the last pair is 22 and
    // 23.
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * n));
    for (int r = 1; r <= n; ++r) {
      const std::string& line = lines[static_cast<size_t>(2 * (r - 1))];
      EXPECT_EQ(line[0], ' ');
      EXPECT_EQ(lines[static_cast<size_t>(2 * r - 1)], "") << r;
      std::istringstream in(line);
      std::vector<double> got;
      for (std::string w; in >> w;) got.push_back(std::strtod(w.c_str(), nullptr));
      // Comparing whole vectors also catches a row with too few or too many numbers.
      EXPECT_EQ(got, t.k[static_cast<size_t>(r - 1)]) << "row " << r;
    }
  } else {
    EXPECT_FALSE(fs::exists(matrix));
    EXPECT_TRUE(C.MATNAME.blank());
  }
}

}  // namespace kavir::testing
