// End-to-end: the scan on BGEN files agrees with the scan on the same data as genotype text,
// and ends BGEN runs that it cannot serve with a message and status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/genfile/bgen_fixtures.h"
#include "tests/scan/cpu_limit.h"
#include "tests/support/e2e.h"

using bgenfix::le16;
using bgenfix::le32;
using Words = std::vector<std::string>;

namespace {

// Every fixture file here has this many samples; summaryLine prints a fixed 8, and the Failures
// test's hand-built headers and expected messages also assume eight samples.
constexpr uint32_t kN = 8;

// Two trait lines with eight values each, one per sample in kPheno order; each trait has one NA.
// SetUp writes this text as p.txt before each test.
const char* const kPheno =
    "height 1.5 2.25 3 NA 2.5 1.75 3.5 2\n"
    "weight 60 72 NA 81 65 70 90 77\n";

// Eighths: exact in layouts 0 and 1, and in the text.
std::vector<bgenfix::Variant> eighthVariants() {
  std::vector<bgenfix::Variant> vs;
  for (int v = 0; v < 6; ++v) vs.push_back(bgenfix::simpleVariant(kN, v));
  // Sample 3 of variant 2 gets the missing flag, so both inputs carry one absent genotype.
  vs[2].samples[3] = bgenfix::Sample{{0, 0, 0}, 2, true};  // unusable genotype
  // Largest 32-bit position. SameResultsAsTextWhereValuesAreExact checks that it reaches the
  // output as a whole tab-bounded field.
  vs[4].position = 4294967295u;
  vs[5].position = 0;
  return vs;
}

// Hard calls and missing samples: exact at every bit depth.
std::vector<bgenfix::Variant> hardCallVariants() {
  std::vector<bgenfix::Variant> vs;
  for (int v = 0; v < 5; ++v) {
    bgenfix::Variant var = bgenfix::simpleVariant(kN, v);
    for (uint32_t i = 0; i < kN; ++i) {
      // g cycles through 0 to 3 by sample and variant; 3 marks a missing sample, and 0, 1 or 2 a
      // one-hot hard call. For example, v = 1 gives g = 1,0,3,2,1,0,3,2, so samples 2 and 6 are
      // missing.
      const int g = (static_cast<int>(i) * (v + 2) + v) % 4;
      var.samples[i] = g == 3 ? bgenfix::Sample{{0, 0, 0}, 2, true}
                              : bgenfix::diploid(g == 0, g == 1, g == 2);
    }
    vs.push_back(var);
  }
  return vs;
}

std::string number(double v) {
  std::ostringstream s;
  // 17 significant digits are enough to print any double so that it reads back unchanged. The text
  // input therefore holds the same values as the BGEN input.
  s.precision(17);
  s << v;
  return s.str();
}

// Writes one line per variant: chromosome, rsid, position and two alleles, then three values per
// sample. A missing sample is written as 0 0 0, and the tests expect the scan to treat that like
// the BGEN missing flag.
std::string genText(const std::vector<bgenfix::Variant>& vs) {
  std::string text;
  for (const bgenfix::Variant& v : vs) {
    text += v.chrom + " " + v.rsid + " " + std::to_string(v.position) + " " + v.alleles[0] + " " +
            v.alleles[1];
    for (const bgenfix::Sample& s : v.samples) {
      for (int k = 0; k < 3; ++k) text += " " + number(s.missing ? 0.0 : s.values[k]);
    }
    text += "\n";
  }
  return text;
}

// Describes a file of kN samples with ids s0 to s7. With named set, the ids are stored, and the
// parser's summary then says "named" instead of "anonymous".
bgenfix::File bgenFile(unsigned layout, bool compressed, int bits,
                       const std::vector<bgenfix::Variant>& vs, bool named = false) {
  bgenfix::File f;
  f.layout = layout;
  f.compressed = compressed;
  f.bits = bits;
  f.number_of_samples = kN;
  f.named = named;
  for (uint32_t i = 0; i < kN; ++i) f.sample_ids.push_back("s" + std::to_string(i));
  f.variants = vs;
  return f;
}

// Numeric fields agree within a relative tolerance; all other fields exactly.
void expectClose(const std::string& a, const std::string& b, double tol) {
  // Walks a and b line by line and field by field, splitting at tabs. A pair is compared
  // numerically only when both fields parse completely as numbers; the allowed gap is tol * (1 +
  // |du|). For example, with tol 1e-3 and du = 50, the gap may be up to 0.051.
  std::istringstream la(a), lb(b);
  std::string x, y;
  int line = 0;
  while (std::getline(la, x)) {
    ++line;
    ASSERT_TRUE(static_cast<bool>(std::getline(lb, y))) << "line " << line;
    std::istringstream fa(x), fb(y);
    std::string u, w;
    while (std::getline(fa, u, '\t')) {
      ASSERT_TRUE(static_cast<bool>(std::getline(fb, w, '\t'))) << "line " << line;
      char* ea;
      char* eb;
      const double du = strtod(u.c_str(), &ea), dw = strtod(w.c_str(), &eb);
      // The emptiness checks are needed because strtod on an empty string returns 0 and leaves its
      // end at the terminator, so two empty fields would otherwise pass as numbers.
      if (*ea == '\0' && *eb == '\0' && !u.empty() && !w.empty()) {
        EXPECT_NEAR(du, dw, tol * (1 + std::fabs(du))) << "line " << line << ": " << x << " | " << y;
      } else {
        EXPECT_EQ(u, w) << "line " << line;
      }
    }
  }
  // b must not have more lines than a.
  EXPECT_FALSE(static_cast<bool>(std::getline(lb, y)));
}

// Each test runs in its own temporary directory, which holds the phenotype file, the genotype
// files and all outputs.
class BgenScan : public ::testing::Test {
 protected:
  e2e::TempDir dir;
  void SetUp() override { e2e::writeFile(dir.file("p.txt"), kPheno); }
  Words words(const std::string& geno, const std::string& out, const std::string& pheno) {
    return {"-M", "gwas", "-pfile", pheno, "-gfile", geno, "-out", out,
            "-summary", "yes", "-info", "yes"};
  }
  e2e::RunResult scan(const std::string& geno, const std::string& out,
                      const std::string& pheno = "p.txt") {
    // Runs with the temporary directory as the working directory, so the relative file names in
    // the command line resolve there.
    return e2e::run(words(geno, out, pheno), dir.path());
  }
  // Scans text and BGEN; checks console and status; returns (text, bgen) result files.
  std::pair<std::string, std::string> both(const std::string& text, const std::string& bgen,
                                           const std::string& summary_line) {
    // Both genotype files go in the same directory, and the same phenotype file is used for both
    // runs. Only the genotype and output names differ between the two runs.
    e2e::writeFile(dir.file("g.txt"), text);
    bgenfix::writeBytes(dir.file("g.bgen"), bgen);
    const e2e::RunResult t = scan("g.txt", "t.out");
    const e2e::RunResult b = scan("g.bgen", "b.out");
    EXPECT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(b.status, 0) << b.out << b.err;
    // The BGEN run's stderr must hold the parser's one summary line and nothing else.
    EXPECT_EQ(b.err, summary_line);
    std::string expected = t.out;
    // The text run's console output is turned into the expected BGEN output by swapping the file
    // names. "t.out" inside "t.out.stats" is swapped too.
    for (auto [from, to] : {std::pair<std::string, std::string>{"g.txt", "g.bgen"}, {"t.out", "b.out"}}) {
      // Each search restarts after the text just inserted, so a replacement is never scanned
      // again. For example, "g.txt" becomes "g.bgen", which is one character longer, and the
      // search resumes at at + 6.
      for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size())) {
        expected.replace(at, from.size(), to);
      }
    }
    EXPECT_EQ(e2e::maskTimes(b.out), e2e::maskTimes(expected));
    // The main output and its .stats companion are joined by "\n--\n". AgreesWithinQuantisation
    // splits the pair at that marker.
    return {e2e::readFile(dir.file("t.out")) + "\n--\n" + e2e::readFile(dir.file("t.out.stats")),
            e2e::readFile(dir.file("b.out")) + "\n--\n" + e2e::readFile(dir.file("b.out.stats"))};
  }
};

