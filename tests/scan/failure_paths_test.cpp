// The scan's failure paths end to end: results written to a full device, genotype files cut
// short, too little memory for the read buffer, and very long lines and fields.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

// Three individuals; two markers, each with 9 values.
const char* const kPheno = "t1 1.5 2 3\nt2 3 4 5\n";
const std::string kLine1 = "1 rs1 100 A G 1 0 0 0 1 0 0 0 1\n";
const std::string kLine2 = "1 rs2 200 C T 0 1 0 0 0 1 1 0 0\n";

// Each test gets a fresh temporary directory with p.txt already in it, so the relative paths in
// scan() and the x.out it writes all resolve inside that directory.
class ScanFailures : public ::testing::Test {
 protected:
  e2e::TempDir dir;
  void SetUp() override { e2e::writeFile(dir.file("p.txt"), kPheno); }
  // Extra options go after -out, so a case can add switches such as -summary without repeating the
  // fixed command words.
  e2e::RunResult scan(const std::string& geno, std::vector<std::string> more = {}) {
    std::vector<std::string> words = {"-M", "gwas", "-pfile", "p.txt", "-gfile", geno, "-out", "x.out"};
    words.insert(words.end(), more.begin(), more.end());
    return e2e::run(words, dir.path());
  }
  // Errors are checked only at the end of the console text, because the scan prints its progress
  // before it fails.
  static bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }
};

}  // namespace

