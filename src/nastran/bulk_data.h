// The cards of the bulk data that place the grids: GRID, its defaults on
// GRDSET, and the coordinate systems CORD1R/C/S and CORD2R/C/S. Other cards
// are passed over.
#pragma once

#include <Eigen/Core>
#include <array>
#include <map>
#include <string>
#include <unordered_map>

#include "nastran/card_reader.h"

namespace kavir::nastran {

// Where a card stands, for messages.
struct Place {
  int file = 0;  // index into BulkData::files
  int line = 0;
};

struct GridCard {
  int cp = 0;                  // the system of the position (0 basic)
  int cd = 0;                  // the system of the displacement components (0 basic)
  Eigen::Vector3d x{0, 0, 0};  // the position, in CP's own coordinates
  unsigned ps = 0;             // permanent single-point constraints: bit c for component c
  Place place;
};

enum class CoordType { kRectangular, kCylindrical, kSpherical };

struct CoordCard {
  std::string card;  // "CORD2R", ... for messages
  CoordType type = CoordType::kRectangular;
  int form = 2;  // 2: three points A, B, C in system rid; 1: three grids
  int rid = 0;
  Eigen::Vector3d a{0, 0, 0}, b{0, 0, 0}, c{0, 0, 0};
  std::array<int, 3> grids{};
  Place place;
};

struct BulkData {
  FileList files;  // the bulk data file and any it includes
  std::unordered_map<int, GridCard> grids;
  std::map<int, CoordCard> systems;
  // Systems of other kinds (CORD3G, CORD3R, CORD4R, ...), which are not
  // read: their card name, so that a reference to one is told as such.
  std::map<int, std::pair<std::string, Place>> other_systems;

  std::string where(const Place& p) const {
    return files[static_cast<size_t>(p.file)] + " line " + std::to_string(p.line);
  }
};

// Reads the bulk data on disk (with the files it includes); the GRDSET defaults are
// applied to every GRID with a blank CP, CD or PS. Throws ImportError (file
// and line) on a malformed field, a GRID with no coordinates at all, a
// large-field GRID without its second line, a CORD2 without its
// continuation, a CD of -1 (a fluid grid), two GRDSET cards, and two cards
// of one grid or system that differ.
//
// Cards in BEGIN SUPER sections count only for the superelement `super`
// (0: the main bulk data alone).
BulkData read_bulk_data(Disk& disk, const std::string& file, int super = 0);

}  // namespace kavir::nastran