// Layout 2 prints v1.2 and any other layout prints v1.1. The sample count is always printed as 8,
// matching kN.
std::string summaryLine(unsigned layout, bool compressed, bool named, size_t variants) {
  return std::string("BgenParser: bgen file (") + (layout == 2 ? "v1.2" : "v1.1") + " layout, " +
         (compressed ? "compressed" : "uncompressed") + ") with 8 " + (named ? "named" : "anonymous") +
         " samples and " + std::to_string(variants) + " variants.\n";
}

}  // namespace

TEST_F(BgenScan, SameResultsAsTextWhereValuesAreExact) {
  struct Case {
    unsigned layout;
    bool compressed;
    int bits;
    bool hard;
  };
  // Layouts 0 and 1 take eighth-valued variants at 16 bits. Layout 2 takes hard calls at 1, 8, 16
  // and 32 bits, since only hard calls are exact at every depth.
  const Case cases[] = {{0, false, 16, false}, {0, true, 16, false}, {1, false, 16, false},
                        {1, true, 16, false},  {2, false, 1, true},  {2, true, 8, true},
                        {2, false, 16, true},  {2, true, 32, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("layout " + std::to_string(c.layout) + " bits " + std::to_string(c.bits) +
                 (c.compressed ? " zlib" : ""));
    const auto vs = c.hard ? hardCallVariants() : eighthVariants();
    // The compressed cases also store sample ids, so both the named and the anonymous summary
    // lines are exercised.
    const bool named = c.compressed;
    const auto files = both(genText(vs), bgenfix::build(bgenFile(c.layout, c.compressed, c.bits, vs, named)),
                            summaryLine(c.layout, c.compressed, named, vs.size()));
    EXPECT_EQ(files.first, files.second);
    if (!c.hard) {
      // Only the eighth variants set the 4294967295 position; the hard-call variants keep
      // simpleVariant's positions.
      EXPECT_NE(files.first.find("\t4294967295\t"), std::string::npos);
    }
  }
}

TEST_F(BgenScan, AgreesWithinQuantisation) {
  const auto vs = eighthVariants();
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    // Layout 2 with eighths is quantised (to multiples of 1/255 at 8 bits, for instance), so this
    // test compares within a tolerance instead of exactly.
    const auto files = both(genText(vs), bgenfix::build(bgenFile(2, true, bits, vs)),
                            summaryLine(2, true, false, vs.size()));
    if (bits == 8) {
      // At 8 bits the summary's best trait can flip between near ties: main output only.
      const size_t a = files.first.find("\n--\n"), b = files.second.find("\n--\n");
      expectClose(files.first.substr(0, a), files.second.substr(0, b), 0.1);
    } else {
      // At 16 bits both the main output and the .stats part are compared, with a relative
      // tolerance of 1e-3.
      expectClose(files.first, files.second, 1e-3);
    }
  }
}

