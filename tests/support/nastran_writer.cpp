#include "nastran_writer.h"

#include <cstdio>
#include <stdexcept>

namespace kavir::testing {
namespace {

const NastranSystem& system_of(const std::vector<NastranSystem>& systems, int id) {
  for (const auto& s : systems)
    if (s.id == id) return s;
  throw std::invalid_argument("no system " + std::to_string(id));
}

Eigen::Matrix3d axes_of(const std::vector<NastranSystem>& systems, int id) {
  return id == 0 ? Eigen::Matrix3d::Identity() : system_of(systems, id).axes;
}

// A field of the given width: the text left-aligned (checked to fit).
std::string field(const std::string& text, size_t width) {
  if (text.size() > width) throw std::invalid_argument("\"" + text + "\" does not fit");
  return text + std::string(width - text.size(), ' ');
}

// Writes cards: a list of data fields per card, laid out in the field
// format (small: 8 per line; large: 4 per line; free: 8 per line).
struct CardWriter {
  NastranField format;
  bool d_exponent = false;
  std::string out;

  std::string real(double v) const {
    return nastran_real(v,
                        format == NastranField::kSmall   ? 8
                        : format == NastranField::kLarge ? 16
                                                         : 24,
                        d_exponent);
  }

  void card(const std::string& name, const std::vector<std::string>& data) {
    const size_t per_line = format == NastranField::kLarge ? 4 : 8;
    const size_t width = format == NastranField::kLarge ? 16 : 8;
    for (size_t line = 0; line * per_line < std::max<size_t>(data.size(), 1); ++line) {
      if (format == NastranField::kFree) {
        out += line == 0 ? name : std::string();
      } else if (line == 0) {
        out += field(format == NastranField::kLarge ? name + "*" : name, 8);
      } else {
        out += format == NastranField::kLarge ? "*       " : "+       ";
      }
      for (size_t k = line * per_line; k < std::min(data.size(), (line + 1) * per_line); ++k)
        out += format == NastranField::kFree ? "," + data[k] : field(data[k], width);
      while (out.back() == ' ') out.pop_back();
      out += '\n';
    }
  }
};

}  // namespace

std::string nastran_real(double v, size_t width, bool d_exponent) {
  if (v == 0.0) return "0.0";
  for (int digits = 17; digits >= 0; --digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%#.*E", digits, v);
    std::string s(buf);
    const size_t e = s.find('E');
    if (width <= 8) {
      // Implied exponent: the sign of the exponent right after the mantissa,
      // its leading zeros dropped.
      std::string exp = s.substr(e + 2);
      while (exp.size() > 1 && exp.front() == '0') exp.erase(0, 1);
      s = s.substr(0, e) + s[e + 1] + exp;
    } else if (d_exponent) {
      s[e] = 'D';
    }
    if (s.size() <= width) return s;
  }
  throw std::invalid_argument("a real that does not fit");
}

std::string nastran_dmig(const std::string& name, const std::vector<NastranGrid>& grids,
                         const std::vector<NastranSystem>& systems,
                         const Eigen::SparseMatrix<double>& basic, const DmigStyle& style) {
  // The matrix in the grids' own components: K_local = T^T K_basic T.
  const auto n = static_cast<Eigen::Index>(6 * grids.size());
  std::vector<Eigen::Triplet<double>> t;
  for (size_t g = 0; g < grids.size(); ++g) {
    const Eigen::Matrix3d a = axes_of(systems, grids[g].cd);
    for (int half = 0; half < 2; ++half)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          if (a(i, j) != 0.0)
            t.emplace_back(static_cast<int>(6 * g) + 3 * half + i,
                           static_cast<int>(6 * g) + 3 * half + j, a(i, j));
  }
  Eigen::SparseMatrix<double> rot(n, n);
  rot.setFromTriplets(t.begin(), t.end());
  const Eigen::SparseMatrix<double> local =
      Eigen::SparseMatrix<double>(rot.transpose()) * basic * rot;

  CardWriter w{style.field, style.d_exponent, {}};
  w.out += "$ DMIG " + name + "\n";
  // The header in small field, as Nastran punches it.
  CardWriter head{
      style.field == NastranField::kFree ? NastranField::kFree : NastranField::kSmall, false, {}};
  head.card("DMIG", {name, "0", std::to_string(style.ifo), "2", "0"});
  w.out += head.out;
  for (Eigen::Index c = 0; c < n; ++c) {
    std::vector<std::string> data{name, std::to_string(grids[static_cast<size_t>(c / 6)].id),
                                  std::to_string(c % 6 + 1), ""};
    for (Eigen::SparseMatrix<double>::InnerIterator it(local, c); it; ++it) {
      const Eigen::Index r = it.row();
      if (it.value() == 0.0) continue;
      if (style.ifo == 6 && (style.lower ? r < c : r > c)) continue;
      data.push_back(std::to_string(grids[static_cast<size_t>(r / 6)].id));
      data.push_back(std::to_string(r % 6 + 1));
      data.push_back(w.real(it.value()));
      data.push_back("");
    }
    if (data.size() > 4) w.card("DMIG", data);
  }
  return w.out;
}

std::string nastran_bulk(const std::vector<NastranGrid>& grids,
                         const std::vector<NastranSystem>& systems, NastranField field_format) {
  CardWriter w{field_format, false, {}};
  w.out += "SOL 103\nCEND\nTITLE = written for a test\nBEGIN BULK\n";
  for (const auto& s : systems) {
    // The points one length away from the origin, at least as far as the
    // origin lies from basic's, so that they fix the axes as exactly as the
    // origin is written.
    const double len = std::max(1.0, s.origin.norm());
    const Eigen::Vector3d a = s.origin, b = a + len * s.axes.col(2), c = a + len * s.axes.col(0);
    w.card("CORD2R",
           {std::to_string(s.id), "0", w.real(a.x()), w.real(a.y()), w.real(a.z()), w.real(b.x()),
            w.real(b.y()), w.real(b.z()), w.real(c.x()), w.real(c.y()), w.real(c.z())});
  }
  for (const auto& g : grids) {
    Eigen::Vector3d x = g.position;
    if (g.cp != 0) {
      const NastranSystem& s = system_of(systems, g.cp);
      x = s.axes.transpose() * (g.position - s.origin);
    }
    w.card("GRID", {std::to_string(g.id), std::to_string(g.cp), w.real(x.x()), w.real(x.y()),
                    w.real(x.z()), std::to_string(g.cd)});
  }
  w.out += "ENDDATA\n";
  return w.out;
}

}  // namespace kavir::testing
