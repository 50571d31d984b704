/*
 * Decides whether what a ccx run left on disk can be imported, and explains in an ImportError what
 * to do when it cannot. One check compares the matrix files with the deck's files by presence and
 * time of change; the other settles which mass summary is used, the printed one before the one
 * from a free model's matrices. Both look for a mistake in the deck before they blame ccx, and
 * only then quote the error lines ccx wrote. They share no state beyond the disk and the deck
 * passed in.
 */
#include "ccx/ccx_output.h"

#include <climits>
#include <memory>
#include <set>
#include <string>

#include "ccx/import_error.h"
#include "run/fnme.h"

namespace kavir::ccx {
namespace {

// The lines of ccx's output files that report an error (at most a few), to
// show when ccx did not finish.
std::string ccx_errors(Disk& disk, const std::string& job) {
  std::string out;
  // Counts over both files, so three errors in .sta leave room for two from .dat.
  int shown = 0;
  for (const char* ext : {".sta", ".dat"}) {
    const std::string p = job + ext;
    FileFacts facts;
    if (!disk.facts(p, facts) || !facts.regular) continue;
    const std::unique_ptr<LineReader> in = disk.open_existing(p, nullptr);
    if (!in) continue;
    std::string l;
    while (shown < 5 && in->read_line(l)) {
      // Cut before the search: an *ERROR that starts beyond the first 300 characters is not
      // reported.
      if (l.size() > 300) l.resize(300);
      if (l.find("*ERROR") == std::string::npos) continue;
      while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
      out += "\n  " + p + ": " + l;
      ++shown;
    }
  }
  return out;
}

// The time of the file's last change, for comparing; the earliest of all
// when nothing is at the name.
long long modified(Disk& disk, const std::string& name) {
  FileFacts facts;
  return disk.facts(name, facts) ? facts.modified : LLONG_MIN;
}

}  // namespace

// The matrix files must be there, and newer than the deck: matrices of an
// older deck would be imported as if they were this one's.
void check_ccx_output(Disk& disk, const Deck& deck, const std::string& job,
                      const std::vector<std::string>& outputs) {
  const std::string inp = job + ".inp";
  if (deck.matrix_request.line == 0)
    throw ImportError(inp +
                      " asks for no matrices: add a frequency step that stores them, "
                      "after the other steps:\n*STEP\n*FREQUENCY, SOLVER=MATRIXSTORAGE\n"
                      "*END STEP");
  std::string newest = deck.files.empty() ? inp : deck.files[0];
  long long newest_time = modified(disk, newest);
  for (const auto& f : deck.files) {
    const long long t = modified(disk, f);
    // Strictly later, so among equally new files the first is the one named. With deck files
    // changed at 10 and 20, newest_time ends at 20: an output of 20 passes, one of 19 is refused.
    if (t > newest_time) {
      newest = f;
      newest_time = t;
    }
  }
  for (const auto& f : outputs) {
    FileFacts facts;
    if (!disk.facts(f, facts))
      throw ImportError("ccx did not finish: " + f + " is missing, though " +
                        deck.matrix_request.file + " line " +
                        std::to_string(deck.matrix_request.line) +
                        " asks for the matrices; run ccx -i " + file_part(job) +
                        " and see its messages" + ccx_errors(disk, job));
    if (facts.modified < newest_time)
      throw ImportError(f + " is older than " + newest +
                        ": ccx has not been run since the deck was changed; run ccx -i " +
                        file_part(job) + " again");
  }
}

MassSummary choose_mass_summary(Disk& disk, const Deck& deck, const std::string& job,
                                const std::optional<MassSummary>& free_model, bool& from_matrices) {
  // Cleared first, so a caller's old value does not survive a printed summary or a throw.
  from_matrices = false;
  const std::string dat = job + ".dat";
  const std::string inp = job + ".inp";
  // A set, so several requests for the same elements count as one.
  std::set<std::string> sets;
  for (const auto& r : deck.mass_requests) sets.insert(r.elset);
  if (sets.size() > 1) {
    std::string list;
    for (const auto& r : deck.mass_requests)
      list +=
          "\n  " + r.place.file + " line " + std::to_string(r.place.line) + ": ELSET=" + r.elset;
    throw ImportError(
        "the deck asks for the mass summary of several element sets; keep one "
        "*EL PRINT with EMAS, over every element:" +
        list);
  }
  const std::string want = sets.empty() ? std::string() : *sets.begin();
  std::optional<MassSummary> printed;
  FileFacts facts;
  // A .dat that is not there leaves printed empty and lets the free model step in.
  if (!deck.mass_requests.empty() && disk.facts(dat, facts))
    printed = find_mass_summary(disk, dat, want);
  if (printed) return *printed;
  if (free_model) {
    from_matrices = true;
    return *free_model;
  }
  // Must come before front() below, which needs at least one request.
  if (deck.mass_requests.empty())
    throw ImportError(inp +
                      " asks for no mass summary, and the model is supported (only a free "
                      "model's comes from its matrices); add these lines before the frequency "
                      "step:\n" +
                      std::string(kMassSummaryDeckLines));
  const Deck::MassRequest& r = deck.mass_requests.front();
  const std::string at = r.place.file + " line " + std::to_string(r.place.line);
  if (!r.totals_only)
    throw ImportError("no mass summary in " + dat + ": the *EL PRINT at " + at +
                      " lacks TOTALS=ONLY, without which ccx prints no totals");
  // A mass summary asked for after the frequency step: ccx ends its run
  // with the matrices and never reaches it.
  const CardPlace& f = deck.matrix_request;
  if (f.line > 0 && f.file == r.place.file && f.line < r.place.line)
    throw ImportError("the step that prints the mass summary (" + at +
                      ") comes after the frequency step (*FREQUENCY, SOLVER=MATRIXSTORAGE at " +
                      f.file + " line " + std::to_string(f.line) +
                      "), with which ccx ends its run: put the step with *EL PRINT and EMAS "
                      "first, then the frequency step, and run ccx -i " +
                      file_part(job) + " again");
  throw ImportError("ccx did not finish the step that prints the mass summary: " + dat +
                    " holds none for set " + want + ", though " + at + " asks for it; run ccx -i " +
                    file_part(job) + " and see its messages" + ccx_errors(disk, job));
}

}  // namespace kavir::ccx
