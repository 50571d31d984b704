// kavir-nastran on punch files made from CalculiX models: the masters' model
// that kavir-ccx condenses, written as KAAX and MAAX of grids at the masters,
// must give the listings kavir-ccx gives; and the program's messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <regex>
#include <sstream>

#include "ccx/deck.h"
#include "ccx/import_job.h"
#include "ccx/masters.h"
#include "ccx/matrix_files.h"
#include "ccx/reduction.h"
#include "ccx_decks.h"
#include "files.h"
#include "nastran/import_error.h"
#include "nastran/import_job.h"
#include "nastran_writer.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

namespace fs = std::filesystem;

// A CalculiX model run through ccx and condensed by kavir-ccx's reduction.
struct Condensed {
  std::vector<ccx::Master> masters;
  Eigen::MatrixXd K, M;
};

Condensed condense(const fs::path& dir, const std::string& job) {
  Condensed c;
  RealDisk disk;
  const auto file = [&](const char* ext) { return (dir / (job + ext)).string(); };
  const ccx::Deck deck = ccx::read_deck(disk, file(".inp"));
  c.masters = ccx::select_masters(deck, "");
  ccx::FullModel full;
  full.dofs = ccx::read_dof_file(disk, file(".dof"));
  full.K = ccx::upper_matrix(ccx::read_matrix_file(disk, file(".sti")));
  full.M = ccx::upper_matrix(ccx::read_matrix_file(disk, file(".mas")));
  const ccx::Reduced red = ccx::guyan_reduce(full, c.masters, job + ".dof");
  c.K = red.K;
  c.M = red.M;
  return c;
}

// The punch file and bulk data of the condensed model: grids at the masters
// (numbered as their REF NODEs), one in a CORD2R system, one with its
// components in a rotated CD system.
void write_nastran(const fs::path& dir, const Condensed& c, const DmigStyle& style, double k_unit,
                   double m_unit, double length) {
  std::vector<NastranGrid> grids;
  NastranSystem sys{7, {1.0 * length, 2.0 * length, 0.5 * length}, Eigen::Matrix3d::Identity()};
  sys.axes = Eigen::AngleAxisd(0.4, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
  for (size_t i = 0; i < c.masters.size(); ++i) {
    NastranGrid g{c.masters[i].ref_node, c.masters[i].pos * length};
    if (i == 0) g.cp = 7;
    if (i == 1) g.cd = 7;
    grids.push_back(g);
  }
  std::ofstream(dir / "model.pch")
      << nastran_dmig("KAAX", grids, {sys}, Eigen::MatrixXd(c.K * k_unit).sparseView(), style)
      << nastran_dmig("MAAX", grids, {sys}, Eigen::MatrixXd(c.M * m_unit).sparseView(), style);
  std::ofstream(dir / "model.bdf") << nastran_bulk(grids, {sys}, style.field);
}

// The numbers of a listing, in order (E fields may touch), and the rest.
void tokens(const std::string& text, std::vector<double>& numbers, std::string& words) {
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([EeDd][-+]?\d+)?)");
  auto at = text.begin();
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) {
    words.append(at, text.begin() + it->position());
    words += '#';
    numbers.push_back(std::stod(it->str()));
    at = text.begin() + it->position() + it->length();
  }
  words.append(at, text.end());
  // The blanks before a number depend on its sign.
  words.erase(std::remove_if(words.begin(), words.end(), [](char c) { return c == ' '; }),
              words.end());
}

// The listings of two jobs alike but for rounding: the same words and
// numbers agreeing to rel of themselves or of the largest of the listing
// (the zeros of a mode shape are rounding of its largest entries).
void expect_same_listing(const fs::path& a, const fs::path& b, double rel) {
  SCOPED_TRACE(a.filename().string());
  std::vector<double> na, nb;
  std::string wa, wb;
  tokens(read_file(a), na, wa);
  tokens(read_file(b), nb, wb);
  ASSERT_EQ(wa, wb);
  ASSERT_EQ(na.size(), nb.size());
  double top = 0.0;
  for (double v : na) top = std::max(top, std::abs(v));
  for (size_t i = 0; i < na.size(); ++i)
    ASSERT_NEAR(na[i], nb[i], rel * (std::abs(na[i]) + top)) << "number " << i;
}

