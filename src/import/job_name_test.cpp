#include "import/job_name.h"

#include <gtest/gtest.h>

#include <string>

namespace kavir::importer {
namespace {

TEST(JobNameFault, NamesKavirCanRunAndNoOther) {
  const FeJob fe{"beam", "the deck's name", "CalculiX"};
  struct Case {
    const char* what;
    std::string name;
    std::string dir;
    const char* fault;  // a part of it; "" for none
  };
  const Case cases[] = {
      {"the default", "beam_kavir", "", ""},
      // The control file's name lines hold 80 characters: NAME plus "_m".
      {"the longest name", std::string(78, 'a'), "", ""},
      {"one character more", std::string(79, 'a'), "", "longer than 78 characters"},
      {"the FE job's own name, case folded", "BEAM", "", "kavir's files (BEAM.dat) would replace"},
      {"a blank", "my job", "", "removes the blanks"},
      {"a dot", "job.v2", "", "a dot in a job name"},
      {"a folder", "jobs/beam_kavir", "", "without a folder"},
      {"a folder that makes the file names too long", "beam_kavir", std::string(110, 'd'),
       "would be longer than 120 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fault = job_name_fault(c.name, fe, c.dir);
    if (std::string(c.fault).empty())
      EXPECT_EQ(fault, "");
    else
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

}  // namespace
}  // namespace kavir::importer
