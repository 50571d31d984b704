#include "import/job_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "import/import_error.h"
#include "import/write_files.h"
#include "import/zero_modes.h"
#include "run/fnme.h"

namespace kavir::importer {

ReducedModes listed_modes(const MastersModel& model, const Eigen::MatrixXd& admissible,
                          int want_neig, int rigid, JobSummary& s) {
  const int order = static_cast<int>(model.K.rows());
  const int listed = std::min(order, std::max(10, want_neig));
  ReducedModes modes = reduced_modes(model, admissible, listed, rigid);
  s.rigid_modes = modes.rigid;
  s.rigid_ratio = modes.rigid_ratio;
  s.reduced_lambda = modes.lambda;
  s.massless = modes.massless;
  const int elastic = static_cast<int>(modes.lambda.size());
  if (want_neig > elastic)
    throw ImportError("--neig " + std::to_string(want_neig) + " asks for more modes than the " +
                      std::to_string(elastic) + " elastic modes of the reduced model");
  return modes;
}

double condensed_share(const Eigen::MatrixXd& K_red, const Eigen::LDLT<Eigen::MatrixXd>& M_red,
                       double lambda, const Eigen::VectorXd& x_m) {
  if (!(lambda > 0.0) || M_red.info() != Eigen::Success || !M_red.isPositive()) return -1.0;
  const Eigen::VectorXd g = K_red * x_m / lambda;  // lambda > 0
  const double share = g.dot(M_red.solve(g));
  return std::isfinite(share) ? share : -1.0;
}

void compare_whole_model(JobSummary& s, const WholeEigenpairs& whole,
                         const Eigen::VectorXd& rounding, const CondensedModel& condensed) {
  const Eigen::VectorXd& listed = s.reduced_lambda;
  const int elastic = static_cast<int>(listed.size());
  if (elastic == 0) {
    s.full_note = "not computed: no elastic mode";
    return;
  }
  // A shift below every wanted eigenvalue; below zero for a structure with
  // rigid-body modes, so that K - sigma M can be factorised.
  const int rigid = s.rigid_modes;
  const double sigma = rigid > 0 ? -0.01 * listed(0) : 0.0;
  const int wanted = std::min(elastic, 10);
  // The whole model's elastic modes that the condensed model holds; the
  // others are named. A mode is missed when less than half of it lies in
  // the span of the static shapes (masters' model modes are combinations of
  // them, so its MAC with every one of them is below a half too).
  struct Split {
    WholeModes all;
    std::vector<Eigen::Index> held;  // indices into all.lambda
    std::vector<std::pair<int, double>> missed;
    bool shapes = false;
  };
  auto split = [&](int count) {
    Split out;
    out.all = whole(count, sigma);
    if (out.all.lambda.size() != count) return out;
    out.shapes = out.all.at.cols() == count && condensed.K != nullptr && condensed.M != nullptr &&
                 out.all.at.rows() == condensed.K->rows() &&
                 condensed.M->rows() == out.all.at.rows();
    Eigen::LDLT<Eigen::MatrixXd> m_red;
    if (out.shapes) m_red.compute(*condensed.M);
    for (Eigen::Index r = rigid; r < count; ++r) {
      const double share =
          out.shapes ? condensed_share(*condensed.K, m_red, out.all.lambda(r), out.all.at.col(r))
                     : -1.0;
      if (share >= 0.0 && share < 0.5)
        out.missed.emplace_back(static_cast<int>(r - rigid) + 1, out.all.lambda(r));
      else
        out.held.push_back(r);
    }
    return out;
  };
  Split got = split(wanted + rigid);
  if (got.all.lambda.size() != wanted + rigid) {
    s.full_note = "not computed: the eigenvalue iteration of the whole model did not converge";
    return;
  }
  // Missed modes ask for as many more, once; the larger set stands only
  // when its shapes are known too.
  if (!got.missed.empty() && static_cast<int>(got.held.size()) < wanted) {
    const int more = wanted + rigid + static_cast<int>(got.missed.size());
    Split again = split(more);
    if (again.all.lambda.size() == more && again.shapes) got = std::move(again);
  }
  const WholeModes& all = got.all;
  const std::vector<Eigen::Index>& held = got.held;
  s.full_missed = got.missed;
  const Eigen::Index compared =
      std::min<Eigen::Index>(static_cast<Eigen::Index>(held.size()), elastic);
  Eigen::VectorXd w(compared);
  for (Eigen::Index k = 0; k < compared; ++k) w(k) = all.lambda(held[static_cast<size_t>(k)]);
  // Condensation only stiffens: a whole-model eigenvalue above the
  // reduced one means the iteration missed a mode, unless the two differ by
  // less than the rounding of the data allows (both are solved from the same
  // rounded terms, but along different ways of arithmetic).
  for (Eigen::Index k = 0; k < w.size(); ++k) {
    const Eigen::Index r = held[static_cast<size_t>(k)];
    const double allowed =
        std::max(listed(k) * 1e-9, r < rounding.size() ? kZeroBand * rounding(r) : 0.0);
    if (w(k) > listed(k) + allowed) {
      s.full_note = "not shown: the whole model's mode " + std::to_string(k + 1) +
                    " came out above the reduced model's, which condensation cannot give "
                    "(a mode missed by the eigenvalue iteration)";
      s.full_missed.clear();
      return;
    }
  }
  s.full_lambda = w;
  s.full_mode.clear();
  for (Eigen::Index k = 0; k < w.size(); ++k)
    s.full_mode.push_back(static_cast<int>(held[static_cast<size_t>(k)] - rigid));
}

void check_written_job(JobSummary& s, const JobFiles& files, const Eigen::MatrixXd& M,
                       const Eigen::VectorXd& lambda) {
  const listings::Printed& p = files.printed;
  const Eigen::Index n = M.rows();
  s.written_shift.clear();
  if (static_cast<Eigen::Index>(p.k.size()) != n) return;
  Eigen::MatrixXd K(n, n);
  for (Eigen::Index r = 0; r < n; ++r) {
    if (static_cast<Eigen::Index>(p.k[static_cast<size_t>(r)].size()) != n) return;
    for (Eigen::Index c = 0; c < n; ++c)
      K(r, c) = p.k[static_cast<size_t>(r)][static_cast<size_t>(c)];
  }
  for (size_t k = 0; k < p.eigvec.size() && static_cast<Eigen::Index>(k) < lambda.size(); ++k) {
    if (static_cast<Eigen::Index>(p.eigvec[k].size()) != n) break;
    const Eigen::VectorXd x = Eigen::Map<const Eigen::VectorXd>(p.eigvec[k].data(), n);
    const double m = x.dot(M * x), l = lambda(static_cast<Eigen::Index>(k));
    const double rho = m > 0.0 ? x.dot(K * x) / m : 0.0;
    // f ~ sqrt(lambda); a quotient at or below zero loses the frequency whole.
    s.written_shift.push_back(l > 0.0 && rho > 0.0 ? std::sqrt(rho / l) - 1.0 : -1.0);
  }
}

void write_job(JobSummary& s, const JobFiles& files, const std::string& dir,
               const std::string& json_path, const std::function<std::string()>& json_text,
               Disk* disk, const std::string& program, const std::vector<OutFile>& extra) {
  auto in_dir = [&](const std::string& name) { return name_in(dir, name); };
  std::vector<OutFile> out = {
      {in_dir(files.mass_name + ".lis"), files.mass},
      {in_dir(files.node_name + ".lis"), files.nodes},
      {in_dir(files.mode_name + ".lis"), files.modes},
  };
  out.insert(out.end(), extra.begin(), extra.end());
  const std::string control = in_dir(s.name + ".fms");
  for (const OutFile& f : out) s.files.push_back(f.path);
  s.files.push_back(json_path);
  s.files.push_back(control);
  // The JSON text line by line, so that each line gets the platform's line end.
  std::vector<std::string> json_lines;
  std::istringstream text(json_text());
  for (std::string l; std::getline(text, l);) json_lines.push_back(l);
  out.push_back({json_path, json_lines});
  // The control file last: it replaces an earlier one only once its listings are there.
  out.push_back({control, files.control});
  RealDisk real_disk;
  Disk& d = disk != nullptr ? *disk : real_disk;
  const std::string& shown = control;
  write_all_or_nothing(d, out, [&shown, &program] {
    std::fprintf(stderr, "%s: waiting for the run of the job to end (%s is locked)\n",
                 program.c_str(), shown.c_str());
  });
}

}  // namespace kavir::importer
