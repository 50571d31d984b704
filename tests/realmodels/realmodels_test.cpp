// Rigid-body modes, mechanisms, rounding and the messages of refusal, on
// real models: the CalculiX decks run through ccx, kavir-ccx and kavir, the
// Nastran punch files through kavir-nastran.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ccx/import_job.h"
#include "ccx_decks.h"
#include "import/import_error.h"
#include "nastran/import_job.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kModels = KAVIR_REALMODELS;

struct CcxCase {
  const char* deck;
  const char* refusal;  // a part of the message, or null: imported
  int rigid;
  double worst_uncertainty_above;  // mode 1's uncertainty from the data's rounding
};

// What kavir's own result says of the job: its return code, the rigid-body
// modes its dynamic check left out and mode 1's lumped frequency.
nlohmann::json run_kavir(const fs::path& dir, const std::string& job) {
  const std::string cmd =
      "cd \"" + dir.string() + "\" && \"" KAVIR_EXE "\" " + job + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / (job + ".json"));
  return nlohmann::json::parse(in);
}

TEST(RealCcxModels, JudgedByTheirOwnData) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  const CcxCase cases[] = {
      {"cube2", "the masters form a mechanism: the model has 7 motion(s) without stiffness", 0, 0},
      {"shelledge", "the 5 nodes of the patch lie on one line, and ccx leaves out the rotation", 0,
       0},
      {"emaslast", "comes after the frequency step (*FREQUENCY, SOLVER=MATRIXSTORAGE at", 0, 0},
      {"dloadlinI", nullptr, 0, 0},
      {"shellf2", nullptr, 0, 0},
      {"rot4", nullptr, 0, 0},
      {"leifer1", nullptr, 0, 0.01},
  };
  for (const CcxCase& c : cases) {
    SCOPED_TRACE(c.deck);
    const fs::path dir = temp_dir(std::string("real_") + c.deck);
    fs::copy_file(kModels / "ccx" / (std::string(c.deck) + ".inp"),
                  dir / (std::string(c.deck) + ".inp"), fs::copy_options::overwrite_existing);
    std::string log;
    ASSERT_TRUE(run_ccx(dir, c.deck, &log)) << log;
    ccx::ImportOptions opt;
    opt.job = (dir / c.deck).string();
    std::optional<ccx::ImportSummary> s;
    try {
      s = ccx::import_job(opt);
    } catch (const importer::ImportError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      continue;
    }
    ASSERT_EQ(c.refusal, nullptr) << "imported";
    EXPECT_EQ(s->rigid_modes, c.rigid);
    EXPECT_EQ(s->rigid_decision.model, "whole model");
    // The whole model compared, each frequency at or below the condensed one
    // within rounding.
    ASSERT_TRUE(s->full_lambda) << s->full_note;
    const double u = importer::frequency_uncertainty(*s, 0);
    if (c.worst_uncertainty_above > 0.0) {
      EXPECT_GT(u, c.worst_uncertainty_above);
    } else {
      EXPECT_LT(u, importer::kShownUncertainty);
    }
    if (std::string(c.deck) == "dloadlinI") {
      // kavir's dynamic check pairs FE mode 1 (18.89 Hz) with the lumped
      // model's bending mode (near 19.5 Hz, as fitted), not with one of
      // kilohertz, and leaves no rigid-body mode out.
      const nlohmann::json r = run_kavir(dir, s->name);
      EXPECT_EQ(r["return_code"], 0);
      const nlohmann::json& d = r["dynamic_check"];
      EXPECT_EQ(d["rigid_body_modes"], 0);
      const double f = d["modes"][0]["lumped_hz"];
      EXPECT_GT(f, 0.8 * 18.89);
      EXPECT_LT(f, 1.25 * 18.89);
    }
  }
}

