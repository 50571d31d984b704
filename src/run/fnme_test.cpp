#include "run/fnme.h"

#include <gtest/gtest.h>

namespace kavir {
namespace {

struct FnmeCase {
  const char* dir;
  const char* file;
  const char* ext;
  int result;
  const char* file_after;
  const char* dir_after;
};

TEST(Fnme, BuildsDirectoryNameAndExtension) {
  const FnmeCase cases[] = {
      {"", "job", "lst", 0, "job.lst", ""},
      {"", "job.fms", "lst", 0, "job.lst", ""},
      {"", "my.job.x", "lst", 0, "my.lst", ""},
      {"", "job.abcd", "lst", 0, "job.lst", ""},
      {"C:\\work\\jobs\\", "beam", "lst", 0, "C:\\work\\jobs\\beam.lst", "C:\\work\\jobs\\"},
      {"D:\\x\\", "other\\dir\\model.lis", "lis", 0, "D:\\x\\model.lis", "D:\\x\\"},
      {"C:\\w\\", "sub\\list1", "lis", 0, "C:\\w\\list1.lis", "C:\\w\\"},
      {"C:\\w.d\\", "list1", "lis", 0, "C:\\w.d\\list1.lis", "C:\\w.d\\"},  // dots in DIRNAME
      {"../jobs/", "beam", "lst", 0, "../jobs/beam.lst", "../jobs/"},
      {"", "a/b/beam.x", "_c_", 0, "beam._c_", ""},  // slash separates on this host
      // The name loses every blank, the directory keeps the blanks inside it.
      {"", " be am ", "err", 0, "beam.err", ""},
      {"run 1/", "be am", "lst", 0, "run 1/beam.lst", "run 1/"},
      {"a b/c d/", "x", "fms", 0, "a b/c d/x.fms", "a b/c d/"},
      {"C:\\my jobs\\", "be am.lis", "dat", 0, "C:\\my jobs\\beam.dat", "C:\\my jobs\\"},
      {"run 1/", "D:\\fe run\\be am.out", "lis", 0, "run 1/beam.lis", "run 1/"},
      {"run 1/", "run 1/beam.lst", "err", 0, "run 1/beam.err", "run 1/"},  // own result
      {"run 1/", "  ", "lst", -1, "  ", "run 1/"},
      {"", "job", "dat   ", 0, "job.dat", ""},
      {"", "job", "ab cd", 0, "job.ab", ""},  // extension ends at its first blank
      {"", "job", "abcd", 0, "job.abc", ""},  // at most three characters
      {"C:\\x\\", "", "lst", -1, "", "C:\\x\\"},
      {"", "   ", "lst", -1, "   ", ""},
      {"", "jobs\\", "lst", -1, "jobs\\", ""},
      {"", "jobs/", "lst", -1, "jobs/", ""},
  };
  for (const auto& c : cases) {
    Text120 dir(c.dir), file(c.file);
    int result = 99;
    FNME(dir, file, c.ext, result);
    EXPECT_EQ(result, c.result) << c.dir << "|" << c.file;
    EXPECT_EQ(file.trimmed(), Text120(c.file_after).trimmed()) << c.dir << "|" << c.file;
    EXPECT_EQ(dir.trimmed(), Text120(c.dir_after).trimmed()) << c.dir << "|" << c.file;
  }
}

TEST(Fnme, AppliedToItsOwnResultReplacesTheExtension) {
  Text120 dir("C:\\w\\"), file("beam");
  int r = 0;
  for (const char* ext : {"lst", "fms", "oma", "dat", "err"}) {
    FNME(dir, file, ext, r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(file.trimmed(), std::string("C:\\w\\beam.") + ext);
  }
}

TEST(Fnme, RefusesANameThatDoesNotFitRatherThanCuttingIt) {
  std::string dir(100, 'd');
  dir += "\\";
  Text120 d(dir), f(std::string(15, 'n'));  // 101 + 15 + 4 = 120: fits exactly
  int r = 0;
  FNME(d, f, "lst", r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(f.trimmed().size(), 120u);
  Text120 d2(dir), f2(std::string(16, 'n'));  // one character too many
  FNME(d2, f2, "lst", r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(f2.trimmed(), std::string(16, 'n'));
  // Blanks inside the directory count: 101 characters, 99 of them blanks.
  const std::string spaced = "d" + std::string(99, ' ') + "\\";
  Text120 d3(spaced), f3(std::string(15, 'n'));
  FNME(d3, f3, "lst", r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(f3.trimmed(), spaced + std::string(15, 'n') + ".lst");
  Text120 d4(spaced), f4(std::string(16, 'n'));
  FNME(d4, f4, "lst", r);
  EXPECT_EQ(r, -1);
}

// A name written in a file (an include) is taken within the directory of
// the file that holds it, unless it is absolute.
TEST(FileNames, ANameBesideTheFileThatHoldsIt) {
  struct Case {
    const char* holder;
    const char* name;
    const char* directory;  // of the holder
    const char* beside;
  };
  const Case cases[] = {
      {"model.inp", "part.inp", "", "part.inp"},
      {"run/model.inp", "part.inp", "run/", "run/part.inp"},
      {"run/model.inp", "sub/part.inp", "run/", "run/sub/part.inp"},
      {"run\\model.inp", "part.inp", "run\\", "run\\part.inp"},
      {"run/model.inp", "/abs/part.inp", "run/", "/abs/part.inp"},
      {"run/model.inp", "C:\\abs\\part.inp", "run/", "C:\\abs\\part.inp"},
      {"/a/b.c/model", "x.inc", "/a/b.c/", "/a/b.c/x.inc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.holder) + " + " + c.name);
    EXPECT_EQ(directory_part(c.holder), c.directory);
    EXPECT_EQ(name_beside(c.holder, c.name), c.beside);
  }
}

// The folder as messages name it: without the closing separator, a root
// kept whole; and a name put back into it.
TEST(FileNames, FolderAndFilePart) {
  struct Case {
    const char* name;
    const char* folder;
    const char* file;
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
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folder_of(c.name), c.folder);
    EXPECT_EQ(file_part(c.name), c.file);
  }
  EXPECT_EQ(name_in("", "x.lis"), "x.lis");
  EXPECT_EQ(name_in("/", "x.lis"), "/x.lis");
#ifdef _WIN32
  EXPECT_EQ(name_in("runs", "x.lis"), "runs\\x.lis");
#else
  EXPECT_EQ(name_in("runs", "x.lis"), "runs/x.lis");
#endif
}

}  // namespace
}  // namespace kavir
