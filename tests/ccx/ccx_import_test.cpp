// kavir-ccx on real CalculiX models: decks written here, run through ccx,
// imported, read back by kavir's input stage and fitted by kavir.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "ccx/import_error.h"
#include "ccx/import_job.h"
#include "ccx/matrix_files.h"
#include "ccx/reduced_modes.h"
#include "ccx_decks.h"
#include "files.h"
#include "job_run.h"
#include "param_name.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

namespace fs = std::filesystem;
using ccx::ImportSummary;

struct Model {
  const char* name;
  DeckPlan plan;
  bool fit_first_within_10pc;  // the dynamic check's first frequency
};

void PrintTo(const Model& m, std::ostream* os) {
  *os << m.name;
}

const Model kModels[] = {
    {"bracket_mts_clamped", {.shape = DeckPlan::Shape::kBracket, .supported = true}, true},
    {"bracket_si_free", {.shape = DeckPlan::Shape::kBracket, .supported = false, .si = true}, true},
    {"bracket_mts_free", {.shape = DeckPlan::Shape::kBracket, .supported = false}, true},
    // A free model without the static step (which ccx may fail on, its
    // stiffness being singular): the mass summary comes from R'M R.
    {"bracket_mts_free_no_static",
     {.shape = DeckPlan::Shape::kBracket, .supported = false, .emas = false},
     true},
    {"plate_mts_clamped",
     {.shape = DeckPlan::Shape::kPlate, .supported = true, .masters = 6},
     false},
    {"plate_si_free",
     {.shape = DeckPlan::Shape::kPlate, .supported = false, .si = true, .masters = 6},
     false},
};

// The model's own matrices, dense: small test models only.
struct Dense {
  Eigen::MatrixXd K, M;
  std::vector<ccx::DofId> dofs;
};

Dense dense_model(const fs::path& dir, const std::string& job) {
  Dense d;
  RealDisk disk;
  d.dofs = ccx::read_dof_file(disk, (dir / (job + ".dof")).string());
  const int n = static_cast<int>(d.dofs.size());
  auto fill = [&](const char* ext, Eigen::MatrixXd& A) {
    A = Eigen::MatrixXd::Zero(n, n);
    for (const auto& e : ccx::read_matrix_file(disk, (dir / (job + ext)).string()).entries) {
      A(e.row - 1, e.col - 1) = e.value;
      A(e.col - 1, e.row - 1) = e.value;
    }
  };
  fill(".sti", d.K);
  fill(".mas", d.M);
  return d;
}

// Guyan reduction and eigenvalues with dense algebra of their own.
Eigen::VectorXd dense_reduced_eigenvalues(const Dense& d, const ImportSummary& s) {
  std::map<std::pair<int, int>, int> row;
  for (size_t r = 0; r < d.dofs.size(); ++r) row[{d.dofs[r].node, d.dofs[r].dir}] = int(r);
  std::vector<int> m, sl;
  for (const auto& ms : s.masters)
    for (int node : {ms.ref_node, ms.rot_node})
      for (int dir = 1; dir <= 3; ++dir) m.push_back(row.at({node, dir}));
  for (int r = 0; r < int(d.dofs.size()); ++r)
    if (std::find(m.begin(), m.end(), r) == m.end()) sl.push_back(r);
  const Eigen::MatrixXd Kss = d.K(sl, sl), Ksm = d.K(sl, m), Kmm = d.K(m, m);
  const Eigen::MatrixXd X = Kss.ldlt().solve(Ksm);
  Eigen::MatrixXd T(d.dofs.size(), m.size());
  T.setZero();
  for (size_t i = 0; i < m.size(); ++i) T(m[i], int(i)) = 1.0;
  for (size_t i = 0; i < sl.size(); ++i) T.row(sl[i]) = -X.row(int(i));
  const Eigen::MatrixXd Kr = T.transpose() * d.K * T, Mr = T.transpose() * d.M * T;
  Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(Kr, Mr, Eigen::EigenvaluesOnly);
  return es.eigenvalues();
}

class CcxModel : public ::testing::TestWithParam<Model> {};

