// kavir-ccx on a CalculiX model held in memory: the import reads every file
// through its disk and writes the job there, and comes to the same job as on
// the machine's disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ccx/import_job.h"
#include "ccx_decks.h"
#include "files.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

namespace fs = std::filesystem;

TEST(CcxImportInMemory, TheSameJobAsOnTheMachinesDisk) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  const fs::path dir = temp_dir("in_memory");
  write_deck(dir, "model", {.shape = DeckPlan::Shape::kBracket, .supported = true, .masters = 4});
  std::string log;
  ASSERT_TRUE(run_ccx(dir, "model", &log)) << log;

  // ccx's files in memory under another folder, its output newer than the deck.
  MemoryDisk disk;
  for (const std::string ext : {".inp", ".dat", ".sta", ".sti", ".mas", ".dof"}) {
    disk.files["bracket/model" + ext] = read_file(dir / ("model" + ext));
    disk.modified["bracket/model" + ext] = ext == ".inp" ? 1 : 2;
  }
  ccx::ImportOptions in_memory;
  in_memory.job = "bracket/model";
  in_memory.disk = &disk;
  const ccx::ImportSummary m = ccx::import_job(in_memory);

  ccx::ImportOptions on_disk;
  on_disk.job = (dir / "model").string();
  const ccx::ImportSummary d = ccx::import_job(on_disk);

  EXPECT_EQ(m.deck, "model.inp");
  EXPECT_EQ(m.model_dofs, d.model_dofs);
  ASSERT_EQ(m.reduced_lambda.size(), d.reduced_lambda.size());
  for (Eigen::Index k = 0; k < m.reduced_lambda.size(); ++k)
    EXPECT_NEAR(m.reduced_lambda(k), d.reduced_lambda(k), 1e-12 * d.reduced_lambda(k)) << k;
  // The listings as on the machine's disk, beside the deck in memory.
  for (const char* f : {"model_kavir_m.lis", "model_kavir_n.lis", "model_kavir_e.lis"}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(disk.files.count(std::string("bracket/") + f), 1u);
    EXPECT_EQ(disk.files[std::string("bracket/") + f], read_file(dir / f));
  }
  EXPECT_EQ(disk.files.count("bracket/model_kavir.fms"), 1u);
  EXPECT_EQ(disk.files.count("bracket/model_ccx.json"), 1u);
  // Every file opened is one of the model's or of its kavir job.
  for (const std::string& entry : disk.log) {
    if (entry.rfind("open ", 0) == 0) {
      EXPECT_EQ(entry.rfind("open bracket/model", 0), 0u) << entry;
    }
  }
  for (const std::string ext : {".inp", ".dat", ".sti", ".mas", ".dof"})
    EXPECT_NE(std::find(disk.log.begin(), disk.log.end(), "open bracket/model" + ext),
              disk.log.end())
        << ext;
}

}  // namespace
}  // namespace kavir::testing
