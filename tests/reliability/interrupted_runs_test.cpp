// Runs of a 50-body job that are killed, and runs of one job that overlap.
// A file of the job is always either the complete one of the earlier run or
// the complete one of the new run, never cut short; the listing, JOB.json
// and JOB.err that are there belong to one run; and the next run removes
// what a killed run left under temporary names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "genjob.h"
#include "job_run.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

using Files = std::map<std::string, std::string>;

// The files the run writes (the matrix file is named after the first listing).
const char* const kOutputs[] = {"job.lst", "job.err", "job.json", "job.html",
                                "job.dat", "job.vpr", "job.mdl",  "job_m._c_"};

// The 50-body job with the control record of the earlier run (MINMASS 1) or
// of the new one (MINMASS 2): the same listings, other bodies.
void make_job(const fs::path& dir, bool newer) {
  genjob::JobPlan plan{.name = "job", .nmass = 50, .neig = 4, .seed = 5, .nstep = 4};
  plan.minmass = newer ? 2.0 : 1.0;
  std::string error;
  ASSERT_TRUE(genjob::generate_job(plan, dir.string(), &error)) << error;
  fs::remove(dir / "job.truth");
}

Files snapshot(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

void restore(const fs::path& dir, const Files& files) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
}

// Which run a file is from: the earlier, the new one, both (the same bytes),
// or neither (a file cut short or mixed: never allowed).
enum class From { kAbsent, kEarlier, kNew, kBoth, kNeither };

From from(const Files& now, const Files& earlier, const Files& newer, const std::string& name) {
  const auto it = now.find(name);
  if (it == now.end()) return From::kAbsent;
  const bool e = earlier.count(name) && earlier.at(name) == it->second;
  const bool n = newer.count(name) && newer.at(name) == it->second;
  return e && n ? From::kBoth : e ? From::kEarlier : n ? From::kNew : From::kNeither;
}

// What every moment of a run must leave: every file complete, of one run or
// the other; the listing never missing; the return-code file and the result
// file, where they are, of the listing's run.
void expect_consistent(const fs::path& dir, const Files& earlier, const Files& newer,
                       const std::string& moment) {
  SCOPED_TRACE(moment);
  const Files now = snapshot(dir);
  std::map<std::string, From> of;
  for (const char* name : kOutputs) {
    of[name] = from(now, earlier, newer, name);
    EXPECT_NE(of[name], From::kNeither) << name << " is neither run's";
  }
  EXPECT_NE(of["job.lst"], From::kAbsent);
  const auto same_run = [](From a, From b) {
    return !((a == From::kEarlier && b == From::kNew) || (a == From::kNew && b == From::kEarlier));
  };
  for (const char* result : {"job.json", "job.html", "job.err"})
    EXPECT_TRUE(same_run(of[result], of["job.lst"])) << result << " beside the listing";
  // A return-code file that is there closes a run: every file is that run's.
  if (of["job.err"] != From::kAbsent) {
    for (const char* a : kOutputs)
      for (const char* b : kOutputs) {
        EXPECT_TRUE(same_run(of[a], of[b])) << a << " and " << b;
      }
  }
}

bool holds_temporaries(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".kavir-tmp-") != std::string::npos) return true;
  return false;
}

// A disk that counts every step that changes a file (create, each line
// written, finish, the rename of close, discard, remove) and kills its own
// process at step `at`; with `at` 0 it only counts, noting what each step is.
class KillingDisk : public Disk {
 public:
  KillingDisk(Disk& disk, long at) : d_(disk), at_(at) {}
  std::vector<std::string> steps;

  void step(const std::string& what) {
    if (at_ == 0) steps.push_back(what);
    if (++count_ == at_) ::kill(::getpid(), SIGKILL);
  }
  std::unique_ptr<LineReader> open_existing(const std::string& name, std::string* error,
                                            size_t max_line = 0) override {
    return d_.open_existing(name, error, max_line);
  }
  bool facts(const std::string& name, FileFacts& out) override { return d_.facts(name, out); }
  bool holds_file(const std::string& name) override { return d_.holds_file(name); }
  std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) override;
  bool remove(const std::string& name, std::string* error) override {
    step("remove " + name);
    return d_.remove(name, error);
  }
  void remove_stale_temporaries(const std::string& directory) override {
    d_.remove_stale_temporaries(directory);
  }
  std::unique_ptr<HeldLock> lock(const std::string& name, const std::function<void()>& busy,
                                 std::string* error) override {
    return d_.lock(name, busy, error);
  }

 private:
  Disk& d_;
  long at_, count_ = 0;
};

