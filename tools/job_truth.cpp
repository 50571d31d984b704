/*
 * Saves a JobTruth as keyed text, loads such text back, and turns the struct into the input of the
 * mass fit. The two parameter tables serve both directions, so write_truth and read_truth agree on
 * the PARAM names. write_truth relies on vectors whose lengths match, while read_truth sizes them
 * from the indices it meets. fit_input needs only the filled struct, whichever way it was filled.
 */
#include "job_truth.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace genjob {

namespace {

// With 17 significant digits strtod gives back the same double. The longest finite result, such as
// -1.2345678901234567e-308, has 24 characters, so 40 are enough.
std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Each value brings its own leading blank, so the result can follow a key or an index directly:
// {1, 2.5} gives " 1 2.5", and an empty vector gives nothing.
std::string nums(const std::vector<double>& v, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < v.size(); ++i) s.append(" ").append(num(v[i]));
  return s;
}

// Ties a name in the file to a member of RunParams, so that one loop can write or find any of
// them. Reals need a table of their own because the member pointer type differs and they are
// printed through num.
struct IntParam {
  const char* name;
  int RunParams::*field;
};
struct RealParam {
  const char* name;
  double RunParams::*field;
};
constexpr IntParam kInts[] = {{"NMASS", &RunParams::nmass},   {"NEIG", &RunParams::neig},
                              {"KIND", &RunParams::kind},     {"NVAR", &RunParams::nvar},
                              {"NSTEP", &RunParams::nstep},   {"NORM", &RunParams::norm},
                              {"FECODE", &RunParams::fecode}, {"MBSCODE", &RunParams::mbscode},
                              {"OBJFUN", &RunParams::objfun}, {"MODPAR", &RunParams::modpar}};
constexpr RealParam kReals[] = {{"EPS0", &RunParams::eps0},
                                {"MINMASS", &RunParams::minmass},
                                {"SAMPLE", &RunParams::sample},
                                {"FORMINV", &RunParams::forminv},
                                {"STIFFINV", &RunParams::stiffinv}};

// Grows v so that index i (0-based) exists.
template <typename T>
T& at(std::vector<T>& v, size_t i) {
  // Only grows, so a smaller index never drops data. Index 2 on an empty vector makes three
  // elements, the first two zero or empty until their own lines arrive. A later growth can
  // invalidate the returned reference.
  if (v.size() <= i) v.resize(i + 1);
  return v[i];
}

}  // namespace

