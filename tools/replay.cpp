#include "replay.h"

#include <fstream>
#include <stdexcept>

#include "shared_listings.h"

namespace genjob {

namespace {

struct FieldCols {
  int col, width;
  bool integer;
};

// Thrown for an ambiguous field; caught in replay_job.
struct AmbiguousLine : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown when a file cannot be opened or ends before its data is complete;
// carries the program's return code for it.
struct Ended {
  int retcode;
};

class Lines {
 public:
  Lines(const std::string& path, int unit, int open_failure) : name_(path), unit_(unit) {
    std::ifstream in(path);
    if (!in) throw Ended{open_failure};
    std::string l;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines_.push_back(l);
    }
  }
  const std::string& next() {
    if (at_ >= lines_.size()) throw Ended{unit_};
    return lines_[at_++];
  }
  // Reads the next line with the given fields; false when it is unreadable.
  // A line with one field that no reader takes for a number is unreadable
  // whatever its other fields hold; otherwise every field must be clean.
  bool read(const std::vector<FieldCols>& fields, std::vector<double>& v) {
    const std::string& l = next();
    v.assign(fields.size(), 0.0);
    int ambiguous = -1;
    for (size_t i = 0; i < fields.size(); ++i) {
      const FieldRead r = read_field(l, fields[i].col, fields[i].width, fields[i].integer, &v[i]);
      if (r == FieldRead::Bad) return false;
      if (r == FieldRead::Ambiguous && ambiguous < 0) ambiguous = fields[i].col;
    }
    if (ambiguous >= 0)
      throw AmbiguousLine(name_ + " line " + std::to_string(at_) + ": field at column " +
                          std::to_string(ambiguous) + " is neither a number nor text: \"" + l +
                          "\"");
    return true;
  }
  // Reads lines until one is readable.
  void read_next(const std::vector<FieldCols>& fields, std::vector<double>& v) {
    while (!read(fields, v)) {
    }
  }
  // The line last taken.
  const std::string& last() const { return lines_[at_ - 1]; }

 private:
  std::string name_;
  int unit_;
  std::vector<std::string> lines_;
  size_t at_ = 0;
};

void read_mass_listing(Lines& in, int n, Printed& g) {
  std::vector<double> v;
  do in.read_next({{15, 12, false}}, v);
  while (v[0] == 0.0);
  g.total_mass = v[0];
  const std::vector<FieldCols> cm = {{8, 12, false}, {56, 12, false}};
  do in.read_next(cm, v);
  while (v[0] == 0.0 && v[1] == 0.0);
  for (int d = 0; d < 3; ++d) {
    if (d > 0) in.read_next(cm, v);
    g.ref[d] = v[0];
    g.moment[d] = v[1];
  }
  for (int d = 0; d < 3; ++d) {
    in.read_next({{57, 12, false}}, v);
    g.product[d] = v[0];
  }
  std::vector<FieldCols> pairs;
  for (int i = 0; i < 4; ++i) {
    pairs.push_back({1 + 20 * i, 5, true});
    pairs.push_back({6 + 20 * i, 15, false});
  }
  g.k.assign(n, std::vector<double>(n, 0.0));
  for (int r = 0; r < n; ++r) {
    for (int c0 = 0; c0 < n; c0 += 4) {
      do in.read_next(pairs, v);
      while (v[0] == 0.0 || v[2] == 0.0);
      for (int c = c0; c < c0 + 4 && c < n; ++c) g.k[r][c] = v[2 * (c - c0) + 1];
    }
  }
}

void read_node_listing(Lines& in, int n, Printed& g) {
  std::vector<double> v;
  const std::vector<FieldCols> f = {
      {3, 6, true}, {11, 12, false}, {23, 12, false}, {35, 12, false}};
  while (static_cast<int>(g.nodeno.size()) < n) {
    in.read_next(f, v);
    if (v[0] <= 0) continue;
    g.nodeno.push_back(static_cast<int>(v[0]));
    g.posx.push_back(v[1]);
    g.posy.push_back(v[2]);
    g.posz.push_back(v[3]);
  }
}

// "(7X,A1,7X,I1)" with "=" in column 8 and the digit in column 16.
void find_marker(Lines& in, int digit) {
  std::vector<double> v;
  for (;;) {
    in.read_next({{16, 1, true}}, v);
    const std::string& l = in.last();
    if (l.size() >= 8 && l[7] == '=' && static_cast<int>(v[0]) == digit) return;
  }
}

// count values, five to a line "(1X,5E14.0)", unreadable lines passed over.
std::vector<double> read_five_per_line(Lines& in, int count) {
  std::vector<FieldCols> f;
  for (int i = 0; i < 5; ++i) f.push_back({2 + 14 * i, 14, false});
  std::vector<double> out, v;
  while (static_cast<int>(out.size()) < count) {
    in.read_next(f, v);
    for (int i = 0; i < 5 && static_cast<int>(out.size()) < count; ++i) out.push_back(v[i]);
  }
  return out;
}

void read_mode_listing(Lines& in, int neig, int n, Printed& g) {
  find_marker(in, 5);
  g.omega2 = read_five_per_line(in, neig);
  find_marker(in, 9);
  for (int k = 0; k < neig; ++k) {
    g.eigvec.push_back(read_five_per_line(in, n));
    in.next();  // the line after each eigenvector is skipped
  }
}

std::vector<FieldCols> record_fields() {
  std::vector<FieldCols> f;
  for (int i = 0; i < 10; ++i) f.push_back({1 + 4 * i, 4, true});
  for (int i = 0; i < 5; ++i) f.push_back({41 + 8 * i, 8, false});
  return f;
}

}  // namespace

