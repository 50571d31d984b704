#include "driver/exit_status.h"

#include <gtest/gtest.h>

namespace kavir {
namespace {

TEST(ExitStatus, ByTheReturnCodesKind) {
  struct Case {
    int return_code, status;
  };
  // Every return code of the README's table.
  const Case cases[] = {{0, 0},  {1, 1},  {2, 1},   {3, 1},   {4, 1},   {11, 1},
                        {51, 1}, {-1, 2}, {-2, 2},  {-3, 2},  {-4, 2},  {-6, 2},
                        {-7, 2}, {-9, 2}, {-16, 2}, {-81, 2}, {100, 3}, {-100, 3}};
  for (const Case& c : cases) EXPECT_EQ(exit_status(c.return_code), c.status) << c.return_code;
}

TEST(ExitStatus, AskedForOnlyByOne) {
  EXPECT_TRUE(exit_status_wanted("1"));
  for (const char* v : {static_cast<const char*>(nullptr), "", "0", "yes", "2", " 1"})
    EXPECT_FALSE(exit_status_wanted(v)) << (v ? v : "(unset)");
}

}  // namespace
}  // namespace kavir
