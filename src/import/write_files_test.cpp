#include "import/write_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "import/import_error.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kavir::importer {
namespace {

// A job of two listings and its control file in folder d, over an old job.
struct Job {
  MemoryDisk disk;
  std::vector<OutFile> files = {
      {"d/j_m.lis", {"new m"}}, {"d/j_n.lis", {"new n"}}, {"d/j.fms", {"new control"}}};
  int busy = 0;

  explicit Job(bool old_job) {
    if (!old_job) return;
    disk.files["d/j_m.lis"] = "old m\n";
    disk.files["d/j_n.lis"] = "old n\n";
    disk.files["d/j.fms"] = "old control\n";
  }
  // The message of the ImportError, "" when none.
  std::string write() {
    try {
      write_all_or_nothing(disk, files, [this] { ++busy; });
    } catch (const ImportError& e) {
      return e.what();
    }
    return "";
  }
};

TEST(WriteAllOrNothing, TheOldJobEmptiedThenTheListingsThenTheControlFile) {
  Job j(true);
  j.disk.files["d/j_e.lis.kavir-tmp-77"] = "left by a run that died\n";
  j.disk.held.insert("d/j.fms");
  EXPECT_EQ(j.write(), "");
  EXPECT_EQ(j.disk.files.at("d/j_m.lis"), "new m\n");
  EXPECT_EQ(j.disk.files.at("d/j_n.lis"), "new n\n");
  EXPECT_EQ(j.disk.files.at("d/j.fms"), "new control\n");
  // Under the control file's lock, waited for; the old job emptied before any
  // listing is replaced, the control file last.
  EXPECT_EQ(j.disk.locks, std::vector<std::string>{"d/j.fms"});
  EXPECT_EQ(j.busy, 1);
  EXPECT_EQ(j.disk.replaced, (std::vector<std::string>{"rename d/j.fms", "rename d/j_m.lis",
                                                       "rename d/j_n.lis", "rename d/j.fms"}));
  EXPECT_FALSE(j.disk.holds_temporaries());
}

TEST(WriteAllOrNothing, AFirstImportHasNoJobToLockOrEmpty) {
  Job j(false);
  EXPECT_EQ(j.write(), "");
  EXPECT_TRUE(j.disk.locks.empty());
  EXPECT_EQ(j.disk.replaced,
            (std::vector<std::string>{"rename d/j_m.lis", "rename d/j_n.lis", "rename d/j.fms"}));
  EXPECT_EQ(j.disk.files.at("d/j.fms"), "new control\n");
}

// A file that cannot be written: the old job stays whole, no temporary is
// left. A file that cannot be put in place: the job is left without a
// control file's content (no job, never a mix of old and new).
TEST(WriteAllOrNothing, FailuresLeaveTheOldJobOrNoJob) {
  struct Case {
    const char* name;
    void (*spoil)(MemoryDisk&);
    const char* message;
    bool old_job_kept;
  };
  const Case cases[] = {
      {"a listing cannot be created", [](MemoryDisk& d) { d.read_only.insert("d/j_n.lis"); },
       "cannot write d/j_n.lis: Permission denied", true},
      {"a listing's lines cannot be written",
       [](MemoryDisk& d) { d.fail_write.insert("d/j_n.lis"); },
       "cannot write d/j_n.lis: No space left on device", true},
      {"the control file cannot be flushed", [](MemoryDisk& d) { d.fail_flush.insert("d/j.fms"); },
       "cannot replace d/j.fms: Input/output error", true},
      {"a listing cannot be renamed", [](MemoryDisk& d) { d.fail_rename.insert("d/j_n.lis"); },
       "cannot replace d/j_n.lis: Device or resource busy (the job's control file is left empty",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job j(true);
    c.spoil(j.disk);
    const std::string msg = j.write();
    EXPECT_EQ(msg.rfind(c.message, 0), 0u) << msg;
    EXPECT_FALSE(j.disk.holds_temporaries());
    if (c.old_job_kept) {
      EXPECT_TRUE(j.disk.replaced.empty());
      EXPECT_EQ(j.disk.files.at("d/j_m.lis"), "old m\n");
      EXPECT_EQ(j.disk.files.at("d/j.fms"), "old control\n");
    } else {
      EXPECT_EQ(j.disk.files.at("d/j.fms"), "");
    }
  }
}

#ifndef _WIN32
// On the real disk: a link put at a temporary name is not written through
// (the file it points to stays), and a link at a listing stays a link to the
// new listing, as kavir keeps links.
TEST(WriteAllOrNothing, LinksOnTheRealDisk) {
  namespace fs = std::filesystem;
  const fs::path dir = kavir::testing::temp_dir("write_files_links");
  kavir::testing::write_file(dir / "precious.txt", "keep me\n");
  fs::create_symlink(dir / "precious.txt",
                     dir / ("j_m.lis" + std::string(kTemporaryMark) + std::to_string(::getpid())));
  kavir::testing::write_file(dir / "elsewhere_n.lis", "old n\n");
  fs::create_symlink(dir / "elsewhere_n.lis", dir / "j_n.lis");
  RealDisk disk;
  const std::vector<OutFile> files = {
      {dir / "j_m.lis", {"new m"}}, {dir / "j_n.lis", {"new n"}}, {dir / "j.fms", {"control"}}};
  write_all_or_nothing(disk, files, [] {});
  EXPECT_EQ(kavir::testing::read_file(dir / "precious.txt"), "keep me\n");
  EXPECT_EQ(kavir::testing::read_file(dir / "j_m.lis"), "new m\n");
  EXPECT_TRUE(fs::is_symlink(dir / "j_n.lis"));
  EXPECT_EQ(kavir::testing::read_file(dir / "elsewhere_n.lis"), "new n\n");
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(kTemporaryMark), std::string::npos) << e.path();
}
#endif

}  // namespace
}  // namespace kavir::importer