TEST_P(CcxModel, ImportReadBackAndFit) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  const Model& model = GetParam();
  const fs::path dir = temp_dir(model.name);
  const std::string job = "model";
  write_deck(dir, job, model.plan);
  std::string log;
  ASSERT_TRUE(run_ccx(dir, job, &log)) << log;

  // KAVIR_TEST_KEEP=DIR keeps a copy of every model's files for a look by hand.
  if (const char* keep = std::getenv("KAVIR_TEST_KEEP"))
    fs::copy(dir, fs::path(keep) / model.name, fs::copy_options::recursive);
  ccx::ImportOptions opt;
  opt.job = (dir / job).string();
  const ImportSummary s = ccx::import_job(opt);
  ASSERT_EQ(s.rigid_modes, model.plan.supported ? 0 : 6);
  ASSERT_EQ(s.neig, 10);

  // The reduced eigenvalues against a dense reduction and solve of our own.
  const Dense d = dense_model(dir, job);
  const Eigen::VectorXd all = dense_reduced_eigenvalues(d, s);
  const double top = all.cwiseAbs().maxCoeff();
  for (int k = 0; k < s.reduced_lambda.size(); ++k)
    EXPECT_NEAR(s.reduced_lambda(k), all(s.rigid_modes + k),
                1e-8 * top + 1e-7 * all(s.rigid_modes + k))
        << "mode " << k + 1;
  for (int k = 0; k < s.rigid_modes; ++k) EXPECT_LT(std::abs(all(k)), 1e-9 * top);

  // Condensation only stiffens: every reduced frequency is at or above the
  // whole model's.
  ASSERT_TRUE(s.full_lambda.has_value()) << s.full_note;
  for (int k = 0; k < s.full_lambda->size(); ++k)
    EXPECT_LE((*s.full_lambda)(k), s.reduced_lambda(k) * (1 + 1e-7)) << "mode " << k + 1;

  // A free model: the reduced mass matrix carries the mass summary exactly,
  // to the seven significant digits that CalculiX prints into JOB.dat
  // (measured: mass 2e-14, centre of gravity 2.4e-7, inertia 3.5e-8).
  EXPECT_EQ(s.mass_from_matrices, !model.plan.emas);
  if (!model.plan.emas) {
    // The same bracket in the same units as bracket_mts_free: 0.0008164 t.
    EXPECT_NEAR(s.mass.mass, 0.0008164, 1e-7 * 0.0008164);
    EXPECT_FALSE(s.rigid_check.has_value());
  } else if (!model.plan.supported) {
    ASSERT_TRUE(s.rigid_check.has_value());
    EXPECT_LT(s.rigid_check->mass_rel, 1e-6);
    EXPECT_LT(s.rigid_check->cog_rel, 1e-6);
    EXPECT_LT(s.rigid_check->inertia_rel, 1e-6);
    EXPECT_LT(s.rigid_check->stiffness_rel, 1e-9);
  }

  // kavir reads the listings back to the values written, and fits them.
  JobRun r;
  // The kavir job has a name of its own, so that kavir's JOB.dat never
  // replaces CalculiX's.
  ASSERT_EQ(s.name, job + "_kavir");
  const std::string dat_before = read_file(dir / (job + ".dat"));
  ASSERT_EQ(r.go(dir, s.name), 0) << read_file(dir / (s.name + ".lst"));
  EXPECT_EQ(read_file(dir / (job + ".dat")), dat_before);
  const ModelStore& S = r.run->S;
  const CommonArea& C = r.run->C;
  const listings::Printed& p = s.printed;
  const int n = 6 * static_cast<int>(s.masters.size());
  ASSERT_EQ(S.NMASS, static_cast<int>(s.masters.size()));
  EXPECT_EQ(S.TARGET(1), p.total_mass);
  EXPECT_EQ(S.REFX, p.ref[0]);
  EXPECT_EQ(S.REFY, p.ref[1]);
  EXPECT_EQ(S.REFZ, p.ref[2]);
  for (int d3 = 0; d3 < 3; ++d3) EXPECT_EQ(S.TARGET(5 + d3), p.moment[d3]);
  EXPECT_EQ(S.TARGET(8), p.product[0]);
  EXPECT_EQ(S.TARGET(10), p.product[1]);
  EXPECT_EQ(S.TARGET(9), p.product[2]);
  for (int i = 1; i <= S.NMASS; ++i) {
    EXPECT_EQ(S.NODENO(i), s.masters[size_t(i - 1)].ref_node);
    EXPECT_EQ(S.NODEX(i) + S.REFX, p.posx[size_t(i - 1)]);
  }
  int at = 1;
  for (int row = 0; row < n; ++row)
    for (int col = row; col < n; ++col) ASSERT_EQ(C.KMAT(at++), p.k[size_t(row)][size_t(col)]);
  for (int k = 1; k <= S.NEIG; ++k) {
    EXPECT_EQ(C.OMEGA2(k), p.omega2[size_t(k - 1)]);
    for (int j = 1; j <= n; ++j) ASSERT_EQ(S.EIGVEC(k, j), p.eigvec[size_t(k - 1)][size_t(j - 1)]);
  }

  const nlohmann::json res = nlohmann::json::parse(read_file(dir / (s.name + ".json")));
  const auto& check = res["dynamic_check"];
  ASSERT_EQ(check["state"], "done") << check.dump();
  if (model.fit_first_within_10pc) {
    const auto& first = check["modes"][0];
    ASSERT_FALSE(first["rel_diff"].is_null()) << first.dump();
    EXPECT_LT(std::abs(first["rel_diff"].get<double>()), 0.10) << check.dump();
  }
  for (const auto& m : check["modes"]) EXPECT_FALSE(m["lumped_hz"].is_null()) << m.dump();
}

