/*
 * Writes one synthetic job to disk and then checks it by reading it back. The control record is
 * formatted first, and the parameters taken from it shape a random frame and its lumped model,
 * from which the listings are printed. The formatting steps also store their values in one shared
 * Printed, which is compared with what the replay reads and from which the expected results are
 * derived. The steps therefore depend on their order, and the truth file comes last, once the
 * others have succeeded.
 */
#include "genjob.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "frame_model.h"
#include "job_truth.h"
#include "replay.h"
#include "shared_listings.h"
#include "true_model.h"
#include "units.h"

namespace genjob {

namespace {

constexpr double kHzPerRad = 0.1592356687898089;

bool fits_i4(int v) {
  return v >= -999 && v <= 9999;
}

// The stream is opened in binary mode so that a line ends with a single newline on Windows too. A
// failed open leaves the stream in a failed state in which the writes do nothing, so the test
// after the loop covers that case as well; error may be null.
bool write_lines(const std::string& path, const std::vector<std::string>& lines,
                 std::string* error) {
  std::ofstream f(path, std::ios::binary);
  for (const std::string& l : lines) f << l << "\n";
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

// Eigenvectors as listed: unit modal mass, or scaled to a largest component
// of exactly 1.
Eigen::MatrixXd listed_vectors(const Modes& m, bool unit_modal_mass) {
  Eigen::MatrixXd v = m.vec;
  if (!unit_modal_mass)
    for (int c = 0; c < v.cols(); ++c) {
      Eigen::Index at;
      // maxCoeff gives the row of the largest magnitude, and the division uses the signed value
      // found there, so that component becomes +1 even when it was negative: (0.2, -0.5) turns
      // into (-0.4, 1).
      v.col(c).cwiseAbs().maxCoeff(&at);
      v.col(c) /= v(at, c);
    }
  return v;
}

// Everything the input stage derives from the printed values.
void derive(JobTruth& t, const Printed& pr) {
  const RunParams& p = t.params;
  t.target[0] = pr.total_mass;
  for (int d = 0; d < 3; ++d) {
    t.ref[d] = pr.ref[d];
    t.target[4 + d] = pr.moment[d];
  }
  // The products are kept in the order xy, yz, xz but the targets in the order xy, xz, yz, hence
  // the crossed indices 8 and 9.
  t.target[7] = pr.product[0];  // Jxy
  t.target[9] = pr.product[1];  // Jyz
  t.target[8] = pr.product[2];  // Jxz
  t.nodeno = pr.nodeno;
  t.posx = pr.posx;
  t.posy = pr.posy;
  t.posz = pr.posz;
  t.k = pr.k;
  const size_t n = t.k.size();
  // Row r contributes its entries from the diagonal on, so n rows give n(n+1)/2 values: 18 degrees
  // of freedom give 171.
  for (size_t r = 0; r < n; ++r) t.kmat.insert(t.kmat.end(), t.k[r].begin() + r, t.k[r].end());
  t.kdiag.assign(n, 0.0);
  if (!reads_modes(p)) return;

  t.omega2 = pr.omega2;
  t.eigvec = pr.eigvec;
  for (double w2 : t.omega2)
    if (w2 >= 0.0) {
      const double f = std::sqrt(w2) * kHzPerRad;
      if (f > t.fmax) t.fmax = f;
    }
  t.freqlo = 1.5 * t.fmax;
  t.freqhi = p.stiffinv * t.fmax;
  for (size_t r = 0; r < n; ++r) t.kdiag[r] = t.k[r][r];
  for (size_t j = 0; j < t.omega2.size(); ++j) {
    if (p.norm == 0) {
      t.target[10 + j] = 1.0;
      continue;
    }
    // v^T K v from the upper triangle, in extended precision, over the eigenvalue.
    const std::vector<double>& v = t.eigvec[j];
    // For K v = w2 M v this quotient equals the modal mass v^T M v. Scaling enters it squared: a
    // vector of modal mass 1 divided by its largest component 0.5 gives 4.
    long double q = 0.0L;
    for (size_t r = 0; r < n; ++r) {
      long double row = 0.0L;
      for (size_t c = 0; c < n; ++c)
        row += static_cast<long double>(r <= c ? t.k[r][c] : t.k[c][r]) * v[c];
      q += row * v[r];
    }
    t.target[10 + j] = static_cast<double>(q / t.omega2[j]);
  }
}

// The listings' values against those read back by the replay.
std::string compare(const Printed& a, const Printed& b, bool modes) {
  auto same = [](const std::vector<double>& x, const std::vector<double>& y) { return x == y; };
  // Equality is exact, with no tolerance, because both sides come from the same printed digits.
  // The first difference found is named, and an empty string means agreement.
  if (a.total_mass != b.total_mass) return "total mass";
  for (int d = 0; d < 3; ++d)
    if (a.ref[d] != b.ref[d] || a.moment[d] != b.moment[d] || a.product[d] != b.product[d])
      return "mass summary";
  if (a.k != b.k) return "stiffness matrix";
  if (a.nodeno != b.nodeno || !same(a.posx, b.posx) || !same(a.posy, b.posy) ||
      !same(a.posz, b.posz))
    return "node list";
  if (modes && (a.omega2 != b.omega2 || a.eigvec != b.eigvec)) return "eigenpairs";
  return "";
}

}  // namespace

bool check_plan(const JobPlan& s, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (s.name.empty() || s.name.size() > 40 || !std::isalpha(static_cast<unsigned char>(s.name[0])))
    return fail("job name must start with a letter and have at most 40 characters");
  for (char c : s.name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
      return fail("job name may hold only letters, digits, '_' and '-'");
  if (s.nmass < 1 || s.nmass > 50) return fail("nmass must be 1..50");
  if (s.neig < 0 || s.neig > 10) return fail("neig must be 0..10");
  if (s.neig > 6 * s.nmass) return fail("neig must not exceed the 6 x nmass degrees of freedom");
  // An override that is not given counts as 0, which fits. Overrides are held only to the column
  // width, so a record may say 51 bodies although nmass itself may not.
  const int ints[] = {s.record_nmass.value_or(0),
                      s.record_neig.value_or(0),
                      s.kind,
                      s.nvar,
                      s.nstep,
                      s.norm,
                      s.fecode,
                      s.mbscode,
                      s.objfun,
                      s.modpar};
  for (int v : ints)
    if (!fits_i4(v))
      return fail("every integer of the control record must fit 4 columns (-999..9999)");
  for (double v : {s.eps0, s.minmass, s.sample, s.shape_v, s.stiff_v})
    if (!std::isfinite(v)) return fail("the reals of the control record must be finite");
  if (!valid_factors({s.mass_factor, s.length_factor, s.moment_factor}))
    return fail("the unit and moment factors must be finite and positive");
  if (s.control_ext != "fms" && s.control_ext != "oma")
    return fail("control_ext must be fms or oma");
  return true;
}

bool generate_job(const JobPlan& s, const std::string& dir, std::string* error) {
  if (!check_plan(s, error)) return false;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = "cannot create " + dir + ": " + ec.message();
    return false;
  }

  // Names of the listings, and the name lines that lead to them.
  const char* suffix[3] = {"_m", "_n", "_e"};
  const int listings = s.neig > 0 ? 3 : 2;
  JobTruth t;
  t.job = s.name;
  t.bodies = s.nmass;
  t.control_file = s.name + "." + s.control_ext;
  std::vector<std::string> name_lines;
  for (int i = 0; i < listings; ++i) {
    const std::string base = s.name + suffix[i];
    t.listing.push_back(base + ".lis");
    name_lines.push_back(s.windows_names ? "D:\\ansys\\work\\" + base + ".out" : base + ".lis");
  }

  ControlRecord rec;
  rec.nmass = s.record_nmass.value_or(s.nmass);
  rec.neig = s.record_neig.value_or(s.neig);
  rec.kind = s.kind;
  rec.nvar = s.nvar;
  rec.nstep = s.nstep;
  rec.norm = s.norm;
  rec.fecode = s.fecode;
  rec.mbscode = s.mbscode;
  rec.objfun = s.objfun;
  rec.modpar = s.modpar;
  rec.eps0 = s.eps0;
  rec.minmass = s.minmass;
  rec.sample = s.sample;
  rec.shape_v = s.shape_v;
  rec.stiff_v = s.stiff_v;
  Printed printed;
  const std::vector<std::string> control = control_file(s.name, rec, name_lines, s.noise, printed);
  // The parameters come from the record as printed, not from the plan, so the effect of the
  // columns and the reader's own conversions are already in them.
  t.params = reader_params(printed.record);

  // The model, designed for the parameters as the program will use them.
  Rng rng(s.seed);
  Frame frame = build_frame(s.nmass, rng);
  RunParams design = t.params;
  // The counts are put back to those of the plan, since the record may carry overrides and the
  // model has to match the listings.
  design.nmass = s.nmass;
  design.neig = design.kind == 0 ? 0 : s.neig;
  TrueModel model = design_true_model(frame, design, s.neig, rng);
  // Units are converted before the vectors are scaled and anything is listed, so that the listings
  // agree on one system.
  change_units({s.mass_factor, s.length_factor, s.moment_factor}, design, frame, model);
  const bool unit_modal_mass = s.norm == 0;
  const Eigen::MatrixXd vectors = listed_vectors(model.modes, unit_modal_mass);

  // The listings; the noise has its own random stream, so that switching it
  // off leaves the model unchanged.
  Rng noise_rng(s.seed * 0x2545F4914F6CDD1DULL + 7);
  Printout mass(s.name, s.noise, noise_rng), nodes(s.name, s.noise, noise_rng),
      modes(s.name, s.noise, noise_rng);
  Eigen::MatrixXd k = model.k;
  // eval() finishes the sum in a temporary before k is overwritten. With 2 and 4 in mirrored
  // places both become 3; written in place, the second could be averaged with a value already
  // changed.
  k = 0.5 * (k + k.transpose()).eval();
  write_mass_listing(model.props, mass_props(frame.pos, model.bodies, Eigen::Vector3d::Zero()), k,
                     frame.node_number, mass, noise_rng, printed);
  write_node_listing(frame.node_number, frame.pos,
                     {frame.unused_node_number, frame.unused_node_pos}, nodes, printed);
  if (listings == 3) {
    Eigen::VectorXd md(6 * s.nmass);
    for (int i = 0; i < s.nmass; ++i) {
      const Body& b = model.bodies[i];
      md.segment<6>(6 * i) << b.m, b.m, b.m, b.jxx, b.jyy, b.jzz;
    }
    write_mode_listing(model.modes.lambda, vectors, unit_modal_mass, md, modes, noise_rng, printed);
  }
  const std::string base = dir + "/";
  if (!write_lines(base + t.control_file, control, error) ||
      !write_lines(base + t.listing[0], mass.lines(), error) ||
      !write_lines(base + t.listing[1], nodes.lines(), error) ||
      (listings == 3 && !write_lines(base + t.listing[2], modes.lines(), error)))
    return false;
  // A control file of the other extension left from an earlier run would
  // not be read (fms comes first) or would be read instead (oma).
  std::filesystem::remove(base + s.name + (s.control_ext == "fms" ? ".oma" : ".fms"), ec);

  // Read the files back by the reader's rules: every data line must be taken
  // and every other line passed over.
  Replay replay;
  if (!replay_job(dir, s.name, replay, error)) return false;
  t.retcode = replay.retcode;
  // Overridden counts can make the reader stop or take other lines, and a nonzero FECODE keeps it
  // from the FE data, so the round trip is demanded only of the other jobs. The return code is
  // recorded in either case.
  const bool counts_as_written = !s.record_nmass && !s.record_neig;
  if (counts_as_written && t.params.fecode == 0) {
    if (replay.retcode != 0) {
      if (error)
        *error = "the files do not read back completely (return code " +
                 std::to_string(replay.retcode) + ")";
      return false;
    }
    const std::string diff = compare(printed, replay.got, reads_modes(t.params));
    if (!diff.empty()) {
      if (error) *error = "the " + diff + " does not read back as printed";
      return false;
    }
  }

  derive(t, printed);
  t.true_bodies = model.bodies;
  t.mount = model.mount;
  if (!counts_as_written)
    t.notes.push_back(
        "the record's counts differ from the data written: only RETCODE and PARAM describe the "
        "run");
  if (t.params.fecode != 0) t.notes.push_back("FECODE is not 0: the program reads no FE data");
  FitInput fit = fit_input(t);
  fit.params.nmass = s.nmass;
  // An overridden eigenvector count can exceed the vectors at hand: a count of 5 beside 3 vectors
  // is cut to 3. Only the copy in fit changes; t.params keeps the record's counts for the truth
  // file.
  fit.params.neig = std::min<int>(fit.params.neig, static_cast<int>(t.eigvec.size()));
  const FitCheck check = check_fit(fit, t.true_bodies);
  // An infeasible model does not stop the job; the verdict and its reasons are stored for the
  // truth file instead.
  t.feasible = check.feasible;
  t.eps_needed = check.eps_needed;
  t.violations = check.failures;
  for (const std::string& n : check.notes) t.notes.push_back(n);
  if (model.mount > 0.0)
    t.notes.push_back(
        "the frame rests on ground springs of that fraction of each node's own stiffness");
  return write_truth(base + s.name + ".truth", t, error);
}

}  // namespace genjob
