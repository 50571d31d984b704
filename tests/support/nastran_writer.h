// Punch files and bulk data for the Nastran importer's tests and benchmark:
// DMIG cards of matrices given in basic, GRID and CORD2R cards of grids given
// by their basic positions, written as Nastran writes them.
#pragma once

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <string>
#include <vector>

namespace kavir::testing {

// A rectangular system (CORD2R) given in basic.
struct NastranSystem {
  int id = 0;
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  Eigen::Matrix3d axes = Eigen::Matrix3d::Identity();  // columns: local x, y, z
};

struct NastranGrid {
  int id = 0;
  Eigen::Vector3d position = Eigen::Vector3d::Zero();  // basic
  int cp = 0, cd = 0;                                  // 0 (basic) or the id of a NastranSystem
};

enum class NastranField { kSmall, kLarge, kFree };

struct DmigStyle {
  NastranField field = NastranField::kLarge;
  int ifo = 6;              // 6: one triangle; 1: the whole square matrix
  bool lower = false;       // IFO 6: the lower triangle, else the upper one
  bool d_exponent = false;  // "1.5D+03" rather than "1.5E+03" (large and free field)
};

// DMIG cards (header and columns) of a matrix given in basic, of order
// 6 * grids.size() with the rows of grids[k] at 6k .. 6k+5; each grid's
// components are turned into those of its CD system. Zero entries are left
// out.
std::string nastran_dmig(const std::string& name, const std::vector<NastranGrid>& grids,
                         const std::vector<NastranSystem>& systems,
                         const Eigen::SparseMatrix<double>& basic, const DmigStyle& style);

// BEGIN BULK, a CORD2R per system, a GRID per grid (position in its CP
// system), ENDDATA.
std::string nastran_bulk(const std::vector<NastranGrid>& grids,
                         const std::vector<NastranSystem>& systems, NastranField field);

// A real in at most width characters, with as many digits as fit: in 8
// characters with Nastran's implied exponent ("-1.234+5"), wider with E (or
// D) and a two- or three-digit exponent.
std::string nastran_real(double v, size_t width, bool d_exponent = false);

}  // namespace kavir::testing