struct Style {
  const char* name;
  DmigStyle dmig;
  double rel;  // agreement of the listings: the digits the punch file keeps
};
void PrintTo(const Style& s, std::ostream* os) {
  *os << s.name;
}

const Style kStyles[] = {
    {"large_ifo6_upper", {.field = NastranField::kLarge, .ifo = 6}, 1e-6},
    {"large_ifo1_d", {.field = NastranField::kLarge, .ifo = 1, .d_exponent = true}, 1e-6},
    {"free_ifo1", {.field = NastranField::kFree, .ifo = 1}, 1e-6},
};

class NastranLikeCcx : public ::testing::TestWithParam<Style> {};

// A free bracket whose mass both take from R'M R, and a clamped one whose
// mass summary kavir-nastran is given in a file.
TEST_P(NastranLikeCcx, SameListingsAsKavirCcx) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  for (bool supported : {false, true}) {
    SCOPED_TRACE(supported ? "clamped" : "free");
    const fs::path dir =
        temp_dir(std::string("like_ccx_") + GetParam().name + (supported ? "_clamped" : "_free"));
    write_deck(dir, "model",
               {.shape = DeckPlan::Shape::kBracket, .supported = supported, .emas = supported});
    std::string log;
    ASSERT_TRUE(run_ccx(dir, "model", &log)) << log;
    ccx::ImportOptions copt;
    copt.job = (dir / "model").string();
    copt.full = false;
    const ccx::ImportSummary cs = ccx::import_job(copt);

    const fs::path nd = dir / "nastran";
    fs::create_directories(nd);
    write_nastran(nd, condense(dir, "model"), GetParam().dmig, 1.0, 1.0, 1.0);
    nastran::ImportOptions nopt;
    nopt.punch = (nd / "model.pch").string();
    nopt.bulk = {(nd / "model.bdf").string()};
    if (supported) {
      const importer::InertiaTensor j = importer::inertia_about_cog(cs.mass);
      char buf[512];
      std::snprintf(
          buf, sizeof buf,
          "mass %.17g\ncog %.17g %.17g %.17g\ninertia %.17g %.17g %.17g %.17g %.17g %.17g\n",
          cs.mass.mass, cs.mass.cog.x(), cs.mass.cog.y(), cs.mass.cog.z(), j.jxx, j.jyy, j.jzz,
          j.jxy, j.jyz, j.jxz);
      std::ofstream(nd / "mass.txt") << buf;
      nopt.mass_summary = (nd / "mass.txt").string();
    }
    const nastran::ImportSummary ns = nastran::import_job(nopt);
    EXPECT_EQ(ns.name, "model_kavir");
    EXPECT_EQ(ns.rigid_modes, supported ? 0 : 6);
    EXPECT_EQ(ns.mass_source, supported ? "file" : "matrices");
    for (const char* f : {"model_kavir_m.lis", "model_kavir_n.lis", "model_kavir_e.lis"})
      expect_same_listing(dir / f, nd / f, GetParam().rel);
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, NastranLikeCcx, ::testing::ValuesIn(kStyles),
                         ::testing::PrintToStringParamName());

// A chain of 60 grids along x, springs between neighbours in all six
// directions and to the ground at grid 10, a unit mass at every degree of
// freedom; grids numbered 10, 20, ...: the punch file, the bulk data and a
// mass summary.
struct Chain {
  std::string punch, bulk, mass;
};

// The chain's stiffness: n nodes, springs of 1e3 per degree of freedom
// between neighbours, the first node held by the same springs.
Eigen::MatrixXd chain_stiffness(int n) {
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(6 * n, 6 * n);
  for (int i = 0; i + 1 < n; ++i)
    for (int c = 0; c < 6; ++c) {
      const int a = 6 * i + c, b = 6 * (i + 1) + c;
      K(a, a) += 1e3;
      K(b, b) += 1e3;
      K(a, b) -= 1e3;
      K(b, a) -= 1e3;
    }
  for (int c = 0; c < 6; ++c) K(c, c) += 1e3;
  return K;
}

