#include "ccx/import_job.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include "ccx/ccx_output.h"
#include "ccx/deck.h"
#include "ccx/import_error.h"
#include "ccx/matrix_files.h"
#include "ccx/patches.h"
#include "ccx/reduced_modes.h"
#include "ccx/reduction.h"
#include "ccx/rigid_cards.h"
#include "ccx/rigid_decision.h"
#include "ccx/tied_patches.h"
#include "import/held_frequency.h"
#include "import/id_ranges.h"
#include "import/job_steps.h"
#include "import/rigid_check.h"
#include "import/rigid_decision.h"
#include "kavir_version.h"
#include "modal/rigid_modes.h"
#include "run/fnme.h"

namespace kavir::ccx {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The fixed translations of the model: directions 1-3 that *BOUNDARY holds
// at a node with coordinates, and that ccx has taken out of the matrices
// (absent from JOB.dof).
std::vector<HeldTranslation> held_translations(const Deck& deck, const std::vector<DofId>& dofs) {
  std::set<std::pair<int, int>> in_matrices;
  for (const DofId& d : dofs) in_matrices.emplace(d.node, d.dir);
  std::vector<HeldTranslation> out;
  for (const auto& [node, dir] : deck.held) {
    if (dir < 1 || dir > 3 || in_matrices.count({node, dir}) != 0) continue;
    const auto x = deck.nodes.find(node);
    if (x == deck.nodes.end()) continue;
    out.push_back({x->second, dir - 1});
  }
  return out;
}

// A deck with *RIGID BODY cards has its masters: the cards win, and
// --masters auto or a list of nodes is refused rather than one of the two
// taken silently.
void refuse_cards_with_built_masters(const Deck& deck, const std::string& deck_name) {
  if (deck.rigid_bodies.empty()) return;
  const RigidBodyCard& c = deck.rigid_bodies.front();
  throw ImportError(deck_name + " has " + std::to_string(deck.rigid_bodies.size()) +
                    " *RIGID BODY card(s) (the first at " + c.file + " line " +
                    std::to_string(c.line) +
                    "), and the deck's cards win over --masters auto or a list of nodes: leave "
                    "out --masters (or give --masters NSET to take the cards whose REF NODE is "
                    "in a node set), or take the cards out of the deck");
}

// The cards file is replaced only when it is one of ours.
void check_cards_file(Disk& disk, const std::string& path) {
  FileFacts facts;
  if (!disk.facts(path, facts)) return;
  std::string first;
  const std::unique_ptr<LineReader> in = disk.open_existing(path, nullptr);
  if (in && in->read_line(first) && first.rfind(kCardsStamp, 0) == 0) return;
  throw ImportError(path +
                    " exists and was not written by kavir-ccx; it is left as it is: "
                    "move it away or choose another job name with --job");
}

// The nodes of a --masters list: each id named, and the nodes of each range
// that can be masters.
std::vector<int> named_master_nodes(const Deck& deck, const std::vector<DofId>& dofs,
                                    const PatchNodes& patches, const std::string& list,
                                    const std::string& dof) {
  std::vector<int> nodes;
  std::set<int> seen;
  for (const importer::IdRange& r : importer::parse_id_ranges(list, "node")) {
    if (r.single) {
      const std::string fault = master_node_fault(deck, dofs, patches, r.first, dof);
      if (!fault.empty()) throw ImportError("--masters: " + fault);
      if (seen.insert(r.first).second) nodes.push_back(r.first);
      continue;
    }
    for (auto it = patches.usable.lower_bound(r.first); it != patches.usable.end() && *it <= r.last;
         ++it)
      if (seen.insert(*it).second) nodes.push_back(*it);
  }
  if (nodes.empty()) throw ImportError("--masters " + list + " takes no node that can be a master");
  if (nodes.size() > static_cast<size_t>(kMaxMasters))
    throw ImportError("--masters " + list + " takes " + std::to_string(nodes.size()) +
                      " nodes, more than the " + std::to_string(kMaxMasters) +
                      " masters kavir takes");
  return nodes;
}

// The masters built from nodes, chosen (--masters auto) or named, into
// s.masters and s.built; the reference the choice judged them by (none for
// named masters, whose reference needs the condensed model for its shift).
std::optional<ChoiceReference> build_masters(const ImportOptions& opt, const Deck& deck,
                                             const std::string& dof, const FullModel& full,
                                             ImportSummary& s) {
  PatchNodes patches = patch_nodes(deck, full.dofs);
  BuiltMasters b;
  std::vector<int> nodes;
  std::optional<ChoiceReference> reference;
  if (opt.masters.kind == MasterRequest::Kind::kAuto) {
    ChoiceInput in;
    in.deck = &deck;
    in.full = &full;
    in.patches = &patches;
    in.count = opt.masters.count;
    in.dof_name = dof;
    in.whole = opt.full && s.model_dofs <= opt.full_limit;
    const MasterChoice choice = choose_masters(in);
    nodes = choice.nodes;
    reference = choice.reference;
    patches.rule = choice.rule;
    b.pool = choice.pool;
    b.quality.method = choice.quality.method;
    b.how = "--masters auto" +
            (opt.masters.count > 0 ? ":" + std::to_string(opt.masters.count) : std::string());
  } else {
    nodes = named_master_nodes(deck, full.dofs, patches, opt.masters.nodes, dof);
    b.how = "--masters " + opt.masters.nodes;
  }
  s.masters = build_patches(deck, full.dofs, patches, nodes, first_free_node(deck, full.dofs), dof);
  s.built = b;
  return reference;
}

// The quality figures of built masters: the condensed model against the
// model without patches, and the lowest frequency with the masters held.
void judge_built_masters(BuiltMasters& b, const FullModel& untied, const FullModel& tied,
                         const Reduced& red, const std::vector<Master>& masters,
                         const std::string& dof, const ChoiceReference* chosen, bool whole) {
  const ChoiceReference ref = chosen != nullptr ? *chosen : reference_for(untied, red, whole);
  const double scale = ref.elastic.size() > 0 ? ref.elastic(0) : 1.0;
  importer::judge_masters(
      b, red.K, red.M, ref,
      importer::held_lowest_eigenvalue(tied.K, tied.M, master_rows(tied, masters, dof), scale));
}

}  // namespace

