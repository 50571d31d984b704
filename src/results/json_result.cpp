/*
 * Builds the JSON document of a run, from the stored model of a successful one or from the record
 * of a failed one. Both start with the same header keys, so a reader can test success before
 * looking further. success_result sends one Reals object through the section builders; it swaps
 * each non-finite number for null and notes the place, and the notes go into the document last.
 * failure_result passes nothing through Reals and has no such list. json_text turns either
 * document into text.
 */
#include "results/json_result.h"

#include <algorithm>
#include <cmath>

#include "kavir_version.h"
#include "optimize/koma.h"
#include "results/text_utf8.h"
#include "run/quantity_names.h"

namespace kavir {

using nlohmann::json;

namespace {

// A real, or null with an entry in the document's list of missing values:
// JSON holds no NaN or infinity.
struct Reals {
  // Each path is built by hand as a zero-based JSON pointer, such as /bodies/0/mass, so it must
  // change along with the key or nesting it names.
  json nulls = json::array();
  json operator()(double v, const std::string& path) {
    if (std::isfinite(v)) return v;
    nulls.push_back({{"path", path}, {"reason", std::isnan(v) ? "NaN" : "unendlich"}});
    return nullptr;
  }
  // Null here leaves no entry in nulls: an absent value and a non-finite one look the same in the
  // document.
  json opt(const std::optional<double>& v) { return v && std::isfinite(*v) ? json(*v) : json(); }
  json xyz(double x, double y, double z, const std::string& path) {
    return json::array({(*this)(x, path + "/0"), (*this)(y, path + "/1"), (*this)(z, path + "/2")});
  }
};

json program() {
  return {{"name", "kavir"}, {"version", KAVIR_VERSION}};
}

// FORMINV and STIFFINV go through from_stored_inverse, so the document shows the converted values,
// not the stored ones. EPS0 is written again under eps, so a non-finite one is listed twice, at
// two paths.
json parameters(const ModelStore& S, const CommonArea& C, Reals& r) {
  return {{"NMASS", S.NMASS},
          {"NEIG", S.NEIG},
          {"KIND", S.KIND},
          {"NVAR", S.NVAR},
          {"NSTEP", S.NSTEP},
          {"NORM", C.NORM},
          {"FECODE", C.FECODE},
          {"MBSCODE", C.MBSCODE},
          {"OBJFUN", C.OBJFUN},
          {"MODPAR", C.MODPAR},
          {"EPS0", r(S.EPS0, "/parameters/EPS0")},
          {"MINMASS", r(S.MINMASS, "/parameters/MINMASS")},
          {"SAMPLE", r(C.SAMPLE, "/parameters/SAMPLE")},
          {"shape", r(from_stored_inverse(C.FORMINV), "/parameters/shape")},
          {"stiffness", r(from_stored_inverse(C.STIFFINV), "/parameters/stiffness")}};
}

// The quantities the listing's mass table shows: the ten global properties,
// then the modal masses of the fitted eigenvectors. A fitted quantity has the
// band of its LP row at EPSEND.
json quantities(const ModelStore& S, const QuantityBands& bands, Reals& r) {
  // KIND 0 leaves just the ten global properties, whatever NEIG says. The clamp bounds the index:
  // k runs to at most 10 + kMaxEig, and a negative NEIG adds nothing.
  const int neig = S.KIND == 0 ? 0 : std::clamp(S.NEIG, 0, kMaxEig);
  json out = json::array();
  for (int k = 1; k <= 10 + neig; ++k) {
    const std::string path = "/quantities/" + std::to_string(k - 1);
    const QuantityBand& b = bands(k);
    json q = {{"index", k},
              {"name", quantity_name(k)},
              {"target", r(S.TARGET(k), path + "/target")},
              {"achieved", r(S.ACHIEVED(k), path + "/achieved")},
              {"fitted", b.fitted}};
    // A quantity without a band gets null and no entry in the null list; a non-finite bound
    // instead gives null inside the pair, with an entry.
    if (b.banded)
      q["band"] = {r(b.lo, path + "/band/0"), r(b.hi, path + "/band/1")};
    else
      q["band"] = nullptr;
    out.push_back(std::move(q));
  }
  return out;
}

// Node coordinates are stored relative to the reference point, so REFX, REFY and REFZ are added
// back; the centre of mass is that sum plus the offset. BODYPROP holds four values per body, the
// mass and then three moments: body 1 has 1 to 4, body 2 has 5 to 8.
json bodies(const ModelStore& S, Reals& r) {
  json out = json::array();
  const int n = bodies_in_store(S.NMASS);
  for (int i = 1; i <= n; ++i) {
    const std::string path = "/bodies/" + std::to_string(i - 1);
    const double px = S.NODEX(i) + S.REFX, py = S.NODEY(i) + S.REFY, pz = S.NODEZ(i) + S.REFZ;
    out.push_back({{"number", i},
                   {"node", S.NODENO(i)},
                   {"node_position", r.xyz(px, py, pz, path + "/node_position")},
                   {"centre_of_mass", r.xyz(px + S.OFFX(i), py + S.OFFY(i), pz + S.OFFZ(i),
                                            path + "/centre_of_mass")},
                   {"offset", r.xyz(S.OFFX(i), S.OFFY(i), S.OFFZ(i), path + "/offset")},
                   {"mass", r(S.BODYPROP(4 * i - 3), path + "/mass")},
                   {"moments", r.xyz(S.BODYPROP(4 * i - 2), S.BODYPROP(4 * i - 1),
                                     S.BODYPROP(4 * i), path + "/moments")}});
  }
  return out;
}

json dynamic_check(const DynamicCheck& c, Reals& r) {
  json out = {{"state", state_name(c.state)},
              {"reason", c.reason.empty() ? json() : json(c.reason)}};
  // The keys dof, rigid_body_modes, modes and mac exist only for a finished check, so a reader
  // must test state before asking for them.
  if (c.state != CheckState::kDone) return out;
  out["dof"] = c.order;
  out["rigid_body_modes"] = c.rigid_modes;
  json modes = json::array();
  // A lumped_mode of 0 or less is written as null. The reals use opt, so missing ones here do not
  // reach the null list.
  for (const ModeComparison& m : c.modes)
    modes.push_back({{"k", m.k},
                     {"lumped_mode", m.lumped_mode > 0 ? json(m.lumped_mode) : json()},
                     {"fe_hz", r.opt(m.fe_hz)},
                     {"lumped_hz", r.opt(m.lumped_hz)},
                     {"rel_diff", r.opt(m.rel_diff)},
                     {"note", m.note.empty() ? json() : json(m.note)}});
  out["modes"] = std::move(modes);
  json mac = json::array();
  for (const auto& row : c.mac) {
    json jr = json::array();
    for (const auto& v : row) jr.push_back(r.opt(v));
    mac.push_back(std::move(jr));
  }
  out["mac"] = std::move(mac);
  return out;
}

// The LP solver's work over the run (all zero when the optimization did not
// run).
json solver_counts(const SolverCounts& c) {
  return {{"solves", c.solves},
          {"iterations", c.iterations},
          {"rescues", c.rescues},
          {"exact", c.exact},
          {"failures", c.failures}};
}

json header(const std::string& job, int return_code, bool success) {
  return {{"format", "kavir-result"}, {"format_version", 1},        {"program", program()},
          {"job", to_utf8(job)},      {"return_code", return_code}, {"success", success}};
}

}  // namespace

json success_result(const ModelStore& S, const CommonArea& C, const QuantityBands& bands,
                    const DynamicCheck& check, const std::string& job, int return_code,
                    bool to_check) {
  Reals r;
  json j = header(job, return_code, true);
  j["failure"] = nullptr;
  j["results_to_check"] = to_check;
  j["parameters"] = parameters(S, C, r);
  j["quantities"] = quantities(S, bands, r);
  json passes = json::array();
  // NPASS is held to the array's capacity, and a negative count gives an empty list. PASSEPS is
  // indexed from 1, the path from 0.
  for (int p = 1; p <= std::clamp(C.NPASS, 0, C.PASSEPS.capacity); ++p)
    passes.push_back(r(C.PASSEPS(p), "/eps/passes/" + std::to_string(p - 1)));
  // eps* per pass; null where it is not known (written as -1).
  json stars = json::array();
  // NaN fails the >= test and becomes a plain null like -1, whereas +infinity passes it and is
  // listed with its path.
  for (int p = 1; p <= std::clamp(C.NPASS, 0, C.PASSEPSSTAR.capacity); ++p)
    stars.push_back(C.PASSEPSSTAR(p) >= 0.0
                        ? r(C.PASSEPSSTAR(p), "/eps/star/" + std::to_string(p - 1))
                        : json());
  j["eps"] = {{"start", r(S.EPS0, "/eps/start")},
              {"end", r(S.EPSEND, "/eps/end")},
              {"passes", std::move(passes)},
              {"star", std::move(stars)}};
  const int neig = S.KIND == 0 ? 0 : S.NEIG;
  // With KIND other than 0 and NEIG = 3, causes 1 to 13 are named; a number outside that range
  // gives null.
  if (S.CAUSE >= 1 && S.CAUSE <= 10 + neig)
    j["termination_cause"] = {{"index", S.CAUSE}, {"name", quantity_name(S.CAUSE)}};
  else
    j["termination_cause"] = nullptr;
  j["reference_point"] = r.xyz(S.REFX, S.REFY, S.REFZ, "/reference_point");
  j["bodies"] = bodies(S, r);
  j["dynamic_check"] = dynamic_check(check, r);
  j["solver"] = solver_counts(C.SOLVER);
  // The move empties the list, so this must follow the last use of r: a real converted later would
  // turn null without an entry.
  j["null_values"] = std::move(r.nulls);
  return j;
}

json asterisk_list(const std::vector<AsteriskFields>& files) {
  json list = json::array();
  for (const AsteriskFields& a : files)
    list.push_back({{"file", a.file.empty() ? json() : json(to_utf8(a.file))},
                    {"first_line", a.first_line},
                    {"quantity", a.quantity},
                    {"fields", a.fields}});
  return list;
}

// The exact codes are tried first, because 100 is also above 10 and would otherwise get the
// general text about too many bodies. Code 12 gets that text, code 5 only its number. The texts
// are plain ASCII, and failure_result writes them without to_utf8.
std::string failure_text(int return_code) {
  // The return code says what failed (the status alone does not: -1 is a
  // control file that cannot be opened, but a listing name that gives no
  // file name).
  switch (return_code) {
    case 1:
      return "Steuerdatei: kein lesbarer Steuersatz, oder Datei zu Ende vor den Listennamen";
    case 2:
      return "erste FE-Liste: Datei zu Ende, bevor die Daten vollstaendig sind";
    case 3:
      return "zweite FE-Liste: Datei zu Ende, bevor die Daten vollstaendig sind";
    case 4:
      return "dritte FE-Liste: Datei zu Ende, bevor die Daten vollstaendig sind";
    case -1:
      return "Steuerdatei: weder als .fms noch als .oma zu oeffnen";
    case -2:
      return "erste oder zweite FE-Liste oder Matrixdatei: kein Dateiname bildbar";
    case -3:
      return "dritte FE-Liste: kein Dateiname bildbar";
    case -4:
      return "erste FE-Liste nicht zu oeffnen oder Matrixdatei nicht anzulegen";
    case -6:
      return "Jobname leer oder mit Verzeichnistrenner am Ende (Eingabe)";
    case -7:
      return "Jobname leer oder mit Verzeichnistrenner am Ende (Argument)";
    case -9:
      return "zweite FE-Liste nicht zu oeffnen";
    case -16:
      return "dritte FE-Liste nicht zu oeffnen";
    case -81:
      return "MBS-Datei nicht anzulegen";
    case 100:
      return "Optimierung fehlgeschlagen: der erste Durchgang hat keine brauchbare Loesung";
    case -100:
      return "Optimierung nicht startbar: keine Koerper, oder das lineare Programm ueber den "
             "Grenzen";
    default:
      break;
  }
  if (return_code > 10) return "Zu viele Koerper oder Frequenzen";
  return "Rueckkehrcode " + std::to_string(return_code);
}

// Without a message of its own, an optimization failure is told apart by status -10 alone. Another
// stage is described by its numbers: input with status 5 and unit 7 gives "the input stage failed
// with status 5 on unit 7".
std::string failure_message(const RunFailure& f) {
  if (!f.message.empty()) return f.message;
  if (f.stage == "optimization")
    return f.status == -10 ? "the optimization cannot start: the job has no bodies, or its "
                             "linear program is out of the limits (200 variables, 720 rows)"
                           : "the optimization failed: its first pass has no usable solution";
  return "the " + f.stage + " stage failed with status " + std::to_string(f.status) + " on unit " +
         std::to_string(f.unit);
}

json failure_result(const RunFailure& failure, const std::string& job, int return_code,
                    const SolverCounts& solver) {
  json j = header(job, return_code, false);
  json earlier = json::array();
  for (const std::string& name : failure.earlier_files) earlier.push_back(to_utf8(name));
  // For file, line and reason, the struct's markers for "none" (an empty string, a line of 0)
  // become null.
  j["failure"] = {{"stage", failure.stage},
                  {"status", failure.status},
                  {"unit", failure.unit},
                  {"text", failure_text(return_code)},
                  {"message", to_utf8(failure_message(failure))},
                  {"file", failure.file.empty() ? json() : json(to_utf8(failure.file))},
                  {"line", failure.line > 0 ? json(failure.line) : json()},
                  {"reason", failure.reason.empty() ? json() : json(to_utf8(failure.reason))},
                  {"earlier_files", std::move(earlier)}};
  j["solver"] = solver_counts(solver);
  return j;
}

// Letters outside ASCII stay as UTF-8 instead of being escaped, and bytes that are not valid UTF-8
// are replaced, where the default handler would throw.
std::string json_text(const json& result) {
  return result.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace kavir
