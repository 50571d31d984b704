/*
 * Runs read_cards over small inputs and compares the cards it hands on, or the ImportError it
 * throws, with expected strings written beside each input. Cards are turned into one-line strings
 * by cards_of, and the failure tests go through that same function, so good and bad input take one
 * path. All tests but the last keep their files in a MemoryDisk, filled anew for each case, which
 * can also be told to refuse a file or fail while reading it. The last test writes real files,
 * because it needs a symbolic link and the file system's own answers.
 */
#include "nastran/card_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "nastran/import_error.h"
#include "run/fnme.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir::nastran {
namespace {

namespace fs = std::filesystem;
using kavir::testing::temp_dir;
using kavir::testing::write_file;

// Each card as "NAME@file:line f1|f2|...", the file without its folder, the
// trailing blank fields left out.
std::vector<std::string> cards_of(Disk& disk, const std::string& file) {
  std::vector<std::string> out;
  // The card is valid only during the call, so its text is copied into a string here rather than
  // the card being kept.
  read_cards(disk, file, [&](const Card& c, const FileList& files) {
    // Size counts field 0, the name, so stopping at 1 keeps a card without data from being cut to
    // nothing. The reader pads each line to 8 data fields (4 in large field): a GRID with five
    // values has size 9, and last comes down to 6. Blank fields between filled ones stay, as in
    // "7||1.".
    size_t last = c.size();
    while (last > 1 && c.field(last - 1).empty()) --last;
    const std::string& name = files[static_cast<size_t>(c.file)];
    // A '*' after the name marks a large-field first line, and "/S10" after the line number a card
    // from the section of superelement 10; cards of the main bulk data get no such suffix.
    std::string s = c.name + (c.large ? "*" : "") + "@" + name.substr(directory_part(name).size()) +
                    ":" + std::to_string(c.first_line()) +
                    (c.super > 0 ? "/S" + std::to_string(c.super) : std::string()) + " ";
    for (size_t i = 1; i < last; ++i) s += std::string(c.field(i)) + (i + 1 < last ? "|" : "");
    out.push_back(s);
  });
  return out;
}

// The expected cards stand in the order of the text, which is the order in which they are handed
// on.
struct CardCase {
  const char* name;
  const char* text;
  std::vector<std::string> cards;
};

TEST(ReadCards, Formats) {
  const CardCase cases[] = {
      {"small field, fields that touch",
       "GRID           7       060.250010.      -1.5-3\n",
       {"GRID@bulk.dat:1 7|0|60.25001|0.|-1.5-3"}},
      {"small field, continuation by marker and by blank first field",
       "CORD2R  5       0       0.      0.      0.      0.      0.      1.      +C1\n"
       "+C1     1.      0.      0.\n"
       "DMIG    KAAX    1       1               1       1       1.+6            \n"
       "        2       3       -2.5+3          3       1       4.\n",
       {"CORD2R@bulk.dat:1 5|0|0.|0.|0.|0.|0.|1.|1.|0.|0.",
        "DMIG@bulk.dat:3 KAAX|1|1||1|1|1.+6||2|3|-2.5+3||3|1|4."}},
      {"large field with '*' continuations",
       "GRID*                  7               0 1.000000000D+00 2.000000000D+00\n"
       "*        3.000000000D+00               0\n",
       {"GRID*@bulk.dat:1 7|0|1.000000000D+00|2.000000000D+00|3.000000000D+00|0"}},
      {"free field, small and large, with continuations",
       "GRID,7,,1.,2.,3.\n"
       "CORD2C , 3 , , 0.,0.,0., 0.,0.,1.,+\n"
       "+,1.,0.,0.\n"
       "GRID*,8,0,1.5,2.5\n"
       "*,3.5,4\n",
       {"GRID@bulk.dat:1 7||1.|2.|3.", "CORD2C@bulk.dat:2 3||0.|0.|0.|0.|0.|1.|1.|0.|0.",
        "GRID*@bulk.dat:4 8|0|1.5|2.5|3.5|4"}},
      {"comments, blank lines, lower case, tabs, a sequence number in field 10",
       "$ a comment\n"
       "grid    1       0       1.      2.      3.      $ after the data\n"
       "\n"
       "GRID\t2\t0\t1.\t2.\t3.\r\n"
       "GRID    3       0       1.      2.      3.                              00000012\n",
       {"GRID@bulk.dat:2 1|0|1.|2.|3.", "GRID@bulk.dat:4 2|0|1.|2.|3.",
        "GRID@bulk.dat:5 3|0|1.|2.|3."}},
      {"executive and case control before BEGIN BULK, nothing after ENDDATA",
       "SOL 103\nTIME 10\nCEND\n  DISP = ALL\nSUBCASE 1\nINCLUDE 'nowhere.dat'\n"
       "begin   bulk\n"
       "GRID    1               1.      2.      3.\n"
       "ENDDATA\n"
       "GRID    2               1.      2.      3.\n",
       {"GRID@bulk.dat:8 1||1.|2.|3."}},
      {"superelement sections after the main bulk data, or without it (an external "
       "superelement's punch file)",
       "GRID    1               1.      2.      3.\n"
       "BEGIN SUPER       10\n"
       "GRID    2               1.      2.      3.\n"
       "begin super=20\n"
       "GRID    3               1.      2.      3.\n"
       "BEGIN SUPER = 7\n"
       "GRID    4               1.      2.      3.\n",
       {"GRID@bulk.dat:1 1||1.|2.|3.", "GRID@bulk.dat:3/S10 2||1.|2.|3.",
        "GRID@bulk.dat:5/S20 3||1.|2.|3.", "GRID@bulk.dat:7/S7 4||1.|2.|3."}},
  };
  for (const CardCase& c : cases) {
    MemoryDisk disk;
    disk.files["bulk.dat"] = c.text;
    // The case's name is added to the message because all cases share this one line.
    EXPECT_EQ(cards_of(disk, "bulk.dat"), c.cards) << c.name;
  }
}

TEST(ReadCards, IncludeRelativeToTheIncludingFile) {
  MemoryDisk disk;
  disk.files["model/main.dat"] =
      "BEGIN BULK\n"
      "GRID    1               1.      0.      0.\n"
      "INCLUDE 'sub/part.dat'\n"
      "GRID    4               4.      0.      0.\n"
      "ENDDATA\n";
  // A name continued over lines, relative to sub/.
  disk.files["model/sub/part.dat"] =
      "GRID    2               2.      0.      0.\n"
      "include 'deeper/\n"
      "   last.dat'\n";
  // The two pieces "deeper/" and "last.dat" join without the blanks that lead the second line, and
  // the result is taken from model/sub/, the folder of part.dat, not from that of main.dat.
  disk.files["model/sub/deeper/last.dat"] = "GRID    3               3.      0.      0.\n";
  EXPECT_EQ(
      cards_of(disk, "model/main.dat"),
      (std::vector<std::string>{"GRID@main.dat:2 1||1.|0.|0.", "GRID@part.dat:1 2||2.|0.|0.",
                                "GRID@last.dat:1 3||3.|0.|0.", "GRID@main.dat:4 4||4.|0.|0."}));
}

// The message is only the start of what is expected, since some texts go on with a file name or
// more.
struct BadCase {
  const char* name;
  const char* text;
  const char* message;  // after "FILE line "
};

TEST(ReadCards, BadInput) {
  const BadCase cases[] = {
      {"a continuation with no card", "$ start\n+       1.\n",
       "2: a continuation line with no card before it"},
      {"field 10 calls for a continuation that does not come",
       "CORD2R  5       0       0.      0.      0.      0.      0.      1.      +C1\n"
       "GRID    1               1.      2.      3.\n",
       "1: CORD2R: field 10 (\"+C1\") calls for a continuation line, which does not follow"},
      // Field 10 from column 73 on: a marker there alone, on a line of
      // exactly 73 characters, still calls for a continuation.
      {"a marker in column 73 of a 73-character line",
       "GRID    1       0       1.      2.      3.                              +\n",
       "1: GRID: field 10 (\"+\") calls for a continuation line, but the file ends"},
      {"the file ends before the continuation",
       "CORD2R  5       0       0.      0.      0.      0.      0.      1.      +C1\n",
       "1: CORD2R: field 10 (\"+C1\") calls for a continuation line, but the file ends"},
      {"text beyond column 80",
       "GRID    1               1.      2.      3.                                      x\n",
       "1: characters beyond column 80 of a fixed-field line"},
      {"a free-field line of eleven fields", "GRID,1,,1.,2.,3.,,,,,7\n",
       "1: a free-field line of more than 10 fields"},
      {"an auxiliary model",
       "BEGIN BULK\nGRID    1               1.      2.      3.\nBEGIN AUXMODEL=2\n",
       "3: \"BEGIN AUXMODEL=2\": only the one bulk data section after BEGIN BULK in "},
      {"a superelement section without its number", "BEGIN SUPER\n",
       "1: \"BEGIN SUPER\": only the one bulk data section after BEGIN BULK in "},
      {"an INCLUDE without quotes", "INCLUDE part.dat\n", "1: INCLUDE without a quoted file name"},
      {"an INCLUDE whose quote is not closed", "INCLUDE 'part.dat\n",
       "1: INCLUDE: the closing quote of the file name is missing"},
      {"an INCLUDE of itself", "INCLUDE 'bulk.dat'\n", "1: INCLUDE of "},
  };
  for (const BadCase& c : cases) {
    MemoryDisk disk;
    disk.files["bulk.dat"] = c.text;
    std::string error;
    // If nothing is thrown, error stays empty and the check below fails, so a case that is wrongly
    // accepted does not pass unnoticed.
    try {
      cards_of(disk, "bulk.dat");
    } catch (const ImportError& e) {
      error = e.what();
    }
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(error.rfind(std::string("bulk.dat line ") + c.message, 0), 0u)
        << c.name << ": " << error;
  }
}

// Gives back the whole message for an exact comparison; the text for a reading without error
// equals none of the expected messages.
std::string error_of(Disk& disk, const std::string& file) {
  try {
    cards_of(disk, file);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "(no error)";
}

// What the disk can refuse or cut short, at the file named first and at an
// included one, and INCLUDE loops.
TEST(ReadCards, FilesThatCannotBeReadThrough) {
  const std::string grid = "GRID    1               1.      2.      3.\n";
  // The '$' makes the line one character longer than kMaxLine. It is also a comment, which shows
  // that the bound holds for lines whose content would be dropped anyway.
  const std::string long_line = "$" + std::string(kMaxLine, 'x') + "\n";
  struct DiskCase {
    const char* name;
    std::map<std::string, std::string> files;  // main.dat is read
    // File names for which the disk is to report a fault; a name can stand here without having an
    // entry in files, as "dev" does.
    std::set<std::string> not_regular, unreadable, fail_read;
    std::string message;
  };
  // A chain main.dat -> f1.dat -> ... -> f17.dat, one level too deep.
  std::map<std::string, std::string> chain = {{"main.dat", "INCLUDE 'f1.dat'\n"}};
  for (int i = 1; i <= kMaxIncludeDepth + 1; ++i)
    chain["f" + std::to_string(i) + ".dat"] = "INCLUDE 'f" + std::to_string(i + 1) + ".dat'\n";
  // The place of the INCLUDE is expected when an included file cannot be opened or is not regular,
  // but not for a read error or an overlong line. A cycle is reported where it closes: in
  // part.dat, at the line that names main.dat again.
  const DiskCase cases[] = {
      {"no file", {}, {}, {}, {}, "cannot open main.dat: No such file or directory"},
      {"a folder", {}, {"main.dat"}, {}, {}, "cannot read main.dat: not a regular file"},
      {"no read permission",
       {{"main.dat", grid}},
       {},
       {"main.dat"},
       {},
       "cannot open main.dat: Permission denied"},
      {"a read error",
       {{"main.dat", grid}},
       {},
       {},
       {"main.dat"},
       "cannot read main.dat: Input/output error"},
      {"a line over the bound after two good ones",
       {{"main.dat", grid + grid + long_line + grid}},
       {},
       {},
       {},
       "main.dat line 3: a line longer than 1048576 characters: not bulk data"},
      {"an included folder",
       {{"main.dat", grid + "INCLUDE 'dev'\n"}},
       {"dev"},
       {},
       {},
       "cannot read dev: not a regular file (included at main.dat line 2)"},
      {"an included file without read permission",
       {{"main.dat", "INCLUDE 'part.dat'\n"}, {"part.dat", grid}},
       {},
       {"part.dat"},
       {},
       "cannot open part.dat: Permission denied (included at main.dat line 1)"},
      {"a read error in an included file",
       {{"main.dat", "INCLUDE 'part.dat'\n"}, {"part.dat", grid}},
       {},
       {},
       {"part.dat"},
       "cannot read part.dat: Input/output error"},
      {"a line over the bound in an included file",
       {{"main.dat", "INCLUDE 'part.dat'\n"}, {"part.dat", grid + long_line}},
       {},
       {},
       {},
       "part.dat line 2: a line longer than 1048576 characters: not bulk data"},
      {"a cycle of two files",
       {{"main.dat", "INCLUDE 'part.dat'\n"}, {"part.dat", grid + "INCLUDE 'main.dat'\n"}},
       {},
       {},
       {},
       "part.dat line 2: INCLUDE of main.dat is a cycle"},
      {"INCLUDE too deep",
       chain,
       {},
       {},
       {},
       "f16.dat line 1: INCLUDE nested more than 16 levels deep"},
  };
  for (const DiskCase& c : cases) {
    MemoryDisk disk;
    disk.files = c.files;
    disk.not_regular = c.not_regular;
    disk.unreadable = c.unreadable;
    disk.fail_read = c.fail_read;
    EXPECT_EQ(error_of(disk, "main.dat"), c.message) << c.name;
  }
}

TEST(ReadCards, FilesThatAreNoBulkData) {
  const fs::path dir = temp_dir("no_bulk");
  // An INCLUDE of a folder, and of a file that is not there.
  write_file(dir / "folder.dat", "INCLUDE '.'\n");
  write_file(dir / "missing.dat",
             "GRID    1               1.      2.      3.\nINCLUDE 'gone.dat'\n");
  // A line of more than 1 MiB, in the real disk's blocks.
  write_file(dir / "long.dat", "$" + std::string(kMaxLine, 'x') + "\n");
  // A file that includes itself through a link.
  write_file(dir / "linked.dat",
             "GRID    1               1.      2.      3.\nINCLUDE 'link.dat'\n");
  // The target is relative to the link's own folder. The reader compares file identities, not
  // names, so the cycle is found at the first INCLUDE; by names alone link.dat would be opened
  // first, and the error would stand in link.dat instead.
  fs::create_symlink("linked.dat", dir / "link.dat");
  // Expected messages carry full paths, because the reader joins an included name to the folder of
  // the including file; for '.' that gives the folder's path followed by "/.".
  const std::pair<const char*, std::string> cases[] = {
      {"folder.dat", "cannot read " + (dir / ".").string() + ": not a regular file (included at " +
                         (dir / "folder.dat").string() + " line 1)"},
      {"missing.dat", "cannot open " + (dir / "gone.dat").string() +
                          ": No such file or directory (included at " +
                          (dir / "missing.dat").string() + " line 2)"},
      {"long.dat", (dir / "long.dat").string() +
                       " line 1: a line longer than 1048576 characters: not bulk data"},
      {"linked.dat", (dir / "linked.dat").string() + " line 2: INCLUDE of " +
                         (dir / "link.dat").string() + " is a cycle"},
  };
  RealDisk disk;
  for (const auto& [name, message] : cases)
    EXPECT_EQ(error_of(disk, (dir / name).string()), message) << name;
}

}  // namespace
}  // namespace kavir::nastran
