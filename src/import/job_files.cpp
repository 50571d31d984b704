#include "import/job_files.h"

#include <algorithm>

namespace kavir::importer {

listings::MassProps about_cog(const MassSummary& s) {
  const InertiaTensor j = inertia_about_cog(s);
  listings::MassProps p;
  p.mass = s.mass;
  p.com = s.cog;
  p.jxx = j.jxx;
  p.jyy = j.jyy;
  p.jzz = j.jzz;
  p.jxy = j.jxy;
  p.jxz = j.jxz;
  p.jyz = j.jyz;
  return p;
}

listings::MassProps about_origin(const MassSummary& s) {
  // Parallel axes: J_o = J_c + m (|c|^2 I - c c^T).
  listings::MassProps p = about_cog(s);
  const Eigen::Vector3d& c = s.cog;
  const double m = s.mass;
  p.jxx += m * (c.y() * c.y() + c.z() * c.z());
  p.jyy += m * (c.x() * c.x() + c.z() * c.z());
  p.jzz += m * (c.x() * c.x() + c.y() * c.y());
  p.jxy -= m * c.x() * c.y();
  p.jxz -= m * c.x() * c.z();
  p.jyz -= m * c.y() * c.z();
  return p;
}

JobFiles make_job_files(const std::string& job, const std::vector<int>& numbers,
                        const std::vector<Eigen::Vector3d>& pos, const MassSummary& mass,
                        const Eigen::MatrixXd& k_red, const Eigen::VectorXd& lambda,
                        const Eigen::MatrixXd& vectors, const RunOptions& opt,
                        const std::vector<std::string>& titles) {
  JobFiles f;
  f.mass_name = job + "_m";
  f.node_name = job + "_n";
  f.mode_name = job + "_e";
  const int nmass = static_cast<int>(numbers.size());
  const int available = static_cast<int>(lambda.size());
  f.neig = opt.neig < 0 ? std::min(10, available) : opt.neig;

  listings::Rng rng(1);  // only the page headers of a noisy listing use it

  // Every digit the fields hold: the rounding of the listings is the
  // job's own loss of precision.
  listings::Printout mass_p(job, false, rng);
  mass_p.set_full_digits(true);
  listings::write_mass_listing(about_cog(mass), about_origin(mass), k_red, numbers, mass_p, rng,
                               f.printed);
  f.mass = mass_p.lines();

  listings::Printout node_p(job, false, rng);
  listings::write_node_listing(numbers, pos, {}, node_p, f.printed);
  f.nodes = node_p.lines();

  listings::Printout mode_p(job, false, rng);
  mode_p.set_full_digits(true);
  listings::write_mode_listing(lambda, vectors, true, Eigen::VectorXd(), mode_p, rng, f.printed);
  f.modes = mode_p.lines();

  listings::ControlRecord rec;
  rec.nmass = nmass;
  rec.neig = f.neig;
  rec.kind = opt.kind;
  rec.nvar = opt.nvar;
  rec.nstep = opt.nstep;
  rec.norm = opt.norm;
  rec.fecode = 0;
  rec.mbscode = opt.mbscode;
  rec.eps0 = 1.0;
  // MINMASS, SAMPLE and the two inverted values stay 0: the program's defaults.
  f.control = listings::control_file(job, rec, {f.mass_name, f.node_name, f.mode_name}, false,
                                     f.printed, titles);
  return f;
}

}  // namespace kavir::importer
