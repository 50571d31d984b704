// Masters built by kavir-ccx (--masters auto, --masters NODES) on models run
// through ccx: the importer's own ties must give what ccx gives with the
// same patches as *RIGID BODY cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ccx/import_error.h"
#include "ccx/import_job.h"
#include "ccx_decks.h"
#include "files.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

namespace fs = std::filesystem;
using ccx::ImportSummary;
using ccx::MasterRequest;

// The numbers of a listing, in their order.
std::vector<double> numbers_of(const fs::path& file) {
  std::istringstream in(read_file(file));
  std::vector<double> out;
  for (std::string token; in >> token;) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() && *end == '\0') out.push_back(v);
  }
  return out;
}

// Two listings hold the same numbers to rounding: each pair within 1e-7 of
// the largest number of the listing.
void expect_same_numbers(const fs::path& a, const fs::path& b) {
  const std::vector<double> x = numbers_of(a), y = numbers_of(b);
  ASSERT_EQ(x.size(), y.size()) << a << " against " << b;
  double top = 0.0;
  for (double v : x) top = std::max(top, std::abs(v));
  for (size_t i = 0; i < x.size(); ++i)
    ASSERT_NEAR(x[i], y[i], 1e-7 * top) << "number " << i + 1 << " of " << a << " and " << b;
}

ImportSummary import(const fs::path& dir, const std::string& job, const std::string& masters) {
  ccx::ImportOptions opt;
  opt.job = (dir / job).string();
  if (!masters.empty()) {
    EXPECT_EQ(ccx::read_master_request(masters, opt.masters), "");
  }
  return ccx::import_job(opt);
}

struct Case {
  const char* name;
  DeckPlan plan;
  int masters;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case kCases[] = {
    {"bracket_mts_clamped", {.shape = DeckPlan::Shape::kBracket, .masters = 0}, 6},
    {"bracket_si_free",
     {.shape = DeckPlan::Shape::kBracket, .supported = false, .si = true, .masters = 0},
     5},
};

class BuiltMasters : public ::testing::TestWithParam<Case> {};

TEST_P(BuiltMasters, SameAsCcxWithTheCardsWritten) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  const Case& c = GetParam();
  const fs::path dir = temp_dir(std::string("built_") + c.name);
  write_deck(dir, "plain", c.plan);
  std::string log;
  ASSERT_TRUE(run_ccx(dir, "plain", &log)) << log;

  const ImportSummary chosen = import(dir, "plain", "auto:" + std::to_string(c.masters));
  ASSERT_EQ(static_cast<int>(chosen.masters.size()), c.masters);
  ASSERT_TRUE(chosen.built.has_value());
  EXPECT_EQ(chosen.rigid_modes, c.plan.supported ? 0 : 6);
  EXPECT_EQ(chosen.built->quality.reference, "whole model without the patches");
  EXPECT_EQ(chosen.built->quality.reference_hz.size(), 10u);
  EXPECT_GT(chosen.built->held_hz, chosen.built->quality.reference_hz.front());
  // Condensation and ties only stiffen.
  for (size_t k = 0; k < chosen.built->quality.reference_hz.size(); ++k)
    EXPECT_GE(chosen.built->quality.condensed_hz[k],
              chosen.built->quality.reference_hz[k] * (1.0 - 1e-9));

  // The same nodes named: the same masters (their patches drawn by the
  // ring rule, which the choice may not have taken).
  std::string named;
  for (const auto& m : chosen.masters)
    named += (named.empty() ? "" : ",") + std::to_string(m.ref_node);
  const ImportSummary by_name = import(dir, "plain", named);
  ASSERT_EQ(by_name.masters.size(), chosen.masters.size());
  for (size_t i = 0; i < by_name.masters.size(); ++i)
    EXPECT_EQ(by_name.masters[i].ref_node, chosen.masters[i].ref_node);
  EXPECT_EQ(by_name.built->how, "--masters " + named);
  EXPECT_EQ(by_name.built->pool, 0);
  // The chosen job again, for the comparison with ccx below.
  import(dir, "plain", "auto:" + std::to_string(c.masters));

  // The cards pasted before the first step: ccx ties the same patches.
  const std::string deck = read_file(dir / "plain.inp");
  const size_t step = deck.find("*STEP");
  ASSERT_NE(step, std::string::npos);
  write_file(dir / "carded.inp",
             deck.substr(0, step) + read_file(dir / "plain_kavir_masters.inp") + deck.substr(step));
  ASSERT_TRUE(run_ccx(dir, "carded", &log)) << log;
  const ImportSummary cards = import(dir, "carded", "");
  ASSERT_EQ(cards.masters.size(), chosen.masters.size());
  for (size_t i = 0; i < cards.masters.size(); ++i)
    EXPECT_EQ(cards.masters[i].ref_node, chosen.masters[i].ref_node);
  EXPECT_EQ(cards.rigid_modes, chosen.rigid_modes);
  ASSERT_EQ(cards.reduced_lambda.size(), chosen.reduced_lambda.size());
  for (Eigen::Index k = 0; k < cards.reduced_lambda.size(); ++k)
    EXPECT_NEAR(cards.reduced_lambda(k), chosen.reduced_lambda(k), 1e-8 * chosen.reduced_lambda(k));
  expect_same_numbers(dir / "plain_kavir_m.lis", dir / "carded_kavir_m.lis");
  expect_same_numbers(dir / "plain_kavir_n.lis", dir / "carded_kavir_n.lis");

  // The deck with cards keeps them: built masters are refused, saying so.
  try {
    import(dir, "carded", "auto");
    ADD_FAILURE() << "a deck with *RIGID BODY cards took --masters auto";
  } catch (const ccx::ImportError& e) {
    EXPECT_NE(std::string(e.what()).find("the deck's cards win over --masters auto"),
              std::string::npos)
        << e.what();
  }
  // A held node cannot be a master (the clamped bracket holds node 1).
  if (c.plan.supported) {
    try {
      import(dir, "plain", "1");
      ADD_FAILURE() << "a held node became a master";
    } catch (const ccx::ImportError& e) {
      EXPECT_NE(std::string(e.what()).find("node 1 is held by *BOUNDARY"), std::string::npos)
          << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, BuiltMasters, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavir::testing
