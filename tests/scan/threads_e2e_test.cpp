// The scan gives the same bytes on any number of CPUs: result files, console lines, messages
// and exit status of text and gzip scans with many jobs of markers in flight, also where a
// marker late in the file is refused or the file is damaged, run with the affinity of one
// CPU, two and all.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/scan/cpu_limit.h"
#include "tests/support/e2e.h"

namespace {

using Words = std::vector<std::string>;

constexpr int kIndividuals = 60;
constexpr int kMarkers = 700;  // dozens of jobs in flight

std::string phenotypes(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  std::string text;
  for (int t = 0; t < 6; ++t) {
    text += "trait" + std::to_string(t);
    for (int i = 0; i < kIndividuals; ++i) {
      char value[32];
      snprintf(value, sizeof value, " %.4f", 3 * u(rng));
      text += u(rng) < 0.05 ? std::string(" NA") : std::string(value);
    }
    text += "\n";
  }
  return text;
}

// Genotype lines, some unusable genotypes, an empty line and CR LF line ends here and there
// (they shift the line numbers against the marker numbers).
std::vector<std::string> genotypeLines(std::mt19937& rng) {
  std::uniform_int_distribution<int> d(0, 1000);
  std::vector<std::string> lines;
  for (int m = 0; m < kMarkers; ++m) {
    std::string line = "1 rs" + std::to_string(m) + " " + std::to_string(1000 + m) + " A G";
    for (int i = 0; i < kIndividuals; ++i) {
      const unsigned a = static_cast<unsigned>(d(rng)) / 2 % 500, b = static_cast<unsigned>(d(rng)) / 2 % 500;
      char triple[40];
      if (d(rng) < 20)
        snprintf(triple, sizeof triple, " 0 0 0");
      else
        snprintf(triple, sizeof triple, " 0.%03u 0.%03u 0.%03u", a, b, (999 - a - b) % 1000);
      line += triple;
    }
    lines.push_back(line + (m % 97 == 5 ? "\r\n" : "\n"));
    if (m % 151 == 3) lines.push_back("\n");
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string text = "\xEF\xBB\xBF";
  for (const std::string& l : lines) text += l;
  return text;
}

struct Outcome {
  int status = -1;
  std::string console, err, main, stats;
};

class ScanThreads : public ::testing::Test {
 protected:
  e2e::TempDir dir;
  std::mt19937 rng{2024};

  Outcome scan(const std::string& geno, const Words& options, int cpus) {
    CpuLimit limit(cpus);
    std::remove(dir.file("out").c_str());
    std::remove(dir.file("out.stats").c_str());
    Words words = {"-M", "gwas", "-pfile", "p.txt", "-gfile", geno, "-out", "out"};
    words.insert(words.end(), options.begin(), options.end());
    const e2e::RunResult r = e2e::run(words, dir.path());
    Outcome o;
    o.status = r.status;
    o.console = e2e::maskTimes(r.out);
    o.err = r.err;
    if (e2e::fileExists(dir.file("out"))) o.main = e2e::readFile(dir.file("out"));
    if (e2e::fileExists(dir.file("out.stats"))) o.stats = e2e::readFile(dir.file("out.stats"));
    return o;
  }

  // The scan on one CPU, then on two and on all: the same bytes everywhere.
  Outcome sameOnAnyCpus(const std::string& geno, const Words& options) {
    const Outcome one = scan(geno, options, 1);
    for (const int cpus : {2, 0}) {
      SCOPED_TRACE(testing::Message() << (cpus ? "2 CPUs" : "all CPUs") << ", " << geno);
      const Outcome o = scan(geno, options, cpus);
      EXPECT_EQ(o.status, one.status);
      EXPECT_EQ(o.console, one.console);
      EXPECT_EQ(o.err, one.err);
      EXPECT_TRUE(o.main == one.main) << "main output differs";
      EXPECT_TRUE(o.stats == one.stats) << "summary file differs";
    }
    return one;
  }
};

const Words kAll = {"-summary", "yes", "-info", "yes", "-info2", "yes", "-show-progress", "9"};

TEST_F(ScanThreads, TextAndGzipGiveTheSameBytesOnAnyCpus) {
  e2e::writeFile(dir.file("p.txt"), phenotypes(rng));
  const std::string text = join(genotypeLines(rng));
  e2e::writeFile(dir.file("g.txt"), text);
  e2e::writeGzip(dir.file("g.txt.gz"), text);
  for (const Words& options : {kAll, Words{"-statistic", "t", "-slope", "0.2", "-summary", "yes"},
                               Words{"-statsonly", "yes", "-info", "yes"}, Words{"-buffer", "1"}}) {
    const Outcome plain = sameOnAnyCpus("g.txt", options);
    EXPECT_EQ(plain.status, 0) << plain.console;
    EXPECT_GT(plain.main.size(), 10000u);
    const Outcome gz = sameOnAnyCpus("g.txt.gz", options);
    EXPECT_EQ(gz.status, 0) << gz.console;
    EXPECT_TRUE(gz.main == plain.main);
  }
  // The progress lines count the analysed markers in marker order.
  const Outcome o = scan("g.txt", kAll, 0);
  EXPECT_NE(o.console.find("marker 9\nmarker 18\n"), std::string::npos);
  EXPECT_NE(o.console.find("marker 693\n"), std::string::npos);
}

// A marker refused late in the file: the rows of every marker before it, none after, then
// the message that names its line, whichever job it falls in.
TEST_F(ScanThreads, ARefusedMarkerEndsTheRunAfterTheRowsBeforeIt) {
  e2e::writeFile(dir.file("p.txt"), phenotypes(rng));
  std::vector<std::string> lines = genotypeLines(rng);
  e2e::writeFile(dir.file("g.txt"), join(lines));
  const Outcome good = scan("g.txt", kAll, 1);
  ASSERT_EQ(good.status, 0);
  for (const size_t bad : {size_t{0}, size_t{17}, size_t{400}, lines.size() - 1}) {
    SCOPED_TRACE(bad);
    std::vector<std::string> broken = lines;
    const size_t at = broken[bad].find(" 0.");
    ASSERT_NE(at, std::string::npos);
    broken[bad].replace(at, 3, " x.");
    e2e::writeFile(dir.file("bad.txt"), join(broken));
    e2e::writeGzip(dir.file("bad.txt.gz"), join(broken));
    const Outcome o = sameOnAnyCpus("bad.txt", kAll);
    EXPECT_EQ(o.status, 1);
    const std::string message = "Error in genotype file bad.txt, line " + std::to_string(bad + 1) + ": value ";
    EXPECT_NE(o.console.find(message), std::string::npos) << o.console.substr(o.console.size() - 300);
    // Rows up to the bad marker's, and that marker's rows are none.
    const std::string id = broken[bad].substr(2, broken[bad].find(' ', 2) - 2);
    const size_t rows = o.main.size();
    EXPECT_TRUE(good.main.compare(0, rows, o.main) == 0);
    EXPECT_EQ(o.main.find("\n" + id + "\t"), std::string::npos);
    EXPECT_EQ(good.main.find(id + "\t", rows), rows) << "the rows stop just before the bad marker";
    const Outcome gz = sameOnAnyCpus("bad.txt.gz", kAll);
    EXPECT_TRUE(gz.main == o.main);
  }
}

// The line with every value word lengthened by zeros (read to three decimals, so the same
// values): a line several times as long as a job's share of the file.
std::string lengthened(const std::string& line) {
  const size_t body = line.find_last_not_of("\r\n") + 1;
  std::string out;
  size_t field = 0;
  for (size_t at = 0; at <= body; ++field) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos || end > body) end = body;
    std::string word = line.substr(at, end - at);
    if (field >= 5) word += (word.find('.') == std::string::npos ? "." : "") + std::string(500, '0');
    out += (field > 0 ? " " : "") + word;
    at = end + 1;
  }
  return out + line.substr(body);
}

