#include "input/kninp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/kn1inp.h"
#include "run/platform_memory.h"

namespace kavir {
namespace {

// Text right-aligned in a field of w columns.
std::string f(int w, const std::string& s) {
  return std::string(w - s.size(), ' ') + s;
}
std::string x(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

std::string record(const std::vector<int>& ints, const std::vector<std::string>& reals) {
  std::string r;
  for (int v : ints) r += f(4, std::to_string(v));
  for (const auto& v : reals) r += f(8, v);
  return r;
}

std::string lines(const std::vector<std::string>& ls, size_t count = std::string::npos) {
  std::string out;
  for (size_t i = 0; i < ls.size() && i < count; ++i) out += ls[i] + "\n";
  return out;
}

// One body (n = 6) and two eigenvectors, with every kind of line the readers
// pass over in front of or between the data lines. Each file ends with its
// last needed line.
struct Fixture {
  double K[6][6];
  double v[2][6] = {{0.5, -1, 0.25, 0.1, 0, -0.2}, {0, 0, 0, 0, 0, 2}};
  double omega2[2] = {39.4784176, 157.913670};  // about (2 pi)^2 and (4 pi)^2

  std::vector<std::string> control, mass, nodes, modes;

  Fixture() {
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) K[r][c] = r == c ? 100.0 + r : 0.5 * (r + c + 1);
    control = {"Title line with words",
               record({1, 2, 2, 0, 10, 1, 0, 1, 0, 0}, {"1.0", "1.0", "0.0", "0.5", "0.01"}),
               "C:\\fe\\run\\job_m.out", "job_n", "sub\\job_e.lis"};
    mass = {" TITLE:  TEST",
            x(14) + f(12, "0.00000E+00"),            // a zero mass is passed over
            "",                                      //
            "  TOTAL MASS =" + f(12, "12.5"),        // M
            x(7) + f(12, "0") + x(36) + f(12, "0"),  // x line with zeros: passed over
            "  XC =" + x(1) + f(12, "0.5") + x(36) + f(12, "2.0"),
            "  YC =" + x(1) + f(12, "0") + x(36) + f(12, "0"),  // zeros accepted here
            "  ZC =" + x(1) + f(12, "0.25") + x(36) + f(12, "3E0"),
            x(56) + f(12, "0.1"),  // J_xy
            x(56) + f(12, "0.2"),  // J_yz
            x(56) + f(12, "0.3"),  // J_xz
            " ROW     1   NODE     909   UX"};
    for (int r = 0; r < 6; ++r) {
      for (int l = 0; l < 2; ++l) {
        std::string line;
        for (int q = 0; q < 4 && 4 * l + q < 6; ++q) {
          std::ostringstream val;
          val.precision(10);
          val << K[r][4 * l + q];
          line += f(5, std::to_string(4 * l + q + 1)) + f(15, val.str());
        }
        if (r == 2 && l == 1) {
          mass.push_back(x(5) + line.substr(5));  // blank first index: passed over
          mass.push_back(line.substr(0, 6) + "ABC" + line.substr(9));  // unreadable
        }
        mass.push_back(line);
      }
      if (r == 0) mass.push_back("");
    }
    nodes = {"    NODE       X           Y           Z",
             "  " + f(6, "0") + x(2) + f(12, "9") + f(12, "9") + f(12, "9"),  // node 0
             "  " + f(6, "-4") + x(2) + f(12, "9") + f(12, "9") + f(12, "9"),
             "  " + f(6, "909") + x(2) + f(12, "1.5") + f(12, "-2.0") + f(12, "0.75")};
    auto value_line = [](const std::vector<double>& vals) {
      std::string l = " ";
      for (double d : vals) {
        std::ostringstream s;
        s.precision(10);
        s << d;
        l += f(14, s.str());
      }
      return l;
    };
    modes = {"  VECT =       9   (a vector marker before the frequency marker)",
             "  LOAD =       1",
             "  FREQ =       5",
             "      MODE 1        MODE 2",
             value_line({omega2[0], omega2[1]}),
             "  NORM =       3",
             "  VECT =       9",
             " VECTOR   1",
             value_line({v[0][0], v[0][1], v[0][2], v[0][3], v[0][4]}),
             value_line({v[0][5]}),
             value_line({7, 7, 7, 7, 7}),  // the line after a vector: never data
             " VECTOR   2",
             "",  // a blank line reads as five zeros
             value_line({v[1][5]}),
             ""};
  }

  double modal_mass(int k) const {
    double q = 0;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) q += v[k][r] * K[r][c] * v[k][c];
    return q / omega2[k];
  }

