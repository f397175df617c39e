// The filter language of multifilter: its terms and their errors, and each term on a line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "utilities/filterlang.h"

namespace {

// Columns are counted from 1, so "P" is column 2 and "x" is column 5.
const QList<QByteArray> kHeader = {"SNP", "P", "beta", "a_b", "x"};

TEST(FilterComparison, WordsNormaliseToTheirCodes) {
  // Codes from these cases: S is 1, SE is 2, E is 3, L is 4, LE is 5 and NE is 6. Letter order and
  // case do not matter, and an extra E is absorbed ("eel" is 5, "SEE" is 2). "eee", a lone N, S
  // with L, a doubled S, spaces and symbols are all rejected.
  struct Case {
    const char* word;
    int code;  // -99: not a comparison
  } cases[] = {
      {"S", 1},   {"s", 1},   {"SE", 2},  {"se", 2},  {"es", 2},  {"ES", 2},  {"eS", 2},
      {"E", 3},   {"e", 3},   {"ee", 3},  {"EE", 3},  {"L", 4},   {"l", 4},   {"LE", 5},
      {"el", 5},  {"EL", 5},  {"le", 5},  {"NE", 6},  {"en", 6},  {"nE", 6},  {"eel", 5},
      {"", -99},  {"eee", -99}, {"x", -99}, {" S", -99}, {"S ", -99}, {"SS", -99},
      {"N", -99}, {"LS", -99}, {"SL", -99}, {"SEE", 2}, {"<", -99},
  };
  for (const Case& c : cases) {
    ComparisonCode code = kIsMissing;
    const bool ok = parseComparison(QString::fromLatin1(c.word), &code);
    if (c.code == -99) {
      EXPECT_FALSE(ok) << c.word;
    } else {
      EXPECT_TRUE(ok) << c.word;
      EXPECT_EQ(code, c.code) << c.word;
    }
  }
}

// The expected shape of a parsed term: column from 1, absolute as 0 or 1, the comparison code, and
// the threshold.
struct Term {
  int column, absolute, code;
  double threshold;
};

// Terms are joined by "," or ";", and the parts of a term by "_" or "*". "abs:" is taken out in
// any case and wherever it stands, so "bAbS:eta" names beta. A value equal to the missing word
// turns E into code 0 and other comparisons into -1. With the header off, the column is a number,
// and with the header on it must be a header name, so "2" and the lowercase "p" fail. "a_b" cannot
// be named because the term is split at "_" first.
TEST(FilterParse, TextsGiveTheirTermsOrTheirError) {
  struct Case {
    const char* text;
    bool header;
    const char* missing;
    std::vector<Term> terms;
    const char* error;
  } cases[] = {
      {"P_S_0.05", true, "NA", {{2, 0, 1, 0.05}}, ""},
      {"P*S*0.05;beta*l*2", true, "NA", {{2, 0, 1, 0.05}, {3, 0, 4, 2}}, ""},
      {"P_S_0.05,beta_l_2", true, "NA", {{2, 0, 1, 0.05}, {3, 0, 4, 2}}, ""},
      {"abs:beta_le_1e-3", true, "NA", {{3, 1, 5, 1e-3}}, ""},
      {"ABS:beta_ne_-1", true, "NA", {{3, 1, 6, -1}}, ""},
      {"bAbS:eta_se_1", true, "NA", {{3, 1, 2, 1}}, ""},
      {"P_e_NA", true, "NA", {{2, 0, 0, 0}}, ""},
      {"P_l_NA", true, "NA", {{2, 0, -1, 0}}, ""},
      {"P_ne_-", true, "-", {{2, 0, -1, 0}}, ""},
      {"P_e_NA", true, "missing", {}, "Value at 1 contains error\n"},
      {"3_S_1", false, "NA", {{3, 0, 1, 1}}, ""},
      {"abs:1_L_2", false, "NA", {{1, 1, 4, 2}}, ""},
      {"x_E_1", true, "NA", {{5, 0, 3, 1}}, ""},
      // Failures, each with the term number where it has one.
      {"P_S_0.05,", true, "NA", {}, "Filter incorrectly defined\n"},
      {"P_S", true, "NA", {}, "Filter incorrectly defined\n"},
      {"P_S_1_2", true, "NA", {}, "Filter incorrectly defined\n"},
      {"", true, "NA", {}, "Filter incorrectly defined\n"},
      {"a_b_S_1", true, "NA", {}, "Filter incorrectly defined\n"},
      {"p_S_1", true, "NA", {}, "Header ID not found\n"},
      {"2_S_1", true, "NA", {}, "Header ID not found\n"},
      {"P_S_1,SNP_S_1,P_x_1", true, "NA", {}, "Function 3 contains error\n"},
      {"P_S_1,P_S_y", true, "NA", {}, "Value at 2 contains error\n"},
      {"P_S_", true, "NA", {}, "Value at 1 contains error\n"},
      {"1_S_1,P_S_1", false, "NA", {}, "IDnumber 2 incorrectly defined\n"},
      {"0_S_1", false, "NA", {}, "IDnumber 1 incorrectly defined\n"},
      {"1_S_1,-2_S_1", false, "NA", {}, "IDnumber 2 incorrectly defined\n"},
      // The first fault in a term's parts decides: column before comparison before value.
      {"zz_x_y", true, "NA", {}, "Header ID not found\n"},
      {"P_x_y", true, "NA", {}, "Function 1 contains error\n"},
      // A term of four parts stops the parse before a later bad column is looked at.
      {"P_S_1_2,zz_S_1", true, "NA", {}, "Filter incorrectly defined\n"},
  };
  for (const Case& c : cases) {
    // Error texts number the terms from 1 and end with a newline.
    const FilterParse p = parseFilter(QByteArray(c.text), c.header, kHeader, QByteArray(c.missing));
    EXPECT_EQ(p.error.toStdString(), c.error) << c.text;
    // Once an error is reported, the terms are not checked.
    if (*c.error) continue;
    ASSERT_EQ(p.terms.size(), c.terms.size()) << c.text;
    for (size_t i = 0; i < c.terms.size(); ++i) {
      EXPECT_EQ(p.terms[i].column, c.terms[i].column) << c.text;
      EXPECT_EQ(p.terms[i].absolute, c.terms[i].absolute) << c.text;
      EXPECT_EQ(p.terms[i].comparison, c.terms[i].code) << c.text;
      EXPECT_EQ(p.terms[i].threshold, c.terms[i].threshold) << c.text;
    }
  }
}

TEST(FilterParse, HeaderOnWithoutNamesFindsNoColumn) {
  // With the header on and no names, no column part can match.
  EXPECT_EQ(parseFilter(QByteArray("P_S_1"), true, {}, "NA").error.toStdString(), "Header ID not found\n");
  // An empty header line gives one empty name, which an empty column part names.
  const FilterParse p = parseFilter(QByteArray("_S_1"), true, {QByteArray("")}, "NA");
  EXPECT_TRUE(p.error.isEmpty());
  ASSERT_EQ(p.terms.size(), 1u);
  EXPECT_EQ(p.terms[0].column, 1);
}

TEST(FilterParse, FirstEqualHeaderNameWins) {
  // Duplicate names resolve to the first one, so "b" is column 2, not 3.
  const FilterParse p = parseFilter(QByteArray("b_S_1"), true, {"a", "b", "b"}, "NA");
  ASSERT_EQ(p.terms.size(), 1u);
  EXPECT_EQ(p.terms[0].column, 2);
}

// Builds a single term for testLine; absolute defaults to off.
FilterTerm term(int column, ComparisonCode code, double t, int absolute = 0) {
  FilterTerm x;
  x.column = column;
  x.comparison = code;
  x.threshold = t;
  x.absolute = absolute;
  return x;
}

// Against NaN every comparison fails except not-equal, which holds with NaN on either side; "1e0"
// and "1.0" both read as 1, and -inf is not larger than 1.
TEST(FilterLine, EachCodeOnPresentCells) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ComparisonCode code;
    double t;
    const char* cell;
    bool holds;
  } cases[] = {
      {kSmaller, 1, "0.5", true},       {kSmaller, 1, "1", false},
      {kSmallerEqual, 1, "1", true},    {kSmallerEqual, 1, "1.01", false},
      {kEqual, 1, "1.0", true},         {kEqual, 1, "1e0", true},
      {kEqual, 1, "2", false},          {kLarger, 1, "1", false},
      {kLarger, 1, "2", true},          {kLargerEqual, 1, "1", true},
      {kLargerEqual, 1, "0.99", false}, {kNotEqual, 1, "1", false},
      {kNotEqual, 1, "2", true},        {kIsMissing, 0, "5", false},
      {kIsNotMissing, 0, "5", true},    {kSmaller, 1, "nan", false},
      {kEqual, nan, "1", false},        {kNotEqual, 1, "nan", true},
      {kNotEqual, nan, "1", true},      {kLarger, 1, "-inf", false},
  };
  for (const Case& c : cases) {
    // testLine takes terms, cells, missing word, ignore-missing and OR-combining; a failedTerm of
    // 0 means every cell was read.
    const LineTest r = testLine({term(1, c.code, c.t)}, {c.cell}, "NA", false, false);
    EXPECT_EQ(r.failedTerm, 0) << c.cell;
    EXPECT_EQ(r.passes, c.holds) << c.code << " " << c.cell;
  }
}