// Lines far longer than the others: parts of the file in which no line starts hold no marker
// of their own, and the lines, markers and rows after them keep their numbers and order.
TEST_F(ScanThreads, LinesLongerThanTheRestGiveTheSameBytes) {
  e2e::writeFile(dir.file("p.txt"), phenotypes(rng));
  std::vector<std::string> lines = genotypeLines(rng);
  for (const size_t m : {size_t{1}, size_t{2}, size_t{300}, size_t{301}, size_t{302}, lines.size() - 1}) {
    lines[m] = lengthened(lines[m]);
  }
  ASSERT_GT(lines[300].size(), 50 * lines[299].size());
  e2e::writeFile(dir.file("g.txt"), join(lines));
  // The gzip text is cut into jobs on the main thread, line by line: the reference.
  e2e::writeGzip(dir.file("g.txt.gz"), join(lines));
  const Outcome reference = scan("g.txt.gz", kAll, 1);
  ASSERT_EQ(reference.status, 0);
  const Outcome o = sameOnAnyCpus("g.txt", kAll);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.main == reference.main);
  EXPECT_TRUE(o.stats == reference.stats);
  const auto progress = [](const std::string& console) { return console.substr(console.find("marker ")); };
  EXPECT_EQ(progress(o.console), progress(reference.console));
  // A refused word just after the long lines names its line.
  const size_t at = lines[303].find(" 0.");
  ASSERT_NE(at, std::string::npos);
  lines[303].replace(at, 3, " x.");
  e2e::writeFile(dir.file("g.txt"), join(lines));
  const Outcome bad = sameOnAnyCpus("g.txt", kAll);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.console.find("Error in genotype file g.txt, line 304: value "), std::string::npos);
}

// Damage in the gzip stream late in the file: the rows of the markers before it.
TEST_F(ScanThreads, DamagedGzipEndsTheRunAfterTheRowsBeforeIt) {
  e2e::writeFile(dir.file("p.txt"), phenotypes(rng));
  e2e::writeGzip(dir.file("g.txt.gz"), join(genotypeLines(rng)));
  std::string bytes = e2e::readFile(dir.file("g.txt.gz"));
  for (const double where : {0.5, 0.9}) {
    SCOPED_TRACE(where);
    std::string damaged = bytes;
    for (size_t k = 0; k < 64; ++k) damaged[static_cast<size_t>(where * damaged.size()) + k] ^= 0x5A;
    e2e::writeFile(dir.file("d.txt.gz"), damaged);
    const Outcome o = sameOnAnyCpus("d.txt.gz", kAll);
    EXPECT_EQ(o.status, 1);
    // Inflate may give some damaged text before it stops: a refused line or a read error.
    EXPECT_NE(o.console.find("genotype file d.txt.gz"), std::string::npos);
    e2e::writeFile(dir.file("cut.txt.gz"), bytes.substr(0, static_cast<size_t>(where * bytes.size())));
    const Outcome cut = sameOnAnyCpus("cut.txt.gz", kAll);
    EXPECT_EQ(cut.status, 1);
    EXPECT_GT(cut.main.size(), 1000u);
  }
}

}  // namespace
