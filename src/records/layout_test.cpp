#include "records/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kavir {
namespace {

struct WriteCase {
  const char* layout;
  std::vector<Field> values;
  const char* expected;  // lines joined by '\n'
};

TEST(LayoutWrite, ItemKindsRepeatsAndGroups) {
  const WriteCase cases[] = {
      {"(I4)", {42}, "  42"},
      {"(I4)", {-123}, "-123"},
      {"(I4)", {12345}, "****"},  // too wide: asterisks
      {"(I2)", {-10}, "**"},
      {"(F10.4)", {3.14159265}, "    3.1416"},
      {"(F10.4)", {-0.00001}, "    0.0000"},  // rounds to zero: no minus sign
      {"(F10.4)", {100000.0}, "**********"},
      {"(F10.4)", {99999.99994}, "99999.9999"},
      {"(F10.6)", {-100.0}, "**********"},
      {"(F10.6)", {-99.5}, "-99.500000"},
      {"(F5.4)", {0.5}, ".5000"},  // no room for the leading zero
      {"(E12.4)", {1234.56}, "  0.1235E+04"},
      {"(E12.4)", {-0.000123456}, " -0.1235E-03"},
      {"(E12.4)", {0.0}, "  0.0000E+00"},
      {"(E14.6)", {9.9999999}, "  0.100000E+02"},
      {"(E12.4)", {1e200}, "  0.1000+201"},
      {"(A4)", {"abcdef"}, "abcd"},  // cut to the width
      {"(A4)", {"ab"}, "  ab"},      // right-aligned
      {"(A)", {"free text "}, "free text "},
      {"(2X,I2,3X,I1)", {12, 3}, "  12   3"},
      {"(2A4,I5,5(6X,I4))", {"Koer", "per ", 1, 2, 3}, "Koerper     1         2         3"},
      {"(A2,5(F20.8))", {"##", 1.0}, "##          1.00000000"},
      {"(/,' ( Rueckkehrcode : ',I6,'  )')", {0}, "\n ( Rueckkehrcode :      0  )"},
      {"(/,' ( Rueckkehrcode : ',I6,'  )')", {-16}, "\n ( Rueckkehrcode :    -16  )"},
      {"(A4,A1,2(2X,F10.4),A2,A4,I2,A2,2(F10.4))",
       {"J_xx", "|", 1.5, 2.25, "| ", "mue(", 3, ")|", 1.0, 0.99},
       "J_xx|      1.5000      2.2500| mue( 3)|    1.0000    0.9900"},
      {"('it''s',I2)", {7}, "it's 7"},
      {"(I3,/,I3)", {1, 2}, "  1\n  2"},
      {"(2I3)", {1, 2, 3, 4, 5}, "  1  2\n  3  4\n  5"},  // values left: reversion
      {"(A2,2(I2))", {"a", 1, 2, 3}, " a 1 2\n 3"},       // reversion to the group
      {"(A4,2(2X))", {"abcd", 1}, "abcd"},  // a group without data items takes no values
      {"(I4)", {NAN}, "****"},
      {"(F8.2)", {INFINITY}, "********"},
  };
  for (const auto& c : cases) {
    Layout l;
    std::string err;
    ASSERT_TRUE(parse_layout(c.layout, l, &err)) << c.layout << ": " << err;
    EXPECT_EQ(format_line(l, c.values), c.expected) << c.layout;
  }
}

// Every numeric field written as asterisks is counted, and the first is
// found by its value and its line; the lines are those written without
// counting.
TEST(LayoutWrite, FieldsOfAsterisksAreCounted) {
  struct Case {
    const char* layout;
    std::vector<Field> values;
    int fields;
    size_t value, line;  // of the first
  };
  const Case cases[] = {
      {"(A4,6(F10.6))", {"x_0 ", 1.0, 2.0}, 0, 0, 0},
      {"(A4,6(F10.6))", {"x_0 ", 1.0, 12345.0, -100.0, 3.0}, 2, 2, 0},
      {"(2A4,I5,5(6X,I4))", {"Knot", "en  ", 10001, 10002, 9999, 123456}, 2, 3, 0},
      {"(A2,3(F10.5),A21,I4)", {"##", 1.0, 2.0, 3.0, " ! Knoten", 10000}, 1, 5, 0},
      {"(I3,/,I3)", {1, 1000}, 1, 1, 1},
      {"(2I3)", {1, 2, 3, 4, 5000, 6000}, 2, 4, 2},  // the third line, by reversion
      {"(I4,F8.2,E12.4)", {NAN, INFINITY, 1.0}, 2, 0, 0},
      {"(A4)", {"abcdefgh"}, 0, 0, 0},  // a text is cut, never written as asterisks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    Layout l;
    ASSERT_TRUE(parse_layout(c.layout, l));
    Asterisks a;
    a.fields = 99;  // left from an earlier line
    EXPECT_EQ(write_layout(l, c.values, &a), write_layout(l, c.values));
    EXPECT_EQ(a.fields, c.fields);
    if (c.fields > 0) {
      EXPECT_EQ(a.value, c.value);
      EXPECT_EQ(a.line, c.line);
    }
  }
}

// The digits of Fw.d and Ew.d are the exactly rounded ones printf gives,
// also for ties of the binary value (0.125 to two decimals) and across the
// whole range of magnitudes the files hold.
TEST(LayoutWrite, DigitsAreThoseOfPrintf) {
  std::vector<double> values = {0.125, 0.375, 2.5, -2.5, 1e-300, 5e-324, 123456789.5, 0.05, 0.15};
  std::uint64_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    values.push_back(std::ldexp(mantissa, static_cast<int>(seed % 120) - 60));
  }
  char buf[512];
  for (const double v : values)
    for (int d = 0; d <= 12; d += 3) {
      std::snprintf(buf, sizeof buf, "%.*f", d, v);
      std::string want = buf;
      if (want[0] == '-' && want.find_first_not_of("-0.") == std::string::npos) want.erase(0, 1);
      EXPECT_EQ(format_fixed(v, 60, d), std::string(60 - want.size(), ' ') + want)
          << v << " F " << d;
      if (d == 0 || v == 0.0) continue;
      std::snprintf(buf, sizeof buf, "%.*E", d - 1, std::fabs(v));
      std::string digits;
      for (const char* q = buf; *q != 'E'; ++q)
        if (*q != '.') digits += *q;
      const std::string got = format_exp(v, 30, d);
      EXPECT_NE(got.find("0." + digits), std::string::npos) << v << " E " << d << ": " << got;
    }
}

