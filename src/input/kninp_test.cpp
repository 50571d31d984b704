#include "input/kninp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "input/kninp_fixture.h"

namespace kavir {
namespace {

using namespace kninp_fixture;

TEST(Kninp, ReadsTheFixturePastEveryLineItMustPassOver) {
  Fixture fx;
  StageRun r;
  fx.install(r.disk);
  r.go();
  const ModelStore& S = *r.S;
  const CommonArea& C = *r.C;
  ASSERT_EQ(S.STATUS, 0);
  EXPECT_EQ(S.FILENAME.trimmed(), "job.fms");
  EXPECT_EQ(S.TARGET(1), 12.5);
  EXPECT_EQ(S.REFX, 0.5);
  EXPECT_EQ(S.REFY, 0.0);
  EXPECT_EQ(S.REFZ, 0.25);
  EXPECT_EQ(S.TARGET(5), 2.0);
  EXPECT_EQ(S.TARGET(6), 0.0);
  EXPECT_EQ(S.TARGET(7), 3.0);
  EXPECT_EQ(S.TARGET(8), 0.1);
  EXPECT_EQ(S.TARGET(9), 0.3);
  EXPECT_EQ(S.TARGET(10), 0.2);
  EXPECT_EQ(S.NODENO(1), 909);
  EXPECT_EQ(S.NODEX(1), 1.0);
  EXPECT_EQ(S.NODEY(1), -2.0);
  EXPECT_EQ(S.NODEZ(1), 0.5);
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(C.KDIAG(r), fx.K[r - 1][r - 1]);
    for (int c = r; c <= 6; ++c) EXPECT_EQ(C.KMAT(packed_index(6, r, c)), fx.K[r - 1][c - 1]);
  }
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(C.OMEGA2(k), fx.omega2[k - 1]);
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(S.EIGVEC(k, j), fx.v[k - 1][j - 1]) << k << "," << j;
    EXPECT_NEAR(S.TARGET(10 + k), fx.modal_mass(k - 1), 1e-13 * fx.modal_mass(k - 1));
  }
  EXPECT_EQ(S.TARGET(13), 0.0);
  // Circular frequencies about 2 pi and 4 pi: the highest in Hz with the
  // factor 1/6.28, about 2.0010.
  const double fmax = std::sqrt(fx.omega2[1]) / 6.28;
  EXPECT_NEAR(fmax, 2.0010, 1e-4);
  EXPECT_NEAR(C.FREQLO, 1.5 * fmax, 1e-14);
  EXPECT_NEAR(C.FREQHI, 100.0 * fmax, 1e-12);
  // The listings were looked for in the job's directory as "lis" files; the
  // matrix file replaces the first one's extension.
  EXPECT_EQ(C.MATNAME.trimmed(), "job_m._c_");
  const std::string& m = r.disk.files["job_m._c_"];
  std::istringstream in(m);
  std::string line;
  for (int row = 0; row < 6; ++row) {
    ASSERT_TRUE(std::getline(in, line));
    std::istringstream nums(line);
    for (int c = 0; c < 6; ++c) {
      double d = 0;
      ASSERT_TRUE(nums >> d);
      EXPECT_EQ(d, fx.K[row][c]);
    }
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "");
  }
  EXPECT_FALSE(std::getline(in, line));
  EXPECT_EQ(r.disk.files.count("job.dat"), 0u);  // MBSCODE 1
}

// Every listing cut after any of its needed lines ends the stage with STATUS
// 1 and the unit of that listing; the control file cut before its name lines
// are in gives unit 1.
TEST(Kninp, EveryEarlyEndGivesStatusOneWithItsUnit) {
  Fixture fx;
  struct File {
    const char* name;
    const std::vector<std::string>* ls;
    int unit;
  };
  const File files[] = {{"job.fms", &fx.control, 1},
                        {"job_m.lis", &fx.mass, 2},
                        {"job_n.lis", &fx.nodes, 3},
                        {"job_e.lis", &fx.modes, 4}};
  for (const File& file : files)
    for (size_t cut = 0; cut < file.ls->size(); ++cut) {
      StageRun r;
      fx.install(r.disk);
      r.disk.files[file.name] = lines(*file.ls, cut);
      r.go();
      EXPECT_EQ(r.S->STATUS, 1) << file.name << " cut after " << cut << " lines";
      EXPECT_EQ(r.S->IOUNIT, file.unit) << file.name << " cut after " << cut << " lines";
    }
}

