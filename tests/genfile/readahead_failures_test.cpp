// The scan's failures end to end, most of them while other threads are live (the read-ahead
// of plain and gzip text, the workers of every pass): each ends with status 1 and its message, and the main output and the
// summary file hold the rows of every marker before the failure, as a clean run on those
// markers alone writes them. A result file on a full device is an error, not a success.
// CI runs this table under ThreadSanitizer too: a thread left running at the end, or a race
// with the process's end, is a report there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/e2e.h"

namespace {

using Words = std::vector<std::string>;

constexpr int kIndividuals = 40;
constexpr int kLines = 16000;  // about 4 MB of text: two gzip windows and more
constexpr int kPlainLines = 6000;  // about 1.5 MB: three pieces of "-buffer 1"

std::string phenotypes() {
  std::string p;
  for (int t = 0; t < 2; ++t) {
    p += "t" + std::to_string(t + 1);
    for (int i = 0; i < kIndividuals; ++i) p += " " + std::to_string((i * 7 + t * 3) % 11) + ".5";
    p += "\n";
  }
  return p;
}

// Marker m (from 1) in genotype text: probabilities of three decimals that vary by marker.
std::string markerLine(int m) {
  static const char* const kTriples[] = {"1 0 0", "0 1 0", "0 0 1", "0.125 0.75 0.125", "0.5 0.5 0", "0.9 0.1 0"};
  std::string line = "1 rs" + std::to_string(m) + " " + std::to_string(1000 + m) + " A G";
  for (int i = 0; i < kIndividuals; ++i) line += std::string(" ") + kTriples[(i * 5 + m * 3 + i * m) % 6];
  return line + "\n";
}

// Markers [first, last] as text.
std::string markers(int first, int last) {
  std::string text;
  for (int m = first; m <= last; ++m) text += markerLine(m);
  return text;
}

// The last line of a console text, without its line end.
std::string lastLine(const std::string& text) {
  const std::size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

struct Case {
  const char* name;
  std::string genoName;   // "x.out" is the main output
  std::string geno;       // the file's bytes (gzip cases: the text to compress, see gzip)
  bool gzip;              // write geno gzip-compressed
  Words options;
  std::string lastOut;    // how the last line of standard output starts
  std::string err;        // the error stream
  std::string before;     // a clean input holding only the markers before the failure
  std::string beforeName;
  const char* fullDevice; // "x.out" or "x.out.stats" linked to /dev/full, or null
};

class ReadAheadFailures : public ::testing::Test {
 protected:
  e2e::TempDir dir;
  void SetUp() override { e2e::writeFile(dir.file("p.txt"), phenotypes()); }

  e2e::RunResult scan(const std::string& geno, const std::string& out, const Words& options) {
    Words words = {"-M", "gwas", "-pfile", "p.txt", "-gfile", geno, "-out", out, "-summary", "yes"};
    words.insert(words.end(), options.begin(), options.end());
    return e2e::run(words, dir.path());
  }

  void writeGeno(const std::string& name, const std::string& bytes, bool gzip) {
    if (gzip)
      e2e::writeGzip(dir.file(name), bytes);
    else
      bgenfix::writeBytes(dir.file(name), bytes);
  }

  // Text as one gzip member.
  std::string gzipped(const std::string& text) {
    e2e::writeGzip(dir.file("member.gz"), text);
    return e2e::readFile(dir.file("member.gz"));
  }

  void expect(const Case& c) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"x.out", "x.out.stats", "clean", "clean.stats"}) std::remove(dir.file(name).c_str());
    writeGeno(c.genoName, c.geno, c.gzip);
    if (c.fullDevice) {
      ASSERT_EQ(symlink("/dev/full", dir.file(c.fullDevice).c_str()), 0);
    }
    const e2e::RunResult r = scan(c.genoName, "x.out", c.options);
    EXPECT_EQ(r.status, 1) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0) << r.err;
    EXPECT_EQ(lastLine(r.out).substr(0, c.lastOut.size()), c.lastOut);
    EXPECT_EQ(r.err, c.err);
    if (c.fullDevice) {
      EXPECT_EQ(unlink(dir.file(c.fullDevice).c_str()), 0);
      return;
    }

    // What a clean run on the markers before the failure writes.
    writeGeno(c.beforeName, c.before, false);
    const e2e::RunResult good = scan(c.beforeName, "clean", c.options);
    ASSERT_EQ(good.status, 0) << good.out;
    for (const char* suffix : {"", ".stats"}) {
      SCOPED_TRACE(std::string("output") + suffix);
      const std::string got = e2e::readFile(dir.file(std::string("x.out") + suffix));
      EXPECT_EQ(got, e2e::readFile(dir.file(std::string("clean") + suffix)));
      EXPECT_GT(std::count(got.begin(), got.end(), '\n'), 100) << "too few rows before the failure";
    }
  }
};

}  // namespace

