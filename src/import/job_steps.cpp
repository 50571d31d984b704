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

void compare_whole_model(JobSummary& s, const WholeEigenvalues& whole,
                         const Eigen::VectorXd& rounding) {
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
  const int count = std::min(elastic, 10) + rigid;
  const Eigen::VectorXd all = whole(count, sigma);
  if (all.size() != count) {
    s.full_note = "not computed: the eigenvalue iteration of the whole model did not converge";
    return;
  }
  const Eigen::VectorXd w = all.tail(count - rigid);
  // Condensation only stiffens: a whole-model eigenvalue above the
  // reduced one means the iteration missed a mode, unless the two differ by
  // less than the rounding of the data allows (both are solved from the same
  // rounded terms, but along different ways of arithmetic).
  for (Eigen::Index k = 0; k < w.size(); ++k) {
    const Eigen::Index r = k + rigid;
    const double allowed =
        std::max(listed(k) * 1e-9, r < rounding.size() ? kZeroBand * rounding(r) : 0.0);
    if (w(k) > listed(k) + allowed) {
      s.full_note = "not shown: the whole model's mode " + std::to_string(k + 1) +
                    " came out above the reduced model's, which condensation cannot give "
                    "(a mode missed by the eigenvalue iteration)";
      return;
    }
  }
  s.full_lambda = w;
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
               Disk* disk, const std::string& program) {
  auto in_dir = [&](const std::string& name) { return name_in(dir, name); };
  std::vector<OutFile> out = {
      {in_dir(files.mass_name + ".lis"), files.mass},
      {in_dir(files.node_name + ".lis"), files.nodes},
      {in_dir(files.mode_name + ".lis"), files.modes},
  };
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
