#include "ccx/job_path.h"

#include <gtest/gtest.h>

namespace kavir::ccx {
namespace {

// The folder as the messages name it: without the closing separator, a root
// kept whole.
TEST(JobPath, FolderAndBaseName) {
  struct Case {
    const char* job;
    const char* folder;
    const char* base;
  };
  const Case cases[] = {
      {"model", "", "model"},
      {"runs/model", "runs", "model"},
      {"my runs/model.v2", "my runs", "model.v2"},
      {"runs//model", "runs", "model"},
      {"/model", "/", "model"},
      {"../model", "..", "model"},
      {"runs\\model", "runs", "model"},
      {"C:\\model", "C:\\", "model"},
      {"C:\\runs\\model", "C:\\runs", "model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    EXPECT_EQ(job_folder(c.job), c.folder);
    EXPECT_EQ(job_base(c.job), c.base);
  }
}

}  // namespace
}  // namespace kavir::ccx