TEST(LayoutParse, RejectsMalformedLayouts) {
  const char* bad[] = {
      "", "I4", "(I4", "(I4))", "(Q4)", "(I)", "(F10)", "(E12.)", "(0I4)", "('open)", "(3())",
      "(I4 I5)", "(99999999I4)", "(1000(1000(1000I4)))",
      // Lines of hundreds of megabytes (found by fuzzing: a write took seconds and 2 GB).
      "(7X,617A699917)", "(A100001)"};
  for (const char* b : bad) {
    Layout l;
    EXPECT_FALSE(parse_layout(b, l)) << b;
    EXPECT_TRUE(l.items.empty()) << b;
  }
  // Groups nested 100,000 deep (found by fuzzing: the parser's recursion
  // overflowed the stack) are refused; 16 deep still parse.
  Layout deep;
  EXPECT_FALSE(parse_layout(std::string(100000, '(') + "I4" + std::string(100000, ')'), deep));
  EXPECT_TRUE(parse_layout(std::string(17, '(') + "I4" + std::string(17, ')'), deep));
  Layout l;
  EXPECT_TRUE(parse_layout(" ( 10i4 , 5e8.0 ) ", l));
  EXPECT_EQ(l.items.size(), 15u);
  EXPECT_TRUE(parse_layout("(100X,A99900)", l));  // 100000 columns are still a layout
}

struct ReadCase {
  const char* layout;
  std::string line;
  ReadResult result;
  std::vector<double> numbers;  // the numeric values read, in order
};

