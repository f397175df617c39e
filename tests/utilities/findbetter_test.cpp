// findbetter: the head row of each marker block and the rows that beat it by the factor.
#include <gtest/gtest.h>

#include "tests/utilities/mode_run.h"

namespace {

// Console text expected at the start of every run in this file.
const std::string kStart = "running findBetter()\n\n";
const moderun::Words kLead = {"-file", "in.txt", "-out", "out.txt"};

void runCases(const std::vector<moderun::Case>& cases) {
  moderun::expectCases("findbetter", kLead, "out.txt", kStart, cases);
}

void runFailures(const std::vector<moderun::TableFailure>& cases) {
  moderun::expectTableFailures("findbetter", kLead, "out.txt", cases);
}

// Value in column 3, no header line.
moderun::Words v3(const moderun::Words& more = {}) {
  // Value column 3 with the header off; extra words go after these.
  moderun::Words w = {"-valuecolumn", "3", "-header", "no"};
  w.insert(w.end(), more.begin(), more.end());
  return w;
}

// One block under marker M1 whose head A has 0.01; A/B (0.004) is smaller and A/C (0.02) larger.
const std::string kBlock = "M1\tA\t0.01\nM1\tA/B\t0.004\nM1\tA/C\t0.02\n";
const std::string kValueError3 = kStart + "Some values from column 3 could not be read\n";

// The default direction is smaller with factor 1. A later row is kept only when it strictly beats
// the head by the factor: factor 10 needs less than 0.001, so 0.004 is dropped, and with larger
// and factor 2, 2.1 passes while 2 ties with 2*1. "Larger" is not "larger" and leaves the default.
// A factor read as 0 lets even 9 beat 0.5.
TEST(FindBetter, BlockAgainstItsHeadByFactorAndDirection) {
  runCases({
      {"smaller, factor 1", kBlock, v3(), "M1\tA\t0.01\nM1\tA/B\t0.004\n"},
      {"factor 10", kBlock, v3({"-factor", "10"}), "M1\tA\t0.01\n"},
      {"larger", kBlock, v3({"-dir", "larger"}), "M1\tA\t0.01\nM1\tA/C\t0.02\n"},
      {"larger, factor 2", "M\tA\t1\nM\tB\t2\nM\tC\t2.1\n", v3({"-dir", "larger", "-factor", "2"}),
       "M\tA\t1\nM\tC\t2.1\n"},
      {"Larger is smaller", kBlock, v3({"-dir", "Larger"}), "M1\tA\t0.01\nM1\tA/B\t0.004\n"},
      // Strict comparisons: a tie is not better.
      {"tie", "M\tA\t0.5\nM\tB\t0.5\n", v3(), "M\tA\t0.5\n"},
      {"tie larger", "M\tA\t0.5\nM\tB\t0.5\n", v3({"-dir", "larger"}), "M\tA\t0.5\n"},
      {"later single name", "M\tA\t0.5\nM\tB\t0.1\n", v3(), "M\tA\t0.5\nM\tB\t0.1\n"},
      {"factor as a word reads as 0", "M\tA\t0.5\nM\tB\t9\n", v3({"-factor", "x"}),
       "M\tA\t0.5\nM\tB\t9\n"},
  });
}

// A block is a run of consecutive rows with the same marker, so M1 coming back opens a new block
// headed by C (0.9), which D (0.2) beats. Empty lines neither end a block nor appear in the
// output. Markers are compared with case.
TEST(FindBetter, BlocksAreRunsOfEqualMarkers) {
  runCases({
      {"marker comes back", "M1\tA\t0.5\nM1\tB\t0.9\nM2\tA\t0.1\nM1\tC\t0.9\nM1\tD\t0.2\n", v3(),
       "M1\tA\t0.5\nM2\tA\t0.1\nM1\tC\t0.9\nM1\tD\t0.2\n"},
      {"empty line keeps the block", "M1\tA\t0.5\n\nM1\tB\t0.1\n\nM1\tC\t0.9\n", v3(),
       "M1\tA\t0.5\nM1\tB\t0.1\n"},
      {"marker compared case-sensitively", "m\tA\t0.5\nM\tB\t0.9\n", v3(), "m\tA\t0.5\nM\tB\t0.9\n"},
      {"marker and name columns", "A\tM\t0.5\nB\tM\t0.1\nC\tN\t0.9\n",
       v3({"-markercolumn", "2", "-column", "1"}), "A\tM\t0.5\nB\tM\t0.1\nC\tN\t0.9\n"},
  });
}

// A head whose value is the missing word drops every later row of its block unread, so "abc"
// raises no error. A missing word in a later row is read as a number and fails.
TEST(FindBetter, MissingHeadDropsTheRestOfItsBlock) {
  runCases({
      {"head missing", "M\tA\tNA\nM\tB\t0.001\nM\tC\tabc\nN\tA\t1\n", v3(), "M\tA\tNA\nN\tA\t1\n"},
      {"own missing word", "M\tA\t-\nM\tB\t0.001\n", v3({"-missing", "-"}), "M\tA\t-\n"},
      {"empty missing word, empty head value", "M\tA\t\nM\tB\t0.001\n", v3({"-missing", ""}),
       "M\tA\t\n"},
  });
  runFailures({
      {"later row missing is no number", "M\tA\t1\nM\tB\tNA\n", v3(), kValueError3, "M\tA\t1\n"},
  });
}

// The value column defaults to 11 and the header to on, so "h" is copied. An unreadable value
// stops the run after the rows already written.
TEST(FindBetter, ValueErrorsNameTheValueColumn) {
  runCases({
      {"default column 11", "h\nM\tA\t\t\t\t\t\t\t\t\t0.5\n", {}, "h\nM\tA\t\t\t\t\t\t\t\t\t0.5\n"},
  });
  runFailures({
      // The rows written before the error stay in the output.
      {"default column 11", "h\nM\tA\t\t\t\t\t\t\t\t\tabc\n", {},
       kStart + "Some values from column 11 could not be read\n", "h\n"},
      {"empty cell", "M\tA\t\n", v3(), kValueError3},
      {"later row", "M\tA\t1\nM\tA/B\tx\n", v3(), kValueError3, "M\tA\t1\n"},
  });
}

// The header is copied as it stands, even when empty; "YES" turns it on. "slash" splits names at
// backslashes only. A trailing delimiter still makes a combination. Carriage returns are removed
// from the written rows.
TEST(FindBetter, HeaderAndNameDelimiter) {
  runCases({
      {"header copied", "SNP\tname\tP\nM\tA\t0.5\nM\tB\t0.9\n", {"-valuecolumn", "3"},
       "SNP\tname\tP\nM\tA\t0.5\n"},
      {"YES is on", "SNP\tname\tP\nM\tA\t0.5\n", {"-valuecolumn", "3", "-header", "YES"},
       "SNP\tname\tP\nM\tA\t0.5\n"},
      {"empty header line copied", "\nM\tA\t0.5\n", {"-valuecolumn", "3"}, "\nM\tA\t0.5\n"},
      {"empty table", "", {"-valuecolumn", "3"}, ""},
      // "slash" names a backslash: A\B is a combination and heads a block with no reference.
      {"slash splits at backslashes", "M\tA\\B\t0.5\nM\tC\t0.1\n", v3({"-iddelim", "slash"}),
       "M\tA\\B\t0.5\n"},
      {"slash leaves A/B single", "M\tA/B\t0.5\nM\tC\t0.1\n", v3({"-iddelim", "slash"}),
       "M\tA/B\t0.5\nM\tC\t0.1\n"},
      {"A/ is a combination", "M\tA/\t0.5\nM\tC\t0.1\n", v3(), "M\tA/\t0.5\n"},
      {"comma delimiter", "M,A,0.5\nM,B,0.1\n", v3({"-delim", "comma"}), "M,A,0.5\nM,B,0.1\n"},
      {"carriage returns dropped", "M\tA\t0.5\r\nM\tB\t0.1\r\n", v3(), "M\tA\t0.5\nM\tB\t0.1\n"},
  });
}

// Mend: the first data row opens a block whatever its marker, "NA" included.
TEST(FindBetter, FirstRowAlwaysOpensABlock) {
  // The first data row opens a block even when its marker is "NA" or empty.
  runCases({
      {"NA marker", "NA\tA\t0.5\nNA\tB\t0.1\nNA\tC\t0.9\n", v3(), "NA\tA\t0.5\nNA\tB\t0.1\n"},
      {"NA marker, missing head", "NA\tA\tNA\nNA\tB\t0.1\n", v3(), "NA\tA\tNA\n"},
      {"empty marker", "\tA\t0.5\n\tB\t0.9\n", v3(), "\tA\t0.5\n"},
  });
}

// Mend: a block headed by a combination has no reference of its own, so its later rows are
// dropped rather than compared with an earlier marker's value.
TEST(FindBetter, CombinationHeadKeepsOnlyItsHead) {
  // A block headed by a combination keeps only its head; its later rows are not read, so "abc" and
  // -5 raise nothing. The next block with a single-name head compares against its own head.
  runCases({
      {"after a single-name block", "M1\tA\t0.5\nM2\tA/B\t0.3\nM2\tC\t0.001\nM2\tD\t0.9\n", v3(),
       "M1\tA\t0.5\nM2\tA/B\t0.3\n"},
      {"first block", "M\tA/B\t0.3\nM\tC\t-5\nM\tD\tabc\n", v3(), "M\tA/B\t0.3\n"},
      {"NA value at a combination head", "M\tA/B\tNA\nM\tC\tNA\n", v3(), "M\tA/B\tNA\n"},
      {"next block has its own reference", "M1\tA/B\t0.3\nM2\tA\t0.5\nM2\tB\t0.1\n", v3(),
       "M1\tA/B\t0.3\nM2\tA\t0.5\nM2\tB\t0.1\n"},
  });
}

// Mend: a field beyond the end of a short row reads as the empty text.
TEST(FindBetter, ShortRowsReadNoFieldBeyondTheirEnd) {
  // A value column past the end of a row reads as empty: with the empty missing word it is a
  // missing head that drops its block, and otherwise it is an unreadable value.
  runCases({
      {"head without value, empty missing word", "M\tA\nM\tB\t0.1\n", v3({"-missing", ""}), "M\tA\n"},
      {"one-field rows", "M\nM\n", v3({"-missing", ""}), "M\n"},
  });
  runFailures({
      {"head without value", "M\tA\n", v3(), kValueError3},
      {"later row without value", "M\tA\t1\nM\tB\n", v3(), kValueError3, "M\tA\t1\n"},
      {"far value column", "M\tA\t1\n", {"-header", "no", "-valuecolumn", "1000000"},
       kStart + "Some values from column 1000000 could not be read\n"},
  });
}

// Columns are checked in the order column, valuecolumn, markercolumn, and the first bad one is
// reported. Non-numeric and empty words fail the check. The notice about the default output name
// is printed only when -out is absent, and before any column check.
TEST(FindBetter, OptionAndFileFailures) {
  const std::string notice = "output name = input name + '.out'\n";
  moderun::expectFailures(
      "findbetter", {{"in.txt", kBlock}},
      {
          {"no -file", {"-valuecolumn", "3"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
          {"column 0", {"-file", "in.txt", "-column", "0"}, notice + "Column must be greater than 1\n",
           "in.txt.out", false},
          {"column x", {"-file", "in.txt", "-out", "o", "-column", "x"}, "Column must be greater than 1\n", "o",
           false},
          {"valuecolumn -3", {"-file", "in.txt", "-out", "o", "-valuecolumn", "-3"},
           "Valuecolumn must be greater than 1\n", "o", false},
          {"markercolumn empty", {"-file", "in.txt", "-out", "o", "-markercolumn", ""},
           "Markercolumn must be greater than 1\n", "o", false},
          {"column tested first", {"-file", "in.txt", "-out", "o", "-markercolumn", "0", "-column", "0"},
           "Column must be greater than 1\n", "o", false},
          {"valuecolumn before markercolumn",
           {"-file", "in.txt", "-out", "o", "-markercolumn", "0", "-valuecolumn", "0"},
           "Valuecolumn must be greater than 1\n", "o", false},
      });
  // Without -out, the result goes to the input name plus ".out", and the header row is copied
  // before the block.
  moderun::expectRun("findbetter", {{"in.txt", "SNP\tn\tP\n" + kBlock}}, {"-file", "in.txt", "-valuecolumn", "3"},
                     "in.txt.out", notice + kStart, "SNP\tn\tP\nM1\tA\t0.01\nM1\tA/B\t0.004\n", "default output");
}

}  // namespace