// Grid ids first, first + step, ...
Chain chain(int first = 10, int step = 10) {
  const int n = 60;
  std::vector<NastranGrid> grids;
  for (int i = 0; i < n; ++i) grids.push_back({first + step * i, Eigen::Vector3d(i, 0, 0)});
  const Eigen::MatrixXd K = chain_stiffness(n);
  const Eigen::MatrixXd M = Eigen::MatrixXd::Identity(6 * n, 6 * n);
  return {nastran_dmig("KAAX", grids, {}, K.sparseView(), {}) +
              nastran_dmig("MAAX", grids, {}, M.sparseView(), {}),
          nastran_bulk(grids, {}, NastranField::kLarge),
          "mass 60\ncog 29.5 0 0\ninertia 0 18000 18000 0 0 0\n"};
}

void write_chain(const fs::path& dir) {
  const Chain c = chain();
  write_file(dir / "chain.pch", c.punch);
  write_file(dir / "chain.bdf", c.bulk);
  write_file(dir / "mass.txt", c.mass);
}

// The punch of an external superelement: its grids and its matrices K10 and
// M10 inside BEGIN SUPER 10, beside an output transformation matrix, another
// superelement's grids at other places, and eigenvectors punched after the
// matrices. Read without bulk data files and without --matrices.
TEST(KavirNastranImport, AnExternalSuperelementsPunch) {
  const int n = 60;
  std::vector<NastranGrid> grids, elsewhere;
  for (int i = 0; i < n; ++i) grids.push_back({10 * (i + 1), Eigen::Vector3d(i, 0, 0)});
  for (int i = 0; i < n; ++i) elsewhere.push_back({10 * (i + 1), Eigen::Vector3d(0, i, 7)});
  const Eigen::MatrixXd K = chain_stiffness(n);
  const Eigen::MatrixXd M = Eigen::MatrixXd::Identity(6 * n, 6 * n);
  // The cards between BEGIN BULK and ENDDATA of a bulk data file.
  auto cards = [](const std::string& bulk) {
    const size_t begin = bulk.find("BEGIN BULK\n") + 11, end = bulk.find("ENDDATA");
    return bulk.substr(begin, end - begin);
  };
  const std::string eigenvectors =
      "$TITLE   = MODES                                                               1\n"
      "$EIGENVECTOR                                                                   2\n"
      "$REAL OUTPUT                                                                   3\n"
      "$SUBCASE ID =           1                                                      4\n"
      "$EIGENVALUE =  3.9478418E+01  MODE =     1                                     5\n"
      "        10       G      0.000000E+00      0.000000E+00      1.000000E+00       6\n"
      "-CONT-                  0.000000E+00      0.000000E+00      0.000000E+00       7\n"
      "        20       G      0.000000E+00      0.000000E+00      9.000000E-01       8\n"
      "-CONT-                  0.000000E+00      0.000000E+00      0.000000E+00       9\n";
  const std::string punch = "$ PUNCH FILE FOR EXTERNAL SUPERELEMENT 10\nBEGIN SUPER       10\n" +
                            cards(nastran_bulk(grids, {}, NastranField::kSmall)) +
                            nastran_dmig("K10", grids, {}, K.sparseView(), {}) +
                            nastran_dmig("M10", grids, {}, M.sparseView(), {}) +
                            "DMIG    MUG1T   0       9       1       0\n" + eigenvectors +
                            "BEGIN SUPER = 20\n" +
                            cards(nastran_bulk(elsewhere, {}, NastranField::kSmall));
  MemoryDisk disk;
  disk.files["se/se10.pch"] = punch;
  disk.files["se/mass.txt"] = "mass 60\ncog 29.5 0 0\ninertia 0 18000 18000 0 0 0\n";
  nastran::ImportOptions opt;
  opt.punch = "se/se10.pch";
  opt.masters = "10-100";
  opt.mass_summary = "se/mass.txt";
  opt.disk = &disk;
  const nastran::ImportSummary s = nastran::import_job(opt);
  EXPECT_EQ(s.matrices.stiffness, "K10");
  EXPECT_EQ(s.matrices.mass, "M10");
  EXPECT_TRUE(s.matrices_found);
  EXPECT_EQ(s.super, 10);
  EXPECT_EQ(s.output_lines, 4);
  EXPECT_EQ(s.aset_grids, n);
  // The grids of superelement 10, not those of 20.
  ASSERT_EQ(s.positions.size(), 10u);
  EXPECT_EQ(s.positions[3], Eigen::Vector3d(3, 0, 0));
  const std::vector<std::string> lines = nastran::summary_lines(s);
  const std::string text =
      std::accumulate(lines.begin(), lines.end(), std::string(),
                      [](std::string a, const std::string& b) { return std::move(a) + b + "\n"; });
  EXPECT_NE(text.find("Matrices: K10 and M10, the punch file's only stiffness and mass matrix "
                      "of a superelement"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Model: K10 and M10 of superelement 10, a-set of 60 grids"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Passed over: 4 lines of result output"), std::string::npos) << text;

  // Two superelements with a pair each: the user names the matrices.
  disk.files["se/two.pch"] = punch + nastran_dmig("K20", elsewhere, {}, K.sparseView(), {}) +
                             nastran_dmig("M20", elsewhere, {}, M.sparseView(), {});
  opt.punch = "se/two.pch";
  try {
    nastran::import_job(opt);
    ADD_FAILURE() << "imported";
  } catch (const nastran::ImportError& e) {
    EXPECT_NE(std::string(e.what()).find("it holds K10 (BEGIN SUPER 10), M10 (BEGIN SUPER 10), "
                                         "MUG1T (BEGIN SUPER 10), K20 (BEGIN SUPER 20)"),
              std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("with --matrices K,M"), std::string::npos) << e.what();
  }
  opt.matrices = {"K20", "M20"};
  opt.matrices_given = true;
  const nastran::ImportSummary s20 = nastran::import_job(opt);
  EXPECT_EQ(s20.super, 20);
  EXPECT_FALSE(s20.matrices_found);
  EXPECT_EQ(s20.positions[3], Eigen::Vector3d(0, 3, 7));
}