// The whole model's eigenvalues to 1e-8 relative whatever the unit of mass:
// the same bracket with M scaled by 1e-6 (omega^2 of 1e15, MHz) and by 1e6,
// against a dense solve of the same matrices.
TEST(CcxWholeModel, EigenvaluesInAnyUnitOfMass) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  const fs::path dir = temp_dir("whole_model_units");
  write_deck(dir, "model", {.shape = DeckPlan::Shape::kBracket, .supported = true, .masters = 4});
  std::string log;
  ASSERT_TRUE(run_ccx(dir, "model", &log)) << log;
  const Dense d = dense_model(dir, "model");
  // M is singular (the ROT NODEs carry no mass), K of the clamped model is
  // definite: the eigenvalues nu = 1 / lambda of M x = nu K x, largest first.
  Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(d.M, d.K, Eigen::EigenvaluesOnly);
  Eigen::VectorXd exact(6);
  for (int k = 0; k < 6; ++k) exact(k) = 1.0 / es.eigenvalues()(es.eigenvalues().size() - 1 - k);
  ccx::FullModel full;
  full.dofs = d.dofs;
  full.K = Eigen::MatrixXd(d.K.triangularView<Eigen::Upper>()).sparseView();
  for (double unit : {1e-6, 1.0, 1e6}) {
    SCOPED_TRACE(unit);
    full.M = Eigen::MatrixXd((unit * d.M).triangularView<Eigen::Upper>()).sparseView();
    // The reduced model's first eigenvalue as the scale: a little above.
    const Eigen::VectorXd got = ccx::full_model_eigenvalues(full, 6, 0.0, 1.01 * exact(0) / unit);
    ASSERT_EQ(got.size(), 6);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(got(k) * unit, exact(k), 1e-8 * exact(k)) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, CcxModel, ::testing::ValuesIn(kModels),
                         ::testing::PrintToStringParamName());

