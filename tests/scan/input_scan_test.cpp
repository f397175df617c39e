// End-to-end runs of the scan's input side: settings block, loading, checks and their messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

using e2e::epilogue;
using e2e::maskTimes;
using e2e::preamble;
using Words = std::vector<std::string>;

// Two traits with three individuals each; t1 has one missing value.
const char* const kPheno = "t1 1.5 2 NA\nt2 3 4 5\n";
// Each line has five marker fields, then three values for each of the three individuals: 14 fields
// in all.
const char* const kGeno = "1 rs1 100 A G 1 0 0 0 1 0 0 0 1\n1 rs2 200 C T 0.5 0.5 0 0 1 0 0.999 0 0\n";
// The settings block printed for default options, before any file is read.
const std::string kDefaultBlock =
    "Info score not computed\nInfo2 score not computed\nMain statistic = P\n"
    "Slope limit = 0.000e+00\nStat limit = 1.000e+00\nSE limit = 1.000e+12\nMAC limit = 0.000e+00\n";

// Puts the gwas mode first and the case's options after it.
Words scan(const Words& extra) {
  Words words = {"-M", "gwas"};
  words.insert(words.end(), extra.begin(), extra.end());
  return words;
}

// The console lines of getData for the standard fixture up to the main output line.
std::string loadLines(const std::string& geno, const std::string& out = "p.txt.out", int mb = 100) {
  // Only a lowercase ".gz" suffix adds " (unzip)", so "g.GZ" gets none. The size check keeps
  // compare in range for names of 3 characters or fewer.
  return "Data for 3 individuals\n" + std::to_string(mb) + " MB of read buffer allocated\n" +
         "Phenotypes from p.txt\nGenotypes from " + geno +
         (geno.size() > 3 && geno.compare(geno.size() - 3, 3, ".gz") == 0 ? " (unzip)" : "") +
         "\nMain output is " + out + "\n";
}

// Each test gets its own temporary directory, and runs happen inside it, so relative file names
// resolve there.
class ScanInput : public ::testing::Test {
 protected:
  e2e::TempDir dir;
  void write(const std::string& name, const std::string& text) { e2e::writeFile(dir.file(name), text); }
  e2e::RunResult run(const Words& words) { return e2e::run(words, dir.path()); }
  // Runs and checks status and the whole masked console output.
  void expectRun(const Words& words, int status, const std::string& afterPreamble,
                 const std::string& err = "") {
    // The whole console output is compared after times are masked, with the preamble rebuilt from
    // the same words. stderr must equal err exactly, which is empty by default.
    const e2e::RunResult r = run(words);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(maskTimes(r.out), preamble(words) + afterPreamble);
    EXPECT_EQ(r.err, err);
  }
};

// "r2" drops the SE limit line and sets the stat limit to 0, and "t" also sets it to 0 unless
// "-statlimit" is given. Values that are not recognised, such as "R2", "x" and "YES", leave the
// defaults. "-slope -0.5" prints 0, "-selimit abc" prints 0 while "-slope abc" keeps the default,
// and with a repeated option the first one wins.
TEST_F(ScanInput, SettingsBlockForOptionSets) {
  struct Case {
    Words options;
    std::string block;
  } cases[] = {
      {{}, kDefaultBlock},
      {{"-statistic", "r2"},
       "Info score not computed\nInfo2 score not computed\nMain statistic = R2, SE not calculated\n"
       "Slope limit = 0.000e+00\nStat limit = 0.000e+00\nMAC limit = 0.000e+00\n"},
      {{"-statistic", "t"},
       "Info score not computed\nInfo2 score not computed\nMain statistic = T\n"
       "Slope limit = 0.000e+00\nStat limit = 0.000e+00\nSE limit = 1.000e+12\nMAC limit = 0.000e+00\n"},
      {{"-statlimit", "0.05"},
       "Info score not computed\nInfo2 score not computed\nMain statistic = P\n"
       "Slope limit = 0.000e+00\nStat limit = 5.000e-02\nSE limit = 1.000e+12\nMAC limit = 0.000e+00\n"},
      {{"-statlimit", "3", "-statistic", "t"},
       "Info score not computed\nInfo2 score not computed\nMain statistic = T\n"
       "Slope limit = 0.000e+00\nStat limit = 3.000e+00\nSE limit = 1.000e+12\nMAC limit = 0.000e+00\n"},
      {{"-statistic", "R2"}, kDefaultBlock},
      {{"-statistic", "x", "-info", "YES", "-summary", "Yes"}, kDefaultBlock},
      {{"-slope", "-0.5", "-selimit", "abc", "-maclimit", "-3"},
       "Info score not computed\nInfo2 score not computed\nMain statistic = P\n"
       "Slope limit = 0.000e+00\nStat limit = 1.000e+00\nSE limit = 0.000e+00\nMAC limit = -3.000e+00\n"},
      {{"-slope", "abc"}, kDefaultBlock},
      {{"-slope", "0.1", "-slope", "0.2"},
       "Info score not computed\nInfo2 score not computed\nMain statistic = P\n"
       "Slope limit = 1.000e-01\nStat limit = 1.000e+00\nSE limit = 1.000e+12\nMAC limit = 0.000e+00\n"},
      {{"-hzyg-effects", "yes", "-info", "yes", "-info2", "yes"},
       "\nAttn - heterozygous mode used! A.D.is calculated as A.D. = P(AB), not A.D. = P(AB) + 2P(BB)\n"
       "Info score computed based on all genotypes, errors excluded\n"
       "Info2 score computed based on genotypes that have corresponding phenotypes\n"
       "Main statistic = P\nSlope limit = 0.000e+00\nStat limit = 1.000e+00\nSE limit = 1.000e+12\n"
       "MAC limit = 0.000e+00\n"},
      {{"-statsonly", "yes", "-summary", "yes"},
       "Info score not computed\nInfo2 score not computed\nAttn: Only genotype statistics are computed!\n"
       "Main statistic = P\nSlope limit = 0.000e+00\nStat limit = 1.000e+00\nSE limit = 1.000e+12\n"
       "MAC limit = 0.000e+00\n"},
      {{"-show-progress", "1e3", "-buffer", "50MB", "-delim", "TAB", "-missing", "none"}, kDefaultBlock},
  };
  // The phenotype file does not exist either, yet the message names the genotype file, so the
  // genotype file is opened first.
  for (const Case& c : cases) {
    // The genotype file does not exist: the run ends right after the block.
    Words words = scan({"-pfile", "p.txt", "-gfile", "absent.txt"});
    words.insert(words.end(), c.options.begin(), c.options.end());
    // Index 6 is the first of the case's own options, after "-M gwas -pfile p.txt -gfile
    // absent.txt".
    SCOPED_TRACE(words.size() > 6 ? words[6] : "defaults");
    expectRun(words, 1, c.block + "Cannot open genotype file 'absent.txt': No such file or directory\n");
  }
}