const std::string kBadLine = "1 rsbad 5 A G 0 1 0\n";  // too few values
const std::string kLineError = "Error in genotype file ";

TEST_F(ReadAheadFailures, PlainText) {
  const Case cases[] = {
      {"a bad line", "g.txt", markers(1, 3999) + kBadLine + markers(4001, kPlainLines), false, {"-buffer", "1"},
       kLineError + "g.txt, line 4000", "", markers(1, 3999), "before.txt", nullptr},
      // The read-ahead has read to the end and finished: it must still be joined.
      {"a bad last line", "g.txt", markers(1, kPlainLines - 1) + kBadLine, false, {"-buffer", "1"},
       kLineError + "g.txt, line 6000", "", markers(1, kPlainLines - 1), "before.txt", nullptr},
      {"main output on a full device", "g.txt", markers(1, kPlainLines), false, {"-buffer", "1"},
       "Error writing x.out", "", "", "", "x.out"},
  };
  for (const Case& c : cases) expect(c);
}

TEST_F(ReadAheadFailures, Gzip) {
  // Two gzip members, the second damaged from its first block on (a reserved block type).
  std::string second = gzipped(markers(10001, kLines));
  second[10] = '\x07';
  const std::string damaged = gzipped(markers(1, 10000)) + second;
  const Case cases[] = {
      {"a bad line", "g.txt.gz", markers(1, 11999) + kBadLine + markers(12001, kLines), true, {},
       kLineError + "g.txt.gz, line 12000", "", markers(1, 11999), "before.txt", nullptr},
      {"a damaged member", "g.txt.gz", damaged, false, {}, "Error reading genotype file g.txt.gz", "",
       markers(1, 10000), "before.txt", nullptr},
      {"summary file on a full device", "g.txt.gz", markers(1, kLines), true, {}, "Error writing x.out.stats", "", "",
       "", "x.out.stats"},
  };
  for (const Case& c : cases) expect(c);
}

TEST_F(ReadAheadFailures, Bgen) {
  const int kVariants = 1000, kFail = 300;  // jobs of variants still in flight behind it
  const bgenfix::File f = bgenfix::simpleFile(kIndividuals, kVariants, true);
  const std::string whole = bgenfix::build(f);
  // Variant kFail with three alleles; then the same variant as the last of the file, when the
  // main thread has read to the end.
  bgenfix::File threeAlleles = f;
  threeAlleles.variants[kFail - 1].alleles = {"A", "C", "T"};
  for (bgenfix::Sample& s : threeAlleles.variants[kFail - 1].samples) s.values = {0.5, 0, 0, 0.5, 0, 0};
  bgenfix::File lastRefused = threeAlleles;
  lastRefused.variants.resize(kFail);
  // The end of variant kFail's zlib stream damaged.
  std::string damaged = whole;
  damaged[bgenfix::buildPrefix(f, kFail).size() - 1] ^= 0x40;
  const std::string cut = bgenfix::buildPrefix(f, kFail - 1);
  bgenfix::File first = f;
  first.variants.resize(kFail - 1);
  const std::string before = bgenfix::build(first);
  const bgenfix::Variant& v = f.variants[kFail - 1];
  const std::string summary =
      "BgenParser: bgen file (v1.2 layout, compressed) with 40 anonymous samples and 1000 variants.\n";
  const Case cases[] = {
      {"a refused variant", "g.bgen", bgenfix::build(threeAlleles), false, {},
       "Variant rs300 (chromosome " + v.chrom + ", position " + std::to_string(v.position) +
           ") in bgen file: 3 alleles; the scan needs two",
       summary, before, "before.bgen", nullptr},
      {"a refused last variant", "g.bgen", bgenfix::build(lastRefused), false, {},
       "Variant rs300 (chromosome " + v.chrom + ", position " + std::to_string(v.position) +
           ") in bgen file: 3 alleles; the scan needs two",
       "BgenParser: bgen file (v1.2 layout, compressed) with 40 anonymous samples and 300 variants.\n", before,
       "before.bgen", nullptr},
      {"a damaged block", "g.bgen", damaged, false, {}, "",
       summary + "Error parsing bgen file.\nBGEN file 'g.bgen', variant 300 of 1000: the probability block does not inflate\n",
       before, "before.bgen", nullptr},
      {"cut at a variant boundary", "g.bgen", cut, false, {}, "BGEN file 'g.bgen' ended after 299 of 1000 variants",
       summary, before, "before.bgen", nullptr},
      {"main output on a full device", "g.bgen", whole, false, {}, "Error writing x.out", summary, "", "", "x.out"},
  };
  for (const Case& c : cases) expect(c);
}
