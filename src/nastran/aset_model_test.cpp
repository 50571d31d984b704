#include "nastran/aset_model.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <string>
#include <vector>

#include "nastran/import_error.h"
#include "nastran_writer.h"
#include "run/platform_memory.h"

namespace kavir::nastran {
namespace {

using kavir::testing::DmigStyle;
using kavir::testing::nastran_bulk;
using kavir::testing::nastran_dmig;
using kavir::testing::NastranField;
using kavir::testing::NastranGrid;
using kavir::testing::NastranSystem;

// The files' names: with a folder, which every message keeps.
const std::string kPunch = "job/model.pch", kBulk = "job/model.bdf";

struct TestModel {
  std::vector<NastranGrid> grids;
  std::vector<NastranSystem> systems;
  Eigen::SparseMatrix<double> K, M;
};

// Four grids in SI (metre, kg) scaled by length: a symmetric positive
// definite stiffness of full 6x6 blocks between neighbours, a mass with
// rotary inertia, the last grid's rotations massless. Grids 20 and 30 lie
// in rotated systems, 30 and 40 have their components there.
TestModel four_grids(double length, double mass) {
  TestModel t;
  NastranSystem sa{
      5, Eigen::Vector3d(0.2, -0.1, 0.3) * length,
      Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix()};
  NastranSystem sb{
      8, Eigen::Vector3d(-1.0, 0.5, 2.0) * length,
      Eigen::AngleAxisd(-2.1, Eigen::Vector3d(0, 1, 1).normalized()).toRotationMatrix()};
  t.systems = {sa, sb};
  t.grids = {{10, Eigen::Vector3d(0, 0, 0) * length, 0, 0},
             {20, Eigen::Vector3d(1, 0.25, 0) * length, 5, 0},
             {30, Eigen::Vector3d(2, 0.5, -0.125) * length, 8, 8},
             {40, Eigen::Vector3d(3, 0.75, 0.5) * length, 0, 5}};
  const int n = 24;
  // Stiffness: a random matrix's B^T B within the band of neighbours, in
  // N/m, N/rad and N m/rad (scaled as the units say).
  Eigen::MatrixXd b = Eigen::MatrixXd::Zero(n, n);
  std::srand(7);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (std::abs(i / 6 - j / 6) <= 1) b(i, j) = std::rand() / double(RAND_MAX) - 0.5;
  Eigen::MatrixXd k = b.transpose() * b + Eigen::MatrixXd::Identity(n, n);
  // Unit scaling: translations by 1/length, rotations unchanged, so that K
  // has the units of N/length, N, N length, with 1e6 N/m.
  Eigen::VectorXd s(n);
  for (int i = 0; i < n; ++i) s(i) = i % 6 < 3 ? 1.0 / std::sqrt(length) : std::sqrt(length);
  k = 1e6 * s.asDiagonal() * k * s.asDiagonal();
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n);
  for (int g = 0; g < 4; ++g) {
    for (int c = 0; c < 3; ++c) m(6 * g + c, 6 * g + c) = (2.0 + g) * mass;
    if (g < 3)
      for (int c = 3; c < 6; ++c)
        m(6 * g + c, 6 * g + c) = (0.1 + 0.01 * c) * mass * length * length;
  }
  // A coupling of translation and rotation (an offset mass) on grid 10.
  m(1, 5) = m(5, 1) = 0.05 * mass * length;
  t.K = k.sparseView();
  t.M = m.sparseView();
  return t;
}

// The punch file and the bulk data of the model.
MemoryDisk write_model(const TestModel& t, const DmigStyle& style, NastranField bulk_field) {
  MemoryDisk disk;
  disk.files[kPunch] = nastran_dmig("KAAX", t.grids, t.systems, t.K, style) +
                       nastran_dmig("MAAX", t.grids, t.systems, t.M, style);
  disk.files[kBulk] = nastran_bulk(t.grids, t.systems, bulk_field);
  return disk;
}

ASetModel read_model(MemoryDisk& disk) {
  return read_aset_model(disk, kPunch, kBulk);
}

double max_abs(const Eigen::SparseMatrix<double>& a) {
  return Eigen::MatrixXd(a).cwiseAbs().maxCoeff();
}

// The largest difference of the two matrices against the larger entry.
double relative_difference(const Eigen::SparseMatrix<double>& a,
                           const Eigen::SparseMatrix<double>& b) {
  return Eigen::MatrixXd(a - b).cwiseAbs().maxCoeff() / std::max(max_abs(a), max_abs(b));
}

struct RoundTrip {
  const char* name;
  DmigStyle style;
  NastranField bulk;
  double tol;  // the precision of the fields written
};

TEST(ReadASetModel, RoundTripOfTheWriter) {
  const RoundTrip cases[] = {
      {"large field, upper triangle",
       {NastranField::kLarge, 6, false, false},
       NastranField::kLarge,
       1e-9},
      {"large field, lower triangle, D exponents",
       {NastranField::kLarge, 6, true, true},
       NastranField::kLarge,
       1e-9},
      {"large field, square", {NastranField::kLarge, 1, false, true}, NastranField::kFree, 1e-9},
      {"small field, upper triangle",
       {NastranField::kSmall, 6, false, false},
       NastranField::kSmall,
       1e-3},
      {"small field, square", {NastranField::kSmall, 1, false, false}, NastranField::kSmall, 1e-3},
      {"free field, lower triangle",
       {NastranField::kFree, 6, true, true},
       NastranField::kFree,
       1e-14},
  };
  const TestModel t = four_grids(1.0, 1.0);
  for (const RoundTrip& c : cases) {
    MemoryDisk disk = write_model(t, c.style, c.bulk);
    const ASetModel m = read_model(disk);
    EXPECT_EQ(m.grids, (std::vector<int>{10, 20, 30, 40})) << c.name;
    ASSERT_EQ(m.positions.size(), 4u) << c.name;
    for (size_t g = 0; g < 4; ++g)
      EXPECT_LT((m.positions[g] - t.grids[g].position).norm(), 10 * c.tol * 4.0) << c.name;
    EXPECT_LT(relative_difference(m.K, t.K), c.tol) << c.name;
    EXPECT_LT(relative_difference(m.M, t.M), c.tol) << c.name;
    // Symmetric exactly, both triangles stored; the massless rotations of
    // grid 40 kept as zero rows.
    EXPECT_EQ(Eigen::MatrixXd(m.K), Eigen::MatrixXd(m.K).transpose()) << c.name;
    EXPECT_EQ(Eigen::MatrixXd(m.M), Eigen::MatrixXd(m.M).transpose()) << c.name;
    EXPECT_LT(Eigen::MatrixXd(m.M).bottomRows(3).cwiseAbs().maxCoeff(), c.tol * max_abs(m.M))
        << c.name;
  }
}

TEST(ReadASetModel, SpringInARotatedDisplacementSystem) {
  // One spring between two grids along basic (1, 1, 0), written once with
  // basic components and once with each grid's components in its own
  // rotated system: read back, both are the basic matrix.
  TestModel t;
  t.systems = {{3, Eigen::Vector3d(1, 2, 3),
                Eigen::AngleAxisd(0.4, Eigen::Vector3d(1, 0, 1).normalized()).toRotationMatrix()},
               {4, Eigen::Vector3d::Zero(),
                Eigen::AngleAxisd(2.0, Eigen::Vector3d(0, 0, 1)).toRotationMatrix()}};
  t.grids = {{1, Eigen::Vector3d(0, 0, 0), 0, 0}, {2, Eigen::Vector3d(1, 1, 0), 0, 0}};
  const Eigen::Vector3d d = Eigen::Vector3d(1, 1, 0).normalized();
  Eigen::MatrixXd k = Eigen::MatrixXd::Identity(12, 12) * 10.0;  // rotations held lightly
  k.block<3, 3>(0, 0) = k.block<3, 3>(6, 6) = 1e5 * d * d.transpose();
  k.block<3, 3>(0, 6) = k.block<3, 3>(6, 0) = -1e5 * d * d.transpose();
  for (int i : {0, 1, 2, 6, 7, 8}) k(i, i) += 1.0;
  t.K = k.sparseView();
  t.M = Eigen::MatrixXd(Eigen::MatrixXd::Identity(12, 12)).sparseView();
  MemoryDisk basic = write_model(t, {}, NastranField::kLarge);
  t.grids[0].cd = 3;
  t.grids[1].cd = 4;
  MemoryDisk rotated = write_model(t, {}, NastranField::kLarge);
  EXPECT_NE(basic.files[kPunch], rotated.files[kPunch]);
  const ASetModel a = read_model(basic);
  const ASetModel b = read_model(rotated);
  EXPECT_LT(relative_difference(a.K, t.K), 1e-9);
  EXPECT_LT(relative_difference(b.K, t.K), 1e-9);
  EXPECT_LT(relative_difference(b.M, t.M), 1e-9);
}

TEST(ReadASetModel, SpringAlongTheRadiusOfACylindricalSystem) {
  // A grid at 30 degrees in a cylindrical system on basic axes; its
  // component 1 is radial, so a spring k on component 1 is k e e^T in basic
  // with e = (cos 30, sin 30, 0).
  std::string punch = "DMIG    KAAX           0       6       2       0\n";
  std::string mass = "DMIG    MAAX           0       6       2       0\n";
  for (int c = 1; c <= 6; ++c) {
    const std::string col = "DMIG    KAAX    7       " + std::to_string(c) +
                            "               7       " + std::to_string(c) + "       " +
                            (c == 1 ? "5.+4" : "1.") + "\n";
    punch += col;
    mass += "DMIG    MAAX    7       " + std::to_string(c) + "               7       " +
            std::to_string(c) + "       2.\n";
  }
  MemoryDisk disk;
  disk.files[kPunch] = punch + mass;
  disk.files[kBulk] =
      "CORD2C  1               0.      0.      0.      0.      0.      1.\n"
      "        1.      0.      0.\n"
      "GRID    7       1       2.      30.     0.      1\n";
  const ASetModel m = read_model(disk);
  const Eigen::Vector3d e(std::sqrt(0.75), 0.5, 0.0);
  const Eigen::Vector3d t(-0.5, std::sqrt(0.75), 0.0);
  Eigen::MatrixXd want = Eigen::MatrixXd::Identity(6, 6);
  want.block<3, 3>(0, 0) = 5e4 * e * e.transpose() + t * t.transpose();
  want(2, 2) = 1.0;
  EXPECT_LT((Eigen::MatrixXd(m.K) - want).cwiseAbs().maxCoeff(), 1e-9 * 5e4)
      << Eigen::MatrixXd(m.K);
  EXPECT_LT((Eigen::MatrixXd(m.M) - 2.0 * Eigen::MatrixXd::Identity(6, 6)).cwiseAbs().maxCoeff(),
            1e-12);
  EXPECT_LT((m.positions[0] - 2.0 * e).norm(), 1e-12);
}

TEST(ReadASetModel, SiAndMillimetreTonneSecondAgree) {
  // The same model in SI and in mm-t-s: positions 1000 times larger, and
  // K and M scaled as S K S with S = 10^-1.5 on translations and 10^1.5 on
  // rotations (N/m to N/mm, N m/rad to N mm/rad, kg to t, kg m^2 to t mm^2).
  const TestModel si = four_grids(1.0, 1.0);
  const TestModel mm = four_grids(1000.0, 1e-3);
  const DmigStyle square{NastranField::kLarge, 1, false, true};
  MemoryDisk a = write_model(si, square, NastranField::kLarge);
  MemoryDisk b = write_model(mm, square, NastranField::kLarge);
  const ASetModel ma = read_model(a);
  const ASetModel mb = read_model(b);
  Eigen::VectorXd s(24);
  for (int i = 0; i < 24; ++i) s(i) = std::pow(10.0, i % 6 < 3 ? -1.5 : 1.5);
  const Eigen::MatrixXd ka = s.asDiagonal() * Eigen::MatrixXd(ma.K) * s.asDiagonal();
  const Eigen::MatrixXd ma_m = s.asDiagonal() * Eigen::MatrixXd(ma.M) * s.asDiagonal();
  EXPECT_LT((ka - Eigen::MatrixXd(mb.K)).cwiseAbs().maxCoeff(), 1e-8 * max_abs(mb.K));
  EXPECT_LT((ma_m - Eigen::MatrixXd(mb.M)).cwiseAbs().maxCoeff(), 1e-8 * max_abs(mb.M));
  for (size_t g = 0; g < 4; ++g)
    EXPECT_LT((1000.0 * ma.positions[g] - mb.positions[g]).norm(), 1e-6) << g;
}

TEST(ReadASetModel, SquareMatrixSymmetricToTheDigitsWritten) {
  // Row 1-2 and row 1-1 of a square matrix computed apart: their last
  // written digits differ by one, which is round-off, and the two are
  // averaged; a difference of two units in the last digit is asymmetry.
  MemoryDisk disk;
  disk.files[kBulk] = "GRID    1               0.      0.      0.\n";
  const auto punch = [](const char* upper, const char* lower) {
    std::string k = "DMIG    KAAX           0       1       2       0\n";
    std::string m = "DMIG    MAAX           0       6       2       0\n";
    for (int c = 1; c <= 6; ++c) {
      k += "DMIG*   KAAX                           1               " + std::to_string(c) + "\n";
      k += "*                      1               " + std::to_string(c) + " 2.000000000D+05\n";
      if (c == 1) k += std::string("*                      1               2") + upper + "\n";
      if (c == 2) k += std::string("*                      1               1") + lower + "\n";
      m += "DMIG    MAAX    1       " + std::to_string(c) + "               1       " +
           std::to_string(c) + "       1.\n";
    }
    return k + m;
  };
  disk.files[kPunch] = punch("-1.234567890D+05", "-1.234567891D+05");
  const ASetModel m = read_model(disk);
  EXPECT_DOUBLE_EQ(m.K.coeff(0, 1), -1.2345678905e5);
  EXPECT_EQ(m.K.coeff(0, 1), m.K.coeff(1, 0));
  disk.files[kPunch] = punch("-1.234567890D+05", "-1.234567892D+05");
  EXPECT_THROW(read_model(disk), ImportError);
}

// Cards of one grid's diagonal, components given, small field.
std::string diagonal(const std::string& name, int grid, const std::string& comps,
                     const char* value) {
  std::string out;
  for (const char c : comps)
    out += "DMIG    " + name + std::string(8 - name.size(), ' ') + std::to_string(grid) +
           "       " + c + "               " + std::to_string(grid) + "       " + c + "       " +
           value + "\n";
  return out;
}

struct BadCase {
  const char* name;
  std::string punch, bulk;
  const char* message;  // PUNCH and BULK stand for the files' names
};

TEST(ReadASetModel, BadInput) {
  const std::string kh = "DMIG    KAAX           0       6       2       0\n";
  const std::string mh = "DMIG    MAAX           0       6       2       0\n";
  const std::string k1 = kh + diagonal("KAAX", 1, "123456", "1.+6");
  const std::string m1 = mh + diagonal("MAAX", 1, "123456", "2.");
  const std::string grid1 = "GRID    1               0.      0.      0.\n";
  const BadCase cases[] = {
      {"a missing matrix", k1, grid1, "PUNCH: no DMIG matrix MAAX in the file"},
      {"both triangles, unlike",
       k1 +
           "DMIG    KAAX    1       2               1       1       5.\n"
           "DMIG    KAAX    1       1               1       2       6.\n" +
           m1,
       grid1,
       "PUNCH line 8: DMIG KAAX (IFO 6, symmetric): row 1-1, column 1-2 is 5, but its mirror "
       "image, row 1-2, column 1-1, is 6 at PUNCH line 9: a symmetric matrix takes each entry "
       "once, or twice alike"},
      {"a square matrix that is not symmetric",
       "DMIG    KAAX           0       1       2       0\n" +
           diagonal("KAAX", 1, "123456", "1.+6") +
           "DMIG    KAAX    1       2               1       1       5.\n" + m1,
       grid1,
       "PUNCH line 8: DMIG KAAX (IFO 1, square): the matrix is not symmetric: row 1-1, column "
       "1-2 is 5 but row 1-2, column 1-1 has no entry (zero)"},
      {"a grid without coordinates", k1 + m1, "GRID    1\n",
       "BULK line 1: GRID: grid 1 has no coordinates (X1, X2 and X3 are blank)"},
      {"an unknown coordinate system", k1 + m1, "GRID    1       5       0.      0.      0.\n",
       "BULK line 1: grid 1 (CP) refers to coordinate system 5, which is not defined"},
      {"a cycle of coordinate systems", k1 + m1,
       "CORD2R  5       6       0.      0.      0.      0.      0.      1.\n"
       "        1.      0.      0.\n"
       "CORD2R  6       5       0.      0.      0.      0.      0.      1.\n"
       "        1.      0.      0.\n"
       "GRID    1               0.      0.      0.      5\n",
       "BULK line 3: coordinate systems 5 -> 6 -> 5 are defined on each other in a cycle"},
      {"a component 7", k1 + "DMIG    KAAX    1       1               1       7       1.\n" + m1,
       grid1, "PUNCH line 8: DMIG KAAX: row grid 1 has component 7: components run from 1 to 6"},
      {"a NaN", k1 + m1 + "DMIG    MAAX    1       1               1       2       nan\n", grid1,
       "PUNCH line 15: DMIG MAAX: value \"nan\" (row 1-2, column 1-1) is not a finite number"},
      {"a grid in the matrices but not in the bulk data",
       k1 + diagonal("KAAX", 2, "123456", "1.+6") + m1, grid1,
       "PUNCH line 8: grid 2 of KAAX and MAAX has no GRID card in BULK"},
      {"a truncated card", k1 + m1 + "DMIG    MAAX    1       1               1       2\n", grid1,
       "PUNCH line 15: DMIG MAAX: the entry for row grid 1 of column 1-1 is cut short: no value"},
      {"a grid with three components",
       kh + diagonal("KAAX", 1, "123", "1.+6") + mh + diagonal("MAAX", 1, "123", "2."), grid1,
       "PUNCH line 2: grid 1 has components 123 in KAAX and MAAX but not 456; every grid needs "
       "all six components"},
      {"a grid whose rotations are held by PS",
       kh + diagonal("KAAX", 1, "123", "1.+6") + mh + diagonal("MAAX", 1, "123", "2."),
       "GRID    1               0.      0.      0.              456\n",
       "PUNCH line 2: grid 1 has components 123 in KAAX and MAAX but not 456 (its GRID card at "
       "BULK line 1 removes 456 as permanent single-point constraints, PS); every grid needs all "
       "six components"},
      {"a grid held by GRDSET's PS with all six components", k1 + m1,
       grid1 + "GRDSET" + std::string(50, ' ') + "3\n",
       "PUNCH line 2: grid 1 has all six components in KAAX and MAAX (its GRID card at BULK line "
       "1 removes 3 as permanent single-point constraints, PS): the matrices do not belong to "
       "this bulk data"},
  };
  for (const BadCase& c : cases) {
    MemoryDisk disk;
    disk.files[kPunch] = c.punch;
    disk.files[kBulk] = c.bulk;
    std::string error;
    try {
      read_model(disk);
    } catch (const ImportError& e) {
      error = e.what();
    }
    std::string want = c.message;
    for (const auto& [tag, file] : {std::pair{"PUNCH", kPunch}, std::pair{"BULK", kBulk}})
      for (size_t at; (at = want.find(tag)) != std::string::npos;)
        want.replace(at, std::string(tag).size(), file);
    EXPECT_EQ(error, want) << c.name;
  }
}

}  // namespace
}  // namespace kavir::nastran