// Grid ids beyond the node listing's six digits (an aircraft model's wing
// grids from 10002001): the job's nodes are numbered 1..N in the masters'
// order, and the summary and its JSON give the map; --renumber does the same
// for ids that fit.
TEST(KavirNastranImport, GridIdsThatDoNotFitTheListing) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "ids from 10002001" : "--renumber");
    const Chain c = wide ? chain(10002001, 1000) : chain();
    MemoryDisk disk;
    disk.files["chain.pch"] = c.punch;
    disk.files["chain.bdf"] = c.bulk;
    disk.files["mass.txt"] = c.mass;
    nastran::ImportOptions opt;
    opt.punch = "chain.pch";
    opt.bulk = {"chain.bdf"};
    opt.masters = wide ? "10002001-10011001" : "10-100";
    opt.mass_summary = "mass.txt";
    opt.renumber = !wide;
    opt.disk = &disk;
    const nastran::ImportSummary s = nastran::import_job(opt);
    ASSERT_EQ(s.masters.size(), 10u);
    EXPECT_TRUE(s.nodes.renumbered);
    EXPECT_EQ(s.nodes.listed, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The node listing carries 1..10 in columns 3-8.
    const std::string& nodes = disk.files["chain_kavir_n.lis"];
    EXPECT_EQ(nodes.rfind("       1  ", 0), 0u) << nodes;
    EXPECT_NE(nodes.find("\n      10  "), std::string::npos) << nodes;
    EXPECT_EQ(nodes.find(wide ? "10002001" : "     100  "), std::string::npos) << nodes;
    const nlohmann::json j = nlohmann::json::parse(disk.files["chain_kavir_nastran.json"]);
    EXPECT_EQ(j["renumbered"], true);
    EXPECT_EQ(j["node_map"][9]["node"], 10);
    EXPECT_EQ(j["node_map"][9]["fe_id"], wide ? 10011001 : 100);
    const std::vector<std::string> lines = nastran::summary_lines(s);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        wide ? std::string("  1 = 10002001, 2 = 10003001, 3 = 10004001, "
                                           "4 = 10005001, 5 = 10006001,")
                             : std::string("  1 = 10, 2 = 20, 3 = 30, 4 = 40, 5 = 50, 6 = 60, "
                                           "7 = 70, 8 = 80, 9 = 90,")),
              lines.end());
  }
}

