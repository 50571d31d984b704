// The mass summary CalculiX prints into JOB.dat for *EL PRINT ... EMAS:
// total mass, centre of gravity and the second moments about it.
#pragma once

#include <Eigen/Core>
#include <filesystem>
#include <optional>
#include <string>

namespace kavir::ccx {

struct MassSummary {
  std::string set;  // the element set it is for, as printed
  double mass = 0.0;
  Eigen::Vector3d cog = Eigen::Vector3d::Zero();  // centre of gravity
  // Second moments about the centre of gravity as printed: xx = integral of x^2 dm,
  // xy = integral of x y dm (plus sign), and so on.
  double xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
};

// The deck lines that make ccx print the mass summary.
inline constexpr const char* kMassSummaryDeckLines =
    "*STEP\n"
    "*STATIC\n"
    "*EL PRINT, ELSET=EALL, TOTALS=ONLY\n"
    "EMAS\n"
    "*END STEP";

// The last complete block of the element set `set` (any set when empty), or
// none when the file holds no such block. Throws ImportError when the file is
// missing, has a malformed or non-finite value, or the mass is not above 0.
std::optional<MassSummary> find_mass_summary(const std::filesystem::path& dat,
                                             const std::string& set);

// The last complete block (mass, centre of gravity and moments about it, of
// one set and time) of the file. Throws ImportError when the file is
// missing, has no such block (the message shows the deck lines that print
// it), has a malformed or non-finite value, or the mass is not above 0.
MassSummary read_mass_summary(const std::filesystem::path& dat);

// The inertia tensor about the centre of gravity from the second moments:
// Jxx = yy + zz, Jyy = xx + zz, Jzz = xx + yy, and the off-diagonal tensor elements
// Jxy = -xy, Jxz = -xz, Jyz = -yz (the sign convention of the program's products of inertia).
struct InertiaTensor {
  double jxx = 0, jyy = 0, jzz = 0, jxy = 0, jxz = 0, jyz = 0;
};
InertiaTensor inertia_about_cog(const MassSummary& s);

}  // namespace kavir::ccx