TEST_F(ScanFailures, ResultsToAFullDevice) {
  e2e::writeFile(dir.file("g.txt"), kLine1 + kLine2);
  {
    SCOPED_TRACE("main output");
    // With x.out a link to /dev/full, every write of the results fails for lack of space, and the
    // scan must end with status 1 and name the file.
    ASSERT_EQ(symlink("/dev/full", dir.file("x.out").c_str()), 0);
    const e2e::RunResult r = scan("g.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(endsWith(r.out, "Error writing x.out\n")) << r.out;
    // Removing the link lets the second case write x.out normally, so only the summary file fails
    // there.
    ASSERT_EQ(unlink(dir.file("x.out").c_str()), 0);
  }
  {
    SCOPED_TRACE("summary file");
    ASSERT_EQ(symlink("/dev/full", dir.file("x.out.stats").c_str()), 0);
    const e2e::RunResult r = scan("g.txt", {"-summary", "yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(endsWith(r.out, "Error writing x.out.stats\n")) << r.out;
  }
}

TEST_F(ScanFailures, GenotypeFilesCutShort) {
  {
    SCOPED_TRACE("text cut inside a line");
    // The first 20 characters of kLine2 are "1 rs2 200 C T 0 1 0 ": five marker fields and three
    // values, which is the count the message reports.
    e2e::writeFile(dir.file("g.txt"), kLine1 + kLine2.substr(0, 20));
    const e2e::RunResult r = scan("g.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(endsWith(r.out, "line 2: 3 genotype values, expected 9\n")) << r.out;
    // The marker before the refused line has already reached the results file.
    EXPECT_NE(e2e::readFile(dir.file("x.out")).find("rs1"), std::string::npos);
  }
  {
    SCOPED_TRACE("gzip cut inside its member");
    std::string many;
    // Two thousand alternating lines make a stream long enough that cutting it in half lands
    // inside the compressed data, not in the trailer.
    for (int i = 0; i < 2000; ++i) many += (i % 2 ? kLine1 : kLine2);
    e2e::writeGzip(dir.file("g.txt.gz"), many);
    const std::string whole = e2e::readFile(dir.file("g.txt.gz"));
    e2e::writeFile(dir.file("g.txt.gz"), whole.substr(0, whole.size() / 2));
    std::remove(dir.file("x.out").c_str());
    const e2e::RunResult r = scan("g.txt.gz");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(endsWith(r.out, "Error reading genotype file g.txt.gz: the gzip stream ends early\n")) << r.out;
  }
  {
    SCOPED_TRACE("gzip cut inside its trailer");
    e2e::writeGzip(dir.file("g.txt.gz"), kLine1 + kLine2);
    const std::string whole = e2e::readFile(dir.file("g.txt.gz"));
    // Dropping the last two bytes leaves the compressed data whole but cuts the gzip trailer, so
    // every marker decodes and the stream is still reported as ending early.
    e2e::writeFile(dir.file("g.txt.gz"), whole.substr(0, whole.size() - 2));
    // Removing the old results makes the rs2 check below see only this run's output.
    std::remove(dir.file("x.out").c_str());
    const e2e::RunResult r = scan("g.txt.gz");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(endsWith(r.out, "Error reading genotype file g.txt.gz: the gzip stream ends early\n")) << r.out;
    EXPECT_NE(e2e::readFile(dir.file("x.out")).find("rs2"), std::string::npos);
  }
  {
    SCOPED_TRACE("gzip with a wrong checksum");
    e2e::writeGzip(dir.file("g.txt.gz"), kLine1 + kLine2);
    std::string damaged = e2e::readFile(dir.file("g.txt.gz"));
    // The last eight bytes of a gzip member are the CRC-32 and then the length; flipping the first
    // CRC byte leaves the data intact but the checksum wrong.
    damaged[damaged.size() - 8] = static_cast<char>(~damaged[damaged.size() - 8]);
    e2e::writeFile(dir.file("g.txt.gz"), damaged);
    const e2e::RunResult r = scan("g.txt.gz");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(endsWith(r.out, "Error reading genotype file g.txt.gz: damaged gzip data\n")) << r.out;
  }
}

TEST_F(ScanFailures, ReadBufferBeyondTheMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers cannot run under a virtual memory limit";
#else
  e2e::writeFile(dir.file("g.txt"), kLine1 + kLine2);
  // 4 GB of read buffer under a 1 GB address space limit.
  const std::string cmd = "cd " + dir.path() + " && ulimit -v 1000000 && exec " PLUVANT_BIN
                          " -M gwas -pfile p.txt -gfile g.txt -out x.out -buffer 4000 > out.txt 2> err.txt";
  // The limit is set in a shell, so only the child program is bound by it; std::system returns a
  // wait status, hence WIFEXITED and WEXITSTATUS.
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_EQ(e2e::readFile(dir.file("err.txt")), "Memory error1");
  // The console shows the buffer size was reported before the allocation failed.
  EXPECT_TRUE(endsWith(e2e::readFile(dir.file("out.txt")), "4000 MB of read buffer allocated\n"));
#endif
}

TEST_F(ScanFailures, TenMegabyteFields) {
  // The field is 10,000,000 bytes, far beyond any ordinary field.
  const std::string field(10000000, 'z');
  {
    SCOPED_TRACE("marker identifier");
    e2e::writeFile(dir.file("g.txt"), kLine1 + "1 " + field + " 200 C T 0 1 0 0 0 1 1 0 0\n");
    const e2e::RunResult r = scan("g.txt");
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
    // The identifier must start a results line whole, followed by its chromosome, position and
    // alleles.
    EXPECT_NE(e2e::readFile(dir.file("x.out")).find("\n" + field + "\t1\t200\tC\tT\t"), std::string::npos);
  }
  {
    SCOPED_TRACE("marker identifier, gzip");
    e2e::writeGzip(dir.file("g.txt.gz"), kLine1 + "1 " + field + " 200 C T 0 1 0 0 0 1 1 0 0\n");
    // Removing the earlier results keeps the check below from passing on the plain-text run's
    // file.
    std::remove(dir.file("x.out").c_str());
    const e2e::RunResult r = scan("g.txt.gz");
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
    EXPECT_NE(e2e::readFile(dir.file("x.out")).find("\n" + field + "\t1\t200\tC\tT\t"), std::string::npos);
  }
  {
    SCOPED_TRACE("trait name");
    // The long name takes the place of t1, and the scan must still succeed and write it to the
    // results.
    e2e::writeFile(dir.file("p.txt"), field + " 1.5 2 3\nt2 3 4 5\n");
    e2e::writeFile(dir.file("g.txt"), kLine1 + kLine2);
    const e2e::RunResult r = scan("g.txt");
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
    EXPECT_NE(e2e::readFile(dir.file("x.out")).find(field), std::string::npos);
  }
}

TEST_F(ScanFailures, Slow_HundredMegabyteLines) {
  std::string values;
  // The loop appends "0 " until the text is 100,000,000 bytes long, which makes 50,000,000 values.
  values.reserve(100000000);
  while (values.size() < 100000000) values += "0 ";
  {
    SCOPED_TRACE("first genotype line");
    // The oversized line comes first, so the failure is reported as a mismatch in the number of
    // individuals, not as a wrong value count.
    e2e::writeFile(dir.file("g.txt"), "1 rs1 100 A G " + values + "\n" + kLine2);
    const e2e::RunResult r = scan("g.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Phenotype and genotype files contain different number of individuals\n"), std::string::npos)
        << r.out.substr(0, 2000);
  }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  {
    // ulimit -v counts kilobytes, so 250000 is about 250 MB, less than the 100 MB line and its
    // text form need together.
    SCOPED_TRACE("first genotype line under a 250 MB address space limit");
    // The line and its text form cannot both be had: a memory error, not an abort.
    const std::string cmd = "cd " + dir.path() + " && ulimit -v 250000 && exec " PLUVANT_BIN
                            " -M gwas -pfile p.txt -gfile g.txt -out x.out > out.txt 2> err.txt";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_EQ(e2e::readFile(dir.file("err.txt")), "Memory error");
  }
#endif
  {
    SCOPED_TRACE("later genotype line");
    e2e::writeFile(dir.file("g.txt"), kLine1 + "1 rs2 200 C T " + values + "\n");
    const e2e::RunResult r = scan("g.txt");
    EXPECT_EQ(r.status, 1);
    // 100,000,000 bytes at two per value give the 50,000,000 values the message names.
    EXPECT_TRUE(endsWith(r.out, "line 2: 50000000 genotype values, expected 9\n")) << r.out.substr(0, 2000);
  }
  {
    SCOPED_TRACE("later trait line");
    // Trait t2 carries the 50,000,000 values against the three of t1.
    e2e::writeFile(dir.file("p.txt"), std::string("t1 1 2 3\nt2 ") + values + "\n");
    e2e::writeFile(dir.file("g.txt"), kLine1 + kLine2);
    const e2e::RunResult r = scan("g.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error in phenotype file p.txt"), std::string::npos) << r.out.substr(0, 2000);
  }
}