// The whole import on files in memory, the bulk data in an included file and
// the mass summary in another folder: everything is read from and written
// to the disk it is given.
TEST(KavirNastranImport, ReadsAndWritesThroughItsDisk) {
  const Chain c = chain();
  MemoryDisk disk;
  disk.files["jobs/chain.pch"] = c.punch;
  // The cards between BEGIN BULK and ENDDATA go to the included file.
  const size_t begin = c.bulk.find("BEGIN BULK\n") + 11, end = c.bulk.find("ENDDATA");
  ASSERT_LT(begin, end);
  disk.files["jobs/chain.bdf"] =
      c.bulk.substr(0, begin) + "INCLUDE 'grids/chain.bdf'\n" + c.bulk.substr(end);
  disk.files["jobs/grids/chain.bdf"] = c.bulk.substr(begin, end - begin);
  disk.files["mass/chain.txt"] = c.mass;
  nastran::ImportOptions opt;
  opt.punch = "jobs/chain.pch";
  opt.bulk = {"jobs/chain.bdf"};
  opt.masters = "10-100";
  opt.mass_summary = "mass/chain.txt";
  opt.disk = &disk;
  const nastran::ImportSummary s = nastran::import_job(opt);
  EXPECT_EQ(s.masters.size(), 10u);
  EXPECT_EQ(s.mass_source, "file");
  EXPECT_EQ(s.json, "jobs/chain_kavir_nastran.json");
  const std::vector<std::string> written = {
      "jobs/chain_kavir_m.lis", "jobs/chain_kavir_n.lis", "jobs/chain_kavir_e.lis",
      "jobs/chain_kavir_nastran.json", "jobs/chain_kavir.fms"};
  EXPECT_EQ(s.files, written);
  for (const std::string& f : written) EXPECT_EQ(disk.files.count(f), 1u) << f;
  for (const char* f :
       {"jobs/chain.pch", "jobs/chain.bdf", "jobs/grids/chain.bdf", "mass/chain.txt"})
    EXPECT_NE(std::find(disk.log.begin(), disk.log.end(), std::string("open ") + f), disk.log.end())
        << f;
}

// The form an ANSYS user brings: *EXPORT writes the two matrices as DMIG
// cards of names of its own, in large field, one triangle, into a file with
// no GRID cards and no BEGIN BULK; the nodes come as free-field GRID cards in
// a file of their own, also without BEGIN BULK. With --matrices it gives the
// job the Nastran punch file of the same model gives.
TEST(KavirNastranImport, AnAnsysDmigExportWithItsNodes) {
  const Chain c = chain();
  std::vector<NastranGrid> grids;
  for (int i = 0; i < 60; ++i) grids.push_back({10 + 10 * i, Eigen::Vector3d(i, 0, 0)});
  const DmigStyle lower{.field = NastranField::kLarge, .ifo = 6, .lower = true};
  std::string nodes = "$ nodes written with *VWRITE\n";
  for (const NastranGrid& g : grids)
    nodes += "GRID," + std::to_string(g.id) + ",," + std::to_string(g.position.x()) + ",0.,0.\n";
  MemoryDisk disk;
  disk.files["nastran/chain.pch"] = c.punch;
  disk.files["nastran/chain.bdf"] = c.bulk;
  disk.files["ansys/chain.dmig"] =
      nastran_dmig("KSUB", grids, {}, chain_stiffness(60).sparseView(), lower) +
      nastran_dmig("MSUB", grids, {}, Eigen::MatrixXd::Identity(360, 360).sparseView(), lower);
  disk.files["ansys/nodes.bdf"] = nodes;
  disk.files["mass.txt"] = c.mass;
  const auto run = [&](const char* punch, const char* bulk, nastran::MatrixNames names) {
    nastran::ImportOptions opt;
    opt.punch = punch;
    opt.bulk = {bulk};
    opt.masters = "10-100";
    opt.mass_summary = "mass.txt";
    opt.matrices = names;
    opt.matrices_given = names.stiffness != "KAAX";
    opt.disk = &disk;
    return nastran::import_job(opt);
  };
  // Without the names, or with a wrong one, the message lists the file's.
  for (const nastran::MatrixNames& names :
       {nastran::MatrixNames{}, nastran::MatrixNames{"KSUB", "MASS"}}) {
    try {
      run("ansys/chain.dmig", "ansys/nodes.bdf", names);
      ADD_FAILURE() << "imported";
    } catch (const nastran::ImportError& e) {
      EXPECT_NE(std::string(e.what()).find("; it holds KSUB, MSUB"), std::string::npos) << e.what();
    }
  }
  const nastran::ImportSummary ansys = run("ansys/chain.dmig", "ansys/nodes.bdf", {"KSUB", "MSUB"});
  const nastran::ImportSummary nastran = run("nastran/chain.pch", "nastran/chain.bdf", {});
  EXPECT_EQ(ansys.aset_grids, 60);
  EXPECT_EQ(ansys.masters, nastran.masters);
  for (const char* listing : {"_n.lis", "_e.lis"})
    EXPECT_EQ(disk.files[std::string("ansys/chain_kavir") + listing],
              disk.files[std::string("nastran/chain_kavir") + listing])
        << listing;
}

