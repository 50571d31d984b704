// Coordinate systems of the bulk data resolved to the basic system: the
// grids' positions in basic and the directions of their displacement
// components.
#pragma once

#include <Eigen/Core>
#include <unordered_map>
#include <vector>

#include "nastran/bulk_data.h"

namespace kavir::nastran {

struct Frame {
  CoordType type = CoordType::kRectangular;
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  Eigen::Matrix3d axes = Eigen::Matrix3d::Identity();  // columns: local x, y, z in basic
};

// A point given in the frame's own coordinates -- x, y, z; or r, theta, z
// (cylindrical); or r, theta, phi (spherical, theta from the z axis, phi
// from x about z), angles in degrees -- in basic.
Eigen::Vector3d to_basic(const Frame& f, const Eigen::Vector3d& coords);

// The directions (in basic) of the frame's components 1, 2, 3 at a point
// given in basic, as the columns of axes: the frame's axes for a rectangular
// frame, the radial, tangential and axial directions there for a cylindrical
// one, and r, theta, phi for a spherical one. False where they are not
// defined: on the axis of a cylindrical frame, on the polar axis of a
// spherical one (within 1e-10 of the distances at hand).
bool component_axes(const Frame& f, const Eigen::Vector3d& point, Eigen::Matrix3d& axes);

// Resolves systems and grids on demand, each once: a system given on
// another one (RID, or the grids of a CORD1) is resolved first.
class Geometry {
 public:
  explicit Geometry(const BulkData& data) : data_(data) {}

  // The grid's position in basic; the grid must have a GRID card. Throws
  // ImportError (file and line of the card that refers to it) on an
  // undefined system, a system of a kind not read, a cycle of systems, and
  // three points of a system on one line.
  Eigen::Vector3d position(int grid);
  // The directions of the grid's displacement components 1-3 (and 4-6) in
  // basic, as columns; throws on a grid on the polar axis of its CD.
  Eigen::Matrix3d component_axes(int grid);

 private:
  Frame frame(int cid, const Place& from, const std::string& who);
  Frame resolve(int cid, const CoordCard& c);

  const BulkData& data_;
  std::unordered_map<int, Frame> frames_;
  std::unordered_map<int, Eigen::Vector3d> positions_;
  std::vector<int> chain_;  // the systems being resolved, for cycles
};

}  // namespace kavir::nastran