// posx, posy and posz must be as long as nodeno, and kmat must hold n(n+1)/2 values for the n rows
// of k, because the loops index them without a check.
bool write_truth(const std::string& path, const JobTruth& t, std::string* error) {
  std::ostringstream o;
  o << "# Values the input stage must produce from the files of this job\n";
  o << "JOB " << t.job << "\nCONTROL " << t.control_file << "\n";
  for (size_t i = 0; i < t.listing.size(); ++i)
    o << "LISTING " << i + 1 << " " << t.listing[i] << "\n";
  o << "BODIES " << t.bodies << "\nRETCODE " << t.retcode << "\n";
  for (const IntParam& p : kInts) o << "PARAM " << p.name << " " << t.params.*p.field << "\n";
  for (const RealParam& p : kReals)
    o << "PARAM " << p.name << " " << num(t.params.*p.field) << "\n";
  // Ten fixed quantities plus one per eigenvalue: three eigenvalues give TARGET 1 to 13. The
  // second bound keeps k inside the 20 elements of target.
  for (size_t k = 0; k < 10 + t.omega2.size() && k < 20; ++k)
    o << "TARGET " << k + 1 << " " << num(t.target[k]) << "\n";
  o << "REF" << nums({t.ref[0], t.ref[1], t.ref[2]}) << "\n";
  for (size_t i = 0; i < t.nodeno.size(); ++i)
    o << "NODENO " << i + 1 << " " << t.nodeno[i] << "\nPOS " << i + 1
      << nums({t.posx[i], t.posy[i], t.posz[i]}) << "\n";
  for (size_t r = 0; r < t.k.size(); ++r) o << "KROW " << r + 1 << nums(t.k[r]) << "\n";
  const size_t n = t.k.size();
  // Row r has n - r values, and the offset advances by the old r because ++r comes last. For n = 3
  // the rows start at 0, 3 and 5 with 3, 2 and 1 values.
  for (size_t r = 0, at = 0; r < n; at += n - r, ++r)
    o << "KMAT " << r + 1
      << nums(std::vector<double>(t.kmat.begin() + at, t.kmat.begin() + at + (n - r))) << "\n";
  for (size_t r = 0; r < t.kdiag.size(); ++r)
    o << "KDIAG " << r + 1 << " " << num(t.kdiag[r]) << "\n";
  for (size_t k = 0; k < t.omega2.size(); ++k)
    o << "OMEGA2 " << k + 1 << " " << num(t.omega2[k]) << "\n";
  for (size_t k = 0; k < t.eigvec.size(); ++k) o << "EIGVEC " << k + 1 << nums(t.eigvec[k]) << "\n";
  o << "FMAX " << num(t.fmax) << "\nFREQLO " << num(t.freqlo) << "\nFREQHI " << num(t.freqhi)
    << "\n";
  o << "# The lumped model the files were made from, unrounded\n";
  for (size_t i = 0; i < t.true_bodies.size(); ++i) {
    const Body& b = t.true_bodies[i];
    o << "TRUEBODY " << i + 1 << nums({b.m, b.jxx, b.jyy, b.jzz}) << "\n";
  }
  o << "MOUNT " << num(t.mount) << "\nFEASIBLE " << (t.feasible ? 1 : 0) << "\nEPSNEEDED "
    << num(t.eps_needed) << "\n";
  for (const std::string& v : t.violations) o << "VIOLATION " << v << "\n";
  for (const std::string& v : t.notes) o << "NOTE " << v << "\n";

  // Binary mode keeps the line ends as plain newlines on every platform. A failed open sets the
  // stream's fail state, so it needs no test of its own before the write.
  std::ofstream f(path, std::ios::binary);
  f << o.str();
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool read_truth(const std::string& path, JobTruth& t, std::string* error) {
  // Starts from an empty struct, since the vectors below only grow or are appended to. After a
  // failure t keeps what was read up to the bad line.
  t = JobTruth();
  std::ifstream f(path);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::string line;
  int lineno = 0;
  // Returns false itself, so a caller can report and leave in one statement. lineno is captured by
  // reference and also counts comments and empty lines.
  auto fail = [&](const std::string& why) {
    if (error) *error = path + " line " + std::to_string(lineno) + ": " + why;
    return false;
  };
  while (std::getline(f, line)) {
    ++lineno;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    in >> key;
    // Keeps the text after the key and one blank as it stands, inner blanks included: "NOTE two
    // words" gives "two words", and a bare "NOTE" gives an empty string. The key must start in the
    // first column.
    const std::string rest = line.size() > key.size() + 1 ? line.substr(key.size() + 1) : "";
    if (key == "VIOLATION") {
      t.violations.push_back(rest);
      continue;
    }
    if (key == "NOTE") {
      t.notes.push_back(rest);
      continue;
    }
    if (key == "JOB") {
      t.job = rest;
      continue;
    }
    if (key == "CONTROL") {
      t.control_file = rest;
      continue;
    }

    // Every other item is numbers (reals through strtod, "inf" included);
    // PARAM carries a name first, LISTING a file name last.
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::string word;
    // The name is taken out before the conversion below, which refuses any word that is not a
    // number. "LISTING 2 a.lis" leaves word = "a.lis" and v = {2}.
    if (key == "PARAM" && !words.empty()) {
      word = words.front();
      words.erase(words.begin());
    } else if (key == "LISTING" && !words.empty()) {
      word = words.back();
      words.pop_back();
    }
    std::vector<double> v;
    for (const std::string& w : words) {
      char* end = nullptr;
      const double d = std::strtod(w.c_str(), &end);
      // The first test catches a word with no number at all, the second one with a tail, such as
      // "12x".
      if (end == w.c_str() || *end != '\0') return fail("not a number: " + w);
      v.push_back(d);
    }
    // Rows whose length depends on the model ask for a minimum, the other items for an exact
    // count.
    auto need = [&](size_t count, bool exact) {
      return exact ? v.size() == count : v.size() >= count;
    };
    // Callers check that v[i] is at least 1 first, since 0 would wrap round to the largest size_t.
    const auto idx = [&](size_t i) { return static_cast<size_t>(v[i]) - 1; };
    if (key == "LISTING") {
      if (word.empty() || v.size() != 1 || v[0] < 1) return fail("bad LISTING");
      at(t.listing, idx(0)) = word;
    } else if (key == "PARAM") {
      if (v.size() != 1) return fail("bad PARAM");
      bool known = false;
      for (const IntParam& p : kInts)
        if (word == p.name) {
          t.params.*p.field = static_cast<int>(v[0]);
          known = true;
        }
      for (const RealParam& p : kReals)
        if (word == p.name) {
          t.params.*p.field = v[0];
          known = true;
        }
      if (!known) return fail("unknown parameter " + word);
    } else if (key == "BODIES" && need(1, true)) {
      t.bodies = static_cast<int>(v[0]);
    } else if (key == "RETCODE" && need(1, true)) {
      t.retcode = static_cast<int>(v[0]);
    } else if (key == "TARGET" && need(2, true) && v[0] >= 1 && v[0] <= 20) {
      t.target[idx(0)] = v[1];
    } else if (key == "REF" && need(3, true)) {
      for (int d = 0; d < 3; ++d) t.ref[d] = v[d];
    } else if (key == "NODENO" && need(2, true) && v[0] >= 1) {
      at(t.nodeno, idx(0)) = static_cast<int>(v[1]);
    } else if (key == "POS" && need(4, true) && v[0] >= 1) {
      at(t.posx, idx(0)) = v[1];
      at(t.posy, idx(0)) = v[2];
      at(t.posz, idx(0)) = v[3];
    } else if (key == "KROW" && need(1, false) && v[0] >= 1) {
      // v[0] is the row number and the rest is the row, so a repeated KROW replaces the earlier
      // one.
      at(t.k, idx(0)).assign(v.begin() + 1, v.end());
    } else if (key == "KMAT" && need(1, false) && v[0] >= 1) {
      // Values are appended as they come and v[0] does not place them, so the rows must stand in
      // ascending order, as write_truth puts them.
      t.kmat.insert(t.kmat.end(), v.begin() + 1, v.end());
    } else if (key == "KDIAG" && need(2, true) && v[0] >= 1) {
      at(t.kdiag, idx(0)) = v[1];
    } else if (key == "OMEGA2" && need(2, true) && v[0] >= 1) {
      at(t.omega2, idx(0)) = v[1];
    } else if (key == "EIGVEC" && need(1, false) && v[0] >= 1) {
      at(t.eigvec, idx(0)).assign(v.begin() + 1, v.end());
    } else if (key == "FMAX" && need(1, true)) {
      t.fmax = v[0];
    } else if (key == "FREQLO" && need(1, true)) {
      t.freqlo = v[0];
    } else if (key == "FREQHI" && need(1, true)) {
      t.freqhi = v[0];
    } else if (key == "TRUEBODY" && need(5, true) && v[0] >= 1) {
      at(t.true_bodies, idx(0)) = Body{v[1], v[2], v[3], v[4]};
    } else if (key == "MOUNT" && need(1, true)) {
      t.mount = v[0];
    } else if (key == "FEASIBLE" && need(1, true)) {
      t.feasible = v[0] != 0.0;
    } else if (key == "EPSNEEDED" && need(1, true)) {
      t.eps_needed = v[0];
    } else {
      // Also reached by a known key whose count or index fails its condition above, such as "REF 1
      // 2".
      return fail("unknown or malformed item " + key);
    }
  }
  return true;
}

FitInput fit_input(const JobTruth& t) {
  FitInput in;
  in.params = t.params;
  in.target = t.target;
  // posy and posz are indexed by the length of posx and must match it. A posx of 5 with a ref[0]
  // of 2 becomes 3.
  for (size_t i = 0; i < t.posx.size(); ++i) {
    in.nodex.push_back(t.posx[i] - t.ref[0]);
    in.nodey.push_back(t.posy[i] - t.ref[1]);
    in.nodez.push_back(t.posz[i] - t.ref[2]);
  }
  in.eigvec = t.eigvec;
  in.kdiag = t.kdiag;
  in.freqlo = t.freqlo;
  in.freqhi = t.freqhi;
  return in;
}

}  // namespace genjob