// The program itself: exit status and messages, and nothing written on a fault.
TEST(KavirNastranProgram, ExitStatusAndMessages) {
  const fs::path dir = temp_dir("nastran_program");
  write_chain(dir);
  struct Case {
    const char* args;
    int status;
    const char* out;  // part of stdout
    const char* err;  // part of stderr
  };
  const Case cases[] = {
      {"--help", 0, "Usage: kavir-nastran", ""},
      {"--version", 0, "kavir-nastran 1.1", ""},
      {"", 2, "", "kavir-nastran: no punch file"},
      // Without bulk data the punch file places the grids; this one holds none.
      {"chain.pch", 1, "", "has no GRID card in chain.pch"},
      {"--neig 11 chain.pch chain.bdf", 2, "", "--neig takes a whole number from 0 to 10"},
      {"--matrices KAAX chain.pch chain.bdf", 2, "", "--matrices takes two matrix names K,M"},
      {"--bogus chain.pch chain.bdf", 2, "", "unknown option --bogus"},
      {"--matrices KXX,MAAX --masters 10-50 chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: no DMIG matrix KXX in the file; it holds KAAX, MAAX\n"},
      {"chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: the a-set of chain.pch has 60 grids, more than the 50 masters "
       "kavir takes; choose the masters with --masters GRIDS (e.g. --masters 10,20-25)\n"},
      {"--masters 10-100 chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: the model is supported (0 of the six rigid-body motions free): "
       "its mass cannot be taken from the matrices; give the mass summary with --mass-summary "
       "FILE\n"},
      {"--masters 50-40 chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: --masters: the range '50-40' runs backwards\n"},
      {"--masters 10,x chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: --masters: 'x' is not a grid id (a whole number above 0) or a "
       "range A-B\n"},
      {"--masters 10,,20 chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: --masters: an empty item in '10,,20'\n"},
      {"--masters 1-5 chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: --masters 1-5 takes no grid of the a-set of chain.pch\n"},
      {"--masters 10,15 chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: grid 15 of --masters is not in the a-set of chain.pch\n"},
      {"--masters 10-200 --mass-summary nothing.txt chain.pch chain.bdf", 1, "",
       "kavir-nastran: chain.pch: nothing.txt: cannot open the mass summary\n"},
      {"--job chain --masters 10-100 chain.pch chain.bdf", 1, "",
       "cannot make the kavir job chain: the job would have the Nastran job's name, and kavir's "
       "files (chain.dat) would replace Nastran's"},
      {"--job CHAIN --masters 10-100 chain.pch chain.bdf", 1, "", "the Nastran job's name"},
      {"--masters 10-100 --mass-summary mass.txt chain.pch chain.bdf", 0, "Next: kavir chain_kavir",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const bool ok = c.status == 0;
    if (!ok) fs::remove(dir / "chain_kavir.fms");
    const std::string cmd =
        "cd '" + dir.string() + "' && '" KAVIR_NASTRAN_EXE "' " + c.args + " >out.txt 2>err.txt";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), c.status);
    EXPECT_NE(read_file(dir / "out.txt").find(c.out), std::string::npos);
    EXPECT_NE(read_file(dir / "err.txt").find(c.err), std::string::npos)
        << read_file(dir / "err.txt");
    if (c.status == 1) {
      EXPECT_FALSE(fs::exists(dir / "chain_kavir.fms"));
    }
  }
  EXPECT_TRUE(fs::exists(dir / "chain_kavir_nastran.json"));
}

