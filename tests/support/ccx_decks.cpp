#include "ccx_decks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

namespace kavir::testing {

namespace {

struct Writer {
  std::ostringstream out;
  std::map<std::tuple<int, int, int>, int> node_of;  // grid point -> node number
  std::vector<std::string> node_lines;
  double unit = 1.0;  // length factor from millimetres

  int node(int i, int j, int k, double h) {
    auto key = std::make_tuple(i, j, k);
    auto it = node_of.find(key);
    if (it != node_of.end()) return it->second;
    const int n = static_cast<int>(node_of.size()) + 1;
    node_of[key] = n;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d, %.10g, %.10g, %.10g", n, i * h * unit, j * h * unit,
                  k * h * unit);
    node_lines.push_back(buf);
    return n;
  }

  // The element line of the brick of cell (i, j, k), its nodes made as needed.
  void brick(int i, int j, int k, double h, std::vector<std::string>& elements) {
    const int n[8] = {node(i, j, k, h),
                      node(i + 1, j, k, h),
                      node(i + 1, j + 1, k, h),
                      node(i, j + 1, k, h),
                      node(i, j, k + 1, h),
                      node(i + 1, j, k + 1, h),
                      node(i + 1, j + 1, k + 1, h),
                      node(i, j + 1, k + 1, h)};
    std::string l = std::to_string(elements.size() + 1);
    for (int x : n) l += ", " + std::to_string(x);
    elements.push_back(l);
  }
};

std::string join(const std::vector<int>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i > 0) s += (i % 12 == 0) ? ",\n" : ", ";
    s += std::to_string(v[i]);
  }
  return s;
}

}  // namespace

