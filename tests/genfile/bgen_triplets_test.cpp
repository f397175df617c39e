// The scan's direct decoder against the reading class's lists with the scan's old reading of
// them (three values per sample, a value below -1e-12 refused, small negatives as 0), on
// honest blocks of every kind and on many damaged copies of them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "genfile/BgenParser.h"
#include "genfile/bgen_triplets.h"
#include "tests/genfile/bgen_fixtures.h"

namespace bg = genfile::bgen;
using genfile::byte_t;

namespace {

// What the scan made of one block: "error", or the sample of another shape if any, then a
// problem or the floats.
std::string viaLists(const bg::Context& context, const std::vector<byte_t>& block) {
  // lists receives each sample's values through the setter, and shape records the first sample of
  // another shape, if any.
  std::vector<std::vector<double>> lists;
  SampleShape shape;
  ProbSetter setter(&lists, &shape);
  try {
    // A nonzero mask 0x38 means a layout value of 2 or more in the flag bits, so that goes to the
    // v12 parser; layouts 0 and 1 go to the v11 parser.
    if (context.flags & 0x38) {
      bg::v12::parse_probability_data(block.data(), block.data() + block.size(), context, setter);
    } else {
      bg::v11::parse_probability_data(block.data(), block.data() + block.size(), context, setter);
    }
  } catch (bg::BGenError const&) {
    return "error";
  }
  std::string prefix, floats;
  if (shape.found)
    prefix = "shape " + std::to_string(shape.sample) + " " + std::to_string(shape.ploidy) + " " +
             std::to_string(shape.phased) + "; ";
  for (size_t i = 0; i < lists.size(); ++i) {
    // Any sample without exactly three values ends the reading with its index and count.
    if (lists[i].size() != 3)
      return prefix + "sample " + std::to_string(i) + " has " + std::to_string(lists[i].size());
    for (double value : lists[i]) {
      // Values below -1e-12 are refused, and smaller negatives are taken as 0. The rest become
      // floats appended as raw bytes, so a comparison is bit-exact.
      if (value < -1e-12) return prefix + "negative at " + std::to_string(i);
      const float f = static_cast<float>(value < 0.0 ? 0.0 : value);
      floats.append(reinterpret_cast<const char*>(&f), sizeof f);
    }
  }
  return prefix + floats;
}

std::string direct(const bg::Context& context, const std::vector<byte_t>& block) {
  // The -7 fill makes any entry that the decoder leaves unwritten show up in the comparison.
  std::vector<float> out(3 * static_cast<size_t>(context.number_of_samples), -7.0f);
  bg::TripletProblem problem;
  try {
    problem = bg::decode_triplets(block.data(), block.data() + block.size(), context, out.data());
  } catch (bg::BGenError const&) {
    return "error";
  }
  std::string floats;
  if (problem.other_shape)
    floats = "shape " + std::to_string(problem.shape_sample) + " " + std::to_string(problem.ploidy) + " " +
             std::to_string(problem.phased) + "; ";
  // The same text shapes as viaLists, so the two strings are equal only when both agree on error,
  // shape, problem kind and every float's bits.
  if (problem.kind == bg::TripletProblem::Entries)
    return floats + "sample " + std::to_string(problem.sample) + " has " + std::to_string(problem.entries);
  if (problem.kind == bg::TripletProblem::Negative) return floats + "negative at " + std::to_string(problem.sample);
  return floats + std::string(reinterpret_cast<const char*>(out.data()), out.size() * sizeof(float));
}

struct Block {
  const char* name;
  bgenfix::File file;
  bgenfix::Variant variant;
};

std::vector<Block> blocks() {
  std::vector<Block> all;
  // Diploid blocks of 9 samples at every listed depth, including the odd depths 3 and 23. At 8
  // bits, sample 4 is also marked missing.
  for (int bits : {1, 3, 8, 16, 23, 32}) {
    bgenfix::File f;
    f.bits = bits;
    f.number_of_samples = 9;
    bgenfix::Variant v = bgenfix::simpleVariant(9, bits);
    if (bits == 8) v.samples[4].missing = true;
    all.push_back({"diploid", f, v});
  }
  bgenfix::File f;
  f.number_of_samples = 4;
  f.bits = 8;
  bgenfix::Variant v = bgenfix::simpleVariant(4, 2);
  v.samples[2] = bgenfix::Sample{{0.5, 0.5}, 1, false};  // haploid: two values
  all.push_back({"haploid sample", f, v});
  v = bgenfix::simpleVariant(4, 3);
  v.alleles = {"A", "C", "G"};
  // Three alleles, diploid: six values per sample.
  for (auto& s : v.samples) s = bgenfix::Sample{{0.25, 0.25, 0.25, 0.25, 0, 0}, 2, false};
  all.push_back({"three alleles", f, v});
  v = bgenfix::simpleVariant(4, 4);
  v.phased = true;
  // Phased diploid samples: two values for each of the two haplotypes.
  for (auto& s : v.samples) s = bgenfix::Sample{{1, 0, 0, 1}, 2, false};
  all.push_back({"phased", f, v});
  v = bgenfix::simpleVariant(4, 5);
  for (auto& s : v.samples) s = bgenfix::Sample{{1, 0, 0}, 2, true};
  all.push_back({"all missing", f, v});
  bgenfix::File v11;
  v11.layout = 1;
  v11.number_of_samples = 5;
  all.push_back({"layout 1", v11, bgenfix::simpleVariant(5, 6)});
  return all;
}

bg::Context contextOf(const bgenfix::File& f) {
  bg::Context c;
  c.number_of_samples = f.number_of_samples;
  // Maps the fixture's layout number to the matching Context layout flag.
  c.flags = f.layout == 2 ? bg::e_v12Layout : f.layout == 1 ? bg::e_v11Layout : bg::e_v10Layout;
  return c;
}

TEST(DecodeTriplets, SameAsTheListsOnHonestAndDamagedBlocks) {
  std::mt19937 rng(5);
  for (const Block& b : blocks()) {
    SCOPED_TRACE(b.name);
    const bg::Context context = contextOf(b.file);
    const std::string plain = bgenfix::plainBlock(b.file, b.variant);
    const std::vector<byte_t> block(plain.begin(), plain.end());
    EXPECT_EQ(direct(context, block), viaLists(context, block));
    // Damaged copies: bytes changed (often in the block header), cut short, grown.
    for (int round = 0; round < 400; ++round) {
      std::vector<byte_t> d = block;
      const int kind = round % 4;
      if (kind == 0 || kind == 1) {
        // Kind 0 hits the first 8 + N + 2 bytes, capped at the block size: the sample count,
        // allele count, ploidy range, ploidy bytes, phased byte and bit depth. For example, with N
        // = 9, the changed byte lies within the first 19 bytes. Kind 1 may hit any byte.
        const size_t at = kind == 0 ? rng() % std::min<size_t>(d.size(), 8 + b.file.number_of_samples + 2)
                                    : rng() % d.size();
        d[at] = static_cast<byte_t>(rng());
      } else if (kind == 2) {
        // Cuts the block to a random shorter length, possibly to nothing.
        d.resize(rng() % d.size());
      } else {
        d.push_back(static_cast<byte_t>(rng()));
      }
      ASSERT_EQ(direct(context, d), viaLists(context, d)) << "round " << round;
    }
  }
}

TEST(DecodeTriplets, DerivedValueJustBelowZero) {
  // 8 bits: 128/255 + 128/255 is a little over 1; within 1e-8 it passes the sum check, and the
  // derived value is then refused or taken as 0 by its size.
  bgenfix::File f;
  f.bits = 8;
  f.number_of_samples = 2;
  const bg::Context context = contextOf(f);
  // The bytes give 2 samples, 2 alleles, ploidy 2 to 2 for both samples, unphased, 8 bits. Sample
  // 0 stores 0 and 255; sample 1 stores 128 and 128.
  std::vector<byte_t> block = {2, 0, 0, 0, 2, 0, 2, 2, 2, 2, 0, 8, 0, 255, 128, 128};
  EXPECT_EQ(direct(context, block), viaLists(context, block));
  // The same header at 32 bits; sample 0 stores two zeros, so its derived value is 1.
  block = {2, 0, 0, 0, 2, 0, 2, 2, 2, 2, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 128, 0, 0, 0, 128};  // 2^31 / (2^32 - 1) twice
  EXPECT_EQ(direct(context, block), viaLists(context, block));
}

}  // namespace