class KillingWriter : public LineWriter {
 public:
  KillingWriter(KillingDisk& d, std::unique_ptr<LineWriter> w, std::string name)
      : d_(d), w_(std::move(w)), name_(std::move(name)) {}
  void write_line(std::string_view line) override {
    d_.step("write " + name_);
    w_->write_line(line);
  }
  bool finish(std::string* error) override {
    d_.step("finish " + name_);
    return w_->finish(error);
  }
  bool close(std::string* error) override {
    d_.step("close " + name_);
    return w_->close(error);
  }
  void discard() override {
    d_.step("discard " + name_);
    w_->discard();
  }

 private:
  KillingDisk& d_;
  std::unique_ptr<LineWriter> w_;
  std::string name_;
};

std::unique_ptr<LineWriter> KillingDisk::create(const std::string& name, std::string* error) {
  step("create " + name);
  auto w = d_.create(name, error);
  return w ? std::make_unique<KillingWriter>(*this, std::move(w), name) : nullptr;
}

// One whole run of dir/job on the real disk through a killing disk.
void run_job(const fs::path& dir, KillingDisk& disk) {
  MemoryConsole console;
  FixedClock clock;
  clock.value = DateTime{2026, 1, 2, 3, 4, 5};
  std::vector<std::string> args = {(dir / "job").string()};
  Platform p{disk, console, clock, args};
  GlpkSolver solver;
  KAVIR(p, solver);
}

// The new run killed at every step that is not a line written, and at every
// 400th line: each time the files are consistent, and the next run removes
// the temporary files and ends with the complete files of the new run.
TEST(InterruptedRuns, KilledAtEachStepLeavesOneRunsCompleteFiles) {
  // Both runs in the one directory, whose name is in the files.
  TempDir dir;
  make_job(dir.path, true);
  RealDisk real;
  KillingDisk counting(real, 0);
  run_job(dir.path, counting);
  const Files newer = snapshot(dir.path);
  make_job(dir.path, false);
  {
    KillingDisk plain(real, -1);
    run_job(dir.path, plain);
  }
  const Files earlier = snapshot(dir.path);
  for (const char* name : kOutputs) ASSERT_TRUE(earlier.count(name)) << name;
  ASSERT_TRUE(earlier.at("job.lst") != newer.at("job.lst"));
  // The earlier run's files with the new run's input.
  make_job(dir.path, true);
  const Files start = snapshot(dir.path);

  std::vector<long> moments;
  long writes = 0;
  for (size_t k = 0; k < counting.steps.size(); ++k) {
    const bool write = counting.steps[k].rfind("write ", 0) == 0;
    if (!write || ++writes % 400 == 1) moments.push_back(static_cast<long>(k) + 1);
  }
  ASSERT_GT(moments.size(), 40u);
  for (long at : moments) {
    const std::string moment =
        "killed at step " + std::to_string(at) + ": " + counting.steps[static_cast<size_t>(at - 1)];
    restore(dir.path, start);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillingDisk killing(real, at);
      run_job(dir.path, killing);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << moment;
    expect_consistent(dir.path, earlier, newer, moment);
    // The next run cleans up and completes.
    KillingDisk plain(real, -1);
    run_job(dir.path, plain);
    EXPECT_FALSE(holds_temporaries(dir.path)) << moment;
    for (const char* name : kOutputs)
      EXPECT_TRUE(read_file(dir.path / name) == newer.at(name)) << name << ", " << moment;
  }
}

