// The lumped model as matrices: the mass matrix of the fitted bodies, one 6 x 6
// block per body about its node, and the condensed stiffness matrix unpacked
// from its upper triangle.
#pragma once

#include <Eigen/Dense>
#include <string>

#include "run/model_data.h"

namespace kavir {

using Block6 = Eigen::Matrix<double, 6, 6>;

// Mass block of one body about its node: mass m, own moments J about the
// centre of mass, centre of mass at node + d. The centre of mass moves by
// u + theta x d, so the block is [[m I, -m [d]x], [m [d]x, J - m [d]x [d]x]].
Block6 body_block(double m, double jxx, double jyy, double jzz, double dx, double dy, double dz);

// Block of body i from BODYPROP(4i-3..4i) and OFFX/OFFY/OFFZ(i).
Block6 body_block(const ModelStore& S, int i);

// Order of the lumped model, 6 NMASS, or 0 when NMASS is outside 1..50.
int model_order(int NMASS);

// Empty when every block is positive definite; else a short German text
// naming the first body whose block is not (zero or negative mass, a moment
// that leaves the block singular, or a value that is not finite).
std::string mass_fault(const ModelStore& S);

// Full stiffness matrix of order n from KMAT (packed upper triangle).
Eigen::MatrixXd stiffness_matrix(const CommonArea& C, int n);

// Full 6N x 6N lumped mass matrix.
Eigen::MatrixXd mass_matrix(const ModelStore& S);

// The dense block-diagonal matrix of the blocks.
Eigen::MatrixXd block_diagonal(const std::vector<Block6>& blocks);

// M X with M the block-diagonal matrix of the blocks (X of order
// 6 x blocks.size() rows, any number of columns).
Eigen::MatrixXd mass_times(const std::vector<Block6>& blocks, const Eigen::MatrixXd& X);

}  // namespace kavir