// An option given last with no value counts as not given, and '-pfile' is checked before '-gfile'.
TEST_F(ScanInput, RequiredOptions) {
  const std::string pfile = "You need to specify '-pfile'.\n\n", gfile = "You need to specify '-gfile'.\n\n";
  struct Case {
    Words options;
    const std::string& message;
  } cases[] = {
      {{}, pfile},
      {{"-gfile", "g.txt"}, pfile},
      {{"-gfile", "g.txt", "-pfile"}, pfile},
      {{"-pfile", "p.txt"}, gfile},
      {{"-pfile", "p.txt", "-gfile"}, gfile},
  };
  for (const Case& c : cases) expectRun(scan(c.options), 1, c.message);
}

// Any name is read as gzip input when it is opened, and uncompressed bytes pass through unchanged.
// Only the " (unzip)" note depends on the suffix.
TEST_F(ScanInput, ConsoleLinesOfACompleteRun) {
  write("p.txt", kPheno);
  write("g.txt", kGeno);
  e2e::writeGzip(dir.file("g.txt.gz"), kGeno);
  e2e::writeGzip(dir.file("g.bgen.gz"), kGeno);
  write("g.BGEN", kGeno);
  write("g.GZ", kGeno);
  write("plain.gz", kGeno);  // zlib reads uncompressed data unchanged
  for (const char* geno : {"g.txt", "g.txt.gz", "g.bgen.gz", "g.BGEN", "g.GZ", "plain.gz"}) {
    SCOPED_TRACE(geno);
    const Words words = scan({"-pfile", "p.txt", "-gfile", geno});
    expectRun(words, 0, kDefaultBlock + loadLines(geno) + epilogue());
    // Without '-out', the main output is the phenotype file name plus ".out".
    EXPECT_TRUE(e2e::fileExists(dir.file("p.txt.out")));
  }
}

// The summary file is the main output name plus ".stats", whether that name is the default or
// given with '-out'.
TEST_F(ScanInput, OutputNamesAndSummaryFile) {
  write("p.txt", kPheno);
  write("g.txt", kGeno);
  expectRun(scan({"-pfile", "p.txt", "-gfile", "g.txt", "-summary", "yes"}), 0,
            kDefaultBlock + loadLines("g.txt") + "Summary file is p.txt.out.stats\n" + epilogue());
  EXPECT_TRUE(e2e::fileExists(dir.file("p.txt.out.stats")));
  expectRun(scan({"-pfile", "p.txt", "-gfile", "g.txt", "-out", "r.tsv", "-summary", "yes"}), 0,
            kDefaultBlock + loadLines("g.txt", "r.tsv") + "Summary file is r.tsv.stats\n" + epilogue());
  EXPECT_TRUE(e2e::fileExists(dir.file("r.tsv.stats")));
}