// Bad input: a clear message, and nothing written (an earlier control file
// stays as it was).
struct BadCase {
  const char* name;
  const char* message;  // part of the message
  void (*spoil)(const fs::path& dir);
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

void append(const fs::path& f, const std::string& text) {
  std::ofstream(f, std::ios::app) << text;
}

void replace_all(const fs::path& f, const std::string& from, const std::string& to) {
  std::string s = read_file(f);
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  write_file(f, s);
}

void drop_last_line(const fs::path& f) {
  std::vector<std::string> l = read_lines(f);
  l.pop_back();
  write_lines(f, l);
}

const BadCase kBad[] = {
    {"missing_sti", "model.sti", [](const fs::path& d) { fs::remove(d / "model.sti"); }},
    {"missing_deck", "model.inp", [](const fs::path& d) { fs::remove(d / "model.inp"); }},
    // The deck asks for the mass summary but the output lacks it: ccx's
    // failure, with its error lines shown, not the deck's.
    {"no_emas_block", "ccx did not finish the step that prints the mass summary",
     [](const fs::path& d) {
       write_file(d / "model.dat", "\n");
       write_file(d / "model.sta", " *ERROR in e_c3d: nonpositive jacobian\n");
     }},
    {"ccx_error_shown", "model.sta:  *ERROR in e_c3d: nonpositive jacobian",
     [](const fs::path& d) {
       write_file(d / "model.dat", "\n");
       write_file(d / "model.sta", " *ERROR in e_c3d: nonpositive jacobian\n");
     }},
    {"deck_asks_no_emas", "asks for no mass summary, and the model is supported",
     [](const fs::path& d) { replace_all(d / "model.inp", "EMAS\n", "ENER\n"); }},
    {"emas_without_totals", "lacks TOTALS=ONLY",
     [](const fs::path& d) {
       replace_all(d / "model.inp", ", TOTALS=ONLY", "");
       write_file(d / "model.dat", "\n");
     }},
    {"deck_asks_no_matrices", "asks for no matrices",
     [](const fs::path& d) {
       replace_all(d / "model.inp", "SOLVER=MATRIXSTORAGE", "SOLVER=SPOOLES");
     }},
    {"matrices_missing_after_failure", "ccx did not finish: ",
     [](const fs::path& d) {
       fs::remove(d / "model.mas");
       write_file(d / "model.sta", " *ERROR reading *INCLUDE: cannot open file mesh.inp\n");
     }},
    // Output older than the deck: the matrices of an earlier deck.
    {"stale_matrices", "model.sti is older than",
     [](const fs::path& d) {
       fs::last_write_time(d / "model.inp",
                           fs::file_time_type::clock::now() + std::chrono::hours(1));
     }},
    {"rigid_body_without_rot_node", "without ROT NODE",
     [](const fs::path& d) { append(d / "model.inp", "*RIGID BODY, NSET=P1, REF NODE=1\n"); }},
    {"rigid_body_unknown_set", "node set NOSUCH of the *RIGID BODY card is not defined",
     [](const fs::path& d) {
       append(d / "model.inp", "*RIGID BODY, NSET=NOSUCH, REF NODE=91001, ROT NODE=91002\n");
     }},
    {"no_masters", "ROT NODE",
     [](const fs::path& d) { replace_all(d / "model.inp", "*RIGID BODY", "** RIGID BODY"); }},
    {"master_twice", "twice",
     [](const fs::path& d) {
       std::string deck = read_file(d / "model.inp");
       const size_t a = deck.find("*RIGID BODY");
       append(d / "model.inp", deck.substr(a, deck.find('\n', a) - a + 1));
     }},
    {"more_than_50", "50",
     [](const fs::path& d) {
       std::string more = "*NODE\n";
       for (int i = 0; i < 100; ++i) more += std::to_string(90001 + i) + ", 0, 0, 0\n";
       for (int i = 0; i < 50; ++i)
         more += "*RIGID BODY, NSET=P1, REF NODE=" + std::to_string(90001 + 2 * i) +
                 ", ROT NODE=" + std::to_string(90002 + 2 * i) + "\n";
       append(d / "model.inp", more);
     }},
    {"master_not_in_dof", "no degree of freedom",
     [](const fs::path& d) {
       append(d / "model.inp",
              "*NODE\n95001, 0, 0, 0\n95002, 0, 0, 0\n*NSET, NSET=LONE\n95001\n"
              "*RIGID BODY, NSET=LONE, REF NODE=95001, ROT NODE=95002\n");
     }},
    // A rigid body whose ROT NODE carries no stiffness (as on a single node).
    {"rot_node_without_stiffness", "no stiffness",
     [](const fs::path& d) {
       const std::string deck = read_file(d / "model.inp");
       const size_t at = deck.find("ROT NODE=") + 9;
       const std::string rot = deck.substr(at, deck.find('\n', at) - at);
       std::vector<int> rows;
       const std::vector<std::string> dof = read_lines(d / "model.dof");
       for (size_t r = 0; r < dof.size(); ++r)
         if (dof[r].substr(0, dof[r].find('.')) == rot) rows.push_back(int(r) + 1);
       std::vector<std::string> sti = read_lines(d / "model.sti");
       for (std::string& l : sti) {
         int row = 0, col = 0;
         if (std::sscanf(l.c_str(), "%d %d", &row, &col) == 2 &&
             (std::count(rows.begin(), rows.end(), row) ||
              std::count(rows.begin(), rows.end(), col)))
           l = std::to_string(row) + " " + std::to_string(col) + " 0.0";
       }
       write_lines(d / "model.sti", sti);
     }},
    // A brick that floats free of the rest: no master holds it. ccx cannot
    // run the static step then, so the deck keeps only the matrix step and
    // the mass summary stays the earlier one.
    {"mechanism", "do not hold the structure",
     [](const fs::path& d) {
       std::string deck = read_file(d / "model.inp");
       const std::string brick =
           "*NODE\n90001, 500, 500, 0\n90002, 510, 500, 0\n90003, 510, 510, 0\n"
           "90004, 500, 510, 0\n90005, 500, 500, 10\n90006, 510, 500, 10\n"
           "90007, 510, 510, 10\n90008, 500, 510, 10\n"
           "*ELEMENT, TYPE=C3D8I, ELSET=EALL\n"
           "90001, 90001, 90002, 90003, 90004, 90005, 90006, 90007, 90008\n";
       deck.insert(deck.find("*MATERIAL"), brick);
       const size_t st = deck.find("*STEP\n*STATIC");
       deck.erase(st, deck.find("*END STEP\n", st) + 10 - st);
       write_file(d / "model.inp", deck);
       const std::string dat = read_file(d / "model.dat");
       std::string log;
       if (!run_ccx(d, "model", &log)) ADD_FAILURE() << log;
       write_file(d / "model.dat", dat);
     }},
    {"dof_count", "do not match", [](const fs::path& d) { drop_last_line(d / "model.dof"); }},
    // Files cut short or spoilt: ccx writes whole lines, a diagonal term for
    // every row, each entry once.
    {"mas_cut_in_its_last_value", "the line has no line end: the file is cut off",
     [](const fs::path& d) {
       fs::resize_file(d / "model.mas", fs::file_size(d / "model.mas") - 5);
     }},
    {"mas_without_its_last_line", "has no diagonal term",
     [](const fs::path& d) { drop_last_line(d / "model.mas"); }},
    {"sti_entry_twice", "is written a second time",
     [](const fs::path& d) {
       std::vector<std::string> l = read_lines(d / "model.sti");
       l.push_back(l[2]);
       write_lines(d / "model.sti", l);
     }},
    {"mas_negative_diagonal", "negative diagonal term of row 1",
     [](const fs::path& d) {
       std::vector<std::string> l = read_lines(d / "model.mas");
       for (std::string& line : l)
         if (line.rfind("1 1 ", 0) == 0) line = "1 1 -1.0e-06";
       write_lines(d / "model.mas", l);
     }},
    {"nan_value", "model.mas",
     [](const fs::path& d) {
       std::vector<std::string> l = read_lines(d / "model.mas");
       l[3] = l[3].substr(0, l[3].rfind(' ') + 1) + "nan";
       write_lines(d / "model.mas", l);
     }},
    {"malformed_line", "model.sti",
     [](const fs::path& d) {
       std::vector<std::string> l = read_lines(d / "model.sti");
       l[5] = "1 x 2.0";
       write_lines(d / "model.sti", l);
     }},
};

class CcxBadInput : public ::testing::TestWithParam<BadCase> {
 protected:
  // One clamped bracket, run through ccx once for all cases.
  static fs::path model_dir() {
    static const fs::path dir = [] {
      const fs::path d = temp_dir("bad_input_model");
      write_deck(d, "model", {.shape = DeckPlan::Shape::kBracket, .supported = true, .masters = 4});
      std::string log;
      if (!run_ccx(d, "model", &log)) ADD_FAILURE() << log;
      return d;
    }();
    return dir;
  }
};

TEST_P(CcxBadInput, MessageAndNothingWritten) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  const BadCase& c = GetParam();
  const fs::path dir = temp_dir(std::string("bad_") + c.name);
  for (const char* ext : {".inp", ".dat", ".sti", ".mas", ".dof"})
    fs::copy_file(model_dir() / (std::string("model") + ext), dir / (std::string("model") + ext));
  write_file(dir / "model_kavir.fms", "an earlier control file\n");
  c.spoil(dir);
  // ccx's output newer than the deck however the case changed it (a case
  // that wants it older moves the deck's time into the future).
  for (const char* ext : {".dat", ".sti", ".mas", ".dof"})
    if (fs::exists(dir / (std::string("model") + ext)))
      fs::last_write_time(dir / (std::string("model") + ext), fs::file_time_type::clock::now());
  ccx::ImportOptions opt;
  opt.job = (dir / "model").string();
  try {
    ccx::import_job(opt);
    FAIL() << "no error";
  } catch (const ccx::ImportError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
  EXPECT_EQ(read_file(dir / "model_kavir.fms"), "an earlier control file\n");
  for (const char* f :
       {"model_kavir_m.lis", "model_kavir_n.lis", "model_kavir_e.lis", "model_ccx.json"})
    EXPECT_FALSE(fs::exists(dir / f)) << f;
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("kavir-ccx-tmp"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, CcxBadInput, ::testing::ValuesIn(kBad),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace kavir::testing
