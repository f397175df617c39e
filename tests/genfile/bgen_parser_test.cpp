// The reading class: summary line, variant and probability delivery, the call order.
#include <gtest/gtest.h>

#include <stdexcept>

#include "genfile/BgenParser.h"
#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/e2e.h"

namespace bg = genfile::bgen;
using bgenfix::le16;
using bgenfix::le32;

namespace {

class Parser : public ::testing::Test {
 protected:
  e2e::TempDir dir;
  // Writes the bytes into the temporary directory and returns the path; calls that keep the
  // default name rewrite the same file.
  std::string file(const std::string& bytes, const std::string& name = "f.bgen") {
    bgenfix::writeBytes(dir.file(name), bytes);
    return dir.file(name);
  }
  std::string chrom, rsid;
  uint32_t pos = 0;
  std::vector<std::string> alleles;
  std::vector<std::vector<double>> probs;
  // Passes the fixture's own output fields, so every call overwrites chrom, pos, rsid and alleles
  // in place; false means no further variant was delivered.
  bool next(BgenParser& p) { return p.read_variant(&chrom, &pos, &rsid, &alleles); }
};

// Builds a fixture file of two simple variants, with sample ids id0, id1 and so on, and whether
// they are written is set by named.
bgenfix::File twoVariants(unsigned layout, bool compressed, bool named, uint32_t samples = 3) {
  bgenfix::File f;
  f.layout = layout;
  f.compressed = compressed;
  f.named = named;
  f.number_of_samples = samples;
  for (uint32_t i = 0; i < samples; ++i) f.sample_ids.push_back("id" + std::to_string(i));
  f.variants = {bgenfix::simpleVariant(samples, 1), bgenfix::simpleVariant(samples, 2)};
  return f;
}

}  // namespace