// A REF NODE beyond the node listing's six digits (dloadlinI with its first
// master's REF NODE 189 numbered 10000189): the job's nodes are numbered 1..8
// in the masters' order, the summary gives the map.
TEST(RealCcxModels, ARefNodeBeyondTheListing) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  const fs::path dir = temp_dir("real_bigref");
  std::ifstream in(kModels / "ccx" / "dloadlinI.inp", std::ios::binary);
  std::string deck((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\n189, ", "\n10000189, "},
                                 {"REF NODE=189,", "REF NODE=10000189,"}}) {
    const size_t at = deck.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    deck.replace(at, from.size(), to);
  }
  std::ofstream(dir / "bigref.inp", std::ios::binary) << deck;
  std::string log;
  ASSERT_TRUE(run_ccx(dir, "bigref", &log)) << log;
  ccx::ImportOptions opt;
  opt.job = (dir / "bigref").string();
  const ccx::ImportSummary s = ccx::import_job(opt);
  EXPECT_TRUE(s.nodes.renumbered);
  EXPECT_EQ(s.nodes.listed, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_FALSE(s.node_ids.empty());
  EXPECT_EQ(s.node_ids[0], 10000189);
  const std::vector<std::string> lines = ccx::summary_lines(s);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "  1 = 10000189, 2 = 191, 3 = 193, 4 = 195, 5 = 197, 6 = 199, 7 = 201, "
                      "8 = 203"),
            lines.end());
  // kavir runs the job as written.
  EXPECT_EQ(run_kavir(dir, s.name)["return_code"], 0);
}

const char* const kWingMasters = "101,103,105,201,203,205,1010,1040,1070,1090,2010";

// The wing's files copied into a folder of the test's own.
fs::path wing_folder(const std::string& name) {
  const fs::path dir = temp_dir(name);
  for (const char* f : {"allbeam.pch", "allbeam.bdf", "allbeam_small.pch"})
    fs::copy_file(kModels / "nastran" / "maew_allbeam" / f, dir / f,
                  fs::copy_options::overwrite_existing);
  return dir;
}

// The wing imported with the masters given.
nastran::ImportSummary import_wing(const fs::path& dir, const std::string& masters) {
  nastran::ImportOptions opt;
  opt.punch = (dir / "allbeam.pch").string();
  opt.bulk = {(dir / "allbeam.bdf").string()};
  opt.masters = masters;
  return nastran::import_job(opt);
}

TEST(RealNastranModels, AFreeWingIsFreeWhateverTheMasters) {
  const fs::path dir = wing_folder("real_maew");
  for (const char* masters : {kWingMasters, "101,103,105,201,203,205"}) {
    SCOPED_TRACE(masters);
    const nastran::ImportSummary s = import_wing(dir, masters);
    EXPECT_EQ(s.rigid_modes, 6);
    EXPECT_EQ(s.rigid_decision.model, "a-set");
    EXPECT_TRUE(s.mass_from_matrices);
    // The a-set's first elastic frequency against the f06's 7.950 Hz.
    ASSERT_TRUE(s.full_lambda) << s.full_note;
    EXPECT_NEAR(importer::hz((*s.full_lambda)(0)), 7.950, 0.01 * 7.950);
    // kavir's dynamic check leaves out the same six, though the condensed
    // stiffness holds two of the eleven masters' rigid motions with 2e-6 of
    // its own stiffness, one of them negative; no lumped mode pairs as
    // negative.
    const nlohmann::json r = run_kavir(dir, s.name);
    EXPECT_EQ(r["return_code"], 0);
    const nlohmann::json& d = r["dynamic_check"];
    EXPECT_EQ(d["rigid_body_modes"], 6);
    for (const nlohmann::json& m : d["modes"]) EXPECT_TRUE(m["lumped_hz"].is_number()) << m;
  }
  // Punched in small field: the rounding makes the stiffness indefinite.
  nastran::ImportOptions opt;
  opt.punch = (dir / "allbeam_small.pch").string();
  opt.bulk = {(dir / "allbeam.bdf").string()};
  opt.masters = kWingMasters;
  try {
    nastran::import_job(opt);
    ADD_FAILURE() << "imported";
  } catch (const importer::ImportError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("the stiffness matrix of the a-set is indefinite: its eigenvalue -"),
              std::string::npos)
        << what;
    EXPECT_NE(what.find("small field"), std::string::npos) << what;
  }
}