// Whole numbers set the buffer size in MB; "1.5", "50MB" and "x" fall back to 100.
TEST_F(ScanInput, ReadBufferLine) {
  write("p.txt", kPheno);
  write("g.txt", kGeno);
  struct Case {
    const char* value;
    int mb;
  } cases[] = {{"5", 5}, {"1", 1}, {"50", 50}, {"1.5", 100}, {"50MB", 100}, {"x", 100}};
  for (const Case& c : cases) {
    const Words words = scan({"-pfile", "p.txt", "-gfile", "g.txt", "-buffer", c.value});
    expectRun(words, 0, kDefaultBlock + loadLines("g.txt", "p.txt.out", c.mb) + epilogue());
  }
}

// The refusal comes after the two info lines, in the middle of the settings block, and nothing
// after it is printed.
TEST_F(ScanInput, ReadBufferBelowOneMegabyteIsRefused) {
  write("p.txt", kPheno);
  write("g.txt", kGeno);
  for (const char* value : {"0", "-1", "-3000"}) {
    const Words words = scan({"-pfile", "p.txt", "-gfile", "g.txt", "-buffer", value});
    expectRun(words, 1,
              "Info score not computed\nInfo2 score not computed\n"
              "The read buffer size '-buffer' must be at least 1 (MB), not " + std::string(value) + "\n");
  }
}