std::string listing_file_name(const std::string& name_line) {
  std::string s;
  for (size_t i = 0; i < name_line.size() && i < 80; ++i)
    if (name_line[i] != ' ') s += name_line[i];
  const size_t slash = s.find_last_of("\\/");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  const size_t dot = s.find('.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  return s + ".lis";
}

bool replay_job(const std::string& dir, const std::string& job, Replay& out, std::string* error) {
  out = Replay();
  try {
    std::string path = dir + "/" + job + ".fms";
    if (!std::ifstream(path)) path = dir + "/" + job + ".oma";
    Lines control(path, 1, -1);
    std::vector<double> v;
    control.read_next(record_fields(), v);
    ControlRecord& r = out.got.record;
    int* ints[10] = {&r.nmass, &r.neig,   &r.kind,    &r.nvar,   &r.nstep,
                     &r.norm,  &r.fecode, &r.mbscode, &r.objfun, &r.modpar};
    for (int i = 0; i < 10; ++i) *ints[i] = static_cast<int>(v[i]);
    double* reals[5] = {&r.eps0, &r.minmass, &r.sample, &r.shape_v, &r.stiff_v};
    for (int i = 0; i < 5; ++i) *reals[i] = v[10 + i];
    out.params = reader_params(r);
    const RunParams& p = out.params;
    // Too many bodies or eigenvectors: the count out of range, the larger one
    // when both are. The counts are those of the record, checked before a
    // KIND of 0 sets the eigenvector count to 0.
    const bool too_many_bodies = r.nmass > 50, too_many_eig = r.neig > 10;
    if (too_many_bodies || too_many_eig) {
      if (too_many_bodies && too_many_eig)
        out.retcode = std::max(r.nmass, r.neig);
      else
        out.retcode = too_many_bodies ? r.nmass : r.neig;
      return true;
    }
    // A negative count reads the listings as a count of 0 (the optimization
    // refuses the run later).
    RunParams counted = p;
    counted.nmass = std::max(p.nmass, 0);
    counted.neig = std::max(p.neig, 0);
    if (p.fecode != 0) return true;
    const int names = reads_modes(counted) ? 3 : 2;
    for (int i = 0; i < names; ++i) out.listing_file[i] = listing_file_name(control.next());

    // All listings are opened before any is read.
    Lines mass(dir + "/" + out.listing_file[0], 2, -4);
    Lines nodes(dir + "/" + out.listing_file[1], 3, -9);
    const int n = 6 * counted.nmass;
    if (names == 3) {
      Lines modes(dir + "/" + out.listing_file[2], 4, -16);
      read_mass_listing(mass, n, out.got);
      read_node_listing(nodes, counted.nmass, out.got);
      read_mode_listing(modes, counted.neig, n, out.got);
    } else {
      read_mass_listing(mass, n, out.got);
      read_node_listing(nodes, counted.nmass, out.got);
    }
  } catch (const Ended& e) {
    out.retcode = e.retcode;
  } catch (const AmbiguousLine& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

}  // namespace genjob
