#include "ccx/ccx_output.h"

#include <fstream>
#include <set>
#include <string>

#include "ccx/import_error.h"
#include "import/job_name.h"

namespace kavir::ccx {

using importer::with_ext;
namespace {

// The lines of ccx's output files that report an error (at most a few), to
// show when ccx did not finish.
std::string ccx_errors(const std::filesystem::path& job) {
  std::string out;
  int shown = 0;
  for (const char* ext : {".sta", ".dat"}) {
    const auto p = with_ext(job, ext);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) continue;
    std::ifstream in(p, std::ios::binary);
    std::string l;
    while (shown < 5 && std::getline(in, l)) {
      if (l.size() > 300) l.resize(300);
      if (l.find("*ERROR") == std::string::npos) continue;
      while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
      out += "\n  " + p.string() + ": " + l;
      ++shown;
    }
  }
  return out;
}

std::filesystem::file_time_type mtime(const std::filesystem::path& p) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(p, ec);
  return ec ? std::filesystem::file_time_type::min() : t;
}

// The matrix files must be there, and newer than the deck: matrices of an
// older deck would be imported as if they were this one's.
}  // namespace

void check_ccx_output(const Deck& deck, const std::filesystem::path& job,
                      const std::vector<std::filesystem::path>& outputs) {
  const std::string inp = with_ext(job, ".inp").string();
  if (deck.matrix_request.line == 0)
    throw ImportError(inp +
                      " asks for no matrices: add a frequency step that stores them, "
                      "after the other steps:\n*STEP\n*FREQUENCY, SOLVER=MATRIXSTORAGE\n"
                      "*END STEP");
  std::filesystem::path newest = deck.files.empty() ? with_ext(job, ".inp") : deck.files[0];
  for (const auto& f : deck.files)
    if (mtime(f) > mtime(newest)) newest = f;
  for (const auto& f : outputs) {
    std::error_code ec;
    if (!std::filesystem::exists(f, ec))
      throw ImportError("ccx did not finish: " + f.string() + " is missing, though " +
                        deck.matrix_request.file + " line " +
                        std::to_string(deck.matrix_request.line) +
                        " asks for the matrices; run ccx -i " + job.filename().string() +
                        " and see its messages" + ccx_errors(job));
    if (mtime(f) < mtime(newest))
      throw ImportError(f.string() + " is older than " + newest.string() +
                        ": ccx has not been run since the deck was changed; run ccx -i " +
                        job.filename().string() + " again");
  }
}

MassSummary choose_mass_summary(const Deck& deck, const std::filesystem::path& job,
                                const std::optional<MassSummary>& free_model, bool& from_matrices) {
  from_matrices = false;
  const auto dat = with_ext(job, ".dat");
  const std::string inp = with_ext(job, ".inp").string();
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
  std::error_code ec;
  if (!deck.mass_requests.empty() && std::filesystem::exists(dat, ec))
    printed = find_mass_summary(dat, want);
  if (printed) return *printed;
  if (free_model) {
    from_matrices = true;
    return *free_model;
  }
  if (deck.mass_requests.empty())
    throw ImportError(inp +
                      " asks for no mass summary, and the model is supported (only a free "
                      "model's comes from its matrices); add these lines before the frequency "
                      "step:\n" +
                      std::string(kMassSummaryDeckLines));
  const Deck::MassRequest& r = deck.mass_requests.front();
  const std::string at = r.place.file + " line " + std::to_string(r.place.line);
  if (!r.totals_only)
    throw ImportError("no mass summary in " + dat.string() + ": the *EL PRINT at " + at +
                      " lacks TOTALS=ONLY, without which ccx prints no totals");
  throw ImportError("ccx did not finish the step that prints the mass summary: " + dat.string() +
                    " holds none for set " + want + ", though " + at + " asks for it; run ccx -i " +
                    job.filename().string() + " and see its messages" + ccx_errors(job));
}

}  // namespace kavir::ccx
