// multifilter: rows kept by the filter terms, header and missing cells, and failures.
#include <gtest/gtest.h>

#include "tests/utilities/mode_run.h"

namespace {

// The start line exactly as multifilter prints it; outputs are compared byte for byte, so it must
// match character for character.
const std::string kStart = "running mutifilter()\n\n";
// The words that come before each case's own words: input in.txt, output out.txt.
const moderun::Words kLead = {"-file", "in.txt", "-out", "out.txt"};

void runCases(const std::vector<moderun::Case>& cases) {
  moderun::expectCases("multifilter", kLead, "out.txt", kStart, cases);
}

// Expects status 1 with out.txt created, holding the rows written before the error (by default
// nothing).
void runFailures(const std::vector<moderun::TableFailure>& cases) {
  moderun::expectTableFailures("multifilter", kLead, "out.txt", cases);
}

// The rows chosen for the filters below. P holds 0.01, 0.5, the missing word NA and 1e-8. beta is
// negative in rs1 and rs4, so abs: changes which rows pass.
const std::string kHead = "SNP\tP\tbeta\n";
const std::string kR1 = "rs1\t0.01\t-2\n", kR2 = "rs2\t0.5\t1\n", kR3 = "rs3\tNA\t3\n",
                  kR4 = "rs4\t1e-8\t-0.5\n";
const std::string kTable = kHead + kR1 + kR2 + kR3 + kR4;

// Builds "-filter <terms>" followed by any further words, such as -logic or -header.
moderun::Words f(const char* filter, const moderun::Words& more = {}) {
  moderun::Words w = {"-filter", filter};
  w.insert(w.end(), more.begin(), more.end());
  return w;
}

// Terms read column_comparison_value. "and": P < 0.05 and |beta| > 1 leaves only rs1, since rs4
// has |-0.5|. "or" also keeps rs4 by P and rs3 by |3|, where NA fails P. Only lowercase "or",
// "exclude" and "out" switch modes. The comparison word and "abs" are read in any case, and "*"
// and ";" serve as "_" and ",".
TEST(MultiFilter, IncludeExcludeAndOr) {
  const char* two = "P_S_0.05,abs:beta_L_1";
  runCases({
      {"one term", kTable, f("P_S_0.05"), kHead + kR1 + kR4},
      {"and", kTable, f(two), kHead + kR1},
      {"or", kTable, f(two, {"-logic", "or"}), kHead + kR1 + kR3 + kR4},
      {"OR is and", kTable, f(two, {"-logic", "OR"}), kHead + kR1},
      {"exclude and", kTable, f(two, {"-dir", "exclude"}), kHead + kR2 + kR3 + kR4},
      {"exclude or", kTable, f(two, {"-dir", "exclude", "-logic", "or"}), kHead + kR2},
      {"out is exclude", kTable, f(two, {"-dir", "out"}), kHead + kR2 + kR3 + kR4},
      {"Exclude is include", kTable, f(two, {"-dir", "Exclude"}), kHead + kR1},
      {"star and semicolon", kTable, f("P*S*0.05;ABS:beta*l*1"), kHead + kR1},
      {"abs keeps negative cells", kTable, f("abs:beta_SE_0.5"), kHead + kR4},
      {"no abs", kTable, f("beta_SE_0.5"), kHead + kR1 + kR4},
  });
}

// A term whose value is the missing word tests for missing cells: E keeps them, and NE or any
// other comparison keeps the rest. Only lowercase "yes" to -ignore-missing lets a missing cell
// pass a plain term. A nan cell passes only NE.
TEST(MultiFilter, MissingWordTermsAndIgnoreMissing) {
  const std::string t = kHead + kR1 + kR3;
  runCases({
      {"is missing", t, f("P_E_NA"), kHead + kR3},
      {"is not missing", t, f("P_ne_NA"), kHead + kR1},
      {"any other comparison is not missing", t, f("P_l_NA"), kHead + kR1},
      {"missing fails a plain term", t, f("P_L_0"), kHead + kR1},
      {"ignore-missing", t, f("P_L_1", {"-ignore-missing", "yes"}), kHead + kR3},
      {"ignore-missing, is-not-missing", t, f("P_NE_NA", {"-ignore-missing", "yes"}), t},
      {"YES does not ignore", t, f("P_L_1", {"-ignore-missing", "YES"}), kHead},
      {"own missing word", "a\n2\n-\n3\n", f("a_E_-", {"-missing", "-"}), "a\n-\n"},
      {"nan satisfies only NE", "P\nnan\n", f("P_NE_1"), "P\nnan\n"},
      {"nan fails E and S", "P\nnan\n", f("P_E_1,P_S_1", {"-logic", "or"}), "P\n"},
  });
  runFailures({
      {"NA with another missing word is no number", t, f("P_L_0", {"-missing", "."}),
       kStart + "Error reading column 1 \nLine 3, column 2 (P): 'NA' is not a number\n", kHead + kR1},
      {"an is-not-missing cell must be a number", "P\nabc\n", f("P_NE_NA"),
       kStart + "Error reading column 1 \nLine 2, column 1 (P): 'abc' is not a number\n", "P\n"},
  });
}

// Empty lines and carriage returns never reach the output. An empty header line names one column
// "", which "_S_5" addresses.
TEST(MultiFilter, LinesAndHeader) {
  runCases({
      {"empty lines never written", kHead + "\n" + kR1 + "\n" + kR2, f("P_S_0.05"), kHead + kR1},
      {"empty lines never written, exclude", kHead + "\n" + kR1 + "\n" + kR2,
       f("P_S_0.05", {"-dir", "exclude"}), kHead + kR2},
      {"numbered columns", kR1 + kR2, f("2_L_0.1", {"-header", "no"}), kR2},
      {"comma delimiter", "a,b\n1,2\n3,4\n", f("b_E_4", {"-delim", "comma"}), "a,b\n3,4\n"},
      {"carriage returns dropped", "a\tb\r\n1\t2\r\n", f("b_E_2"), "a\tb\n1\t2\n"},
      {"empty input, header off", "", f("1_S_1", {"-header", "no"}), ""},
      {"header only", kHead, f("P_S_1"), kHead},
      {"empty header line", "\n1\n", f("_S_5"), "\n1\n"},
  });
  runFailures({
      {"NO leaves the header on", kTable, f("2_L_0.1", {"-header", "NO"}), "Header ID not found\n", kHead},
      {"name with header off", kR1, f("P_L_0.1", {"-header", "no"}), "IDnumber 1 incorrectly defined\n"},
      {"empty input, header on", "", f("P_S_1"), "Header ID not found\n"},
      {"second term unreadable under or", kTable, f("P_L_0,SNP_L_0", {"-logic", "or"}),
       kStart + "Error reading column 2 \nLine 2, column 1 (SNP): 'rs1' is not a number\n", kHead},
  });
}

// Filter errors are found before the start line prints. With the header on, the header row is
// already in out.txt; with it off, nothing is.
TEST(MultiFilter, FilterErrorsComeBeforeTheStartLine) {
  runFailures({
      {"no filter", kTable, {}, "Filter data missing\n", kHead},
      {"trailing comma", kTable, f("P_S_1,"), "Filter incorrectly defined\n", kHead},
      {"bad comparison", kTable, f("P_S_1,P_GT_1"), "Function 2 contains error\n", kHead},
      {"bad value", kTable, f("P_S_x"), "Value at 1 contains error\n", kHead},
      {"header off: nothing written", kR1, f("1_S_x", {"-header", "no"}), "Value at 1 contains error\n"},
  });
}

// Mend: without a header, column 0 or below addresses no field and is refused.
TEST(MultiFilter, ColumnBelowOneIsRefused) {
  // The number in the message is the position of the refused term, counted from 1.
  runFailures({
      {"column 0", kR1, f("0_S_1", {"-header", "no"}), "IDnumber 1 incorrectly defined\n"},
      {"negative column", kR1, f("1_S_1;-1_S_1", {"-header", "no"}), "IDnumber 2 incorrectly defined\n"},
  });
}

// Mend: a field beyond the end of a short row reads as the empty text.
TEST(MultiFilter, ShortRowsReadNoFieldBeyondTheirEnd) {
  // rs9 has no beta field, so beta reads as "". That equals the empty missing word and passes E.
  runCases({
      {"short row with empty missing word", kHead + kR1 + "rs9\n", f("beta_E_", {"-missing", ""}),
       kHead + "rs9\n"},
  });
  // Without that missing word, "" is not a number. With the header off, the message names no
  // column title.
  runFailures({
      {"short row is unreadable", kHead + kR1 + "rs9\n", f("beta_S_0"),
       kStart + "Error reading column 1 \nLine 3, column 3 (beta): '' is not a number\n", kHead + kR1},
      {"far column", "1\n", f("100000_S_1", {"-header", "no"}),
       kStart + "Error reading column 1 \nLine 1, column 100000: '' is not a number\n"},
  });
}

// Mend: the rows written before an unreadable cell stay in the output, and a second line says
// where the cell stands (the line in the file, empty lines and the header counted) and what it
// holds.
TEST(MultiFilter, UnreadableCellKeepsEarlierRowsAndIsNamed) {
  const std::string table = "M\tP\nrs1\t0.01\nrs2\t0.5\nrs3\t\nrs4\t0.001\n";
  runFailures({
      {"empty cell", table, f("P_S_0.1"), kStart + "Error reading column 1 \nLine 4, column 2 (P): '' is not a number\n",
       "M\tP\nrs1\t0.01\n"},
      {"empty lines counted", "M\tP\n\nrs1\t0.01\n\n\nrs2\tx y\n", f("P_S_0.1", {"-dir", "exclude"}),
       kStart + "Error reading column 1 \nLine 6, column 2 (P): 'x y' is not a number\n", "M\tP\n"},
      {"second term, header off", "1\t2\n3\tNA\n", f("1_L_0,2_L_0", {"-header", "no", "-missing", "-"}),
       kStart + "Error reading column 2 \nLine 2, column 2: 'NA' is not a number\n", "1\t2\n"},
      {"cell bytes as they are", "M\tP\xff\n1\t\xe9\n", f("P\xff_S_1"),
       kStart + "Error reading column 1 \nLine 2, column 2 (P\xff): '\xe9' is not a number\n", "M\tP\xff\n"},
  });
}

// Without -out the output is in.txt.out, and the notice is printed before the start line.
TEST(MultiFilter, OptionAndFileFailures) {
  const std::string notice = "output name = input name + '.out'\n";
  moderun::expectFailures(
      "multifilter", {{"in.txt", kTable}},
      {
          {"no -file", {"-filter", "P_S_1"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
      });
  moderun::expectRun("multifilter", {{"in.txt", kTable}}, {"-file", "in.txt", "-filter", "P_S_0.05"},
                     "in.txt.out", notice + kStart, kHead + kR1 + kR4, "default output");
}

}  // namespace
