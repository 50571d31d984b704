// CalculiX decks for the importer's tests, and ccx run on them: an L-shaped
// bracket of C3D8I bricks and a plate of S4 shells, with rigid patches as
// masters, clamped or free, in millimetre-tonne-second or in SI; and a
// solid block of C3D8 bricks of a chosen size for the benchmarks.
#pragma once

#include <filesystem>
#include <string>

namespace kavir::testing {

struct DeckPlan {
  enum class Shape { kBracket, kPlate, kBlock } shape = Shape::kBracket;
  bool supported = true;  // clamped at one end, else free
  bool si = false;        // SI (m, kg), else millimetre-tonne-second
  int masters = 8;        // rigid patches (cross-sections of the bracket, spots of the plate)
  bool emas = true;       // the static step that prints the mass summary
  int block_cells[3] = {20, 10, 10};  // the block's cells along x, y, z (5 mm bricks)
};

// Writes dir/job.inp.
void write_deck(const std::filesystem::path& dir, const std::string& job, const DeckPlan& plan);

// Whether ccx is on this machine.
bool have_ccx();

// Runs ccx -i job in dir; false (with the end of its output) when it fails.
bool run_ccx(const std::filesystem::path& dir, const std::string& job, std::string* log);

}  // namespace kavir::testing
