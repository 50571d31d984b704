// The model the importer reads from Nastran: the grids of the stiffness and
// mass matrices of a punch file, their positions from the bulk data, and the
// two matrices with every component in the basic system.
#pragma once

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <string>
#include <vector>

#include "nastran/bulk_data.h"
#include "nastran/dmig.h"

namespace kavir::nastran {

struct ASetModel {
  std::vector<int> grids;                  // grid ids, ascending
  std::vector<Eigen::Vector3d> positions;  // in basic, one per grid
  // Symmetric, both triangles stored, of order 6 * grids.size(): the rows of
  // grid k are 6k .. 6k+5, translations x, y, z and rotations about x, y, z
  // of the basic system.
  Eigen::SparseMatrix<double> K, M;
  // How far each term of K may lie from the number it was printed from, in
  // K's places (the bound of its rounding).
  Eigen::SparseMatrix<double> K_rounding;
};

struct MatrixNames {
  std::string stiffness = "KAAX";
  std::string mass = "MAAX";
};

// The model of the named matrices of the punch file, placed by the bulk data
// (the two may be one file), both read from disk. Throws ImportError with the file and line: see
// read_dmig, read_bulk_data and make_aset_model.
ASetModel read_aset_model(Disk& disk, const std::string& punch, const std::string& bulk,
                          const MatrixNames& names = {});

// The model of dmig.matrices[0] (stiffness) and [1] (mass). Every grid of the
// two needs all six components in them together, no permanent single-point
// constraint (PS) and a GRID card; each matrix must be symmetric (see
// symmetric_matrix). The components of a grid whose CD is not basic are
// turned into basic ones. Massless components (zero rows of M) are kept.
ASetModel make_aset_model(const DmigSet& dmig, const BulkData& bulk);

}  // namespace kavir::nastran
