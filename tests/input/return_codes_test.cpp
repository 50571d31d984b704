// The return codes of the input stage, each from a real file situation: a
// generated job in a temporary folder, changed in one place, run through the
// whole driver on the machine's disk.
#include <gtest/gtest.h>

#include <functional>

#include "job_run.h"
#include "genjob.h"

namespace kavir::testing {
namespace {

// The job "rc": two bodies, two eigenvectors, KIND 2, NORM 1, MBSCODE -1, no
// noise lines, so its control file is [title, record, three name lines].
fs::path make_job(const std::string& tag) {
  genjob::JobPlan s;
  s.name = "rc";
  s.nmass = 2;
  s.neig = 2;
  s.norm = 1;
  s.mbscode = -1;
  s.noise = false;
  const fs::path dir = temp_dir(tag);
  std::string error;
  EXPECT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  return dir;
}

void edit_lines(const fs::path& p, const std::function<void(std::vector<std::string>&)>& edit) {
  std::vector<std::string> ls = read_lines(p);
  edit(ls);
  write_lines(p, ls);
}

TEST(ReturnCodes, EachFromARealFileSituation) {
  struct Case {
    const char* what;
    int rc;
    std::function<void(const fs::path&)> change;
  };
  const auto control = [](const fs::path& d) { return d / "rc.fms"; };
  const Case cases[] = {
      {"complete job", 0, [](const fs::path&) {}},
      {"control file of titles only", 1,
       [&](const fs::path& d) { write_file(control(d), "Job rc\nNo record here\n"); }},
      {"control file ends after the record", 1,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l.resize(2); }); }},
      {"third name line missing", 1,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l.resize(4); }); }},
      {"first listing ends early", 2,
       [](const fs::path& d) { edit_lines(d / "rc_m.lis", [](auto& l) { l.pop_back(); }); }},
      {"second listing ends early", 3,
       [](const fs::path& d) { edit_lines(d / "rc_n.lis", [](auto& l) { l.pop_back(); }); }},
      {"third listing without the line after the last vector", 4,
       [](const fs::path& d) { edit_lines(d / "rc_e.lis", [](auto& l) { l.pop_back(); }); }},
      {"no control file", -1, [&](const fs::path& d) { fs::remove(control(d)); }},
      {"first name line blank", -2,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[2] = "   "; }); }},
      {"second name line ends with a backslash", -2,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[3] = "D:\\fe\\"; }); }},
      {"third name line blank", -3,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[4] = ""; }); }},
      {"first listing missing", -4, [](const fs::path& d) { fs::remove(d / "rc_m.lis"); }},
      {"first listing is a folder", -4,
       [](const fs::path& d) {
         fs::remove(d / "rc_m.lis");
         fs::create_directory(d / "rc_m.lis");
       }},
      {"matrix file cannot be created", -4,
       [](const fs::path& d) { fs::create_directory(d / "rc_m._c_"); }},
      {"second listing missing", -9, [](const fs::path& d) { fs::remove(d / "rc_n.lis"); }},
      {"third listing missing", -16, [](const fs::path& d) { fs::remove(d / "rc_e.lis"); }},
      {"data file cannot be created", -81,
       [](const fs::path& d) { fs::create_directory(d / "rc.dat"); }},
      {"51 bodies", 51,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 4, "  51"); });
       }},
      {"11 eigenvectors", 11,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(4, 4, "  11"); });
       }},
      {"60 bodies and 12 eigenvectors", 60,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  60  12"); });
       }},
      {"20 bodies (allowed) and 12 eigenvectors", 12,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  20  12"); });
       }},
      {"60 bodies and 5 eigenvectors (allowed)", 60,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  60   5"); });
       }},
      {"51 bodies and 99 eigenvectors", 99,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  51  99"); });
       }},
  };
  int i = 0;
  for (const Case& c : cases) {
    const fs::path dir = make_job("rc" + std::to_string(i++));
    c.change(dir);
    JobRun r;
    EXPECT_EQ(r.go(dir, "rc"), c.rc) << c.what;
    EXPECT_EQ(read_file(dir / "rc.err"), " " + std::to_string(c.rc) + "\n") << c.what;
    const std::vector<std::string> listing = read_lines(dir / "rc.lst");
    ASSERT_FALSE(listing.empty()) << c.what;
    char want[64];
    std::snprintf(want, sizeof want, " ( Rueckkehrcode : %6d  )", c.rc);
    EXPECT_EQ(listing.back(), want) << c.what;
    // The messages of a screen listing never go to the listing file.
    for (const std::string& l : listing) EXPECT_EQ(l.find("Zu viele"), std::string::npos);
  }
}

}  // namespace
}  // namespace kavir::testing
