// Matrices given on DMIG cards of a punch file: a header card
// "DMIG NAME 0 IFO TIN TOUT POLAR NCOL" and column cards
// "DMIG NAME GJ CJ" with the (Gi, Ci, value) entries of the column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nastran/card_reader.h"

namespace kavir::nastran {

// The last_digit of a value taken as exact: 10^-30000 is zero in double.
inline constexpr int kExactDigit = -30000;

struct DmigEntry {
  int row_grid = 0, col_grid = 0;
  double value = 0.0;
  int line = 0;            // the line of the entry's row grid
  int16_t last_digit = 0;  // power of ten of the value's last written digit, or kExactDigit
  uint16_t file = 0;       // index into DmigSet::files
  uint8_t row_comp = 0, col_comp = 0;  // 1..6
};

struct DmigMatrix {
  std::string name;        // upper case
  int ifo = 0;             // 6 symmetric (one triangle or both), 1 square
  int file = 0, line = 0;  // the header card
  bool have_header = false;
  int super = 0;  // the BEGIN SUPER section of its header card, 0 for the main bulk data
  std::vector<DmigEntry> entries;  // file order
};

struct DmigSet {
  FileList files;                    // the punch file and any it includes
  std::vector<DmigMatrix> matrices;  // in the order of the names asked for
  int output_lines = 0;              // lines of result output passed over (see read_cards)
};

// Reads the matrices of the given names (any case) from a punch file on disk;
// DMIG cards of other matrices and all other cards are passed over. Throws
// ImportError (file and line) on a malformed DMIG card of a wanted matrix,
// a form other than symmetric (IFO 6) or square (IFO 1), a complex matrix,
// a component 0 or blank (a scalar or extra point) or above 6, a value that
// is not a finite real, an entry cut short, two header cards, and a matrix
// that is not in the file (naming it and the file).
DmigSet read_dmig(Disk& disk, const std::string& punch, const std::vector<std::string>& names);
// (Also on column cards of a wanted matrix in another BEGIN SUPER section
// than its header's.)

// A DMIG header card: the matrix's name (upper case) and section.
struct DmigHeader {
  std::string name;
  int super = 0;
};

// The DMIG header cards of a punch file on disk, in file order (the cards
// are read as read_dmig reads them, and throw alike).
std::vector<DmigHeader> dmig_headers(Disk& disk, const std::string& punch);

}  // namespace kavir::nastran