ImportSummary import_job(const ImportOptions& opt) {
  RealDisk real_disk;
  Disk& disk = opt.disk != nullptr ? *opt.disk : real_disk;
  ImportSummary s;
  s.job = file_part(opt.job);
  s.name = opt.name.empty() ? importer::default_job_name(s.job) : opt.name;
  const std::string folder = folder_of(opt.job);
  {
    const std::string fault =
        importer::job_name_fault(s.name, {s.job, "the deck's name", "CalculiX"}, folder);
    if (!fault.empty()) throw ImportError("cannot make the kavir job " + s.name + ": " + fault);
  }
  // The names of CalculiX's files: JOB with a suffix (a JOB with a dot in
  // its name keeps it).
  const std::string inp = opt.job + ".inp", sti = opt.job + ".sti", mas = opt.job + ".mas",
                    dof = opt.job + ".dof";
  s.deck = s.job + ".inp";

  auto t0 = Clock::now();
  std::optional<ChoiceReference> built_reference;
  const Deck deck = read_deck(disk, inp);
  const bool build = opt.masters.kind != MasterRequest::Kind::kCards;
  if (!build) {
    s.masters = select_masters(deck, opt.masters.set);
    for (const Master& m : s.masters) s.node_ids.push_back(m.ref_node);
    s.nodes = importer::job_node_numbers(s.node_ids, opt.renumber);
  } else {
    refuse_cards_with_built_masters(deck, s.deck);
    check_cards_file(disk, name_in(folder, s.name + "_masters.inp"));
  }
  check_ccx_output(disk, deck, opt.job, {sti, mas, dof});
  FullModel full;
  {
    // One matrix file in memory at a time besides the model.
    std::vector<DofId> dofs = read_dof_file(disk, dof);
    MatrixFile k = read_matrix_file(disk, sti);
    const MatrixNames names{sti, mas, dof};
    check_order(k, dofs, names.sti, names);
    full.K = upper_matrix(k);
    full.k_digits = k.digits;
    check_entries(disk, k, full.K, names.sti);
    k = MatrixFile();
    MatrixFile m = read_matrix_file(disk, mas);
    check_order(m, dofs, names.mas, names);
    full.M = upper_matrix(m);
    check_entries(disk, m, full.M, names.mas);
    full.dofs = std::move(dofs);
  }
  s.model_dofs = static_cast<int>(full.dofs.size());
  s.seconds_read = since(t0);

  // Masters built from nodes: chosen or named, their patches tied.
  FullModel untied;
  if (build) {
    t0 = Clock::now();
    built_reference = build_masters(opt, deck, dof, full, s);
    untied = std::move(full);
    full = tie_patches(untied, s.masters, deck);
    for (const Master& m : s.masters) s.node_ids.push_back(m.ref_node);
    s.nodes = importer::job_node_numbers(s.node_ids, opt.renumber);
    s.seconds_choose = since(t0);
  }

  t0 = Clock::now();
  const Reduced red = guyan_reduce(full, s.masters, dof);
  s.slave_dofs = red.slaves;
  if (s.built) {
    const auto tq = Clock::now();
    judge_built_masters(*s.built, untied, full, red, s.masters, dof,
                        built_reference ? &*built_reference : nullptr,
                        opt.full && s.model_dofs <= opt.full_limit);
    untied = FullModel();
    s.seconds_choose += since(tq);
  }
  std::vector<Eigen::Vector3d> pos;
  for (const Master& m : s.masters) pos.push_back(m.pos);
  const Eigen::MatrixXd admissible =
      admissible_rigid_motions(pos, held_translations(deck, full.dofs));
  s.admissible_rigid = static_cast<int>(admissible.cols());
  importer::MastersModel model;
  model.K = red.K;
  model.M = red.M;
  model.pos = pos;
  for (const Master& m : s.masters) model.numbers.push_back(m.ref_node);
  // The rigid-body modes, decided on the whole model where its lowest
  // eigenpairs are computed, else on the condensed one.
  CcxRigidInput rin;
  rin.full = &full;
  rin.reduced = &red;
  rin.masters = &s.masters;
  rin.pos = pos;
  rin.admissible = admissible;
  rin.dof_name = dof;
  rin.whole = opt.full && s.model_dofs <= opt.full_limit;
  rin.support = opt.support;
  const CcxRigid rigid = decide_ccx_rigid(rin);
  s.rigid_decision = rigid.decision;
  const importer::ReducedModes modes =
      importer::listed_modes(model, admissible, opt.run.neig, s.rigid_decision.rigid, s);
  s.seconds_reduce = since(t0);
  std::optional<RigidBodyCheck> check;
  if (modes.rigid == 6) check = importer::rigid_body_check(red.K, red.M, pos);
  std::optional<MassSummary> from_matrices;
  if (check) from_matrices = importer::summary_from_check(*check, "whole model, R'M R");
  s.mass = choose_mass_summary(disk, deck, opt.job, from_matrices, s.mass_from_matrices);
  if (check && !s.mass_from_matrices) {
    importer::compare_with_summary(*check, pos, s.mass);
    s.rigid_check = check;
  }

  const int nmass = static_cast<int>(s.masters.size());
  const std::vector<std::string> titles = {
      "Model " + s.deck + ", condensed onto " + std::to_string(nmass) + " masters",
      "Written by kavir-ccx " KAVIR_VERSION " from the CalculiX matrices of the model"};
  const importer::JobFiles files = importer::make_job_files(
      s.name, s.nodes.listed, pos, s.mass, red.K, modes.lambda, modes.vectors, opt.run, titles);
  s.neig = files.neig;
  s.printed = files.printed;
  importer::check_written_job(s, files, red.M, modes.lambda);

  // The whole model's frequencies, for the engineer's judgement of the masters.
  t0 = Clock::now();
  if (!opt.full) {
    s.full_note = "not computed (--no-full)";
  } else if (s.model_dofs > opt.full_limit) {
    s.full_note = "not computed: " + std::to_string(s.model_dofs) +
                  " degrees of freedom, more than " + std::to_string(opt.full_limit) +
                  " (--full-limit)";
  } else {
    const double scale = modes.lambda.size() > 0 ? modes.lambda(0) : 1.0;
    importer::compare_whole_model(s,
                                  [&](int count, double sigma) {
                                    // The pairs that decided the rigid-body modes, when they reach
                                    // far enough.
                                    importer::WholeModes w;
                                    if (rigid.whole_lambda.size() >= count) {
                                      w.lambda = rigid.whole_lambda.head(count);
                                      w.at = rigid.decision.at.leftCols(count);
                                      return w;
                                    }
                                    const importer::ScaledPairs p = importer::whole_model_pairs(
                                        full.K, full.M, nullptr, count, sigma, scale);
                                    if (!p.fault.empty()) return w;
                                    w.lambda = p.lambda;
                                    w.at = p.vectors(master_rows(full, s.masters, dof), Eigen::all);
                                    return w;
                                  },
                                  rigid.whole_delta, {&red.K, &red.M});
  }
  s.seconds_full = since(t0);

  std::vector<importer::OutFile> extra;
  if (s.built) {
    s.built->cards_file = name_in(folder, s.name + "_masters.inp");
    extra.push_back({s.built->cards_file,
                     rigid_body_cards(s.masters, "Masters for " + s.deck + " (" + s.built->how +
                                                     "), written by kavir-ccx " KAVIR_VERSION)});
  }
  importer::write_job(
      s, files, folder, opt.job + "_ccx.json", [&s] { return summary_json(s); }, &disk, "kavir-ccx",
      extra);
  return s;
}

}  // namespace kavir::ccx