TEST(LayoutRead, ReadingRules) {
  const ReadCase cases[] = {
      {"(10I4,5E8.0)", "", ReadResult::Ok, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"(2I4)", "  12", ReadResult::Ok, {12, 0}},             // short line padded
      {"(2I4)", "   1   2 garbage", ReadResult::Ok, {1, 2}},  // columns beyond ignored
      {"(I4)", " +7 ", ReadResult::Ok, {7}},
      {"(I4)", "  -7", ReadResult::Ok, {-7}},
      {"(I4)", " 1.0", ReadResult::Unreadable, {}},  // point in an integer field
      {"(I4)", "abcd", ReadResult::Unreadable, {}},
      {"(I4)", "1 2 ", ReadResult::Unreadable, {}},  // embedded blank
      {"(I4)", "   -", ReadResult::Unreadable, {}},
      {"(E8.0)", "   1.5  ", ReadResult::Ok, {1.5}},
      {"(E8.0)", "     150", ReadResult::Ok, {150}},  // no point: whole number
      {"(F8.2)", "     150", ReadResult::Ok, {1.5}},  // d > 0 without point: implied decimals
      // The exponent letter in each of its four spellings.
      {"(E8.0)", " 1.5E+03", ReadResult::Ok, {1500}},
      {"(E8.0)", "  -2e-2 ", ReadResult::Ok, {-0.02}},
      {"(E8.0)", "  1.5D2 ", ReadResult::Ok, {150}},
      {"(E15.0)", " 2.08911137d+09", ReadResult::Ok, {2.08911137e9}},
      {"(E8.0)", "    .5  ", ReadResult::Ok, {0.5}},
      {"(E8.0)", "     1E3", ReadResult::Ok, {1000}},
      {"(E12.0)", " 0.1234+101", ReadResult::Ok, {0.1234e101}},
      {"(E8.0)", "    NaN ", ReadResult::Unreadable, {}},
      {"(E8.0)", "    Inf ", ReadResult::Unreadable, {}},
      {"(E8.0)", "   1E999", ReadResult::Unreadable, {}},  // out of range of a double
      {"(E8.0)", "  1E-999", ReadResult::Ok, {0.0}},       // underflow reads as zero
      // Range limits where the leading digit sits far from the point.
      {"(E12.0)", "0.0001E-305", ReadResult::Ok, {1e-309}},   // subnormal, kept
      {"(E12.0)", "0.00001E-320", ReadResult::Ok, {0.0}},     // below: zero
      {"(E12.0)", " -1E-999", ReadResult::Ok, {-0.0}},        // negative underflow
      {"(E12.0)", "10000E+305", ReadResult::Unreadable, {}},  // 1e309
      {"(E12.0)", "0.001E+310", ReadResult::Ok, {1e307}},
      {"(F8.2)", "1-999", ReadResult::Ok, {0.0}},  // implied decimals, bare sign
      {"(E140.0)", std::string(130, '0') + "12.5", ReadResult::Ok, {12.5}},  // long field
      {"(E140.0)", "0." + std::string(130, '0') + "1E+131", ReadResult::Ok, {1.0}},
      {"(E8.0)", "  1.2.3 ", ReadResult::Unreadable, {}},
      {"(E8.0)", "   1.5E ", ReadResult::Unreadable, {}},
      {"(E8.0)", "    .   ", ReadResult::Unreadable, {}},
      {"(E8.0)", std::string("  1\0002  ", 8), ReadResult::Unreadable, {}},
      {"(14X,E12.0)", " TOTAL MASS =  0.12345E+03", ReadResult::Ok, {123.45}},
      {"(7X,E12.0,36X,E12.0)",
       "   X =  0.10000E+01" + std::string(36, 'T') + "       0.5E1",
       ReadResult::Ok,
       {1.0, 5.0}},
      {"(4(I5,E15.0))",
       "    1 0.12345678E+07    2-0.23456789E+06",
       ReadResult::Ok,
       {1, 1234567.8, 2, -234567.89, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Layout l = must_parse(c.layout);
    std::vector<Field> out;
    ReadResult r = read_line(l, c.line, out);
    EXPECT_EQ(r, c.result) << c.layout << " [" << c.line << "]";
    if (r != ReadResult::Ok) continue;
    std::vector<double> got;
    for (const auto& f : out)
      if (f.kind != Field::Kind::Text) got.push_back(f.kind == Field::Kind::Int ? f.i : f.r);
    ASSERT_EQ(got.size(), c.numbers.size()) << c.layout;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.numbers[i]) << c.layout;
  }
}

TEST(LayoutRead, TextItemsAndMarkers) {
  std::vector<Field> out;
  ASSERT_EQ(read_line(must_parse("(7X,A1,7X,I1)"), "       =       X", out),
            ReadResult::Unreadable);
  ASSERT_EQ(read_line(must_parse("(7X,A1,7X,I1)"), "       =       5 more", out), ReadResult::Ok);
  EXPECT_EQ(out[0].s, "=");
  EXPECT_EQ(out[1].i, 5);
  ASSERT_EQ(read_line(must_parse("(7X,A1,7X,I1)"), "       =", out), ReadResult::Ok);
  EXPECT_EQ(out[1].i, 0);  // a blank column reads as 0
  ASSERT_EQ(read_line(must_parse("(A80)"), "name.lis", out), ReadResult::Ok);
  EXPECT_EQ(out[0].s.size(), 80u);
  EXPECT_EQ(out[0].s.substr(0, 9), "name.lis ");
  std::string longline(100, 'x');
  ASSERT_EQ(read_line(must_parse("(A80)"), longline, out), ReadResult::Ok);
  EXPECT_EQ(out[0].s, std::string(80, 'x'));
}

TEST(LayoutRead, LinesAreConsumedAndEndIsReported) {
  std::vector<std::string> lines = {"title line", "   1   2", "   3"};
  size_t next = 0;
  LineSource src = [&](std::string& l) {
    if (next >= lines.size()) return false;
    l = lines[next++];
    return true;
  };
  Layout l = must_parse("(2I4)");
  std::vector<Field> out;
  EXPECT_EQ(read_record(l, src, out), ReadResult::Unreadable);
  EXPECT_TRUE(out.empty());  // nothing of a failing line counts
  EXPECT_EQ(read_record(l, src, out), ReadResult::Ok);
  EXPECT_EQ(out[1].i, 2);
  EXPECT_EQ(read_record(l, src, out), ReadResult::Ok);
  EXPECT_EQ(read_record(l, src, out), ReadResult::End);
}

TEST(LayoutRead, WrittenValuesReadBack) {
  // What the writer puts in an E field the reader takes back to the digits written.
  Layout w = must_parse("(3E15.8)");
  Layout r = must_parse("(3E15.0)");
  const double values[] = {1.0, -2.5e-7, 123456789.0, 6.02214076e23, -1e-300, 0.0};
  for (double v : values) {
    std::vector<Field> out;
    ASSERT_EQ(read_line(r, format_line(w, {v, v, v}), out), ReadResult::Ok) << v;
    EXPECT_NEAR(out[0].r, v, std::fabs(v) * 1e-8) << v;
  }
}

}  // namespace
}  // namespace kavir
