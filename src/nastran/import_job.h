// kavir-nastran's whole work on one model: read the matrices of a punch
// file and the grids of the bulk data, condense the a-set onto the masters,
// solve the masters' eigenproblem, write the three FE listings and the
// control file, and describe what was done.
#pragma once

#include <string>
#include <vector>

#include "import/choice_summary.h"
#include "import/job_files.h"
#include "import/job_summary.h"
#include "import/rigid_decision.h"
#include "nastran/aset_model.h"
#include "run/platform.h"

namespace kavir::nastran {

struct ImportOptions {
  std::string punch;  // the DMIG matrices
  // The grids: the bulk data files; none for the punch file itself (an
  // external superelement's punch holds its grids).
  std::vector<std::string> bulk;
  // The kavir job's base name (no directory): its files lie beside the punch
  // file. Empty: PUNCH_kavir (PUNCH the punch file's base name). Never the
  // base name of the punch or a bulk data file (the Nastran job's name).
  std::string name;
  MatrixNames matrices;         // --matrices K,M
  bool matrices_given = false;  // --matrices was given: no others are looked for
  bool renumber = false;        // --renumber: the job's nodes 1..N whatever the grid ids
  std::string masters;          // --masters list, empty for every grid of the a-set
  std::string mass_summary;     // --mass-summary FILE, empty for none
  importer::RunOptions run;
  Disk* disk = nullptr;    // where the files are read and written (the machine's disk when null)
  int dense_limit = 3000;  // the a-set's eigenvalues by a dense solve up to this order
  // What the user said of the supports (--free, --supported).
  importer::Support support = importer::Support::kFromData;
};

struct ImportSummary : importer::JobSummary {
  std::string punch;  // file names as given
  std::vector<std::string> bulk;
  MatrixNames matrices;
  int super = 0;                // their BEGIN SUPER section, 0 for the main bulk data
  bool matrices_found = false;  // taken as the punch's only superelement pair
  int output_lines = 0;         // lines of result output in the punch file, passed over
  int aset_grids = 0;
  std::vector<int> masters;                     // grid ids
  std::vector<Eigen::Vector3d> positions;       // basic
  std::string mass_source;                      // "matrices" or "file"
  std::string json;                             // the summary's file
  std::optional<importer::BuiltMasters> built;  // masters chosen (--masters auto)
};

// Throws ImportError on any fault; nothing is written then.
ImportSummary import_job(const ImportOptions& opt);

// The summary for the engineer, as lines, and as a JSON document.
std::vector<std::string> summary_lines(const ImportSummary& s);
std::string summary_json(const ImportSummary& s);

}  // namespace kavir::nastran