// Eight bits, every pair of stored bytes: one block holds each pair whose sum is at most one,
// some samples missing; blocks with one pair above one stop, unless its sample is missing.
TEST(DecodeTriplets, EightBitsEveryPairOfBytes) {
  // Builds a layout-2 8-bit block, one sample per pair. A ploidy byte of 0x82 marks that sample
  // missing, and 2 an ordinary diploid sample.
  auto block = [](const std::vector<std::pair<int, int>>& pairs, const std::vector<bool>& missing) {
    const uint32_t n = static_cast<uint32_t>(pairs.size());
    std::vector<byte_t> b;
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<byte_t>(n >> (8 * k)));
    b.insert(b.end(), {2, 0, 2, 2});
    for (uint32_t i = 0; i < n; ++i) b.push_back(missing[i] ? 0x82 : 2);
    b.insert(b.end(), {0, 8});
    for (const auto& p : pairs) b.insert(b.end(), {static_cast<byte_t>(p.first), static_cast<byte_t>(p.second)});
    return b;
  };
  std::mt19937 rng(3);
  std::vector<std::pair<int, int>> fit, over;
  for (int b0 = 0; b0 < 256; ++b0)
    for (int b1 = 0; b1 < 256; ++b1) (b0 + b1 <= 255 ? fit : over).push_back({b0, b1});
  std::vector<bool> missing(fit.size());
  // About one sample in fifty is marked missing in the large block.
  for (size_t i = 0; i < missing.size(); ++i) missing[i] = rng() % 50 == 0;
  bg::Context context;
  context.flags = bg::e_v12Layout;
  context.number_of_samples = static_cast<uint32_t>(fit.size());
  const std::vector<byte_t> all = block(fit, missing);
  const std::string got = direct(context, all);
  EXPECT_NE(got, "error");
  EXPECT_EQ(got, viaLists(context, all));
  for (int round = 0; round < 40; ++round) {
    // 300 fitting pairs with one replaced by an over pair; in every fourth round that sample is
    // also marked missing.
    std::vector<std::pair<int, int>> pairs(fit.begin(), fit.begin() + 300);
    std::vector<bool> some(pairs.size(), false);
    const size_t at = rng() % pairs.size();
    pairs[at] = over[rng() % over.size()];
    some[at] = round % 4 == 0;
    context.number_of_samples = static_cast<uint32_t>(pairs.size());
    const std::vector<byte_t> b = block(pairs, some);
    EXPECT_EQ(direct(context, b), viaLists(context, b)) << "round " << round;
  }
}