// The expected lines show that layout 0 and layout 1 are both reported as the v1.1 layout.
TEST_F(Parser, SummaryLine) {
  struct Case {
    bgenfix::File f;
    const char* line;
  } cases[] = {
      {twoVariants(1, false, false), "BgenParser: bgen file (v1.1 layout, uncompressed) with 3 anonymous samples and 2 variants.\n"},
      {twoVariants(2, true, true, 5), "BgenParser: bgen file (v1.2 layout, compressed) with 5 named samples and 2 variants.\n"},
      {twoVariants(0, true, false), "BgenParser: bgen file (v1.1 layout, compressed) with 3 anonymous samples and 2 variants.\n"},
  };
  // The variant count written in the header is what the summary reports: 1200 here, though only
  // two variants are built.
  cases[1].f.header_variants = 1200;
  cases[1].line = "BgenParser: bgen file (v1.2 layout, compressed) with 5 named samples and 1200 variants.\n";
  for (const Case& c : cases) {
    BgenParser p(file(bgenfix::build(c.f)));
    testing::internal::CaptureStderr();
    p.print_summary();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

// The header claims five variants but three are stored, and reading stops after the third.
// Prefilling probs with 7 rows of 9 values each checks that read_probs resizes the outer list to
// the sample count and each row to that sample's value count.
TEST_F(Parser, DeliversVariantsAndRebuildsLists) {
  bgenfix::File f = twoVariants(2, false, true, 2);
  bgenfix::Variant k3 = bgenfix::simpleVariant(0, 3);
  k3.alleles = {"A", "C", "T"};
  // Two diploid samples with three alleles give six values each; the second is flagged missing.
  k3.samples = {{{0.5, 0, 0, 0.5, 0, 0}, 2, false}, {{0, 0, 0, 0, 0, 0}, 2, true}};
  f.variants.push_back(k3);
  f.header_variants = 5;  // more than the file holds
  BgenParser p(file(bgenfix::build(f)));
  probs.assign(7, std::vector<double>(9, 42.0));
  for (size_t v = 0; v < 3; ++v) {
    ASSERT_TRUE(next(p));
    EXPECT_EQ(rsid, f.variants[v].rsid);
    EXPECT_EQ(chrom, f.variants[v].chrom);
    EXPECT_EQ(pos, f.variants[v].position);
    EXPECT_EQ(alleles, f.variants[v].alleles);
    p.read_probs(&probs);
    ASSERT_EQ(probs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const bgenfix::Sample& s = f.variants[v].samples[i];
      ASSERT_EQ(probs[i].size(), s.values.size());
      for (size_t k = 0; k < s.values.size(); ++k) {
        // The tolerance is one step of a 16-bit quantisation, 1/65535; a missing sample must read
        // back as zeros.
        EXPECT_NEAR(probs[i][k], s.missing ? 0.0 : s.values[k], 1.0 / 65535);
      }
    }
  }
  EXPECT_EQ(probs[1], std::vector<double>(6, 0.0));  // missing sample
  // A second call past the end still returns false and, as the check below shows, leaves the
  // outputs untouched.
  EXPECT_FALSE(next(p));
  EXPECT_FALSE(next(p));
  EXPECT_EQ(rsid, k3.rsid);  // unchanged at the end
}

// A file that cannot be opened throws invalid_argument whose message is exactly the path.
TEST_F(Parser, OpeningAndOffsets) {
  try {
    BgenParser p(dir.file("absent.bgen"));
    FAIL();
  } catch (std::invalid_argument const& e) {
    EXPECT_EQ(std::string(e.what()), dir.file("absent.bgen"));
  }
  bgenfix::File empty = twoVariants(1, false, false);
  empty.variants.clear();
  {
    BgenParser p(file(bgenfix::build(empty)));
    EXPECT_FALSE(next(p));
    EXPECT_EQ(p.number_of_samples(), 3u);
    // With no variant pending, asking for probabilities is a call-order error, not a file error.
    EXPECT_THROW(p.read_probs(&probs), std::logic_error);  // no variant to read
  }
  // Offset words past the end, and near 4 GiB (a 32-bit sum would wrap to the start).
  const std::string full = bgenfix::build(twoVariants(1, false, false));
  for (uint32_t offset : {0x10000u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
    BgenParser p(file(le32(offset) + full.substr(4)));
    EXPECT_FALSE(next(p)) << offset;
  }
  // An offset of 0 with a header length of 19, and a file cut to ten bytes, both fail while
  // opening.
  EXPECT_THROW(BgenParser(file(le32(0) + le32(19))), bg::BGenError);
  EXPECT_THROW(BgenParser(file(full.substr(0, 10))), bg::BGenError);
}

// read_variant and read_probs must alternate strictly: probabilities before any variant, or a
// second variant before the first's probabilities, throw logic_error.
TEST_F(Parser, CallOrderAndFailures) {
  const std::string bytes = bgenfix::build(twoVariants(2, false, false));
  {
    BgenParser p(file(bytes));
    EXPECT_THROW(p.read_probs(&probs), std::logic_error);
    ASSERT_TRUE(next(p));
    EXPECT_THROW(next(p), std::logic_error);
    p.read_probs(&probs);
    ASSERT_TRUE(next(p));
  }
  {
    // The second block cut short: BGenError, and the parser still wants its probabilities.
    BgenParser p(file(bytes.substr(0, bytes.size() - 2)));
    ASSERT_TRUE(next(p));
    p.read_probs(&probs);
    ASSERT_TRUE(next(p));
    EXPECT_THROW(p.read_probs(&probs), bg::BGenError);
    EXPECT_THROW(next(p), std::logic_error);
  }
}

// Whether a derived last probability can come out below zero for the samples the scan
// serves (diploid, unphased, two alleles): it cannot, for any pair of stored values of a
// valid block; only sums that exceed 1 (accepted up to 1.00000001) give negative values,
// and those are far below -1e-12.
TEST(ParserDerivedValue, NeverNegativeForValidTwoAlleleSamples) {
  // Builds a one-sample layout 2 block: sample count 1, two alleles, ploidy bytes of 2, unphased,
  // then bits. It packs x1 and x2 and returns the third value, the one not stored.
  auto derived = [](int bits, uint64_t x1, uint64_t x2) {
    std::string block = le32(1) + le16(2) + "\x02\x02\x02" + std::string(1, '\0') +
                        std::string(1, char(bits));
    uint64_t packed = x1 | (x2 << bits);
    // Writes ceil(2*bits/8) bytes, low byte first: 3 bits give one byte, 32 bits give eight.
    for (int b = 0; b < 2 * bits; b += 8) block += char((packed >> b) & 0xFF);
    std::vector<genfile::byte_t> buf(block.begin(), block.end());
    std::vector<std::vector<double>> out;
    ProbSetter setter(&out);
    bg::Context c;
    c.number_of_samples = 1;
    c.flags = bg::e_v12Layout;
    bg::v12::parse_probability_data(buf.data(), buf.data() + buf.size(), c, setter);
    return out[0][2];
  };
  for (int bits = 1; bits <= 16; ++bits) {
    const uint64_t top = (uint64_t(1) << bits) - 1;
    // x1 + x2 equals top for every split, so the stored pair sums to exactly 1 at each width from
    // 1 to 16.
    for (uint64_t x1 = 0; x1 <= top; ++x1) ASSERT_GE(derived(bits, x1, top - x1), 0.0) << bits;
  }
  const uint64_t top32 = 0xFFFFFFFFu;
  // A stride of 65521 samples about 65,550 of the 2^32 splits at 32 bits.
  for (uint64_t x1 = 0; x1 <= top32; x1 += 65521) ASSERT_GE(derived(32, x1, top32 - x1), 0.0);
  // 0x80000000 twice sums to top32 + 1, so the pair exceeds 1 by 1/(2^32 - 1), about 2.3e-10. The
  // derived value is about -2.3e-10.
  EXPECT_LT(derived(32, 0x80000000u, 0x80000000u), -1e-12);
}