// The phenotype count comes from its first trait line and the genotype count from the first line's
// fields: (fields - 5) / 3, e.g. 14 fields give 9 values, so 3. An empty first line or a
// tab-separated line split at a blank is a single field. When both counts are 0, "No genotypes"
// replaces the mismatch message; a trailing blank's empty field is not counted as a value, while a
// real sixth field is.
TEST_F(ScanInput, IndividualCountChecks) {
  // The check's line, then one that says how each count was found.
  const std::string mismatch = "Phenotype and genotype files contain different number of individuals\n";
  const std::string pheno3 = "Phenotype file: 3 individuals, the fields after the trait name on its first trait line "
                             "(line 1) split at single blanks; genotype file: ";
  const std::string geno3 = "3 individuals, from its first line of 14 fields split at single blanks: five marker "
                            "fields, then three values per individual\n";
  const std::string none = "No genotypes\n";
  struct Case {
    const char* name;
    std::string pheno, geno;
    std::string message;
  } cases[] = {
      {"one value too few", "t1 1 2\n", kGeno,
       mismatch + "Phenotype file: 2 individuals, the fields after the trait name on its first trait line (line 1) "
                  "split at single blanks; genotype file: " + geno3},
      {"more individuals, first trait on line 3", "\n\nt1 1 2 3 4\n", kGeno,
       mismatch + "Phenotype file: 4 individuals, the fields after the trait name on its first trait line (line 3) "
                  "split at single blanks; genotype file: " + geno3},
      {"empty first genotype line", kPheno, "\n1 rs1 100 A G 1 0 0 0 1 0 0 0 1\n",
       mismatch + pheno3 + "its first line has 1 field split at single blanks, fewer than the five marker fields\n"},
      {"tab-separated genotype file", kPheno, "1\trs1\t100\tA\tG\t1\t0\t0\t0\t1\t0\t0\t0\t1\n",
       mismatch + pheno3 + "its first line has 1 field split at single blanks, fewer than the five marker fields\n"},
      {"six leading columns", kPheno, "1 rs1 100 A G X 1 0 0 0 1 0 0 0 1\n",
       mismatch + pheno3 + "its first line has 15 fields split at single blanks: five marker fields, then 10 values, "
                           "not three per individual\n"},
      {"two extra values", kPheno, "1 rs1 100 A G 1 0 0 0 1 0 0 0 1 1 0\n",
       mismatch + pheno3 + "its first line has 16 fields split at single blanks: five marker fields, then 11 values, "
                           "not three per individual\n"},
      {"not gzip data", kPheno, std::string("BZh91AY&SY\x01\x7f\x02 rs", 16),
       mismatch + pheno3 + "its first line has 2 fields split at single blanks, fewer than the five marker fields\n"},
      {"phenotype name only", "t1\n", "1 rs1 100 A G\n", none},
      {"no trait line", "\n", "1 rs1 100 A G \n", none},
      {"no trait line, one real extra field", "\n", "1 rs1 100 A G 1\n",
       mismatch + "Phenotype file: no trait line, so no individuals; genotype file: its first line has 6 fields "
                  "split at single blanks: five marker fields, then 1 value, not three per individual\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("p.txt", c.pheno);
    write("g.txt", c.geno);
    expectRun(scan({"-pfile", "p.txt", "-gfile", "g.txt"}), 1, kDefaultBlock + c.message);
  }
  // The delimiter that counted the fields is named.
  write("p.txt", "t1,1,2\n");
  write("g.txt", kGeno);
  expectRun(scan({"-pfile", "p.txt", "-gfile", "g.txt", "-delim", "comma"}), 1,
            kDefaultBlock + mismatch +
                "Phenotype file: 2 individuals, the fields after the trait name on its first trait line (line 1) "
                "split at ','; genotype file: its first line has 1 field split at ',', fewer than the five marker "
                "fields\n");
}

// An empty file is refused whatever its name. Gzip data of nothing gets its own message, and bzip2
// bytes under a gzip name are refused by their kind, while under a plain name they are read as
// text (see "not gzip data" above).
TEST_F(ScanInput, GenotypeFilesWithoutTextHaveTheirOwnMessage) {
  write("p.txt", kPheno);
  const std::string bzip2("BZh91AY&SY\x01\x7f\x02 rs", 16);
  struct Case {
    const char* name;
    std::string bytes;
    bool gzip;  // the bytes gzip-compressed
    const char* message;
  } cases[] = {
      {"empty.txt", "", false, "Error in genotype file empty.txt: the file is empty"},
      {"empty.gz", "", false, "Error in genotype file empty.gz: the file is empty"},
      {"nothing.gz", "", true, "Error in genotype file nothing.gz: the file is empty once unzipped"},
      {"bz.gz", bzip2, false, "Error reading genotype file bz.gz: the data are bzip2-compressed, not gzip"},
      {"bz.txt.gz", bzip2 + "\n", false,
       "Error reading genotype file bz.txt.gz: the data are bzip2-compressed, not gzip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.gzip)
      e2e::writeGzip(dir.file(c.name), c.bytes);
    else
      write(c.name, c.bytes);
    expectRun(scan({"-pfile", "p.txt", "-gfile", c.name}), 1, kDefaultBlock + c.message + "\n");
  }
}

// One or two blanks at the end of a line, with or without a carriage return, add no values. This
// includes the first line, whose fields decide the individual count, in both plain and gzip files.
TEST_F(ScanInput, TrailingBlanksAreNoValues) {
  write("p.txt", kPheno);
  // One or two blanks at the end of any line, the first one included.
  const std::string texts[] = {
      "1 rs1 100 A G 1 0 0 0 1 0 0 0 1 \n1 rs2 200 C T 0.5 0.5 0 0 1 0 0.999 0 0 \n",
      "1 rs1 100 A G 1 0 0 0 1 0 0 0 1  \n1 rs2 200 C T 0.5 0.5 0 0 1 0 0.999 0 0  \n",
      "1 rs1 100 A G 1 0 0 0 1 0 0 0 1\n1 rs2 200 C T 0.5 0.5 0 0 1 0 0.999 0 0  \n",
      "1 rs1 100 A G 1 0 0 0 1 0 0 0 1 \r\n1 rs2 200 C T 0.5 0.5 0 0 1 0 0.999 0 0\r\n",
      "1 rs1 100 A G 1 0 0 0 1 0 0 0 1  \r\n1 rs2 200 C T 0.5 0.5 0 0 1 0 0.999 0 0 \r\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    write("g.txt", text);
    e2e::writeGzip(dir.file("g.gz"), text);
    for (const char* geno : {"g.txt", "g.gz"})
      expectRun(scan({"-pfile", "p.txt", "-gfile", geno}), 0, kDefaultBlock + loadLines(geno) + epilogue());
  }
}

// Values are numbered from 1 after the five marker fields, and each must be a probability from 0
// to 1. Each refusal comes after the loading lines and ends the run with status 1. A first line of
// column names is read as a marker, so its 's1' is refused.
TEST_F(ScanInput, RefusedGenotypeLinesEndTheRun) {
  write("p.txt", kPheno);
  struct Case {
    std::string geno;
    const char* error;
  } cases[] = {
      {std::string(kGeno) + "1 rs3 300 A G 1 0 0 0 1\n", "line 3: 5 genotype values, expected 9"},
      {"1 rs1 100 A G 1 0 0 0 1 0 0 0 1\n\n1 rs3 300 A G 1 0 0 0 1 0 0 0 1 0\n",
       "line 3: 10 genotype values, expected 9"},
      {std::string(kGeno) + "1 rs3 300 A G 1 0 0 0 1 0 0 0 1   \n", "line 3: value 10 ('') is not a probability"},
      // A header line, read once as a marker named by its second word.
      {"chr id pos a b s1 s1 s1 s2 s2 s2 s3 s3 s3\n" + std::string(kGeno),
       "line 1: value 1 ('s1') is not a probability"},
      {std::string(kGeno) + "1 rs3 300 A G 0 0 1 -0.1 0 1 0 0 1\n", "line 3: value 4 ('-0.1') is not a probability"},
      {std::string(kGeno) + "1 rs3 300 A G 0 0 1 0 1 0 2 0 0\n", "line 3: value 7 ('2') is not a probability"},
      {std::string(kGeno) + "1 rs3 300 A G 0 0 1 0 1 0 NA NA NA\n", "line 3: value 7 ('NA') is not a probability"},
      {std::string(kGeno) + "1 rs3 300 A G 0 0 1 0  0 1 0 0\n", "line 3: value 5 ('') is not a probability"},
  };
  for (const Case& c : cases) {
    write("g.txt", c.geno);
    e2e::writeGzip(dir.file("g.gz"), c.geno);
    for (const char* geno : {"g.txt", "g.gz"}) {
      SCOPED_TRACE(c.error);
      // A 1 MB buffer makes reads end at other places than a 100 MB one. buffer[1] is the NUL of
      // "1" and a digit of "100", which picks the MB count in the expected lines.
      for (const char* buffer : {"100", "1"}) {
        expectRun(scan({"-pfile", "p.txt", "-gfile", geno, "-buffer", buffer}), 1,
                  kDefaultBlock + loadLines(geno, "p.txt.out", buffer[1] ? 100 : 1) +
                      "Error in genotype file " + geno + ", " + c.error + "\n");
      }
    }
  }
}

// Phenotype errors come after "Phenotypes from" and before "Genotypes from", so the phenotype
// values are read before the genotype line is printed.
TEST_F(ScanInput, RefusedPhenotypeValuesEndTheRun) {
  write("g.txt", kGeno);
  struct Case {
    std::string pheno;
    Words options;
    const char* error;
  } cases[] = {
      {"t1 1 2 3\nt2 4 5\n", {}, "line 2: trait t2 has no value for individual 3"},
      {"t1 1 2 3\nt2 4 5 6 7\n", {}, "line 2: trait t2 has more than 3 values"},
      {"t1 1 2 abc\n", {}, "line 1: trait t1, individual 3: 'abc' is not a number"},
      {"t1 1 NA 3\n", {"-missing", "none"}, "line 1: trait t1, individual 2: 'NA' is not a number"},
      {"t1 1 NA 3\n", {"-missing", "NONE"}, "line 1: trait t1, individual 2: 'NA' is not a number"},
  };
  for (const Case& c : cases) {
    write("p.txt", c.pheno);
    Words words = scan({"-pfile", "p.txt", "-gfile", "g.txt"});
    words.insert(words.end(), c.options.begin(), c.options.end());
    expectRun(words, 1,
              kDefaultBlock + "Data for 3 individuals\n100 MB of read buffer allocated\n"
                              "Phenotypes from p.txt\nError in phenotype file p.txt, " + c.error + "\n");
  }
  // With "-missing NONE", "NONE" is the missing word: "NA" is refused above and "NONE" is accepted
  // here.
  write("p.txt", "t1 1 NONE 3\n");
  expectRun(scan({"-pfile", "p.txt", "-gfile", "g.txt", "-missing", "NONE"}), 0,
            kDefaultBlock + loadLines("g.txt") + epilogue());
}

// The locale's decimal separator decides both parsing and printing: "1,5" reads, "1.5" is refused,
// and the limits print with a comma.
TEST_F(ScanInput, DecimalSeparatorOfTheLocale) {
  // Under a decimal-comma locale "1,5" is a number and "1.5" is not one as a whole. Under
  // ctest a fixture has built the locale into PLUVANT_TEST_LOCALES; run alone, the test builds it.
  const char* prebuilt = std::getenv("PLUVANT_TEST_LOCALES");
  const std::string locales = prebuilt ? prebuilt : dir.file("locales");
  const std::string build = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
  // Uses a locale built by a fixture when one is given, otherwise builds one in the test's
  // directory. The test is skipped when it cannot be built.
  if (prebuilt ? !e2e::fileExists(locales + "/de_DE.UTF-8")
               : mkdir(locales.c_str(), 0755) != 0 || system(build.c_str()) != 0)
    GTEST_SKIP() << "cannot build de_DE.UTF-8";
  // LOCPATH lets the scan find the locale built outside the system's locale directory.
  const std::map<std::string, std::string> german = {{"LC_ALL", "de_DE.UTF-8"}, {"LOCPATH", locales}};
  write("g.txt", kGeno);
  const Words words = scan({"-pfile", "p.txt", "-gfile", "g.txt"});
  write("p.txt", "t1 1,5 2 3\n");
  const e2e::RunResult r = e2e::run(words, dir.path(), german);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Slope limit = 0,000e+00\n"), std::string::npos);
  write("p.txt", "t1 1.5 2 3\n");
  const e2e::RunResult bad = e2e::run(words, dir.path(), german);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("Error in phenotype file p.txt, line 1: trait t1, individual 1: '1.5' is not a number\n"),
            std::string::npos);
}

// Outputs are refused when they resolve to an input: by the same name, through "./", through a
// symlink, or as the summary file "g.stats" made from '-out g'.
TEST_F(ScanInput, OutputThatWouldOverwriteAnInputIsRefused) {
  write("p.txt", kPheno);
  write("g.txt", kGeno);
  write("g.stats", kGeno);
  ASSERT_EQ(symlink("g.txt", dir.file("link.txt").c_str()), 0);
  struct Case {
    Words options;
    const char* output;
    const char* input;
  } cases[] = {
      {{"-gfile", "g.txt", "-out", "p.txt"}, "p.txt", "p.txt"},
      {{"-gfile", "g.txt", "-out", "./g.txt"}, "./g.txt", "g.txt"},
      {{"-gfile", "g.txt", "-out", "link.txt"}, "link.txt", "g.txt"},
      {{"-gfile", "g.stats", "-out", "g", "-summary", "yes"}, "g.stats", "g.stats"},
  };
  for (const Case& c : cases) {
    Words words = scan({"-pfile", "p.txt"});
    words.insert(words.end(), c.options.begin(), c.options.end());
    const e2e::RunResult r = run(words);
    EXPECT_EQ(r.status, 1);
    const std::string message =
        "Output file " + std::string(c.output) + " is the same file as input file " + c.input + "\n";
    // Only the tail of the output is compared, and min keeps substr in range when the output is
    // shorter than the message.
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), message.size())), message);
  }
  // Inputs keep their content, and the main output "g" is never created, so the check runs before
  // any output is opened.
  EXPECT_EQ(e2e::readFile(dir.file("p.txt")), kPheno);
  EXPECT_EQ(e2e::readFile(dir.file("g.txt")), kGeno);
  EXPECT_EQ(e2e::readFile(dir.file("g.stats")), kGeno);
  EXPECT_FALSE(e2e::fileExists(dir.file("g")));  // nothing opened before the check
}