  void install(MemoryDisk& disk) const {
    disk.files["job.fms"] = lines(control);
    disk.files["job_m.lis"] = lines(mass);
    disk.files["job_n.lis"] = lines(nodes);
    disk.files["job_e.lis"] = lines(modes);
  }
};

struct StageRun {
  MemoryDisk disk;
  MemoryConsole console;
  FixedClock clock;
  std::vector<std::string> args = {"job"};
  std::unique_ptr<ModelStore> S = std::make_unique<ModelStore>();
  std::unique_ptr<CommonArea> C = std::make_unique<CommonArea>();

  void go() {
    *S = ModelStore{};
    *C = CommonArea{};
    Platform p{disk, console, clock, args};
    Io io(p);
    KN1INP(S->IOUNIT, S->DIRNAME, S->FILENAME, *C, io);
    KNINP(*S, *C, io);
    failure = io.failure;
    io.replace_all();  // the files in place, as the run driver puts them
  }
  FailureNote failure;
};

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

TEST(Kninp, ControlRecordDefaultsAndRanges) {
  // The record as written: ten counts and codes, then five reals as text
  // (EPS0, MINMASS, SAMPLE, shape and stiffness parameter).
  struct Record {
    int nmass = 0, neig = 0, kind = 0, nvar = 0, nstep = 0, norm = 0, fecode = 1, mbscode = 9,
        objfun = 0, modpar = 0;
    std::string eps0, minmass, sample, shape, stiffness;
    std::string text() const {
      return record({nmass, neig, kind, nvar, nstep, norm, fecode, mbscode, objfun, modpar},
                    {eps0, minmass, sample, shape, stiffness});
    }
  };
  // What the stage keeps; a member not named in a case is the program's
  // default.
  struct Kept {
    int neig = 0, nstep = 10, nvar = 0, objfun = 0;
    double eps0 = 1.0, minmass = 1.0, sample = 0.0, forminv = 2.0, stiffinv = 100.0;
  };
  struct Case {
    Record record;
    Kept kept;
  };
  const Case cases[] = {
      // Every value out of range: all defaults, and no eigenvectors with KIND 3.
      {.record = {.neig = 4,
                  .kind = 3,
                  .nvar = -1,
                  .objfun = 8,
                  .eps0 = "0.0005",
                  .minmass = "100",
                  .sample = "1",
                  .shape = "0",
                  .stiffness = "0"},
       .kept = {}},
      // The largest values in range.
      {.record = {.neig = 4,
                  .kind = -2,
                  .nvar = 1000,
                  .nstep = 1000,
                  .objfun = 7,
                  .eps0 = "0.001",
                  .minmass = "99.9",
                  .sample = "0.5",
                  .shape = "1",
                  .stiffness = "1"},
       .kept = {.neig = 4,
                .nstep = 1000,
                .nvar = 1000,
                .objfun = 7,
                .eps0 = 0.001,
                .minmass = 99.9,
                .sample = 0.5,
                .forminv = 1.0,
                .stiffinv = 1.0}},
      // Just beyond the range: defaults; shape and stiffness parameter in range
      // are kept inverted.
      {.record = {.neig = 2,
                  .kind = 1,
                  .nvar = 1001,
                  .nstep = 1001,
                  .objfun = -1,
                  .eps0 = "-1",
                  .minmass = "0",
                  .sample = "-0.1",
                  .shape = "0.25",
                  .stiffness = "0.25"},
       .kept = {.neig = 2, .forminv = 4.0, .stiffinv = 4.0}},
      // Shape and stiffness parameter above 1 get their defaults.
      {.record = {.neig = 2,
                  .kind = 1,
                  .nstep = 1,
                  .eps0 = "2.5",
                  .minmass = "0.5",
                  .sample = "0.999",
                  .shape = "1.5",
                  .stiffness = "2"},
       .kept = {.neig = 2, .nstep = 1, .eps0 = 2.5, .minmass = 0.5, .sample = 0.999}},
      // Written without a point the digits are whole numbers; 1E-320 would
      // invert to infinity and gets the default.
      {.record = {.neig = 2,
                  .kind = 1,
                  .nstep = 1,
                  .eps0 = "2",
                  .minmass = "5",
                  .sample = "0",
                  .shape = "1E-320",
                  .stiffness = "5E-1"},
       .kept = {.neig = 2, .nstep = 1, .eps0 = 2.0, .minmass = 5.0, .stiffinv = 2.0}},
  };
  for (const Case& c : cases) {
    const std::string rec = c.record.text();
    StageRun r;
    r.disk.files["job.fms"] = rec + "\n";
    r.go();
    const ModelStore& S = *r.S;
    const CommonArea& C = *r.C;
    ASSERT_EQ(S.STATUS, 0) << rec;
    EXPECT_EQ(S.NEIG, c.kept.neig) << rec;
    EXPECT_EQ(S.NSTEP, c.kept.nstep) << rec;
    EXPECT_EQ(S.NVAR, c.kept.nvar) << rec;
    EXPECT_EQ(C.OBJFUN, c.kept.objfun) << rec;
    EXPECT_EQ(S.EPS0, c.kept.eps0) << rec;
    EXPECT_EQ(S.MINMASS, c.kept.minmass) << rec;
    EXPECT_EQ(C.SAMPLE, c.kept.sample) << rec;
    EXPECT_EQ(C.FORMINV, c.kept.forminv) << rec;
    EXPECT_EQ(C.STIFFINV, c.kept.stiffinv) << rec;
    EXPECT_EQ(C.MBSCODE, 9);
    EXPECT_EQ(C.FECODE, 1);
  }
}

TEST(Kninp, ControlFileShapes) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    int status, iounit;
    const char* filename;
  };
  const std::string rec = record({0, 0, 0, 0, 0, 0, 1, 5, 0, 1}, {"", "", "", "", ""});
  const Case cases[] = {
      {"titles, then the record", {{"job.fms", "TITLE\n12AB\n" + rec + "\n"}}, 0, 1, "job.fms"},
      {"only the oma file", {{"job.oma", rec + "\n"}}, 0, 1, "job.oma"},
      {"fms comes first", {{"job.fms", rec + "\n"}, {"job.oma", "x\n"}}, 0, 1, "job.fms"},
      {"no control file", {}, -1, 1, "job.oma"},
      {"titles only", {{"job.fms", "TITLE\r\nMORE TEXT\r\n"}}, 1, 1, "job.fms"},
      {"empty file", {{"job.fms", ""}}, 1, 1, "job.fms"},
      // Kept for the optimization to refuse.
      {"negative count",
       {{"job.fms", record({-1, -2, 0, 0, 0, 0, 1, 5, 0, 1}, {"", "", "", "", ""}) + "\n"}},
       0,
       1,
       "job.fms"},
  };
  for (const Case& c : cases) {
    StageRun r;
    r.disk.files = c.files;
    r.go();
    EXPECT_EQ(r.S->STATUS, c.status) << c.what;
    EXPECT_EQ(r.S->IOUNIT, c.iounit) << c.what;
    EXPECT_EQ(r.S->FILENAME.trimmed(), c.filename) << c.what;
    if (c.status == 0) {
      EXPECT_EQ(r.C->MODPAR, 1) << c.what;
    }
  }
}

TEST(Kninp, BlankLineIsTheRecordAndTheNextLinesAreTheNames) {
  Fixture fx;
  StageRun r;
  fx.install(r.disk);
  r.disk.files["job.fms"] = "TITLE\n\njob_m\njob_n\n";
  r.go();
  // All parameters 0, then defaults; NMASS 0 reads no stiffness rows and no
  // nodes, but the mass summary of the named listing is read.
  EXPECT_EQ(r.S->STATUS, 0);
  EXPECT_EQ(r.S->NSTEP, 10);
  EXPECT_EQ(r.S->EPS0, 1.0);
  EXPECT_EQ(r.S->MINMASS, 1.0);
  EXPECT_EQ(r.C->FORMINV, 2.0);
  EXPECT_EQ(r.C->STIFFINV, 100.0);
  EXPECT_EQ(r.S->TARGET(1), 12.5);
  EXPECT_EQ(r.C->MBSCODE, 0);
  EXPECT_EQ(r.disk.files.count("job.dat"), 1u);
  EXPECT_EQ(r.C->FREQLO, 0.0);
  EXPECT_EQ(r.C->KDIAG(1), 0.0);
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