void write_deck(const std::filesystem::path& dir, const std::string& job, const DeckPlan& plan) {
  Writer w;
  w.unit = plan.si ? 0.001 : 1.0;
  std::vector<std::string> elements;
  std::vector<std::vector<int>> patches;
  std::vector<int> clamp;
  std::string elem_type;
  if (plan.shape == DeckPlan::Shape::kBracket) {
    // An L of 10 mm bricks: leg A along x (NX cells), leg B along y from
    // its far end; cross-section W x W cells.
    const int NX = 16, NY = 12, W = 2;
    const double h = 10.0;
    elem_type = "C3D8I";
    auto inside = [&](int i, int j) { return j < W || i >= NX - W; };
    for (int k = 0; k < W; ++k)
      for (int j = 0; j < NY; ++j)
        for (int i = 0; i < NX; ++i) {
          if (!inside(i, j)) continue;
          w.brick(i, j, k, h, elements);
        }
    // Cross-sections spread evenly along the L, the last at the free tip of
    // leg B: candidates along leg A at i = 2 .. NX - W - 1, along leg B at
    // j = W + 1 .. NY.
    std::vector<std::pair<char, int>> all, cuts;
    for (int i = 2; i < NX - W; ++i) all.push_back({'x', i});
    for (int j = W + 1; j <= NY; ++j) all.push_back({'y', j});
    const int count = std::min<int>(plan.masters, static_cast<int>(all.size()));
    for (int k = 0; k < count; ++k)
      cuts.push_back(all[static_cast<size_t>((k + 1) * static_cast<int>(all.size()) / count - 1)]);
    for (auto [axis, c] : cuts) {
      std::vector<int> p;
      for (int a = 0; a <= W; ++a)
        for (int k = 0; k <= W; ++k)
          p.push_back(axis == 'x' ? w.node(c, a, k, h) : w.node(NX - W + a, c, k, h));
      patches.push_back(p);
    }
    for (int j = 0; j <= W; ++j)
      for (int k = 0; k <= W; ++k) clamp.push_back(w.node(0, j, k, h));
  } else if (plan.shape == DeckPlan::Shape::kBlock) {
    // A block of 5 mm C3D8 bricks clamped at x = 0; the patches (3 x 3
    // nodes) on a grid over the top face.
    const int NX = plan.block_cells[0], NY = plan.block_cells[1], NZ = plan.block_cells[2];
    const double h = 5.0;
    elem_type = "C3D8";
    for (int k = 0; k < NZ; ++k)
      for (int j = 0; j < NY; ++j)
        for (int i = 0; i < NX; ++i) {
          w.brick(i, j, k, h, elements);
        }
    // Spot centres 3 cells apart (patches of 3 x 3 nodes that share none),
    // row by row across y; as many as the top face holds.
    const int rows = std::clamp((NY - 1) / 3, 1, std::max(1, plan.masters));
    const int per_row = std::min((plan.masters + rows - 1) / rows, (NX - 1) / 3);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < per_row && static_cast<int>(patches.size()) < plan.masters; ++c) {
        const int si = 2 + 3 * c, sj = 2 + 3 * r;
        std::vector<int> p;
        for (int a = -1; a <= 1; ++a)
          for (int b = -1; b <= 1; ++b) p.push_back(w.node(si + a, sj + b, NZ, h));
        patches.push_back(p);
      }
    for (int j = 0; j <= NY; ++j)
      for (int k = 0; k <= NZ; ++k) clamp.push_back(w.node(0, j, k, h));
  } else {
    // A 200 x 120 mm plate of 10 mm S4 shells, 3 mm thick, in the xy plane;
    // patches of 2 x 2 elements on a grid of spots.
    const int NX = 20, NY = 12;
    const double h = 10.0;
    elem_type = "S4";
    for (int j = 0; j < NY; ++j)
      for (int i = 0; i < NX; ++i) {
        const int n[4] = {w.node(i, j, 0, h), w.node(i + 1, j, 0, h), w.node(i + 1, j + 1, 0, h),
                          w.node(i, j + 1, 0, h)};
        std::string l = std::to_string(elements.size() + 1);
        for (int x : n) l += ", " + std::to_string(x);
        elements.push_back(l);
      }
    for (int sj = 3; sj <= NY - 2 && static_cast<int>(patches.size()) < plan.masters; sj += 6)
      for (int si = 3; si <= NX - 2 && static_cast<int>(patches.size()) < plan.masters; si += 5) {
        std::vector<int> p;
        for (int a = -1; a <= 1; ++a)
          for (int b = -1; b <= 1; ++b) p.push_back(w.node(si + a, sj + b, 0, h));
        patches.push_back(p);
      }
    for (int j = 0; j <= NY; ++j) clamp.push_back(w.node(0, j, 0, h));
  }

  std::ostringstream& o = w.out;
  o << "*HEADING\n" << job << ": test model of the importer\n";
  o << "*NODE, NSET=NALL\n";
  for (const std::string& l : w.node_lines) o << l << "\n";
  o << "*ELEMENT, TYPE=" << elem_type << ", ELSET=EALL\n";
  for (const std::string& l : elements) o << l << "\n";
  int next = static_cast<int>(w.node_of.size()) + 1;
  for (size_t m = 0; m < patches.size(); ++m) {
    const std::string set = "P" + std::to_string(m + 1);
    o << "*NSET, NSET=" << set << "\n" << join(patches[m]) << "\n";
    // The reference node at the patch's centre node, the rotation node beside it.
    const std::string& c = w.node_lines[static_cast<size_t>(patches[m][patches[m].size() / 2] - 1)];
    const std::string coords = c.substr(c.find(','));
    o << "*NODE, NSET=MASTERS\n" << next << coords << "\n" << next + 1 << coords << "\n";
    o << "*RIGID BODY, NSET=" << set << ", REF NODE=" << next << ", ROT NODE=" << next + 1 << "\n";
    next += 2;
  }
  const double E = plan.si ? 2.1e11 : 210000.0, rho = plan.si ? 7850.0 : 7.85e-9;
  o << "*MATERIAL, NAME=STEEL\n*ELASTIC\n" << E << ", 0.3\n*DENSITY\n" << rho << "\n";
  if (elem_type == "S4")
    o << "*SHELL SECTION, ELSET=EALL, MATERIAL=STEEL\n" << 3.0 * w.unit << "\n";
  else
    o << "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n";
  if (plan.supported) {
    o << "*NSET, NSET=CLAMP\n" << join(clamp) << "\n";
    o << "*BOUNDARY\nCLAMP, 1, " << (elem_type == "S4" ? 6 : 3) << "\n";
  }
  if (plan.emas) o << "*STEP\n*STATIC\n*EL PRINT, ELSET=EALL, TOTALS=ONLY\nEMAS\n*END STEP\n";
  o << "*STEP\n*FREQUENCY, SOLVER=MATRIXSTORAGE\n*END STEP\n";
  std::ofstream(dir / (job + ".inp")) << o.str();
}

bool have_ccx() {
  return std::system("ccx -v >/dev/null 2>&1") == 0 ||
         std::system("command -v ccx >/dev/null 2>&1") == 0;
}

bool run_ccx(const std::filesystem::path& dir, const std::string& job, std::string* log) {
  const std::string cmd =
      "cd '" + dir.string() + "' && ccx -i '" + job + "' > '" + job + ".ccxlog' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(dir / (job + ".ccxlog"));
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (log) *log = all.size() > 2000 ? all.substr(all.size() - 2000) : all;
  return rc == 0 && std::filesystem::exists(dir / (job + ".sti"));
}

}  // namespace kavir::testing
