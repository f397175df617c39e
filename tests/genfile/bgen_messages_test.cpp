// What the reader says is wrong with a damaged BGEN file: the reason every BGenError carries,
// for a file cut at every length, and the scan's second line on the error stream (file,
// variant K of M where one was being read, reason) for one damaged file of each kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "genfile/BgenParser.h"
#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/e2e.h"

namespace {

namespace bg = genfile::bgen;
using bgenfix::le16;
using bgenfix::le32;

constexpr uint32_t kN = 4;

bgenfix::File threeVariants(unsigned layout, bool compressed) {
  bgenfix::File f;
  f.layout = layout;
  f.compressed = compressed;
  f.bits = 8;
  f.number_of_samples = kN;
  f.named = true;
  f.sample_ids = {"a", "bb", "ccc", "d"};
  f.free_data = "xy";
  for (int v = 0; v < 3; ++v) f.variants.push_back(bgenfix::simpleVariant(kN, v));
  return f;
}

const auto prefix = bgenfix::buildPrefix;

// What the reading class makes of bytes, read as the scan reads them: the reason of the
// BGenError that ends it ("" when none) and the variants read in full before.
struct Outcome {
  std::string reason;
  std::size_t variants = 0;
};

Outcome readAsTheScanDoes(const e2e::TempDir& dir, const std::string& bytes) {
  bgenfix::writeBytes(dir.file("cut.bgen"), bytes);
  Outcome o;
  try {
    BgenParser parser(dir.file("cut.bgen"));
    std::string chromosome, rsid;
    bg::uint32_t position = 0;
    std::vector<std::string> alleles;
    std::vector<genfile::byte_t> block;
    while (parser.read_variant(&chromosome, &position, &rsid, &alleles)) {
      parser.read_block(&block);
      ++o.variants;
    }
  } catch (bg::BGenError const& e) {
    o.reason = e.reason();
    EXPECT_STREQ(e.what(), "BGenError");
  }
  return o;
}

}  // namespace

// Every length of a small file: the header, the sample block, each variant's identifying data
// and each probability block cut short each have their reason. A cut inside a variant's first
// field is the end of the data.
TEST(BgenMessages, EveryCutIsNamed) {
  struct Shape {
    const char* name;
    unsigned layout;
    bool compressed;
  };
  e2e::TempDir dir;
  for (const Shape s : {Shape{"layout 2, compressed", 2, true}, Shape{"layout 1, uncompressed", 1, false},
                        Shape{"layout 1, compressed", 1, true}}) {
    SCOPED_TRACE(s.name);
    const bgenfix::File f = threeVariants(s.layout, s.compressed);
    const std::string whole = bgenfix::build(f);
    const std::size_t headerEnd = 4 + 20 + f.free_data.size();
    // Where each variant starts, its probability block starts, and the file of the
    // variants before it ends.
    std::vector<std::size_t> start, blockStart;
    for (std::size_t k = 0; k <= f.variants.size(); ++k) start.push_back(prefix(f, k).size());
    for (std::size_t k = 0; k < f.variants.size(); ++k)
      blockStart.push_back(start[k + 1] - bgenfix::probabilityBlock(f, f.variants[k]).size());
    const std::size_t samplesEnd = start[0];
    ASSERT_EQ(samplesEnd, headerEnd + 8 + 3 + 4 + 5 + 3);
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      SCOPED_TRACE(length);
      std::string want;
      std::size_t variants = 0;
      if (length < 4) {
        want = "cut short inside the offset word that starts the file";
      } else if (length < headerEnd) {
        want = "cut short inside the header block";
      } else if (length < samplesEnd) {
        want = "cut short inside the sample identifier block";
      } else {
        while (variants < f.variants.size() && start[variants + 1] <= length) ++variants;
        if (variants < f.variants.size()) {
          const std::size_t firstField = s.layout == 2 ? 2 + f.variants[variants].snpid.size() : 4;
          if (length >= start[variants] + firstField) {
            want = length < blockStart[variants] ? "cut short inside the variant's identifying data"
                                                 : "cut short inside the variant's probability block";
          }
        }
      }
      const Outcome o = readAsTheScanDoes(dir, whole.substr(0, length));
      EXPECT_EQ(o.reason, want);
      EXPECT_EQ(o.variants, variants);
    }
  }
}