// With absolute set, a cell's magnitude is compared, so -3 passes "larger than 2"; without
// absolute it fails.
TEST(FilterLine, AbsoluteValueTurnsNegativeCells) {
  const std::vector<FilterTerm> t = {term(1, kLarger, 2, 1)};
  EXPECT_TRUE(testLine(t, {"-3"}, "NA", false, false).passes);
  EXPECT_TRUE(testLine(t, {"3"}, "NA", false, false).passes);
  EXPECT_FALSE(testLine(t, {"-1"}, "NA", false, false).passes);
  EXPECT_FALSE(testLine({term(1, kLarger, 2)}, {"-3"}, "NA", false, false).passes);
}

// On a missing cell only is-missing holds, unless ignoreMissing is set, in which case every term
// holds.
TEST(FilterLine, MissingCells) {
  struct Case {
    ComparisonCode code;
    bool ignoreMissing;
    bool holds;
  } cases[] = {
      {kIsMissing, false, true},    {kIsNotMissing, false, false}, {kSmaller, false, false},
      {kNotEqual, false, false},    {kIsMissing, true, true},      {kIsNotMissing, true, true},
      {kSmaller, true, true},       {kEqual, true, true},
  };
  for (const Case& c : cases) {
    const LineTest r = testLine({term(1, c.code, 0)}, {"NA"}, "NA", c.ignoreMissing, false);
    EXPECT_EQ(r.failedTerm, 0);
    EXPECT_EQ(r.passes, c.holds) << c.code << " " << c.ignoreMissing;
  }
  // The missing word is compared exactly: "na" is a present cell, and not a number.
  EXPECT_EQ(testLine({term(1, kIsMissing, 0)}, {"na"}, "NA", false, false).failedTerm, 1);
}

