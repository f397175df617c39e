// Whole scans under a decimal-comma locale: the result files are those of the C-locale run
// with every decimal point a comma, for each input kind and layout. The locale is built for
// the test (localedef into a temporary directory, found through LOCPATH); CI installs the
// locales package for it, and where it cannot be built the test fails rather than skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

using Words = std::vector<std::string>;

std::string withCommas(std::string text) {
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

struct Case {
  const char* name;
  const char* geno;
  Words options;
};

TEST(Golden, CommaLocaleWritesTheSameResultsWithCommas) {
  e2e::TempDir data;
  const std::string locales = data.file("locales");
  const std::string build = "mkdir '" + locales + "' && localedef -i de_DE -f UTF-8 '" + locales +
                            "/de_DE.UTF-8' > '" + data.file("localedef.txt") + "' 2>&1";
  ASSERT_EQ(std::system(build.c_str()), 0)
      << "cannot build de_DE.UTF-8 (the locales package has its sources):\n"
      << e2e::readFile(data.file("localedef.txt"));
  const std::map<std::string, std::string> german = {{"LC_ALL", "de_DE.UTF-8"}, {"LOCPATH", locales}};

  // Few individuals: missing phenotypes, unusable genotypes, markers without variation.
  const std::string make = "cd '" + data.path() + "' && '" MAKE_SCAN_DATA_BIN "' 40 300 3 sp.txt sg.txt 11"
                           " --missing-pheno=0.25 --unusable=0.1 --monomorphic=0.05 --gzip=sg.txt.gz"
                           " --bgen8=sg8.bgen";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  // Under the comma locale a phenotype value is written with a comma.
  e2e::writeFile(data.file("sp_comma.txt"), withCommas(e2e::readFile(data.file("sp.txt"))));

  const Case cases[] = {
      {"text, P, summary, info, info2", "sg.txt", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
      {"text, T, summary", "sg.txt", {"-statistic", "t", "-summary", "yes"}},
      {"text, R2, heterozygous, info", "sg.txt", {"-statistic", "r2", "-hzyg-effects", "yes", "-info", "yes"}},
      {"text, stats only", "sg.txt", {"-statsonly", "yes"}},
      {"gzip, P, summary, info, info2", "sg.txt.gz", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
      {"bgen, P, summary, info, info2", "sg8.bgen", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
      {"bgen, stats only", "sg8.bgen", {"-statsonly", "yes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir out;
    auto scan = [&](const std::string& pheno, const std::string& name,
                    const std::map<std::string, std::string>& env) {
      Words words = {"-M", "gwas", "-pfile", data.file(pheno), "-gfile", data.file(c.geno), "-out", name};
      words.insert(words.end(), c.options.begin(), c.options.end());
      const e2e::RunResult r = e2e::run(words, out.path(), env);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      return r;
    };
    scan("sp.txt", "c", {});
    const e2e::RunResult r = scan("sp_comma.txt", "de", german);
    EXPECT_NE(r.out.find("Slope limit = 0,000e+00\n"), std::string::npos) << r.out;

    const std::string main = e2e::readFile(out.file("c"));
    ASSERT_NE(main.find('.'), std::string::npos);
    EXPECT_EQ(e2e::readFile(out.file("de")), withCommas(main));
    const bool summary = std::find(c.options.begin(), c.options.end(), "-summary") != c.options.end() &&
                         std::find(c.options.begin(), c.options.end(), "-statsonly") == c.options.end();
    EXPECT_EQ(e2e::fileExists(out.file("c.stats")), summary);
    if (summary) {
      const std::string stats = e2e::readFile(out.file("c.stats"));
      ASSERT_NE(stats.find('.'), std::string::npos);
      EXPECT_EQ(e2e::readFile(out.file("de.stats")), withCommas(stats));
    }
  }
}

}  // namespace