namespace {

std::string head(uint32_t flags, uint32_t variants = 1, uint32_t headerSize = 20) {
  return le32(20) + le32(headerSize) + le32(variants) + le32(kN) + "bgen" + le32(flags);
}

std::string v2Ids(uint32_t k) {
  std::string s = le16(1) + "s" + le16(3) + "rs1" + le16(1) + "1" + le32(7) + le16(k);
  for (uint32_t i = 0; i < k; ++i) s += le32(1) + std::string(1, char('A' + i));
  return s;
}

// An uncompressed layout 2 block of kN samples: K, the ploidy range, the ploidy bytes, the
// phasing byte, the bit depth and the value bytes as given.
std::string v2Block(uint32_t k, const char* range, char bits, const std::string& values) {
  const std::string b = le32(kN) + le16(k) + std::string(range, 2) + std::string(kN, '\x02') + std::string(1, '\0') +
                        std::string(1, bits) + values;
  return le32(static_cast<uint32_t>(b.size())) + b;
}

}  // namespace

// The scan's two lines on the error stream for one damaged file of each kind; the first is
// the one it always wrote.
TEST(BgenMessages, ScanNamesFileVariantAndReason) {
  const bgenfix::File named = threeVariants(2, true);
  const std::string whole = bgenfix::build(named);
  const std::size_t samplesAt = 4 + 20 + named.free_data.size();
  auto patched = [](std::string bytes, std::size_t at, const std::string& with) {
    return bytes.replace(at, with.size(), with);
  };
  // Variant 2 of a layout 1 file gives 5 samples.
  bgenfix::File one = threeVariants(1, false);
  one.variants.resize(2);
  const std::string fiveSamples = patched(bgenfix::build(one), prefix(one, 1).size(), le32(5));
  // The end of variant 2's zlib stream (its checksum) damaged.
  std::string damaged = whole;
  damaged[prefix(named, 2).size() - 1] ^= 0x40;
  // A compressed layout 2 block that states one byte more than its header needs.
  bgenfix::File single = threeVariants(2, true);
  single.variants.resize(1);
  const std::string plain = bgenfix::plainBlock(single, single.variants[0]);
  const std::string block = bgenfix::probabilityBlock(single, single.variants[0]);
  const std::string overstated =
      patched(bgenfix::build(single), bgenfix::build(single).size() - block.size() + 4, le32(plain.size() + 1));
  // Three samples in the blocks of a four-sample file.
  bgenfix::File three = threeVariants(2, false);
  three.variants.resize(1);
  three.variants[0].samples.resize(3);
  bgenfix::File three1 = threeVariants(1, true);
  three1.variants.resize(1);
  three1.variants[0].samples.resize(3);
  bgenfix::File three0 = three1;
  three0.layout = 0;

  const std::string v2 = head(bg::e_v12Layout);
  struct Case {
    const char* name;
    std::string bytes;
    std::string where;  // after the file name: "" or ", variant K of M"
    std::string reason;
  } cases[] = {
      {"file of two bytes", le32(20).substr(0, 2), "", "cut short inside the offset word that starts the file"},
      {"header cut", v2.substr(0, 13), "", "cut short inside the header block"},
      {"header length 19", head(bg::e_v12Layout, 1, 19), "", "the header block gives its length as 19, less than 20"},
      {"magic BGEN", le32(20) + le32(20) + le32(1) + le32(kN) + "BGEN" + le32(8), "",
       "the header's magic number is not 'bgen'"},
      {"zstd", head(bg::e_v12Layout | 2), "", "zstd compression is not read"},
      {"compression 3", head(bg::e_v12Layout | 3), "", "the header gives compression type 3, which is not defined"},
      {"sample block cut", whole.substr(0, samplesAt + 10), "", "cut short inside the sample identifier block"},
      {"sample block count", patched(whole, samplesAt + 4, le32(5)), "",
       "the sample identifier block gives 5 samples, the header 4"},
      {"sample block length", patched(whole, samplesAt, le32(24)), "",
       "the sample identifier block gives its length as 24, its identifiers take 23 bytes"},
      {"layout 3", head(3 << 2) + v2Ids(2), ", variant 1 of 1", "the header gives layout 3; layouts 0 to 2 are read"},
      {"variant with 5 samples", fiveSamples, ", variant 2 of 2", "the variant gives 5 samples, the header 4"},
      {"cut inside identifying data", whole.substr(0, prefix(named, 2).size() + 9), ", variant 3 of 3",
       "cut short inside the variant's identifying data"},
      {"cut inside a probability block", whole.substr(0, whole.size() - 3), ", variant 3 of 3",
       "cut short inside the variant's probability block"},
      {"damaged zlib stream", damaged, ", variant 2 of 3", "the probability block does not inflate"},
      {"stated size", overstated, ", variant 1 of 1",
       "the probability block states " + std::to_string(plain.size() + 1) + " bytes uncompressed, its header needs " +
           std::to_string(plain.size())},
      {"block of 3 samples", bgenfix::build(three), ", variant 1 of 1", "the probability block gives 3 samples, the header 4"},
      {"layout 1 block inflating short", bgenfix::build(three1), ", variant 1 of 1",
       "the probability block inflates to 18 bytes, 4 samples take 24"},
      {"layout 0 block stating 18 bytes", bgenfix::build(three0), ", variant 1 of 1",
       "the probability block states 18 bytes uncompressed, 4 samples take 24"},
      {"block with 3 alleles", v2 + v2Ids(2) + v2Block(3, "\x02\x02", 8, std::string(40, '\0')), ", variant 1 of 1",
       "the probability block gives 3 alleles, the identifying data 2"},
      {"ploidies 3 to 2", v2 + v2Ids(2) + v2Block(2, "\x03\x02", 8, std::string(8, '\0')), ", variant 1 of 1",
       "the probability block gives the ploidies 3 to 2; the least comes first, the most is 63"},
      {"no bits per value", v2 + v2Ids(2) + v2Block(2, "\x02\x02", 0, ""), ", variant 1 of 1",
       "the probability block stores values in 0 bits; 1 to 32 are read"},
      {"values missing", v2 + v2Ids(2) + v2Block(2, "\x02\x02", 8, std::string(7, '\0')), ", variant 1 of 1",
       "the probability block holds 21 bytes, its header needs 22"},
      {"sum above 1", v2 + v2Ids(2) + v2Block(2, "\x02\x02", 8, std::string(6, '\0') + "\x80\x80"), ", variant 1 of 1",
       "the probabilities of sample 4 add up to more than 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    e2e::writeFile(dir.file("p.txt"), "t 1 2 3 4\n");
    bgenfix::writeBytes(dir.file("x.bgen"), c.bytes);
    const e2e::RunResult r = e2e::run({"-M", "gwas", "-pfile", "p.txt", "-gfile", "x.bgen", "-out", "x.out"}, dir.path());
    EXPECT_EQ(r.status, 1);
    const std::string lines = "Error parsing bgen file.\nBGEN file 'x.bgen'" + c.where + ": " + c.reason + "\n";
    ASSERT_GE(r.err.size(), lines.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - lines.size()), lines);
    // Before them, nothing in the first pass (always so for the header), the summary line in
    // the second.
    const std::string before = r.err.substr(0, r.err.size() - lines.size());
    EXPECT_TRUE(before.empty() || (!c.where.empty() && before.rfind("BgenParser: ", 0) == 0 &&
                                   before.find('\n') == before.size() - 1))
        << r.err;
  }
}