// AND needs both terms to hold, OR needs one: with cells 0 and 0, only term 1 (0 < 1) holds.
TEST(FilterLine, AndOrCombineTheTerms) {
  const std::vector<FilterTerm> t = {term(1, kSmaller, 1), term(2, kLarger, 1)};
  struct Case {
    const char* a;
    const char* b;
    bool andPass, orPass;
  } cases[] = {
      {"0", "2", true, true},
      {"0", "0", false, true},
      {"2", "2", false, true},
      {"2", "0", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testLine(t, {c.a, c.b}, "NA", false, false).passes, c.andPass) << c.a << c.b;
    EXPECT_EQ(testLine(t, {c.a, c.b}, "NA", false, true).passes, c.orPass) << c.a << c.b;
  }
}

// Each term's cell is read even after the outcome is known: under OR term 1 already holds, under
// AND it already fails, yet term 2's "abc" is still reported; an empty cell is also unreadable.
TEST(FilterLine, UnreadableCellNamesItsTermEvenWhenTheOutcomeIsDecided) {
  const std::vector<FilterTerm> t = {term(1, kSmaller, 1), term(2, kSmaller, 1)};
  EXPECT_EQ(testLine(t, {"0", "abc"}, "NA", false, true).failedTerm, 2);
  EXPECT_EQ(testLine(t, {"5", "abc"}, "NA", false, false).failedTerm, 2);
  EXPECT_EQ(testLine(t, {"", "0"}, "NA", false, false).failedTerm, 1);
}

// Column 3 on a two-cell line reads as the empty text, which is not a number, so term 1 fails.
TEST(FilterLine, FieldBeyondTheLineReadsAsEmptyText) {
  const std::vector<FilterTerm> t = {term(3, kSmaller, 1)};
  EXPECT_EQ(testLine(t, {"0", "0"}, "NA", false, false).failedTerm, 1);
  // With the empty word as missing word the absent field is a missing cell.
  EXPECT_TRUE(testLine({term(3, kIsMissing, 0)}, {"0"}, "", false, false).passes);
}

}  // namespace
