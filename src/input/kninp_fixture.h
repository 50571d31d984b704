// The input stage's test fixture: the three FE listings of one body and two
// eigenvectors with every kind of line the readers pass over, the control
// file, and a run of KN1INP and KNINP on them in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input/kninp.h"
#include "run/io.h"
#include "run/kn1inp.h"
#include "run/platform_memory.h"

namespace kavir::kninp_fixture {

// Text right-aligned in a field of w columns.
inline std::string f(int w, const std::string& s) {
  return std::string(w - s.size(), ' ') + s;
}
inline std::string x(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

inline std::string record(const std::vector<int>& ints, const std::vector<std::string>& reals) {
  std::string r;
  for (int v : ints) r += f(4, std::to_string(v));
  for (const auto& v : reals) r += f(8, v);
  return r;
}

inline std::string lines(const std::vector<std::string>& ls, size_t count = std::string::npos) {
  std::string out;
  for (size_t i = 0; i < ls.size() && i < count; ++i) out += ls[i] + "\n";
  return out;
}

// One body (n = 6) and two eigenvectors, with every kind of line the readers
// pass over in front of or between the data lines. Each file ends with its
// last needed line.
struct Fixture {
  double K[6][6];
  double v[2][6] = {{0.5, -1, 0.25, 0.1, 0, -0.2}, {0, 0, 0, 0, 0, 2}};
  double omega2[2] = {39.4784176, 157.913670};  // about (2 pi)^2 and (4 pi)^2

  std::vector<std::string> control, mass, nodes, modes;

  Fixture() {
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) K[r][c] = r == c ? 100.0 + r : 0.5 * (r + c + 1);
    control = {"Title line with words",
               record({1, 2, 2, 0, 10, 1, 0, 1, 0, 0}, {"1.0", "1.0", "0.0", "0.5", "0.01"}),
               "C:\\fe\\run\\job_m.out", "job_n", "sub\\job_e.lis"};
    mass = {" TITLE:  TEST",
            x(14) + f(12, "0.00000E+00"),            // a zero mass is passed over
            "",                                      //
            "  TOTAL MASS =" + f(12, "12.5"),        // M
            x(7) + f(12, "0") + x(36) + f(12, "0"),  // x line with zeros: passed over
            "  XC =" + x(1) + f(12, "0.5") + x(36) + f(12, "2.0"),
            "  YC =" + x(1) + f(12, "0") + x(36) + f(12, "0"),  // zeros accepted here
            "  ZC =" + x(1) + f(12, "0.25") + x(36) + f(12, "3E0"),
            x(56) + f(12, "0.1"),  // J_xy
            x(56) + f(12, "0.2"),  // J_yz
            x(56) + f(12, "0.3"),  // J_xz
            " ROW     1   NODE     909   UX"};
    for (int r = 0; r < 6; ++r) {
      for (int l = 0; l < 2; ++l) {
        std::string line;
        for (int q = 0; q < 4 && 4 * l + q < 6; ++q) {
          std::ostringstream val;
          val.precision(10);
          val << K[r][4 * l + q];
          line += f(5, std::to_string(4 * l + q + 1)) + f(15, val.str());
        }
        if (r == 2 && l == 1) {
          mass.push_back(x(5) + line.substr(5));  // blank first index: passed over
          mass.push_back(line.substr(0, 6) + "ABC" + line.substr(9));  // unreadable
        }
        mass.push_back(line);
      }
      if (r == 0) mass.push_back("");
    }
    nodes = {"    NODE       X           Y           Z",
             "  " + f(6, "0") + x(2) + f(12, "9") + f(12, "9") + f(12, "9"),  // node 0
             "  " + f(6, "-4") + x(2) + f(12, "9") + f(12, "9") + f(12, "9"),
             "  " + f(6, "909") + x(2) + f(12, "1.5") + f(12, "-2.0") + f(12, "0.75")};
    auto value_line = [](const std::vector<double>& vals) {
      std::string l = " ";
      for (double d : vals) {
        std::ostringstream s;
        s.precision(10);
        s << d;
        l += f(14, s.str());
      }
      return l;
    };
    modes = {"  VECT =       9   (a vector marker before the frequency marker)",
             "  LOAD =       1",
             "  FREQ =       5",
             "      MODE 1        MODE 2",
             value_line({omega2[0], omega2[1]}),
             "  NORM =       3",
             "  VECT =       9",
             " VECTOR   1",
             value_line({v[0][0], v[0][1], v[0][2], v[0][3], v[0][4]}),
             value_line({v[0][5]}),
             value_line({7, 7, 7, 7, 7}),  // the line after a vector: never data
             " VECTOR   2",
             "",  // a blank line reads as five zeros
             value_line({v[1][5]}),
             ""};
  }

  double modal_mass(int k) const {
    double q = 0;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) q += v[k][r] * K[r][c] * v[k][c];
    return q / omega2[k];
  }

  void install(MemoryDisk& disk) const {
    disk.files["job.fms"] = lines(control);
    disk.files["job_m.lis"] = lines(mass);
    disk.files["job_n.lis"] = lines(nodes);
    disk.files["job_e.lis"] = lines(modes);
  }
};

struct StageRun {
  MemoryDisk disk;
  MemoryConsole console;
  FixedClock clock;
  std::vector<std::string> args = {"job"};
  std::unique_ptr<ModelStore> S = std::make_unique<ModelStore>();
  std::unique_ptr<CommonArea> C = std::make_unique<CommonArea>();

  void go() {
    *S = ModelStore{};
    *C = CommonArea{};
    Platform p{disk, console, clock, args};
    Io io(p);
    KN1INP(S->IOUNIT, S->DIRNAME, S->FILENAME, *C, io);
    KNINP(*S, *C, io);
    failure = io.failure;
    io.replace_all();  // the files in place, as the run driver puts them
  }
  FailureNote failure;
};

}  // namespace kavir::kninp_fixture