TEST_F(ScanInput, DamagedInputEndsWithAReadError) {
  write("p.txt", kPheno);
  std::string text;
  // 20000 lines put the damage far past the first line, so the loading lines are printed before
  // the error.
  for (int i = 0; i < 20000; ++i) text += "1 rs" + std::to_string(i) + " 100 A G 1 0 0 0 1 0 0 0 0." + std::to_string(i % 10) + "\n";
  e2e::writeGzip(dir.file("g.gz"), text);
  const std::string gz = e2e::readFile(dir.file("g.gz"));
  std::string damaged = gz;
  // Inverts 16 bytes from the middle of the gzip data; the second file keeps only its first three
  // quarters.
  for (size_t i = gz.size() / 2; i < gz.size() / 2 + 16; ++i) damaged[i] = static_cast<char>(~damaged[i]);
  write("damaged.gz", damaged);
  write("cut.gz", gz.substr(0, gz.size() * 3 / 4));
  for (const char* geno : {"damaged.gz", "cut.gz"}) {
    SCOPED_TRACE(geno);
    // The first letter of the name picks the expected message: 'd' for damaged data, 'c' for the
    // cut file.
    expectRun(scan({"-pfile", "p.txt", "-gfile", geno}), 1,
              kDefaultBlock + loadLines(geno) + "Error reading genotype file " + geno + ": " +
                  (geno[0] == 'd' ? "damaged gzip data" : "the gzip stream ends early") + "\n");
  }
  // Damage within the first line of a small file is found by the first pass.
  e2e::writeGzip(dir.file("small.gz"), kGeno);
  const std::string small = e2e::readFile(dir.file("small.gz"));
  // Cut at 25 bytes, the gzip data end within the first line, so the error comes before any
  // loading line.
  write("small-cut.gz", small.substr(0, 25));
  expectRun(scan({"-pfile", "p.txt", "-gfile", "small-cut.gz"}), 1,
            kDefaultBlock + "Error reading genotype file small-cut.gz: the gzip stream ends early\n");
  std::string badHeader = small;
  // Byte 2 of a gzip header is the compression method, and 7 is not the deflate method.
  badHeader[2] = 7;  // no deflate data
  write("small-bad.gz", badHeader);
  expectRun(scan({"-pfile", "p.txt", "-gfile", "small-bad.gz"}), 1,
            kDefaultBlock + "Error reading genotype file small-bad.gz: damaged gzip data\n");
  // A read that fails gives the system's reason: the memory file of the process itself
  // opens, but reading its first bytes fails.
  for (const char* geno : {"mem.txt", "mem.gz"}) {
    SCOPED_TRACE(geno);
    // The scan process opens its own memory file, and reading from its start fails with EIO.
    ASSERT_EQ(symlink("/proc/self/mem", dir.file(geno).c_str()), 0);
    expectRun(scan({"-pfile", "p.txt", "-gfile", geno}), 1,
              kDefaultBlock + "Error reading genotype file " + geno + ": " + strerror(EIO) + "\n");
  }
}