// Masters chosen among the wing's a-set grids: the fewest that keep its
// first ten elastic frequencies within 2 %, and a count asked for.
TEST(RealNastranModels, MastersChosenOnTheWing) {
  const fs::path dir = wing_folder("real_maew_auto");
  for (const char* masters : {"auto", "auto:12"}) {
    SCOPED_TRACE(masters);
    const nastran::ImportSummary s = import_wing(dir, masters);
    ASSERT_TRUE(s.built.has_value());
    const importer::BuiltMasters& b = *s.built;
    EXPECT_EQ(b.quality.reference, "a-set");
    EXPECT_EQ(b.quality.reference_hz.size(), 10u);
    EXPECT_NEAR(b.quality.reference_hz.front(), 7.931, 0.001);
    EXPECT_GT(b.held_hz, b.quality.reference_hz.front());
    if (std::string(masters) == "auto") {
      EXPECT_TRUE(b.met) << b.quality.worst;
      EXPECT_LE(s.masters.size(), 50u);
    } else {
      EXPECT_EQ(s.masters.size(), 12u);
    }
    // The figures are those of the job written: the condensed model's
    // frequencies are the ones listed.
    for (int k = 0; k < std::min<int>(4, static_cast<int>(s.reduced_lambda.size())); ++k)
      EXPECT_NEAR(b.quality.condensed_hz[static_cast<size_t>(k)], importer::hz(s.reduced_lambda(k)),
                  1e-9 * b.quality.condensed_hz[static_cast<size_t>(k)]);
    EXPECT_EQ(run_kavir(dir, s.name)["return_code"], 0);
  }
}

// Punch files in the forms other writers give them: what kavir-nastran
// does with each.
TEST(RealNastranModels, PunchFormsOfOtherWriters) {
  struct Case {
    const char* folder;
    const char* punch;
    const char* bulk;  // null: the punch file places its grids
    const char* masters;
    const char* refusal;  // a part of the message
  };
  const Case cases[] = {
      // An external superelement (MSC Nastran 2019): K10 and M10 found in
      // BEGIN SUPER 10, its grids read there; the bar's rotation about its
      // own axis has neither stiffness nor mass, named by its grid.
      {"barmat", "barmat.pch", nullptr, nullptr,
       "the a-set has 1 motion(s) with neither stiffness nor mass, moving most the grid 1"},
      {"barmat", "barmat.pch", "barmat.dat", "1,2",
       "the a-set has 1 motion(s) with neither stiffness nor mass, moving most the grid 1"},
      // Pinned ends (Simcenter Nastran): the end grid's rotations are in the
      // stiffness only; each matrix is named for what it holds.
      {"femapbeam", "beam.pch", "beam.dat", nullptr,
       "grid 1 has components 456 in KAAX and no entry in MAAX but not 123"},
      {"pend", "n1.pch", "n1.bdf", nullptr,
       "grid 4 has components 456 in KAAX and MAAX but not 123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.punch);
    const fs::path dir = temp_dir(std::string("real_") + c.folder);
    for (const auto& f : fs::directory_iterator(kModels / "nastran" / c.folder))
      fs::copy_file(f.path(), dir / f.path().filename(), fs::copy_options::overwrite_existing);
    nastran::ImportOptions opt;
    opt.punch = (dir / c.punch).string();
    if (c.bulk != nullptr) opt.bulk = {(dir / c.bulk).string()};
    if (c.masters != nullptr) opt.masters = c.masters;
    try {
      nastran::import_job(opt);
      ADD_FAILURE() << "imported";
    } catch (const importer::ImportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace kavir::testing
