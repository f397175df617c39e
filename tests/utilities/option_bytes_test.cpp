// Option values are the command line's bytes, as table cells are the file's: a value that is
// not valid in the locale's encoding (a Latin-1 letter, a stray byte) matches, splits and is
// written as those bytes, and file names open and are shown as given, under a UTF-8 locale
// as under C.
#include "tests/utilities/mode_run.h"

namespace {

// Setting LC_ALL to a UTF-8 locale makes the lone high bytes used below invalid text in the
// locale's encoding.
const std::map<std::string, std::string> kUtf8 = {{"LC_ALL", "C.UTF-8"}};
// It is also used as a cell and as an option value, to show that it matches only itself and never
// the byte it would stand for.
const std::string kReplacement = "\xEF\xBF\xBD";  // what decoding made of such a byte

// Pairing a mode word with one case lets a single list mix cases of several modes.
struct Mode {
  const char* word;
  moderun::ModeCase run;
};

// Each case runs twice, once with no extra environment and once with kUtf8, and both runs must
// give the same console text and files.
void expectInEveryLocale(const std::vector<Mode>& cases) {
  for (const Mode& m : cases) {
    moderun::expectCase(m.word, m.run);
    moderun::expectCase(m.word, m.run, kUtf8);
  }
}

// Mend: words to match, delimiters and missing words.
TEST(OptionBytes, ValuesMatchAndAreWrittenAsTheirBytes) {
  // The second cells are a lone byte, the replacement sequence and a word holding a Latin-1
  // letter. -is with that lone byte must select only row a, which shows the value is compared as
  // bytes and not decoded into the replacement.
  const std::string cells = "a\t\xff\nb\t" + kReplacement + "\nc\tx\xe9y\n";
  // Literals such as "a\xe9" "b\n" are split because a hex escape would otherwise absorb the
  // following hex digit b, or B in the combifilter case. Each expected file shows the given
  // delimiter or missing word written back as the same single byte. In the multicount case,
  // -iddelim is no keyword, so it falls to / and A/B splits into A and B.
  expectInEveryLocale({
      {"extractid", {"-is a byte, not its replacement", {{"t", cells}}, {"-file", "t", "-out", "o", "-column", "2", "-is", "\xff"}, 0,
                     "running extractID()\n\n", {{"o", "a\t\xff\n"}}}},
      {"extractid", {"-contains a Latin-1 letter", {{"t", cells}}, {"-file", "t", "-out", "o", "-contains", "\xe9"}, 0,
                     "running extractID()\n\n", {{"o", "c\tx\xe9y\n"}}}},
      {"changedelim", {"-delim2 a Latin-1 letter", {{"t", "a\tb\n"}}, {"-file", "t", "-out", "o", "-delim2", "\xe9"}, 0,
                       "running changeDelim()\n", {{"o", "a\xe9" "b\n"}}}},
      {"changedelim", {"-delim1 a stray byte", {{"t", "a\x80" "b\n"}}, {"-file", "t", "-out", "o", "-delim1", "\x80", "-delim2", "comma"}, 0,
                       "running changeDelim()\n", {{"o", "a,b\n"}}}},
      {"combitable", {"-delim a Latin-1 letter", {{"t", "4\xa7" "2\n"}}, {"-file", "t", "-out", "o", "-delim", "\xa7", "-columns", "1-2"}, 0,
                      "running combiTable()\n\n", {{"o", "1\xa7" "2\xa7" "1/2\n4\xa7" "2\xa7" "2\n"}}}},
      {"singlemath", {"-missing a Latin-1 letter", {{"t", "x\t\xe9\n"}}, {"-file", "t", "-out", "o", "-columns", "1-2", "-missing", "\xe9"}, 0,
                      "running singleMath()\n\n", {{"o", "\xe9\t\xe9\n"}}}},
      {"combifilter", {"-iddelim and -missing as bytes", {{"t", "M\tA\t0.5\nM\tA\xb7" "B\t0.1\n"}},
                       {"-file", "t", "-out", "o", "-valuecolumn", "3", "-header", "no", "-iddelim", "\xb7", "-missing", "\xe9"}, 0,
                       "running combiFilter()\n\n",
                       {{"o", "Marker\tTrait1\tTrait2\tCombination\tTrait1\tTrait2\tOK\nM\tA\tB\t0.1\t0.5\t\xe9\t1\n"}}}},
      {"findbetter", {"-missing as bytes", {{"t", "M\tA\t\xe9\nM\tB\t0.1\nN\tA\t1\n"}},
                      {"-file", "t", "-out", "o", "-valuecolumn", "3", "-header", "no", "-missing", "\xe9"}, 0,
                      "running findBetter()\n\n", {{"o", "M\tA\t\xe9\nN\tA\t1\n"}}}},
      {"multicount", {"-iddelim a word that is no keyword falls to /", {{"t", "A/B\n"}, {"l", "A\n"}},
                      {"-list", "l", "-file", "t", "-out", "o", "-iddelim", "\xe9"}, 0, "running multiCount()\n\n", {{"o", "A 1"}}}},
  });
}

// Mend: a filter's header names are the header line's bytes.
TEST(OptionBytes, FilterNamesAreBytes) {
  // The two header names differ only in their last byte. The filter _S_5 keeps rows whose named
  // cell is below 5: naming the second column keeps 9\t1, and naming the first keeps 1\t9.
  const std::string table = "caf\xff\tcaf\xe9\n1\t9\n9\t1\n";
  // Even the refused filter leaves its header line in the output, as the third case expects after
  // exit status 1.
  expectInEveryLocale({
      {"multifilter", {"caf\\xe9 names the second column", {{"t", table}}, {"-file", "t", "-out", "o", "-filter", "caf\xe9_S_5"}, 0,
                       "running mutifilter()\n\n", {{"o", "caf\xff\tcaf\xe9\n9\t1\n"}}}},
      {"multifilter", {"caf\\xff names the first", {{"t", table}}, {"-file", "t", "-out", "o", "-filter", "caf\xff_S_5"}, 0,
                       "running mutifilter()\n\n", {{"o", "caf\xff\tcaf\xe9\n1\t9\n"}}}},
      {"multifilter", {"the replacement character names none", {{"t", table}},
                       {"-file", "t", "-out", "o", "-filter", "caf" + kReplacement + "_S_5"}, 1, "Header ID not found\n",
                       {{"o", "caf\xff\tcaf\xe9\n"}}}},
      {"multifilter", {"the missing word as bytes", {{"t", "P\n\xe9\n1\n"}}, {"-file", "t", "-out", "o", "-filter", "P_E_\xe9", "-missing", "\xe9"}, 0,
                       "running mutifilter()\n\n", {{"o", "P\n\xe9\n"}}}},
  });
}

// Mend: file names holding bytes outside ASCII open, and messages show them as given.
TEST(OptionBytes, FileNamesAreBytes) {
  // Both names hold a byte outside ASCII. The default output name is built by appending .out to
  // the input name byte for byte.
  const std::string in = "in\xe9.txt", out = "out\xe9.txt";
  // The message quotes the file name exactly as given, followed by the system's error text.
  const std::string missing = "Cannot open input file 'no\xe9.txt': No such file or directory\n";
  // The changedelim refusal passes ./ plus the input's name as output, which reaches the same file
  // under another spelling, and the input must keep its bytes. fragmentrows writes one file per
  // row, prefixed 1_ and 2_. The last case shows a directory part holding a non-ASCII byte quoted
  // unchanged in the write error.
  expectInEveryLocale({
      {"extract", {"extract", {{in, "a b\n"}}, {"-file", in, "-out", out, "-columns", "2", "-rows", "1"}, 0,
                   "running extract()\n\n", {{out, "b\n"}}}},
      {"extract", {"default output name", {{in, "a b\n"}}, {"-file", in, "-columns", "2", "-rows", "1"}, 0,
                   "output name = input name + '.out'\nrunning extract()\n\n", {{in + ".out", "b\n"}}}},
      {"extract", {"missing input", {}, {"-file", "no\xe9.txt", "-out", out, "-columns", "2", "-rows", "1"}, 1,
                   "running extract()\n\n" + missing, {{out, std::nullopt}}}},
      {"changedelim", {"changedelim", {{in, "a\tb\n"}}, {"-file", in, "-out", out, "-delim2", "comma"}, 0,
                       "running changeDelim()\n", {{out, "a,b\n"}}}},
      {"changedelim", {"changedelim refuses its input", {{in, "a\tb\n"}}, {"-file", in, "-out", "./" + in, "-delim2", "comma"}, 1,
                       "running changeDelim()\nOutput file './" + in + "' is the input file '" + in + "'; choose another output name\n",
                       {{in, "a\tb\n"}}}},
      {"combitable", {"combitable", {{in, "1 2\n"}}, {"-file", in, "-out", out, "-columns", "1-2"}, 0,
                      "running combiTable()\n\n", {{out, "1 2 1/2\n1 2 0.5\n"}}}},
      {"transpose", {"transpose", {{in, "a b\n"}}, {"-file", in, "-out", out}, 0, "running transpose()\n\n", {{out, "a\nb\n"}}}},
      {"fragmentrows", {"fragmentrows", {{in, "a\nb\n"}}, {"-file", in, "-out", out}, 0,
                        "running fragmentRows()\nResults are in " + out + " with prepended indexes\n",
                        {{"1_" + out, "a\n"}, {"2_" + out, "b\n"}}}},
      {"singlemath", {"singlemath", {{in, "4\n"}}, {"-file", in, "-out", out, "-columns", "1", "-function", "sqrt"}, 0,
                      "running singleMath()\n\n", {{out, "2\n"}}}},
      {"remseqdup", {"remseqdup", {{in, "a\na\n"}}, {"-file", in, "-out", out}, 0, "running remSeqDup()\n\n", {{out, "a 2\n"}}}},
      {"multicount", {"multicount", {{in, "a\n"}, {"l\xe9", "a\n"}}, {"-list", "l\xe9", "-file", in, "-out", out}, 0,
                      "running multiCount()\n\n", {{out, "a 1"}}}},
      {"multicount", {"missing list", {{in, "a\n"}}, {"-list", "l\xe9", "-file", in, "-out", out}, 1,
                      "running multiCount()\n\nCannot open list file 'l\xe9': No such file or directory\n", {{out, std::nullopt}}}},
      {"findbetter", {"findbetter", {{in, "M\tA\t1\n"}}, {"-file", in, "-out", out, "-valuecolumn", "3", "-header", "no"}, 0,
                      "running findBetter()\n\n", {{out, "M\tA\t1\n"}}}},
      {"multifilter", {"multifilter", {{in, "1\n2\n"}}, {"-file", in, "-out", out, "-filter", "1_S_2", "-header", "no"}, 0,
                       "running mutifilter()\n\n", {{out, "1\n"}}}},
      {"combifilter", {"combifilter", {{in, "M\tA\t1\n"}}, {"-file", in, "-out", out, "-valuecolumn", "3", "-header", "no", "-iddelim", "slash"}, 0,
                       "running combiFilter()\n\n", {{out, "Marker\tTrait1\tTrait2\tCombination\tTrait1\tTrait2\tOK\n"}}}},
      {"extractid", {"extractid", {{in, "a\n"}}, {"-file", in, "-out", out, "-is", "a"}, 0, "running extractID()\n\n", {{out, "a\n"}}}},
      {"extractid", {"write error names the output as given", {{in, "a\n"}}, {"-file", in, "-out", "no\xe9/x", "-is", "a"}, 1,
                     "running extractID()\n\nCannot open output file 'no\xe9/x': No such file or directory\n", {}}},
  });
}

}  // namespace