TEST(Kninp, TooManyBodiesOrEigenvectors) {
  struct Case {
    int nmass, neig, status;
    bool screen;
  };
  // The status names the count that is out of range; when both are, the
  // larger of them.
  const Case cases[] = {{51, 3, 51, false},  {10, 11, 11, false}, {20, 12, 12, false},
                        {60, 12, 60, false}, {51, 99, 99, false}, {9999, 11, 9999, false},
                        {60, 5, 60, true},   {10, 11, 11, true},  {20, 12, 12, true}};
  for (const Case& c : cases) {
    StageRun r;
    if (c.screen) {
      r.args.clear();
      r.console.input = {"job"};
    }
    r.disk.files["job.fms"] = record({c.nmass, c.neig, 2}, {}) + "\n";
    r.go();
    EXPECT_EQ(r.S->STATUS, c.status) << c.nmass << "/" << c.neig;
    EXPECT_EQ(r.S->IOUNIT, 1);
    const bool shown = !r.console.screen.empty() &&
                       r.console.screen.back() == "  Zu viele Koerper oder Frequenzen ";
    EXPECT_EQ(shown, c.screen) << c.nmass << "/" << c.neig;
  }
}

TEST(Kninp, ModalMassTargets) {
  Fixture fx;
  {  // NORM 0: 1.0 for each eigenvector read, 0 beyond.
    StageRun r;
    fx.install(r.disk);
    fx.control[1] = record({1, 2, -1, 0, 10, 0, 0, 1}, {});
    r.disk.files["job.fms"] = lines(fx.control);
    r.go();
    ASSERT_EQ(r.S->STATUS, 0);
    EXPECT_EQ(r.S->TARGET(11), 1.0);
    EXPECT_EQ(r.S->TARGET(12), 1.0);
    EXPECT_EQ(r.S->TARGET(13), 0.0);
  }
  {  // An eigenvalue of 0 (a rigid-body mode) cannot divide the form.
    Fixture zero;
    zero.modes[4] = " " + f(14, "1.0") + f(14, "0");
    StageRun r;
    zero.install(r.disk);
    r.go();
    EXPECT_EQ(r.S->STATUS, 1);
    EXPECT_EQ(r.S->IOUNIT, 4);
    // Told once by the run driver, from the stage's failure note.
    EXPECT_TRUE(r.console.messages.empty());
    EXPECT_EQ(
        r.failure.message,
        "eigenvector 2 of the third FE listing job_e.lis has the eigenvalue 0.0, not above 0: "
        "its modal mass cannot be formed");
    EXPECT_EQ(r.failure.file, "job_e.lis");
    EXPECT_EQ(r.disk.files.count("job.dat"), 0u);
  }
  {  // FECODE 1: no listing is read; the run goes on with zeros.
    StageRun r;
    fx.install(r.disk);
    fx.control[1] = record({1, 2, 2, 0, 10, 0, 1, -1}, {});
    r.disk.files["job.fms"] = lines(fx.control);
    r.go();
    ASSERT_EQ(r.S->STATUS, 0);
    EXPECT_EQ(r.S->TARGET(1), 0.0);
    EXPECT_EQ(r.S->NODENO(1), 0);
    EXPECT_EQ(r.S->TARGET(11), 1.0);
    EXPECT_EQ(r.disk.files.count("job.dat"), 1u);
    EXPECT_EQ(r.disk.files.count("job_m._c_"), 0u);
  }
}

// Numbers at the edge of a double: a field that overflows is an unreadable
// line, passed over; differences that overflow are refused, never stored.
TEST(Kninp, NoInfinityEntersTheModel) {
  Fixture fx;
  {
    StageRun r;
    fx.install(r.disk);
    std::vector<std::string> nodes = fx.nodes;
    nodes.insert(nodes.begin() + 3,
                 "  " + f(6, "5") + x(2) + f(12, "1E999") + f(12, "0") + f(12, "0"));
    r.disk.files["job_n.lis"] = lines(nodes);
    r.go();
    EXPECT_EQ(r.S->STATUS, 0);
    EXPECT_EQ(r.S->NODENO(1), 909);
  }
  {
    StageRun r;
    fx.install(r.disk);
    std::vector<std::string> mass = fx.mass;
    mass[5] = "  XC =" + x(1) + f(12, "-1.7E308") + x(36) + f(12, "2.0");
    std::vector<std::string> nodes = fx.nodes;
    nodes[3] = "  " + f(6, "909") + x(2) + f(12, "1.7E308") + f(12, "0") + f(12, "0");
    r.disk.files["job_m.lis"] = lines(mass);
    r.disk.files["job_n.lis"] = lines(nodes);
    r.go();
    EXPECT_EQ(r.S->STATUS, 1);
    EXPECT_EQ(r.S->IOUNIT, 3);
    EXPECT_NE(r.failure.message.find("node 909 of the second FE listing job_n.lis"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kavir
