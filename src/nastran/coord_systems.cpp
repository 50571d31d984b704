#include "nastran/coord_systems.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

#include "nastran/import_error.h"

namespace kavir::nastran {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// Systems given on systems: deeper chains are taken for broken input.
constexpr size_t kMaxChain = 1000;

const char* type_name(CoordType t) {
  return t == CoordType::kRectangular   ? "rectangular"
         : t == CoordType::kCylindrical ? "cylindrical"
                                        : "spherical";
}

}  // namespace

Eigen::Vector3d to_basic(const Frame& f, const Eigen::Vector3d& c) {
  Eigen::Vector3d local = c;
  if (f.type == CoordType::kCylindrical) {
    const double t = c.y() * kDegree;
    local = {c.x() * std::cos(t), c.x() * std::sin(t), c.z()};
  } else if (f.type == CoordType::kSpherical) {
    const double t = c.y() * kDegree, p = c.z() * kDegree;
    local = {c.x() * std::sin(t) * std::cos(p), c.x() * std::sin(t) * std::sin(p),
             c.x() * std::cos(t)};
  }
  return f.origin + f.axes * local;
}

bool component_axes(const Frame& f, const Eigen::Vector3d& point, Eigen::Matrix3d& axes) {
  if (f.type == CoordType::kRectangular) {
    axes = f.axes;
    return true;
  }
  const Eigen::Vector3d p = f.axes.transpose() * (point - f.origin);
  const double rho = std::hypot(p.x(), p.y());
  // The distance from the axis against the scale of the numbers that gave
  // it; rho > tol >= 0 guards the divisions below.
  const double tol = 1e-10 * std::max({point.norm(), f.origin.norm(), p.norm()});
  if (rho <= tol) return false;
  const double c = p.x() / rho, s = p.y() / rho;
  Eigen::Matrix3d local;
  if (f.type == CoordType::kCylindrical) {
    local << c, -s, 0, s, c, 0, 0, 0, 1;
  } else {
    const double r = p.norm();  // >= rho > 0
    const double ct = p.z() / r, st = rho / r;
    local << st * c, ct * c, -s, st * s, ct * s, c, ct, -st, 0;
  }
  axes = f.axes * local;
  return true;
}

Frame Geometry::frame(int cid, const Place& from, const std::string& who) {
  if (cid == 0) return Frame{};
  if (const auto it = frames_.find(cid); it != frames_.end()) return it->second;
  const std::string where = data_.where(from);
  if (std::find(chain_.begin(), chain_.end(), cid) != chain_.end()) {
    std::string cycle;
    for (auto it = std::find(chain_.begin(), chain_.end(), cid); it != chain_.end(); ++it)
      cycle += std::to_string(*it) + " -> ";
    throw ImportError(where + ": coordinate systems " + cycle + std::to_string(cid) +
                      " are defined on each other in a cycle");
  }
  const auto c = data_.systems.find(cid);
  if (c == data_.systems.end()) {
    const auto o = data_.other_systems.find(cid);
    if (o != data_.other_systems.end())
      throw ImportError(where + ": " + who + " refers to coordinate system " + std::to_string(cid) +
                        ", a " + o->second.first + " (at " + data_.where(o->second.second) +
                        "), which is not read");
    throw ImportError(where + ": " + who + " refers to coordinate system " + std::to_string(cid) +
                      ", which is not defined");
  }
  if (chain_.size() >= kMaxChain)
    throw ImportError(where + ": coordinate systems defined on each other more than " +
                      std::to_string(kMaxChain) + " deep");
  chain_.push_back(cid);
  const Frame f = resolve(cid, c->second);
  chain_.pop_back();
  frames_.emplace(cid, f);
  return f;
}

Frame Geometry::resolve(int cid, const CoordCard& c) {
  const std::string who = c.card + " " + std::to_string(cid);
  Eigen::Vector3d a, b, p;
  if (c.form == 2) {
    const Frame r = frame(c.rid, c.place, who);
    a = to_basic(r, c.a);
    b = to_basic(r, c.b);
    p = to_basic(r, c.c);
  } else {
    Eigen::Vector3d* points[3] = {&a, &b, &p};
    for (size_t k = 0; k < 3; ++k) {
      if (data_.grids.count(c.grids[k]) == 0)
        throw ImportError(data_.where(c.place) + ": " + who + " refers to grid " +
                          std::to_string(c.grids[k]) + ", which has no GRID card");
      *points[k] = position(c.grids[k]);
    }
  }
  // Origin A, z axis towards B, x axis in the plane of A, B and C towards C;
  // the lengths are compared with the distances of the points, which guards
  // the divisions.
  const Eigen::Vector3d ab = b - a, ac = p - a;
  const double scale = std::max({ab.norm(), ac.norm(), a.norm()});
  const char* points = c.form == 2 ? "points A, B and C" : "its three grids";
  if (ab.norm() <= 1e-10 * scale)
    throw ImportError(data_.where(c.place) + ": " + who + ": " + points +
                      " do not fix a system: the first two coincide");
  const Eigen::Vector3d ez = ab / ab.norm();
  const Eigen::Vector3d xz = ac - ac.dot(ez) * ez;
  if (xz.norm() <= 1e-10 * scale)
    throw ImportError(data_.where(c.place) + ": " + who + ": " + points +
                      " lie on one line and do not fix a system");
  Frame f;
  f.type = c.type;
  f.origin = a;
  f.axes.col(2) = ez;
  f.axes.col(0) = xz / xz.norm();
  f.axes.col(1) = ez.cross(f.axes.col(0));
  return f;
}

Eigen::Vector3d Geometry::position(int grid) {
  if (const auto it = positions_.find(grid); it != positions_.end()) return it->second;
  const GridCard& g = data_.grids.at(grid);
  const Frame f = frame(g.cp, g.place, "grid " + std::to_string(grid) + " (CP)");
  const Eigen::Vector3d x = to_basic(f, g.x);
  positions_.emplace(grid, x);
  return x;
}

Eigen::Matrix3d Geometry::component_axes(int grid) {
  const GridCard& g = data_.grids.at(grid);
  const Frame f = frame(g.cd, g.place, "grid " + std::to_string(grid) + " (CD)");
  Eigen::Matrix3d axes;
  if (!nastran::component_axes(f, position(grid), axes))
    throw ImportError(data_.where(g.place) + ": grid " + std::to_string(grid) +
                      " lies on the polar axis of its " + type_name(f.type) +
                      " displacement system " + std::to_string(g.cd) +
                      ", where the directions of its components are not defined");
  return axes;
}

}  // namespace kavir::nastran
