#include "nastran/import_job.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "import/guyan.h"
#include "import/held_frequency.h"
#include "import/job_name.h"
#include "import/job_steps.h"
#include "import/rigid_check.h"
#include "import/zero_modes.h"
#include "kavir_version.h"
#include "nastran/grid_choice.h"
#include "nastran/import_error.h"
#include "nastran/mass_file.h"
#include "nastran/master_grids.h"
#include "run/fnme.h"

namespace kavir::nastran {

namespace {

const char* const kDirName[6] = {"T1", "T2", "T3", "R1", "R2", "R3"};

// The relative rounding of the a-set's terms however many digits the punch
// file gives: the a-set is the product of a condensation in double precision
// (an a-set condensed from a free model and punched with 17 digits showed an
// eigenvalue below zero by 2.8e-13 of its terms' size).
constexpr double kCondensedRounding = 1e-12;

// The name of a file without its folder and its last extension (".pch" of
// "model.v2.pch"); a name that starts with its only dot keeps it.
std::string stem_of(const std::string& file) {
  const std::string name = file_part(file);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return name;
  return name.substr(0, dot);
}

// The bulk data of several files as one: their grids and systems together;
// a grid or system in two files must be given alike in both.
BulkData read_all_bulk(Disk& disk, const std::vector<std::string>& files, int super) {
  BulkData all = read_bulk_data(disk, files.front(), super);
  for (size_t i = 1; i < files.size(); ++i) {
    BulkData more = read_bulk_data(disk, files[i], super);
    const int offset = static_cast<int>(all.files.size());
    for (const std::string& f : more.files) all.files.push_back(f);
    for (auto& [id, g] : more.grids) {
      g.place.file += offset;
      const auto [it, added] = all.grids.emplace(id, g);
      const GridCard& a = it->second;
      if (!added && (a.cp != g.cp || a.cd != g.cd || a.x != g.x || a.ps != g.ps))
        throw ImportError(all.where(g.place) + ": grid " + std::to_string(id) +
                          " differs from its GRID card at " + all.where(a.place));
    }
    for (auto& [id, c] : more.systems) {
      c.place.file += offset;
      const auto [it, added] = all.systems.emplace(id, c);
      const CoordCard& a = it->second;
      if (!added && (a.card != c.card || a.rid != c.rid || a.a != c.a || a.b != c.b || a.c != c.c ||
                     a.grids != c.grids))
        throw ImportError(all.where(c.place) + ": coordinate system " + std::to_string(id) +
                          " differs from its card at " + all.where(a.place));
    }
    for (auto& [id, o] : more.other_systems) {
      o.second.file += offset;
      all.other_systems.emplace(id, o);
    }
  }
  return all;
}

// The upper triangle of a symmetric matrix stored whole.
Eigen::SparseMatrix<double> upper(const Eigen::SparseMatrix<double>& A) {
  return A.triangularView<Eigen::Upper>();
}

// The lowest `count` eigenvalues of the a-set about sigma: a dense solve up
// to dense_limit degrees of freedom (its rigid-body modes as zeros), else
// shift-invert Lanczos.
Eigen::VectorXd aset_eigenvalues(const ASetModel& a, int count, double sigma, double scale,
                                 int dense_limit, int rigid) {
  const Eigen::Index n = a.K.rows();
  if (n > dense_limit)
    return importer::full_model_eigenvalues(upper(a.K), upper(a.M), count, sigma, scale);
  importer::MastersModel whole;
  whole.K = Eigen::MatrixXd(a.K);
  whole.M = Eigen::MatrixXd(a.M);
  whole.numbers = a.grids;
  whole.pos = a.positions;
  importer::ReducedModes m;
  try {
    m = importer::reduced_modes(whole, Eigen::MatrixXd::Identity(6, 6), count, rigid);
  } catch (const ImportError&) {
    return {};  // no comparison, which the summary says
  }
  const int zeros = std::min(m.rigid, count);
  Eigen::VectorXd out = Eigen::VectorXd::Zero(zeros + m.lambda.size());
  out.tail(m.lambda.size()) = m.lambda;
  return out.head(std::min<Eigen::Index>(out.size(), count));
}

// The rounding scales of the a-set's eigenvalues that decided the rigid-body
// modes (none when the decision was taken on the masters' model).
Eigen::VectorXd aset_rounding(const importer::RigidDecision& d) {
  if (d.model != "a-set") return {};
  Eigen::VectorXd r(static_cast<Eigen::Index>(d.delta.size() + d.elastic_delta.size()));
  Eigen::Index k = 0;
  for (double v : d.delta) r(k++) = v;
  for (double v : d.elastic_delta) r(k++) = v;
  return r;
}

// The significant digits the stiffness terms typically carry: from the
// median of the diagonal terms' rounding against their size (17 for exact
// values).
int typical_digits(const ASetModel& a) {
  std::vector<double> rel;
  for (Eigen::Index i = 0; i < a.K.rows(); ++i) {
    const double k = std::abs(a.K.coeff(i, i));
    if (k > 0.0) rel.push_back(a.K_rounding.coeff(i, i) / k);
  }
  if (rel.empty()) return 17;
  std::nth_element(rel.begin(), rel.begin() + static_cast<long>(rel.size() / 2), rel.end());
  const double r = rel[rel.size() / 2];
  if (!(r > 0.0)) return 17;
  return std::clamp(static_cast<int>(std::lround(1.0 - std::log10(2.0 * r))), 1, 17);
}

// What the refusal of an indefinite stiffness adds: the likely cause when
// the terms carry few digits.
std::string indefinite_hint(int digits) {
  return digits <= 8 ? "; its terms carry about " + std::to_string(digits) +
                           " significant digits, as a matrix punched in small field does: punch "
                           "the matrices in large field"
                     : "";
}

// The rigid-body modes, decided on the a-set, where the data are as exact as
// the punch file holds them (the masters' model adds the rounding of a
// second condensation).
importer::RigidDecision aset_rigid_modes(const ASetModel& aset, const ImportOptions& opt) {
  importer::RigidDecisionInput in;
  in.model = "a-set";
  const Eigen::MatrixXd K(aset.K), M(aset.M);
  // The a-set is Nastran's own condensation, computed in double: its terms
  // hold about twelve digits however many are written.
  const Eigen::MatrixXd E = Eigen::MatrixXd(aset.K_rounding) + kCondensedRounding * K.cwiseAbs();
  // Enough clearly elastic modes beyond the zero ones for the comparison
  // of the masters' ten lowest frequencies with the a-set's.
  in.pairs = importer::lowest_pairs_dense(K, M, E, static_cast<int>(K.rows()), 12);
  in.at = in.pairs.vectors;
  in.pos = aset.positions;
  in.numbers = aset.grids;
  in.node_word = "grid";
  in.admissible = Eigen::MatrixXd::Identity(6, 6);
  in.indefinite_hint = indefinite_hint(typical_digits(aset));
  return importer::decide_rigid_modes(in, opt.support);
}

// The same on the masters' model, for an a-set too large for a dense solve:
// the rounding of the a-set's terms carried through the condensation.
importer::RigidDecision masters_rigid_modes(const ASetModel& aset,
                                            const importer::Condensed& condensed,
                                            const importer::MastersModel& model,
                                            const ImportOptions& opt) {
  importer::RigidDecisionInput in;
  const int digits = typical_digits(aset);
  in.model = "masters' model";
  in.pairs = importer::lowest_pairs_dense(
      model.K, model.M,
      condensed.bound * std::max(importer::relative_rounding(digits), kCondensedRounding),
      static_cast<int>(model.K.rows()), 3);
  in.at = in.pairs.vectors;
  in.pos = model.pos;
  in.numbers = model.numbers;
  in.node_word = "grid";
  in.admissible = Eigen::MatrixXd::Identity(6, 6);
  in.indefinite_hint = indefinite_hint(digits);
  return importer::decide_rigid_modes(in, opt.support);
}

// The file's matrices, for a message: "K10 (BEGIN SUPER 10), M10 ...".
std::string held_matrices(const std::vector<DmigHeader>& headers) {
  std::string held;
  for (const DmigHeader& h : headers)
    held += (held.empty() ? "" : ", ") + h.name +
            (h.super > 0 ? " (BEGIN SUPER " + std::to_string(h.super) + ")" : "");
  return held;
}

// The matrices to read: those named, KAAX and MAAX when the punch holds
// them, else the one pair of a stiffness matrix K<x> and a mass matrix M<x>
// (one suffix x, not 4...: K4 is structural damping) in a superelement
// section, as an external superelement's punch holds them (EXTSEOUT with
// DMIGSFIX: K10 and M10). Output transformation matrices (MUG1T, ...) have
// no stiffness of their name and are no pair.
MatrixNames matrices_to_read(Disk& disk, const ImportOptions& opt, bool& found) {
  found = false;
  const std::vector<DmigHeader> headers = dmig_headers(disk, opt.punch);
  auto has = [&](const std::string& n, int super) {
    return std::any_of(headers.begin(), headers.end(), [&](const DmigHeader& h) {
      return h.name == n && (super < 0 || h.super == super);
    });
  };
  const bool both = has(opt.matrices.stiffness, -1) && has(opt.matrices.mass, -1);
  if (both) return opt.matrices;
  // A name given that the file does not hold: the message lists those it does
  // (an exported file's names are the user's to find).
  const std::string held = held_matrices(headers);
  if (opt.matrices_given) {
    const std::string& missing =
        has(opt.matrices.stiffness, -1) ? opt.matrices.mass : opt.matrices.stiffness;
    throw ImportError(
        opt.punch + ": no DMIG matrix " + missing + " in the file" +
        (held.empty() ? std::string(", and no other DMIG matrix") : "; it holds " + held));
  }
  std::vector<MatrixNames> pairs;
  for (const DmigHeader& h : headers) {
    if (h.super == 0 || h.name.size() < 2 || h.name[0] != 'K' || h.name[1] == '4') continue;
    const std::string mass = "M" + h.name.substr(1);
    if (has(mass, h.super)) pairs.push_back(MatrixNames{h.name, mass});
  }
  if (pairs.size() == 1) {
    found = true;
    return pairs.front();
  }
  throw ImportError(opt.punch + ": no DMIG matrices " + opt.matrices.stiffness + " and " +
                    opt.matrices.mass + " in the file" +
                    (held.empty() ? std::string(", and no other DMIG matrix")
                                  : "; it holds " + held +
                                        ": name the stiffness and the mass "
                                        "matrix with --matrices K,M"));
}

}  // namespace

ImportSummary import_job(const ImportOptions& opt) {
  RealDisk real_disk;
  Disk& disk = opt.disk != nullptr ? *opt.disk : real_disk;
  ImportSummary s;
  s.punch = opt.punch;
  s.bulk = opt.bulk;
  // Without bulk data files the punch file places its own grids.
  const std::vector<std::string> bulk =
      opt.bulk.empty() ? std::vector<std::string>{opt.punch} : opt.bulk;
  const std::string stem = stem_of(opt.punch);
  const std::string dir = folder_of(opt.punch);
  s.name = opt.name.empty() ? importer::default_job_name(stem) : opt.name;
  // Never the name of the Nastran job: of the punch file or of a bulk data file.
  std::vector<std::string> fe_names = {stem};
  for (const std::string& b : bulk) fe_names.push_back(stem_of(b));
  for (const std::string& fe : fe_names) {
    const std::string fault =
        importer::job_name_fault(s.name, {fe, "the Nastran job's name", "Nastran"}, dir);
    if (!fault.empty()) throw ImportError("cannot make the kavir job " + s.name + ": " + fault);
  }

  s.matrices = matrices_to_read(disk, opt, s.matrices_found);
  const DmigSet dmig = read_dmig(disk, opt.punch, {s.matrices.stiffness, s.matrices.mass});
  s.super = dmig.matrices.front().super;
  s.output_lines = dmig.output_lines;
  if (dmig.matrices.back().super != s.super)
    throw ImportError(opt.punch + ": the stiffness matrix " + s.matrices.stiffness + " is of " +
                      (s.super > 0 ? "superelement " + std::to_string(s.super)
                                   : std::string("the main bulk data")) +
                      ", the mass matrix " + s.matrices.mass + " of " +
                      (dmig.matrices.back().super > 0
                           ? "superelement " + std::to_string(dmig.matrices.back().super)
                           : std::string("the main bulk data")) +
                      ": both must be of one model");
  const ASetModel aset = make_aset_model(dmig, read_all_bulk(disk, bulk, s.super));
  s.aset_grids = static_cast<int>(aset.grids.size());
  s.model_dofs = 6 * s.aset_grids;
  int auto_count = 0;
  std::optional<GridChoice> choice;
  if (auto_masters(opt.masters, auto_count)) {
    const Eigen::SparseMatrix<double> E = upper(
        Eigen::SparseMatrix<double>(aset.K_rounding + kCondensedRounding * aset.K.cwiseAbs()));
    choice = choose_grids(aset, E, auto_count, opt.dense_limit);
    s.masters = choice->grids;
  } else {
    s.masters = select_master_grids(aset.grids, opt.masters, s.punch);
  }
  s.node_ids = s.masters;
  s.nodes = importer::job_node_numbers(s.masters, opt.renumber);
  const int nm = static_cast<int>(s.masters.size());

  // The masters' model: the a-set itself, or its condensation onto them.
  importer::MastersModel model;
  model.numbers = s.masters;
  std::vector<int> rows;
  for (int g : s.masters) {
    const size_t k = static_cast<size_t>(std::lower_bound(aset.grids.begin(), aset.grids.end(), g) -
                                         aset.grids.begin());
    model.pos.push_back(aset.positions[k]);
    for (int c = 0; c < 6; ++c) rows.push_back(6 * static_cast<int>(k) + c);
  }
  s.positions = model.pos;
  const bool all = nm == s.aset_grids;
  // Decided first where it can be: an indefinite a-set is refused as such,
  // not as a mechanism that its condensation cannot factorise.
  const bool dense_aset = aset.K.rows() <= opt.dense_limit;
  if (dense_aset) s.rigid_decision = aset_rigid_modes(aset, opt);
  importer::Condensed c;
  if (all) {
    model.K = Eigen::MatrixXd(aset.K);
    model.M = Eigen::MatrixXd(aset.M);
  } else {
    c = importer::guyan_condense(upper(aset.K), upper(aset.M), rows, [&](int row) {
      return "grid " + std::to_string(aset.grids[static_cast<size_t>(row / 6)]) + " component " +
             kDirName[row % 6];
    });
    model.K = c.K;
    model.M = c.M;
    s.slave_dofs = c.slaves;
  }

  if (choice) {
    importer::BuiltMasters b;
    b.how = "--masters " + opt.masters;
    b.pool = choice->pool;
    b.quality.method = choice->quality.method;
    const double scale = choice->reference.elastic.size() > 0 ? choice->reference.elastic(0) : 1.0;
    importer::judge_masters(
        b, model.K, model.M, choice->reference,
        all ? -1.0 : importer::held_lowest_eigenvalue(upper(aset.K), upper(aset.M), rows, scale));
    s.built = b;
  }
  s.admissible_rigid = 6;  // the a-set's supports are not known: all six may be free
  if (!dense_aset)
    s.rigid_decision = all ? aset_rigid_modes(aset, opt) : masters_rigid_modes(aset, c, model, opt);
  c = importer::Condensed();
  const importer::ReducedModes modes = importer::listed_modes(
      model, Eigen::MatrixXd::Identity(6, 6), opt.run.neig, s.rigid_decision.rigid, s);

  // The mass summary: R'M R of the a-set for a free model, else the file's.
  const bool free = modes.rigid == 6;
  if (!opt.mass_summary.empty()) {
    s.mass = read_mass_file(disk, opt.mass_summary);
    s.mass_source = "file";
  } else if (free) {
    s.mass = importer::summary_from_check(
        importer::rigid_body_check(aset.K, aset.M, aset.positions), "a-set, R'M R");
    s.mass_source = "matrices";
    s.mass_from_matrices = true;
  } else {
    throw ImportError(
        "the model is supported (" + std::to_string(modes.rigid) +
        " of the six rigid-body motions free): its mass cannot be taken from the matrices; give "
        "the mass summary with --mass-summary FILE");
  }
  if (free) {
    importer::RigidBodyCheck check = importer::rigid_body_check(model.K, model.M, model.pos);
    importer::compare_with_summary(check, model.pos, s.mass);
    s.rigid_check = check;
  }

  const std::vector<std::string> titles = {
      "Model " + file_part(opt.punch) + ", condensed onto " + std::to_string(nm) + " masters",
      "Written by kavir-nastran " KAVIR_VERSION " from the matrices " + opt.matrices.stiffness +
          ", " + opt.matrices.mass};
  const importer::JobFiles files =
      importer::make_job_files(s.name, s.nodes.listed, model.pos, s.mass, model.K, modes.lambda,
                               modes.vectors, opt.run, titles);
  s.neig = files.neig;
  s.printed = files.printed;
  importer::check_written_job(s, files, model.M, modes.lambda);

  if (all) {
    s.full_note = "not computed: the masters are every grid of the a-set";
  } else {
    const double scale = modes.lambda.size() > 0 ? modes.lambda(0) : 1.0;
    importer::compare_whole_model(
        s,
        [&](int count, double sigma) {
          // The a-set's pairs that decided the rigid-body modes, when they
          // reach far enough.
          const importer::RigidDecision& d = s.rigid_decision;
          importer::WholeModes w;
          if (d.model == "a-set" &&
              static_cast<int>(d.lambda.size() + d.elastic_lambda.size()) >= count &&
              d.at.rows() == aset.K.rows() && d.at.cols() >= count) {
            w.lambda.resize(count);
            for (int k = 0; k < count; ++k)
              w.lambda(k) = k < static_cast<int>(d.lambda.size())
                                ? d.lambda[static_cast<size_t>(k)]
                                : d.elastic_lambda[static_cast<size_t>(k) - d.lambda.size()];
            w.at = d.at(rows, Eigen::seqN(0, count));
            return w;
          }
          w.lambda = aset_eigenvalues(aset, count, sigma, scale, opt.dense_limit, modes.rigid);
          return w;
        },
        aset_rounding(s.rigid_decision), {&model.K, &model.M});
  }

  // Joined as write_job joins the listings' names with the folder.
  s.json = name_in(dir, s.name + "_nastran.json");
  importer::write_job(
      s, files, dir, s.json, [&s] { return summary_json(s); }, &disk, "kavir-nastran");
  return s;
}

}  // namespace kavir::nastran