// Lumped masses without rotary inertia: the a-set's rotations have no mass
// and are condensed statically before its eigen solve, which must then give
// the eigenvalues of K_tt - K_tr K_rr^-1 K_rt with M_tt. The same model in SI
// and in millimetre-tonne-second (translational stiffness and mass times
// 1e-3, rotational stiffness times 1e3, lengths times 1e3) has the same
// eigenvalues.
TEST(KavirNastranImport, MasslessRotationsAreCondensedInAnyUnits) {
  struct Units {
    const char* name;
    double length, kt, kr, ktr, mass;
  };
  std::vector<Eigen::VectorXd> found;
  for (const Units& u : {Units{"si", 1, 1, 1, 1, 1}, Units{"mm", 1e3, 1e-3, 1e3, 1, 1e-3}}) {
    SCOPED_TRACE(u.name);
    const fs::path dir = temp_dir(std::string("nastran_massless_") + u.name);
    const int n = 12;
    std::vector<NastranGrid> grids;
    for (int i = 0; i < n; ++i)
      grids.push_back({10 * (i + 1), Eigen::Vector3d(u.length * i, 0, 0)});
    Eigen::MatrixXd K = Eigen::MatrixXd::Zero(6 * n, 6 * n);
    for (int i = 0; i + 1 < n; ++i)
      for (int c = 0; c < 6; ++c) {
        const double k = (c < 3 ? 1e3 * u.kt : 5e3 * u.kr) * (1.0 + 0.1 * i);
        const int a = 6 * i + c, b = 6 * (i + 1) + c;
        K(a, a) += k;
        K(b, b) += k;
        K(a, b) -= k;
        K(b, a) -= k;
      }
    // Each grid's y translation coupled to its z rotation, and grid 10 held.
    for (int i = 0; i < n; ++i) {
      K(6 * i + 1, 6 * i + 5) += 200 * u.ktr;
      K(6 * i + 5, 6 * i + 1) += 200 * u.ktr;
      K(6 * i + 1, 6 * i + 1) += 100 * u.kt;
      K(6 * i + 5, 6 * i + 5) += 1e3 * u.kr;
    }
    for (int c = 0; c < 6; ++c) K(c, c) += 1e3 * (c < 3 ? u.kt : u.kr);
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(6 * n, 6 * n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) M(6 * i + c, 6 * i + c) = u.mass * (1.0 + 0.05 * i);
    std::ofstream(dir / "free.pch") << nastran_dmig("KAAX", grids, {}, K.sparseView(), {})
                                    << nastran_dmig("MAAX", grids, {}, M.sparseView(), {});
    std::ofstream(dir / "free.bdf") << nastran_bulk(grids, {}, NastranField::kLarge);
    std::ofstream(dir / "mass.txt") << "mass " << 14.7 * u.mass << "\ncog " << 5.5 * u.length
                                    << " 0 0\ninertia 1 200 200 0 0 0\n";
    nastran::ImportOptions opt;
    opt.punch = (dir / "free.pch").string();
    opt.bulk = {(dir / "free.bdf").string()};
    opt.masters = "40,80,120";
    opt.mass_summary = (dir / "mass.txt").string();
    const nastran::ImportSummary s = nastran::import_job(opt);
    ASSERT_TRUE(s.full_lambda.has_value()) << s.full_note;

    // The reference: rotations condensed by hand, then the dense solve.
    std::vector<int> t, r;
    for (int i = 0; i < 6 * n; ++i) (i % 6 < 3 ? t : r).push_back(i);
    const Eigen::MatrixXd Ktt = K(t, t), Ktr = K(t, r), Krr = K(r, r);
    const Eigen::MatrixXd Kc = Ktt - Ktr * Krr.ldlt().solve(Ktr.transpose());
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> ref(Kc, M(t, t));
    const Eigen::VectorXd& got = *s.full_lambda;
    ASSERT_GE(got.size(), 1);
    for (Eigen::Index j = 0; j < got.size(); ++j)
      EXPECT_NEAR(got(j), ref.eigenvalues()(j), 1e-9 * ref.eigenvalues()(j)) << "mode " << j + 1;
    found.push_back(got);
  }
  ASSERT_EQ(found[0].size(), found[1].size());
  for (Eigen::Index j = 0; j < found[0].size(); ++j)
    EXPECT_NEAR(found[1](j), found[0](j), 1e-9 * found[0](j)) << "mode " << j + 1;
}

}  // namespace
}  // namespace kavir::testing