TEST_F(BgenScan, Plink2ExportsAgreeWithTextScan) {
  // The test skips when plink2 is not on the PATH.
  if (std::system("command -v plink2 > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "plink2 is not installed (CI installs it)";
  }
  // Dosage-shaped triples, which plink2 keeps exactly up to its dosage precision.
  const double shapes[][3] = {{1, 0, 0}, {0.25, 0.75, 0}, {0, 0.5, 0.5}, {0, 0, 1},
                              {0.5, 0.5, 0}, {0, 0, 0}, {0.875, 0.125, 0}, {0, 0.375, 0.625}};
  // Nine individuals: this plink2 build aborts on its bgen-1.2 export of these data with eight.
  const uint32_t n = 9;
  // Nine values per trait: kPheno's eight plus one for the ninth individual.
  e2e::writeFile(dir.file("p9.txt"), "height 1.5 2.25 3 NA 2.5 1.75 3.5 2 2.75\nweight 60 72 NA 81 65 70 90 77 68\n");
  std::vector<bgenfix::Variant> vs;
  std::string gen;
  for (int v = 0; v < 4; ++v) {
    // Starts the variant with no samples; the loop below pushes all nine.
    bgenfix::Variant var = bgenfix::simpleVariant(0, v);
    var.chrom = "1";
    // This line is plink2's .gen input: chromosome 1, an id, the rsid, the position and alleles A
    // and G, followed by the triples. genText writes the same variants in the scan's text format.
    gen += "1 snp" + std::to_string(v) + " " + var.rsid + " " + std::to_string(var.position) + " A G";
    for (uint32_t i = 0; i < n; ++i) {
      // Since 5 and 8 have no common factor, samples 0 to 7 of each variant take all eight shapes,
      // and sample 8 repeats sample 0's shape. For example, v = 1 and i = 2 give (3 + 10) % 8 = 5,
      // the all-zero triple.
      const double* t = shapes[(v * 3 + i * 5) % 8];
      var.samples.push_back(bgenfix::diploid(t[0], t[1], t[2]));
      for (int k = 0; k < 3; ++k) gen += " " + number(t[k]);
    }
    gen += "\n";
    vs.push_back(var);
  }
  e2e::writeFile(dir.file("in.gen"), gen);
  // The sample file has a header line and a column-type line, then one row per individual with
  // missing 0 and sex 1.
  std::string sample = "ID_1 ID_2 missing sex\n0 0 0 D\n";
  for (uint32_t i = 0; i < n; ++i) sample += "i" + std::to_string(i) + " i" + std::to_string(i) + " 0 1\n";
  e2e::writeFile(dir.file("in.sample"), sample);
  e2e::writeFile(dir.file("g.txt"), genText(vs));
  // The scan of the text file is the reference that both plink2 exports are compared with.
  ASSERT_EQ(scan("g.txt", "t.out", "p9.txt").status, 0);
  const std::string text = e2e::readFile(dir.file("t.out")) + e2e::readFile(dir.file("t.out.stats"));
  struct Export {
    const char* name;
    const char* format;
    double tol;
  };
  // The bgen-1.1 export must match the reference byte for byte; the 8-bit bgen-1.2 export must
  // match within a relative 0.05.
  for (Export e : {Export{"b11", "bgen-1.1", 0}, Export{"b12", "bgen-1.2 bits=8", 0.05}}) {
    SCOPED_TRACE(e.format);
    // ref-first on both import and export keeps the allele order the same as in the text. plink2's
    // console output is discarded, and only its exit status is checked.
    const std::string cmd = "cd " + dir.path() +
                            " && plink2 --threads 1 --memory 640 --gen in.gen ref-first --sample in.sample"
                            " --export " + e.format + " ref-first --out " + e.name + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string out = std::string(e.name) + ".out";
    const e2e::RunResult r = scan(std::string(e.name) + ".bgen", out, "p9.txt");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string got = e2e::readFile(dir.file(out)) + e2e::readFile(dir.file(out + ".stats"));
    if (e.tol == 0) {
      EXPECT_EQ(got, text);  // eighths survive plink2's dosages and layout 1 exactly
    } else {
      expectClose(text, got, e.tol);
    }
  }
}

namespace {
std::string head(uint32_t samples, uint32_t flags, uint32_t variants = 1) {
  // Offset 20, header length 20, then the variant and sample counts, the magic "bgen" and the
  // flags. Flags 8 give layout 2 uncompressed; 10 adds compression type 2, which the "zstd" case
  // expects to be refused.
  return le32(20) + le32(20) + le32(variants) + le32(samples) + "bgen" + le32(flags);
}
std::string v2Ids(const std::string& rsid, const std::string& chrom, uint32_t k) {
  // Layout-2 identifying data: a one-byte id "s", the rsid, the chromosome, position 7 and k
  // alleles "A", "B" and so on. This is why every message below reports position 7.
  std::string s = le16(1) + "s" + le16(static_cast<uint32_t>(rsid.size())) + rsid +
                  le16(static_cast<uint32_t>(chrom.size())) + chrom + le32(7) + le16(k);
  for (uint32_t i = 0; i < k; ++i) s += le32(1) + std::string(1, char('A' + i));
  return s;
}
}  // namespace

TEST_F(BgenScan, Failures) {
  const auto vs = eighthVariants();
  const std::string good = bgenfix::build(bgenFile(2, false, 8, vs));
  bgenfix::File f = bgenFile(2, false, 8, vs);
  // Third variant's block gives 7 samples.
  std::string bad_n = bgenfix::build(bgenFile(2, false, 8, {vs[0], vs[1]}));
  {
    // A one-variant file whose only sample list has seven samples instead of eight.
    bgenfix::File seven = bgenFile(2, false, 8, {vs[2]});
    seven.variants[0].samples.pop_back();
    std::string third = bgenfix::build(seven);
    // Drops the 4-byte offset word and the 20-byte header, which has no sample-id block, and keeps
    // only the variant. The header of bad_n still states 2 variants, so the error names variant 3
    // of 2.
    bad_n += third.substr(4 + 20);
  }
  // After two whole variants, the third variant's rsid length says 5 but only "rs" follows, so the
  // file ends inside its identifying data.
  const std::string cut_ids = bgenfix::build(bgenFile(2, false, 8, {vs[0], vs[1]})) + le16(1) + "s" + le16(5) + "rs";
  // One sample's stored values add up to just above 1: the derived value is about -2e-10.
  std::string over = head(kN, 8) + v2Ids("rsx", "1", 2);
  {
    // The block holds kN samples and 2 alleles, ploidy 2 to 2 for every sample, unphased, 32 bits
    // per value.
    std::string block = le32(kN) + le16(2) + "\x02\x02" + std::string(kN, '\x02') + std::string(1, '\0') + "\x20";
    // Sample 0 stores 2^31/(2^32-1) twice, a sum just over 1.
    block += le32(0x80000000u) + le32(0x80000000u);
    // The other samples store 1 and 0.
    for (uint32_t i = 1; i < kN; ++i) block += le32(0xFFFFFFFFu) + le32(0);
    over += le32(static_cast<uint32_t>(block.size())) + block;
  }
  // Builds a length-prefixed layout-2 block with the given allele count, ploidy range and ploidy
  // bytes, a phased byte, 8 bits per value and 64 zero bytes of values. The default range 2 to 3
  // admits the triploid case.
  auto block = [](uint32_t k, const std::string& ploidy, char phased = '\0', const char* range = "\x02\x03") {
    std::string b = le32(kN) + le16(k) + range + ploidy + std::string(1, phased) + "\x08" + std::string(64, '\0');
    return le32(static_cast<uint32_t>(b.size())) + b;
  };
  const std::string diploid(kN, '\x02');
  bgenfix::File cutShort = bgenFile(2, false, 8, {vs[0], vs[1], vs[2], vs[3]});
  // The header states 6 variants, but only 4 are written, so the file ends at a variant boundary.
  cutShort.header_variants = 6;
  struct Case {
    const char* name;
    std::string bytes;
    int rows_before;  // markers expected in the output before the failure; -1: no output file
    std::string out_tail;
    std::string err;
  } cases[] = {
      {"block with 7 samples", bad_n, 2, "", "BgenParser: bgen file (v1.2 layout, uncompressed) with 8 anonymous samples and 2 variants.\nError parsing bgen file.\n"
                                             "BGEN file 'x.bgen', variant 3 of 2: the probability block gives 7 samples, the header 8\n"},
      {"cut in identifying data", cut_ids, 2, "", "BgenParser: bgen file (v1.2 layout, uncompressed) with 8 anonymous samples and 2 variants.\nError parsing bgen file.\n"
                                                "BGEN file 'x.bgen', variant 3 of 2: cut short inside the variant's identifying data\n"},
      {"bad magic", le32(20) + le32(20) + le32(0) + le32(kN) + "BGEN" + le32(8), -1, "",
       "Error parsing bgen file.\nBGEN file 'x.bgen': the header's magic number is not 'bgen'\n"},
      {"zstd", head(kN, 10), -1, "", "Error parsing bgen file.\nBGEN file 'x.bgen': zstd compression is not read\n"},
      {"sum above 1", over, 0, "Unrecognizable data type in bgen file!\n", "BgenParser: bgen file (v1.2 layout, uncompressed) with 8 anonymous samples and 1 variants.\n"},
      {"three alleles", head(kN, 8) + v2Ids("rs3", "1", 3) + block(3, diploid), 0,
       "Variant rs3 (chromosome 1, position 7) in bgen file: 3 alleles; the scan needs two\n", ""},
      {"one allele", head(kN, 8) + v2Ids("rs1", "1", 1) + block(1, diploid), 0,
       "Variant rs1 (chromosome 1, position 7) in bgen file: 1 allele; the scan needs two\n", ""},
      {"triploid sample", head(kN, 8) + v2Ids("rs4", "2", 2) + block(2, std::string(kN - 1, '\x02') + "\x03"), 0,
       "Variant rs4 (chromosome 2, position 7) in bgen file: sample 8 has ploidy 3; the scan needs unphased diploid genotypes\n", ""},
      {"haploid sample", head(kN, 8) + v2Ids("rs6", "X", 2) + block(2, "\x02\x02\x01" + std::string(kN - 3, '\x02'), '\0', "\x01\x02"), 0,
       "Variant rs6 (chromosome X, position 7) in bgen file: sample 3 has ploidy 1; the scan needs unphased diploid genotypes\n", ""},
      {"phased samples", head(kN, 8) + v2Ids("rs7", "1", 2) + block(2, diploid, '\x01', "\x02\x02"), 0,
       "Variant rs7 (chromosome 1, position 7) in bgen file: sample 1 is phased; the scan needs unphased diploid genotypes\n", ""},
      {"phased haploid sample", head(kN, 8) + v2Ids("rs8", "Y", 2) + block(2, "\x01" + std::string(kN - 1, '\x02'), '\x01', "\x01\x02"), 0,
       "Variant rs8 (chromosome Y, position 7) in bgen file: sample 1 is phased and has ploidy 1; the scan needs unphased diploid genotypes\n", ""},
      {"cut at a variant boundary", bgenfix::build(cutShort), 4,
       "BGEN file 'x.bgen' ended after 4 of 6 variants\n", "BgenParser: bgen file (v1.2 layout, uncompressed) with 8 anonymous samples and 6 variants.\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases listing only a stdout message get the summary line of the one-variant headers made by
    // head().
    if (c.err.rfind("BgenParser", 0) != 0 && c.rows_before == 0 && c.err.empty()) {
      c.err = "BgenParser: bgen file (v1.2 layout, uncompressed) with 8 anonymous samples and 1 variants.\n";
    }
    bgenfix::writeBytes(dir.file("x.bgen"), c.bytes);
    // Removes the previous case's outputs, so the existence and row checks see only this run.
    std::remove(dir.file("x.out").c_str());
    std::remove(dir.file("x.out.stats").c_str());
    const e2e::RunResult r = scan("x.bgen", "x.out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    if (c.rows_before < 0) {
      // Header-level failures must stop the run before any "Phenotypes from" text is printed and
      // before x.out is created.
      EXPECT_EQ(r.out.find("Phenotypes from"), std::string::npos);
      EXPECT_FALSE(e2e::fileExists(dir.file("x.out")));
    } else {
      EXPECT_GE(r.out.size(), c.out_tail.size());
      // stdout must end with out_tail; an empty tail accepts any output.
      EXPECT_EQ(r.out.substr(r.out.size() - c.out_tail.size()), c.out_tail) << r.out;
      const std::string out = e2e::readFile(dir.file("x.out"));
      // Each variant before the failure must have a row. The files of these cases begin with vs's
      // variants, so vs[v].rsid names them.
      for (int v = 0; v < c.rows_before; ++v) EXPECT_NE(out.find(vs[v].rsid + "\t"), std::string::npos);
    }
  }
  {
    // A genotype file that cannot be opened is reported on stdout, with an empty stderr and status
    // 1.
    const e2e::RunResult r = scan("absent.bgen", "x.out");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nCannot open genotype file 'absent.bgen': No such file or directory\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Phenotypes from"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(BgenScan, EdgeFiles) {
  // No variant: the sample count comes from the header and no marker is scanned; a header
  // that promised variants makes that an error.
  for (uint32_t stated : {0u, 3u}) {
    bgenfix::File none = bgenFile(1, false, 16, {});
    none.header_variants = stated;
    bgenfix::writeBytes(dir.file("none.bgen"), bgenfix::build(none));
    const e2e::RunResult r = scan("none.bgen", "n.out");
    // Zero stated variants is a normal empty run. Three stated variants fail with the "ended after
    // 0 of 3" message.
    EXPECT_EQ(r.status, stated == 0 ? 0 : 1) << r.out;
    if (stated > 0) {
      EXPECT_NE(r.out.find("\nBGEN file 'none.bgen' ended after 0 of 3 variants\n"), std::string::npos);
    }
    EXPECT_EQ(r.err, "BgenParser: bgen file (v1.1 layout, uncompressed) with 8 anonymous samples and " +
                         std::to_string(stated) + " variants.\n");
    const std::string out = e2e::readFile(dir.file("n.out"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);  // the header line only
  }

  // An RSID with a zero byte is cut there; a header announcing 0 variants still scans all.
  auto vs = eighthVariants();
  // The seven bytes are "rs", a zero byte and "tail".
  vs[0].rsid = std::string("rs\0tail", 7);
  bgenfix::File f = bgenFile(2, false, 16, vs);
  f.header_variants = 0;
  bgenfix::writeBytes(dir.file("z.bgen"), bgenfix::build(f));
  const e2e::RunResult z = scan("z.bgen", "z.out");
  EXPECT_EQ(z.status, 0);
  const std::string zout = e2e::readFile(dir.file("z.out"));
  // Only "rs", the part before the zero byte, appears as the row's rsid.
  EXPECT_NE(zout.find("\nrs\t"), std::string::npos) << zout;
  EXPECT_NE(zout.find("\t0\t"), std::string::npos);  // position 0
  EXPECT_EQ(z.err, "BgenParser: bgen file (v1.2 layout, uncompressed) with 8 anonymous samples and 0 variants.\n");
}

TEST_F(BgenScan, LongMarkerTextsAreKeptWhole) {
  auto vs = eighthVariants();
  // Chromosome names of contig style, with underscores, and longer than the usual short codes.
  vs[1].chrom = "chrUn_KI270742v1";
  vs[2].chrom = "chr1_KI270706v1_random";
  // A 3000-character rsid, plus allele texts of 1500 and 1200 characters below, in a layout-1
  // compressed file.
  vs[3].rsid = std::string(3000, 'r');
  vs[4].alleles = {std::string(1500, 'A'), std::string(1200, 'T')};
  const auto files = both(genText(vs), bgenfix::build(bgenFile(1, true, 16, vs)), summaryLine(1, true, false, vs.size()));
  EXPECT_TRUE(files.first == files.second);  // long texts: no dump of both
  for (const std::string& text : {vs[1].chrom, vs[2].chrom, vs[3].rsid, vs[4].alleles[0], vs[4].alleles[1]})
    EXPECT_NE(files.second.find("\t" + text + "\t"), std::string::npos) << text.substr(0, 30);
}

TEST_F(BgenScan, CountMismatchSaysWhereTheSampleCountCameFrom) {
  // Seven phenotype values against eight genotype samples. The error must say where each count
  // came from.
  e2e::writeFile(dir.file("p7.txt"), "height 1 2 3 4 5 6 7\n");
  bgenfix::writeBytes(dir.file("g.bgen"), bgenfix::build(bgenFile(1, false, 16, eighthVariants())));
  const e2e::RunResult r = scan("g.bgen", "m.out", "p7.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nPhenotype and genotype files contain different number of individuals\n"
                       "Phenotype file: 7 individuals, the fields after the trait name on its first trait line "
                       "(line 1) split at single blanks; genotype file: 8 individuals, the samples of its first "
                       "variant\n"),
            std::string::npos)
      << r.out;
}

// Many variants, so that dozens of jobs are in flight: the same bytes on one CPU, two and all,
// also where a variant late in the file cannot be read (the main thread's reads) or inflated
// (a worker's), with the rows of every variant before it and none after.
TEST_F(BgenScan, SameBytesOnAnyCpusAlsoWhenALateVariantFails) {
  const bgenfix::File file = bgenfix::simpleFile(kN, 400, true);
  const std::string good = bgenfix::build(file);
  // before is the file through 300 variants, and through is the file through 301; the bytes they
  // differ by are variant 301.
  const std::string before = bgenfix::buildPrefix(file, 300), through = bgenfix::buildPrefix(file, 301);
  std::string badBlock = good;  // variant 301's compressed data damaged
  // XOR with 0x33 changes the 12 bytes that lie 24 to 13 bytes before the end of variant 301.
  for (size_t k = through.size() - 24; k < through.size() - 12; ++k) badBlock[k] ^= 0x33;
  bgenfix::File longer = file;
  // The header claims 450 variants while 400 follow, so the run fails after writing every row.
  longer.header_variants = 450;
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    int rowsThrough;  // the last variant with rows
  } cases[] = {
      {"whole", good, 0, 400},
      {"cut in identifying data", before + through.substr(before.size(), 6), 1, 300},
      {"cut in the block", through.substr(0, through.size() - 7), 1, 300},
      {"damaged block", badBlock, 1, 300},
      {"fewer variants than the header states", bgenfix::build(longer), 1, 400},
  };
  // Runs the scan with the CPU count limited for the call; 0 stands for all CPUs. The output file
  // is removed first, so a stale file cannot pass.
  auto run = [&](int cpus) {
    CpuLimit limit(cpus);
    std::remove(dir.file("many.out").c_str());
    e2e::RunResult r = scan("many.bgen", "many.out");
    return std::make_pair(r, e2e::readFile(dir.file("many.out")) + "--\n" + e2e::readFile(dir.file("many.out.stats")));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bgenfix::writeBytes(dir.file("many.bgen"), c.bytes);
    const auto one = run(1);
    EXPECT_EQ(one.first.status, c.status) << one.first.out << one.first.err;
    const std::string& rows = one.second;
    // Rows must reach variant rowsThrough and stop there. The trailing tab keeps rs30 from
    // matching rs300.
    EXPECT_NE(rows.find("\nrs" + std::to_string(c.rowsThrough) + "\t"), std::string::npos);
    EXPECT_EQ(rows.find("\nrs" + std::to_string(c.rowsThrough + 1) + "\t"), std::string::npos);
    // Two CPUs and all CPUs must reproduce the one-CPU run's status, console output, stderr and
    // output bytes exactly.
    for (const int cpus : {2, 0}) {
      SCOPED_TRACE(cpus);
      const auto o = run(cpus);
      EXPECT_EQ(o.first.status, one.first.status);
      EXPECT_EQ(e2e::maskTimes(o.first.out), e2e::maskTimes(one.first.out));
      EXPECT_EQ(o.first.err, one.first.err);
      EXPECT_TRUE(o.second == rows);
    }
  }
}
