#include "run/own_file.h"

#include <gtest/gtest.h>

#include "run/platform_memory.h"

namespace kavir {
namespace {

const char* const kDataHead =
    " !\n !  k a v i r V1.0-Ergebnisse vom   : 03.02.2001  um 04:05:06 Uhr\n !\n";
const char* const kModelHead =
    " //\n //  k a v i r V1.1 - Ergebnisse vom   : 03.02.2001  um 04:05:06 Uhr\n //\n";
const char* const kProject = "[OBJ2]\n C:\\w\\beam.dat\n[TASK]\nModalanalyse\nEOF\n";
const char* const kMatrixRow =
    " 1200.0 0.0 -3.5E-07 0.0 1.25E+20 12345.678 -1.0 0.0 0.0 0.0 0.0 7.0\n\n";

// What the file's content makes of it: "" for kavir's own file, else the
// reason, which shows the beginning of the file.
TEST(OwnFile, KavirsFilesByTheirFirstLines) {
  struct Case {
    const char* what;
    const char* name;
    std::string content;
    const char* foreign;  // the reason, "" when the file may be replaced
  };
  const Case cases[] = {
      {"data file", "beam.dat", kDataHead, ""},
      {"data file with CR LF", "beam.dat",
       " !\r\n !  k a v i r V1.0-Ergebnisse vom   : 03.02.2001  um 04:05:06 Uhr\r\n", ""},
      {"model file", "d/beam.mdl", kModelHead, ""},
      {"model file of another version", "beam.mdl",
       " //\n //  k a v i r V1.10 - Ergebnisse vom   : 03.02.2001  um 04:05:06 Uhr\n", ""},
      {"project file", "beam.vpr", kProject, ""},
      {"matrix file", "beam_m._c_", kMatrixRow, ""},
      {"empty file", "beam.dat", "", ""},
      {"empty matrix file", "beam_m._c_", "", ""},
      {"any file of another extension", "beam.lst", "**** whatever\n", ""},
      {"CalculiX output", "beam.dat",
       "\n total mass for set EALL and time  0.1000000E+01\n\n        8.164000E-04\n",
       "not written by kavir (its first line of text is \"total mass for set EALL and time  "
       "0.1000...\")"},
      {"blank lines", "beam.dat", "\n   \n", "not written by kavir (it begins with blank lines)"},
      {"Nastran deck", "beam.dat", "SOL 103\nCEND\n",
       "not written by kavir (its first line of text is \"SOL 103\")"},
      {"comment line alone", "beam.dat", " !\n",
       "not written by kavir (its first line of text is \"!\")"},
      {"comment lines without kavir's stamp", "beam.dat", " !\n ! my own deck\n",
       "not written by kavir (its first line of text is \"!\")"},
      {"data file stamp in the model file", "beam.mdl", kDataHead,
       "not written by kavir (its first line of text is \"!\")"},
      {"stamp without a version", "beam.mdl",
       " //\n //  k a v i r V - Ergebnisse vom   : 03.02.2001\n",
       "not written by kavir (its first line of text is \"//\")"},
      {"project file of the MBS program, longer", "beam.vpr", std::string(kProject) + "[VIEW]\n",
       "not written by kavir (its first line of text is \"[OBJ2]\")"},
      {"project file with another task", "beam.vpr",
       "[OBJ2]\n beam.dat\n[TASK]\nZeitintegration\nEOF\n",
       "not written by kavir (its first line of text is \"[OBJ2]\")"},
      {"matrix in another notation", "beam_m._c_", " 1.2000000E+03 0.0 0.0 0.0 0.0 0.0\n\n",
       "not written by kavir (its first line of text is \"1.2000000E+03 0.0 0.0 0.0 0.0 0.0\")"},
      {"matrix row continued on the next line", "beam_m._c_", " 1.0 2.0 3.0 4.0 5.0 6.0\n 7.0\n",
       "not written by kavir (its first line of text is \"1.0 2.0 3.0 4.0 5.0 6.0\")"},
      {"matrix row of 5 numbers", "beam_m._c_", " 1.0 2.0 3.0 4.0 5.0\n\n",
       "not written by kavir (its first line of text is \"1.0 2.0 3.0 4.0 5.0\")"},
      {"matrix row with two blanks", "beam_m._c_", " 1.0  2.0 3.0 4.0 5.0 6.0\n\n",
       "not written by kavir (its first line of text is \"1.0  2.0 3.0 4.0 5.0 6.0\")"},
      {"MuJoCo model", "beam_mujoco.xml",
       "<!-- kavir 1.1: the lumped model of job beam as a MuJoCo model (MJCF) -->\n<mujoco>\n", ""},
      {"a MuJoCo model of the user's", "beam_mujoco.xml", "<mujoco model=\"beam\">\n",
       "not written by kavir (its first line of text is \"<mujoco model=\"beam\">\")"},
      {"any other XML file", "beam.xml", "<mujoco/>\n", ""},
      {"a long line is cut, bytes shown as ?", "beam.dat", "\tab\xFC" + std::string(50, 'x'),
       "not written by kavir (its first line of text is "
       "\"?ab?xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDisk disk;
    disk.files[c.name] = c.content;
    const ExistingFile f = existing_file(disk, c.name);
    // A file of another extension is not looked at.
    EXPECT_EQ(f.present, std::string(c.name) != "beam.lst" && std::string(c.name) != "beam.xml");
    EXPECT_EQ(f.foreign, c.foreign);
  }
}

TEST(OwnFile, AbsentOrUnreadable) {
  MemoryDisk disk;
  ExistingFile f = existing_file(disk, "beam.dat");
  EXPECT_FALSE(f.present);
  EXPECT_EQ(f.foreign, "");
  // A file that cannot be read cannot be told from another program's.
  disk.files["beam.mdl"] = kModelHead;
  disk.unreadable = {"beam.mdl"};
  f = existing_file(disk, "beam.mdl");
  EXPECT_TRUE(f.present);
  EXPECT_EQ(f.foreign, "it cannot be read to tell whether kavir wrote it: Permission denied");
}

}  // namespace
}  // namespace kavir