// The built program, killed at a spread of moments from its start to beyond
// its end, by the system (SIGKILL), as a user or a power cut would.
TEST(InterruptedRuns, ProgramKilledAtASpreadOfMoments) {
  TempDir dir;
  const std::string exe = std::string("SOURCE_DATE_EPOCH=0 exec ") + KAVIR_EXE + " job";
  make_job(dir.path, true);
  ASSERT_EQ(std::system(("cd '" + dir.path.string() + "' && " + exe).c_str()), 0);
  const Files newer = snapshot(dir.path);
  make_job(dir.path, false);
  ASSERT_EQ(std::system(("cd '" + dir.path.string() + "' && " + exe).c_str()), 0);
  const Files earlier = snapshot(dir.path);
  make_job(dir.path, true);
  const Files start = snapshot(dir.path);
  for (int ms = 0; ms <= 80; ms += 4) {
    const std::string moment = "killed after " + std::to_string(ms) + " ms";
    restore(dir.path, start);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(dir.path.c_str()) != 0) ::_exit(127);
      ::setenv("SOURCE_DATE_EPOCH", "0", 1);
      ::execl(KAVIR_EXE, KAVIR_EXE, "job", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    expect_consistent(dir.path, earlier, newer, moment);
    ASSERT_EQ(std::system(("cd '" + dir.path.string() + "' && " + exe + " 2>/dev/null").c_str()),
              0);
    EXPECT_FALSE(holds_temporaries(dir.path)) << moment;
    for (const char* name : kOutputs)
      EXPECT_TRUE(read_file(dir.path / name) == newer.at(name)) << name << ", " << moment;
  }
}

// Two runs of one job started while a third holds its lock: both wait (and
// say so), then run one after the other, so that every file is complete and
// all are from one of them. The runs differ in their clock (the dates in the
// listing and the MBS files).
TEST(ConcurrentRuns, OneRunOfAJobAtATime) {
  TempDir dir;
  make_job(dir.path, false);
  const auto command = [](const fs::path& d, int epoch, const std::string& err) {
    return "cd '" + d.string() + "' && SOURCE_DATE_EPOCH=" + std::to_string(epoch) + " " +
           KAVIR_EXE + " job 2>'" + err + "'";
  };
  const int kEpoch[2] = {0, 400 * 86400};
  ASSERT_EQ(std::system(command(dir.path, kEpoch[0], "/dev/null").c_str()), 0);
  const Files one = snapshot(dir.path);
  ASSERT_EQ(std::system(command(dir.path, kEpoch[1], "/dev/null").c_str()), 0);
  const Files other = snapshot(dir.path);
  ASSERT_TRUE(one.at("job.lst") != other.at("job.lst"));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int fd = ::open((dir.path / "job.fms").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::vector<std::thread> runs;
    const std::string err[2] = {dir.path.string() + ".0.stderr", dir.path.string() + ".1.stderr"};
    for (int r = 0; r < 2; ++r)
      runs.emplace_back([&, r] {
        if (std::system(command(dir.path, kEpoch[r], err[r]).c_str()) != 0) ADD_FAILURE();
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(fd);
    for (auto& t : runs) t.join();
    for (const std::string& e : err) {
      EXPECT_NE(read_file(e).find("kavir: job: waiting for the other run of the job to end"),
                std::string::npos)
          << read_file(e);
      fs::remove(e);
    }
    const Files now = snapshot(dir.path);
    const bool first = now.at("job.lst") == one.at("job.lst");
    for (const char* name : kOutputs) {
      ASSERT_TRUE(now.count(name)) << name;
      EXPECT_TRUE(now.at(name) == (first ? one.at(name) : other.at(name))) << name;
    }
    EXPECT_FALSE(holds_temporaries(dir.path));
  }
}

// A run waits while anyone holds the job's lock, also a shared one: its
// first attempt must already ask for the lock alone.
TEST(ConcurrentRuns, ARunWaitsForASharedLockToo) {
  TempDir dir;
  make_job(dir.path, false);
  const int fd = ::open((dir.path / "job.fms").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  const std::string err = dir.path.string() + ".stderr";
  std::thread run([&] {
    const std::string cmd = "cd '" + dir.path.string() + "' && SOURCE_DATE_EPOCH=0 " + KAVIR_EXE +
                            " job 2>'" + err + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Still waiting: no listing yet.
  EXPECT_FALSE(fs::exists(dir.path / "job.lst"));
  ::close(fd);
  run.join();
  EXPECT_NE(read_file(err).find("kavir: job: waiting for the other run of the job to end"),
            std::string::npos)
      << read_file(err);
  EXPECT_TRUE(fs::exists(dir.path / "job.lst"));
  fs::remove(err);
}

}  // namespace
}  // namespace kavir::testing
