// The machine's disk in a temporary folder: what it refuses and why, a disk
// that is full, and the lines it reads from files written elsewhere.
#include "run/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "files.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::vector<std::string> lines_read(RealDisk& disk, const std::string& name) {
  std::string why;
  auto in = disk.open_existing(name, &why);
  EXPECT_NE(in, nullptr) << why;
  std::vector<std::string> out;
  if (!in) return out;
  for (std::string l; in->read_line(l);) out.push_back(l);
  return out;
}

TEST(RealDisk, RefusesWithTheReason) {
  TempDir d;
  fs::create_directory(d.path / "beam.dat");
  write_file(d / "beam.fms", "x\n");
  RealDisk disk;
  struct Case {
    const char* title;
    bool create;  // else open for reading
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {"a directory where the file should be", true, d / "beam.dat", "is a directory"},
      {"a directory that does not exist", true, d / "missing/beam.lst",
       "No such file or directory"},
      {"the same, named with backslashes", true, d / "missing\\beam.lst",
       "No such file or directory"},
      {"reading a directory", false, d / "beam.dat", "not a regular file"},
      {"reading a device", false, "/dev/full", "not a regular file"},
      {"reading a file that does not exist", false, d / "beam.oma", "No such file or directory"},
      {"reading in a directory that does not exist", false, d / "missing/beam.fms",
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string why;
    if (c.create)
      EXPECT_EQ(disk.create(c.name, &why), nullptr);
    else
      EXPECT_EQ(disk.open_existing(c.name, &why), nullptr);
    EXPECT_EQ(why, c.reason);
  }
  // Nothing was made on the way.
  EXPECT_FALSE(fs::exists(d.path / "missing"));
  EXPECT_TRUE(fs::is_directory(d.path / "beam.dat"));
}

// A full disk accepts the file and fails the writing: the failure comes at
// the latest when the file is closed, with the reason, however little or much
// was written.
TEST(RealDisk, FullDiskFailsTheClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RealDisk disk;
  for (size_t lines : {size_t{1}, size_t{5000}}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    std::string why;
    auto out = disk.create("/dev/full", &why);
    ASSERT_NE(out, nullptr) << why;
    for (size_t i = 0; i < lines; ++i) out->write_line(" 1.0 2.0 3.0 4.0 5.0 6.0");
    why.clear();
    EXPECT_FALSE(out->close(&why));
    EXPECT_EQ(why, "No space left on device");
  }
}

// Files written by another program: CR LF line ends and a last line without
// a line end read like the program's own lines.
TEST(RealDisk, ReadsLinesWithoutTheirLineEnds) {
  TempDir d;
  RealDisk disk;
  struct Case {
    const char* title;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR LF, empty lines kept", "a\r\n\r\n  \r\nb\r\n", {"a", "", "  ", "b"}},
      {"last line without a line end", "a\nlast", {"a", "last"}},
      {"last line without a line end after CR LF", "a\r\nlast", {"a", "last"}},
      {"a CR inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"one empty line", "\n", {""}},
      {"an empty file", "", {}},
      // Lines longer than the reader's block, and a CR LF split between two
      // blocks (the block is 65536 bytes).
      {"a line over two blocks", std::string(70000, 'x') + "\nb\n", {std::string(70000, 'x'), "b"}},
      {"CR LF across a block end",
       std::string(65535, 'y') + "\r\nb",
       {std::string(65535, 'y'), "b"}},
      {"LF as the block's last byte",
       std::string(65535, 'z') + "\n\nc",
       {std::string(65535, 'z'), "", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    write_file(d / "in.lis", c.bytes);
    EXPECT_EQ(lines_read(disk, d / "in.lis"), c.lines);
  }
}

// A reader with a bound on the line stops at the first longer line and says
// so, on both disks; a line of the bound itself is read, also one that spans
// two of the real reader's blocks.
TEST(Disks, StopAtTheFirstLineLongerThanTheBound) {
  TempDir d;
  RealDisk real;
  MemoryDisk memory;
  struct Case {
    const char* title;
    std::string bytes;
    size_t max_line;
    std::vector<std::string> lines;  // read before the reader stops
    std::string error;
  };
  const std::string over = "a line longer than 66000 characters";
  const Case cases[] = {
      {"no bound", std::string(70000, 'x') + "\nb\n", 0, {std::string(70000, 'x'), "b"}, ""},
      {"a line of the bound itself", "abc\r\nd\n", 3, {"abc", "d"}, ""},
      {"one more than the bound", "ab\nabcd\ne\n", 3, {"ab"}, "a line longer than 3 characters"},
      {"a long last line without its end",
       "ab\nabcd",
       3,
       {"ab"},
       "a line longer than 3 characters"},
      {"over two blocks, within the bound",
       std::string(70000, 'x') + "\nb",
       70000,
       {std::string(70000, 'x'), "b"},
       ""},
      {"over two blocks, beyond the bound",
       "a\n" + std::string(70000, 'x') + "\nb",
       66000,
       {"a"},
       over},
      // A line of the bound whose CR is the last byte of the first block
      // (65536 bytes) and its LF the first of the next: the CR is no part of
      // the line, which is not too long.
      {"a line of the bound, its CR LF across the block end",
       std::string(65535, 'y') + "\r\nb\n",
       65535,
       {std::string(65535, 'y'), "b"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    write_file(d / "in.lis", c.bytes);
    memory.files["in.lis"] = c.bytes;
    for (Disk* disk : {static_cast<Disk*>(&real), static_cast<Disk*>(&memory)}) {
      const std::string name = disk == &real ? d / "in.lis" : "in.lis";
      std::string why;
      auto in = disk->open_existing(name, &why, c.max_line);
      ASSERT_NE(in, nullptr) << why;
      std::vector<std::string> got;
      for (std::string l; in->read_line(l);) got.push_back(l);
      EXPECT_EQ(got, c.lines);
      EXPECT_EQ(in->error(), c.error);
      std::string l;
      EXPECT_FALSE(in->read_line(l)) << "a reader that stopped stays stopped";
    }
  }
}

// A last line without its line end (a file cut off while it was written) is
// told from a whole one on both disks, also when the block ends right there.
TEST(Disks, TellALastLineWithoutItsEnd) {
  TempDir d;
  RealDisk real;
  MemoryDisk memory;
  struct Case {
    const char* title;
    std::string bytes;
    std::vector<bool> ended;  // per line read
  };
  const Case cases[] = {
      {"LF", "a\nb\n", {true, true}},
      {"CR LF", "a\r\nb\r\n", {true, true}},
      {"cut after LF lines", "a\nb", {true, false}},
      {"cut after CR LF lines", "a\r\nb\r", {true, false}},
      {"cut at a block's end", std::string(65536, 'x'), {false}},
      {"ended at a block's end", std::string(65535, 'x') + "\n", {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    write_file(d / "in.lis", c.bytes);
    memory.files["in.lis"] = c.bytes;
    for (Disk* disk : {static_cast<Disk*>(&real), static_cast<Disk*>(&memory)}) {
      auto in = disk->open_existing(disk == &real ? d / "in.lis" : "in.lis", nullptr);
      ASSERT_NE(in, nullptr);
      std::vector<bool> got;
      for (std::string l; in->read_line(l);) got.push_back(in->line_ended());
      EXPECT_EQ(got, c.ended);
    }
  }
}

// What the disk knows of a name without reading it: absent, a directory, a
// regular file with its size, and one file behind two names.
TEST(RealDisk, TellsTheFactsOfAName) {
  TempDir d;
  RealDisk disk;
  FileFacts f;
  EXPECT_FALSE(disk.facts(d / "none", f));
  fs::create_directory(fs::path(d / "sub"));
  ASSERT_TRUE(disk.facts(d / "sub", f));
  EXPECT_FALSE(f.regular);
  write_file(d / "a.dat", "12345\n");
  ASSERT_TRUE(disk.facts(d / "a.dat", f));
  EXPECT_TRUE(f.regular);
  EXPECT_EQ(f.size, 6u);
  EXPECT_FALSE(f.identity.empty());
  std::error_code ec;
  fs::create_symlink("a.dat", fs::path(d / "b.dat"), ec);
  if (!ec) {
    FileFacts g;
    ASSERT_TRUE(disk.facts(d / "b.dat", g));
    EXPECT_EQ(g.identity, f.identity);
    EXPECT_EQ(g.modified, f.modified);
  }
  write_file(d / "c.dat", "1\n");
  fs::last_write_time(fs::path(d / "c.dat"),
                      fs::last_write_time(fs::path(d / "a.dat")) + std::chrono::seconds(5));
  FileFacts c;
  ASSERT_TRUE(disk.facts(d / "c.dat", c));
  EXPECT_NE(c.identity, f.identity);
  EXPECT_GT(c.modified, f.modified);
}

// What is written is read back; lines end with LF only; a second create
// replaces the file; a name with backslashes is the same file.
TEST(RealDisk, WritesReplacesAndReadsBack) {
  TempDir d;
  RealDisk disk;
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{" 1", "", "Rueckkehrcode \xFC", "last"},
        std::vector<std::string>{" 2"}}) {
    std::string why;
    auto out = disk.create(d.path.string() + "\\job.err", &why);
    ASSERT_NE(out, nullptr) << why;
    std::string want;
    for (const std::string& l : lines) {
      out->write_line(l);
      want += l + "\n";
    }
    EXPECT_TRUE(out->close(&why)) << why;
    EXPECT_EQ(read_file(d / "job.err"), want);
    EXPECT_EQ(lines_read(disk, d / "job.err"), lines);
  }
}

}  // namespace
}  // namespace kavir

namespace kavir {
namespace {

// A file replaced while locked: the new file goes into place locked
// (LineWriter::lock_new), so that a run waiting on the old file, or one
// that opens the name only now, waits for the replacing run to end and then
// holds the lock of the file at the name, never that of the old one.
TEST(RealDisk, ALockFollowsTheFileAtTheName) {
  TempDir d;
  write_file(d / "job.fms", "old\n");
  RealDisk disk;
  const std::string name = d / "job.fms";
  std::string why;
  auto first = disk.lock(name, nullptr, &why);
  ASSERT_NE(first, nullptr) << why;

  std::atomic<int> waited{0};
  std::atomic<bool> locked{false};
  std::unique_ptr<HeldLock> second;
  std::thread t([&] {
    second = disk.lock(
        name, [&] { ++waited; }, nullptr);
    locked = true;
  });
  // The second lock must wait for the first; should it be taken at once
  // (a lock that does not exclude), the test fails instead of waiting on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waited == 0 && !locked && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (waited == 0) {
    first.reset();  // lets a lock still waiting go on, so that the thread ends
    t.join();
    FAIL() << "the second lock did not wait for the first";
  }

  auto w = disk.create(name, &why);
  ASSERT_NE(w, nullptr) << why;
  w->write_line("new");
  auto placed = w->lock_new(&why);
  ASSERT_NE(placed, nullptr) << why;
  ASSERT_TRUE(w->close(&why)) << why;
  // The old file's lock goes; the waiting run finds the file replaced and
  // waits on the new one.
  first.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(locked);
  placed.reset();
  t.join();
  EXPECT_TRUE(locked);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(waited, 1) << "one note of the wait, however many files it waited on";
  EXPECT_EQ(read_file(d / "job.fms"), "new\n");
}

}  // namespace
}  // namespace kavir