// A pipe would give the marker pass only what the first-line check left of it: the first
// lines would be lost, silently where that check ended at a line end.
TEST_F(ScanInput, GenotypeStreamsAreRefusedBeforeAnythingIsWritten) {
  // FIFOs under plain, gzip and bgen names, and a link to /dev/zero, are all refused, and no main
  // output is created.
  write("p.txt", kPheno);
  ASSERT_EQ(mkfifo(dir.file("g.txt").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(dir.file("g.gz").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(dir.file("g.bgen").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.txt").c_str()), 0);
  for (const char* geno : {"g.txt", "g.gz", "g.bgen", "zero.txt"}) {
    SCOPED_TRACE(geno);
    expectRun(scan({"-pfile", "p.txt", "-gfile", geno}), 1,
              kDefaultBlock + "Error reading genotype file " + geno +
                  ": not a regular file; the scan reads the file twice, and a pipe gives its data once\n");
    EXPECT_FALSE(e2e::fileExists(dir.file("p.txt.out")));
  }
}

// Opening failures name the file, and earlier results and summaries are left unchanged. Input
// failures come right after the settings block, and output failures after the loading lines.
TEST_F(ScanInput, FilesThatCannotBeOpenedAreNamedAndNothingIsLost) {
  write("p.txt", kPheno);
  write("g.txt", kGeno);
  e2e::writeGzip(dir.file("g.gz"), kGeno);
  ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("d.gz").c_str(), 0755), 0);
  const std::string earlier = "Marker\tearlier result\n", earlierSummary = "earlier summary\n";
  const std::string loaded = "Data for 3 individuals\n100 MB of read buffer allocated\nPhenotypes from p.txt\n";
  const std::string absent = "No such file or directory", isDir = "Is a directory";
  struct Case {
    const char* name;
    Words options;  // after the defaults below, so that they win
    std::string before;  // console lines between the settings block and the message
    std::string message;
  } cases[] = {
      {"missing genotype file", {"-gfile", "nosuch.txt"}, "", "genotype file 'nosuch.txt': " + absent},
      {"missing gzip file", {"-gfile", "nosuch.gz"}, "", "genotype file 'nosuch.gz': " + absent},
      {"genotype directory", {"-gfile", "d"}, "", "genotype file 'd': " + isDir},
      {"gzip directory", {"-gfile", "d.gz"}, "", "genotype file 'd.gz': " + isDir},
      {"empty genotype name", {"-gfile", ""}, "", "genotype file '': " + absent},
      {"missing phenotype file", {"-pfile", "nosuch.txt"}, "", "phenotype file 'nosuch.txt': " + absent},
      {"phenotype directory", {"-pfile", "d"}, "", "phenotype file 'd': " + isDir},
      {"empty phenotype name", {"-pfile", ""}, "", "phenotype file '': " + absent},
      {"output in a missing directory", {"-out", "nosuch/r.out"}, loaded + "Genotypes from g.txt\n",
       "output file 'nosuch/r.out': " + absent},
      {"output a directory", {"-out", "d"}, loaded + "Genotypes from g.gz (unzip)\n", "output file 'd': " + isDir},
      {"empty output name", {"-out", ""}, loaded + "Genotypes from g.txt\n", "output file '': " + absent},
      {"summary a directory", {"-out", "d/../r"}, loaded + "Genotypes from g.txt\n",
       "summary file 'd/../r.stats': " + isDir},
  };
  // A directory named r.stats makes the summary of '-out d/../r' impossible to open.
  ASSERT_EQ(mkdir(dir.file("r.stats").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("r", earlier);
    write("old.out", earlier);
    write("old.out.stats", earlierSummary);
    // Only this case reads the gzip genotype file, so its expected lines show " (unzip)".
    const bool gz = std::string(c.name) == "output a directory";
    Words words = {"-M", "gwas", "-pfile", "p.txt", "-gfile", gz ? "g.gz" : "g.txt", "-out", "old.out", "-summary", "yes"};
    // The first occurrence of an option counts: put the case's options first.
    words.insert(words.begin() + 2, c.options.begin(), c.options.end());
    const e2e::RunResult r = run(words);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(maskTimes(r.out), preamble(words) + kDefaultBlock + c.before + "Cannot open " + c.message + "\n");
    EXPECT_EQ(r.err, "");
    // Earlier results are untouched, and no file was made.
    EXPECT_EQ(e2e::readFile(dir.file("old.out")), earlier);
    EXPECT_EQ(e2e::readFile(dir.file("old.out.stats")), earlierSummary);
    EXPECT_EQ(e2e::readFile(dir.file("r")), earlier);
    // An empty phenotype name would give ".out" as the default output.
    EXPECT_FALSE(e2e::fileExists(dir.file(".out")));
    EXPECT_FALSE(e2e::fileExists(dir.file("nosuch.txt.out")));
  }
  // Permission checks do not stop root, so this part runs only for other users.
  if (geteuid() != 0) {
    // Read-only: refused by permission, for output and summary alike.
    write("old.out", earlier);
    ASSERT_EQ(chmod(dir.file("old.out.stats").c_str(), 0444), 0);
    const Words words = scan({"-pfile", "p.txt", "-gfile", "g.txt", "-out", "old.out", "-summary", "yes"});
    const e2e::RunResult r = run(words);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(maskTimes(r.out), preamble(words) + kDefaultBlock + loaded +
                                    "Genotypes from g.txt\nCannot open summary file 'old.out.stats': Permission denied\n");
    // The main output keeps its earlier content even though its own open would have succeeded.
    EXPECT_EQ(e2e::readFile(dir.file("old.out")), earlier);
  }
}

// Genotype text with `individuals` individuals and `markers` markers, in the three-decimal form
// of imputed files with some hard calls and unusable genotypes, and a phenotype file to match.
void writeScanData(const std::string& pheno, const std::string& geno, int individuals, int markers) {
  // A fixed seed gives the same data on every run, so every run's results can be compared with the
  // first.
  std::mt19937 rng(7);
  std::string text;
  for (int t = 0; t < 3; ++t) {
    text += "trait" + std::to_string(t);
    for (int i = 0; i < individuals; ++i)
      text += rng() % 50 == 0 ? " NA" : " " + std::to_string(static_cast<int>(rng() % 2000) - 1000) + "." +
                                           std::to_string(rng() % 100);
    text += "\n";
  }
  e2e::writeFile(pheno, text);
  text.clear();
  char value[16];
  for (int m = 0; m < markers; ++m) {
    text += std::to_string(1 + m % 22) + " rs" + std::to_string(m + 1) + " " + std::to_string(1000 + 17 * m) + " A G";
    for (int i = 0; i < individuals; ++i) {
      const unsigned kind = rng() % 20;
      if (kind == 0) {
        // A hard call.
        text += " 1 0 0";
      } else if (kind == 1) {
        // All three probabilities zero.
        text += " 0 0 0";
      } else {
        // a ranges from 0 to 999, so the modulus 1000 - a is at least 1, b stays at most 999 - a,
        // and c is never negative. For example, a = 400 and b = 350 give c = 249, and the three
        // sum to 0.999.
        const unsigned a = rng() % 1000, b = rng() % (1000 - a), c = 999 - a - b;
        snprintf(value, sizeof value, " 0.%03u", a);
        text += value;
        snprintf(value, sizeof value, " 0.%03u", b);
        text += value;
        snprintf(value, sizeof value, " 0.%03u", c);
        text += value;
      }
    }
    text += "\n";
  }
  e2e::writeFile(geno, text);
  // The same text gzip-compressed, so both input forms give the same results.
  e2e::writeGzip(geno + ".gz", text);
}

TEST_F(ScanInput, ResultsDoNotDependOnTheReadBufferSize) {
  // More than half a megabyte, so that with "-buffer 1" a plain read piece (half the
  // buffer) ends inside a line; the parser's own tests split texts at every position.
  writeScanData(dir.file("g.pheno"), dir.file("g.geno"), 150, 320);
  // A 1 MB buffer reads half a megabyte at a time, so with more than 600000 bytes a read ends
  // inside a line.
  ASSERT_GT(e2e::readFile(dir.file("g.geno")).size(), 600000u);
  std::string reference;
  // Both input forms are run with both buffer sizes, and all four outputs must match the first
  // exactly.
  for (const std::string input : {"g.geno", "g.geno.gz"}) {
    for (const char* buffer : {"100", "1"}) {
      const std::string out = input + "." + buffer + ".out";
      const e2e::RunResult r = run(scan({"-pfile", "g.pheno", "-gfile", input, "-out", out, "-buffer", buffer,
                                         "-summary", "yes", "-info", "yes", "-info2", "yes"}));
      ASSERT_EQ(r.status, 0) << r.out;
      const std::string result = e2e::readFile(dir.file(out)) + e2e::readFile(dir.file(out + ".stats"));
      if (reference.empty()) {
        reference = result;
        // Every marker reached the analysis: one row per (marker, trait) at these limits.
        EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 1 + 3 * 320 + 1 + 320);
      } else {
        EXPECT_TRUE(result == reference) << input << " with -buffer " << buffer;
      }
    }
  }
}

TEST_F(ScanInput, WriteErrorsAreReported) {
  write("p.txt", kPheno);
  write("g.txt", kGeno);
  // Writing to /dev/full fails, so the run must report the write error and end with status 1 after
  // the loading lines.
  const e2e::RunResult r = run(scan({"-pfile", "p.txt", "-gfile", "g.txt", "-out", "/dev/full"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(maskTimes(r.out), preamble(scan({"-pfile", "p.txt", "-gfile", "g.txt", "-out", "/dev/full"})) +
                                  kDefaultBlock + loadLines("g.txt", "/dev/full") + "Error writing /dev/full\n");
}

}  // namespace
