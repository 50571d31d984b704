// JOB.json of whole runs from real files: it holds what the listing holds,
// and a failed run's file holds its return code and failure.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "files.h"
#include "genjob.h"
#include "job_run.h"
#include "param_name.h"
#include "scripted_solver.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

using nlohmann::json;

json read_json(const fs::path& p) {
  const std::string text = read_file(p);
  EXPECT_FALSE(text.empty()) << p;
  return json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// A real field of a listing line (1-based columns), or NaN when blank.
double field(const std::string& line, size_t from, size_t width) {
  if (line.size() < from - 1 + width) return std::nan("");
  return std::stod(line.substr(from - 1, width));
}

struct Case {
  int n, neig, kind, modpar;
};

// The case's name in the test list and in failure messages.
void PrintTo(const Case& c, std::ostream* os) {
  *os << "n" << c.n << "_neig" << c.neig << "_kind" << signed_name(c.kind) << "_modpar" << c.modpar;
}

class GeneratedResult : public ::testing::TestWithParam<Case> {};

TEST_P(GeneratedResult, JsonHoldsWhatTheListingHolds) {
  const Case& c = GetParam();
  const genjob::JobPlan s{.name = "res" + std::to_string(c.n) + "k" + std::to_string(c.kind + 2),
                          .nmass = c.n,
                          .neig = c.neig,
                          .seed = static_cast<std::uint64_t>(3 * c.n + c.neig),
                          .kind = c.kind,
                          .nvar = 1,
                          .modpar = c.modpar};
  const fs::path dir = temp_dir(s.name);
  std::string error;
  ASSERT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  JobRun r;
  ASSERT_EQ(r.go(dir, s.name), 0);
  EXPECT_TRUE(r.console.messages.empty());
  const json j = read_json(dir / (s.name + ".json"));
  ASSERT_FALSE(j.is_discarded());
  EXPECT_EQ(j["return_code"], 0);
  EXPECT_EQ(j["success"], true);
  EXPECT_EQ(j["job"], s.name);
  EXPECT_TRUE(j["failure"].is_null());
  EXPECT_EQ(j["parameters"]["NMASS"], c.n);
  EXPECT_EQ(j["parameters"]["KIND"], c.kind);
  EXPECT_EQ(j["parameters"]["shape"], 0.5);

  // The listing: EPSEND in free format (read back exactly), the mass table
  // in F10.4.
  const std::vector<std::string> lst = read_lines(dir / (s.name + ".lst"));
  const std::string eps_label = " Optimierungsparameter eps (Ende  ) : ";
  size_t table = 0;
  bool eps_seen = false, warning = false;
  for (size_t i = 0; i < lst.size(); ++i) {
    if (lst[i].find("WARNUNG") != std::string::npos) warning = true;
    if (lst[i].rfind(eps_label, 0) == 0) {
      EXPECT_EQ(j["eps"]["end"].get<double>(), std::stod(lst[i].substr(eps_label.size())));
      eps_seen = true;
    }
    if (lst[i].rfind(" ________________|", 0) == 0) table = i + 1;
  }
  EXPECT_TRUE(eps_seen);
  EXPECT_EQ(j["results_to_check"], warning);
  ASSERT_GT(table, 0u);
  const int neig = c.kind == 0 ? 0 : c.neig;
  const json& q = j["quantities"];
  ASSERT_EQ(q.size(), static_cast<size_t>(10 + neig));
  for (int k = 1; k <= 10; ++k) {
    const std::string& row = lst[table + static_cast<size_t>(k - 1)];
    const json& g = q[static_cast<size_t>(k - 1)];
    EXPECT_NEAR(g["target"].get<double>(), field(row, 8, 10), 0.5e-4) << row;
    EXPECT_NEAR(g["achieved"].get<double>(), field(row, 20, 10), 0.5e-4) << row;
    EXPECT_EQ(g["fitted"], c.kind == 0 || std::abs(c.kind) == 2);
    if (k <= neig) {
      const json& m = q[static_cast<size_t>(9 + k)];
      EXPECT_EQ(m["name"], "mue(" + std::to_string(k) + ")");
      EXPECT_NEAR(m["target"].get<double>(), field(row, 40, 10), 0.5e-4) << row;
      EXPECT_NEAR(m["achieved"].get<double>(), field(row, 50, 10), 0.5e-4) << row;
    }
  }
  // Every fitted quantity has the band of its row at EPSEND: the mass
  // T (1 -+ eps/4), the other global properties T -+ (eps |T| + eps), the
  // modal masses T -+ eps |T|. (EPSEND is the last eps tried, so the fit
  // itself may lie one bisection step outside this band.)
  const double eps = j["eps"]["end"];
  for (const json& x : q) {
    if (!x["fitted"].get<bool>()) {
      EXPECT_TRUE(x["band"].is_null());
      continue;
    }
    const int k = x["index"];
    const double t = x["target"];
    const double w =
        k == 1 ? 0.25 * eps * std::abs(t) : (k <= 10 ? eps * std::abs(t) + eps : eps * std::abs(t));
    EXPECT_NEAR(x["band"][0].get<double>(), t - w, 1e-12 * (1 + std::abs(t))) << x;
    EXPECT_NEAR(x["band"][1].get<double>(), t + w, 1e-12 * (1 + std::abs(t))) << x;
  }
  EXPECT_EQ(j["eps"]["passes"].size(), static_cast<size_t>(r.run->C.NPASS));
  EXPECT_EQ(j["bodies"].size(), static_cast<size_t>(c.n));
  // The bodies as the MBS files got them (after the redistribution of the
  // moments with MODPAR 1).
  for (int i = 1; i <= c.n; ++i) {
    const json& b = j["bodies"][static_cast<size_t>(i - 1)];
    EXPECT_EQ(b["node"], r.run->S.NODENO(i));
    EXPECT_EQ(b["mass"].get<double>(), r.run->S.BODYPROP(4 * i - 3));
    EXPECT_EQ(b["moments"][0].get<double>(), r.run->S.BODYPROP(4 * i - 2));
  }
  const json& d = j["dynamic_check"];
  if (neig == 0) {
    EXPECT_EQ(d["state"], "absent");
    EXPECT_TRUE(d["reason"].is_string());
  } else {
    EXPECT_EQ(d["state"], "done") << d;
    EXPECT_EQ(d["modes"].size(), static_cast<size_t>(neig));
    EXPECT_EQ(d["mac"].size(), static_cast<size_t>(neig));
  }
  EXPECT_TRUE(j["null_values"].empty()) << j["null_values"];
}

INSTANTIATE_TEST_SUITE_P(Jobs, GeneratedResult,
                         ::testing::Values(Case{1, 0, 0, 0}, Case{7, 3, 2, 1}, Case{12, 4, -1, 0},
                                           Case{10, 6, 1, 0}),
                         ::testing::PrintToStringParamName());

TEST(FailedRunResult, HoldsTheReturnCodeAndTheFailureOnly) {
  struct Failing {
    const char* name;
    std::optional<int> record_nmass;
    bool remove_control;
    int rc;
    const char* stage;
  };
  const Failing cases[] = {
      {"toomany", 51, false, 51, "input"},
      {"nocontrol", std::nullopt, true, -1, "input"},
  };
  for (const Failing& f : cases) {
    const genjob::JobPlan s{.name = f.name, .nmass = 3, .neig = 2, .record_nmass = f.record_nmass};
    const fs::path dir = temp_dir(s.name);
    std::string error;
    ASSERT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
    if (f.remove_control) fs::remove(dir / (s.name + ".fms"));
    JobRun r;
    EXPECT_EQ(r.go(dir, s.name), f.rc);
    const json j = read_json(dir / (s.name + ".json"));
    ASSERT_FALSE(j.is_discarded()) << f.name;
    EXPECT_EQ(j["return_code"], f.rc);
    EXPECT_EQ(j["success"], false);
    EXPECT_EQ(j["failure"]["stage"], f.stage);
    EXPECT_TRUE(j["failure"]["text"].is_string());
    EXPECT_FALSE(j.contains("quantities"));
    EXPECT_FALSE(j.contains("bodies"));
    EXPECT_TRUE(fs::exists(dir / (s.name + ".html")));
  }
}

TEST(FailedRunResult, AFitWithoutAUsableSolutionEndsWith100AndSaysWhy) {
  // The first linear program of the run gets no usable answer from the
  // solver: return code 100, the failure and the solver's counts in the
  // JSON, and a message on stderr naming the pass, the eps and the bound.
  const genjob::JobPlan s{.name = "nofit", .nmass = 4, .neig = 2};
  const fs::path dir = temp_dir(s.name);
  std::string error;
  ASSERT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  JobRun r;
  ScriptedSolver scripted;
  scripted.script = {LpOutcome::kFailure};
  r.solver = &scripted;
  EXPECT_EQ(r.go(dir, s.name), 100);
  EXPECT_EQ(read_file(dir / "nofit.err"), " 100\n");
  const std::vector<std::string> lst = read_lines(dir / "nofit.lst");
  ASSERT_FALSE(lst.empty());
  EXPECT_EQ(lst.back(), " ( Rueckkehrcode :    100  )");
  const json j = read_json(dir / "nofit.json");
  ASSERT_FALSE(j.is_discarded());
  EXPECT_EQ(j["return_code"], 100);
  EXPECT_EQ(j["success"], false);
  EXPECT_EQ(j["failure"]["stage"], "optimization");
  EXPECT_EQ(j["failure"]["status"], 10);
  EXPECT_EQ(j["solver"]["solves"], 1);
  ASSERT_EQ(r.console.messages.size(), 2u);
  EXPECT_EQ(r.console.messages[0],
            "optimization pass 1: no usable solution of the linear program at eps = 1 (row 7: "
            "activity -0.0002 outside [0, 130]); the run ends");
  // Then the line of the return code.
  EXPECT_EQ(r.console.messages[1],
            "nofit: the optimization failed: its first pass has no usable solution (return code "
            "100)");
}

}  // namespace
}  // namespace kavir::testing
