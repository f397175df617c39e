// Reading BGEN ahead on the shared read-ahead (app/workers.h), as a reader of any input uses
// it: the same variants, blocks and failures as the parser gives by itself, each at its own
// variant (a failure thrown on the thread, or one the piece records), a clean stop part way,
// and one block buffer per slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "app/workers.h"
#include "genfile/BgenParser.h"
#include "genfile/bgen_triplets.h"
#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/e2e.h"

namespace bg = genfile::bgen;

namespace {

// One step of reading a file: a variant with its block, or how the reading ended.
struct Step {
  enum Kind { Variant, End, ReadError, BlockError } kind = Variant;
  std::string rsid, chrom;
  uint32_t position = 0;
  std::vector<std::string> alleles;
  std::vector<genfile::byte_t> block;
  bool operator==(const Step& o) const {
    return kind == o.kind && rsid == o.rsid && chrom == o.chrom && position == o.position &&
           alleles == o.alleles && block == o.block;
  }
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << "{" << s.kind << " " << s.rsid << " " << s.chrom << " " << s.position << " "
            << s.alleles.size() << " alleles, " << s.block.size() << " bytes}";
}

// The reading class by itself.
std::vector<Step> plainSteps(const std::string& path) {
  BgenParser parser(path);
  std::vector<Step> steps;
  for (;;) {
    Step s;
    try {
      if (!parser.read_variant(&s.chrom, &s.position, &s.rsid, &s.alleles)) s.kind = Step::End;
    } catch (bg::BGenError const&) {
      s = Step();
      s.kind = Step::ReadError;
    }
    if (s.kind == Step::Variant) {
      try {
        parser.read_block(&s.block);
      } catch (bg::BGenError const&) {
        s.kind = Step::BlockError;
        s.block.clear();
      }
    }
    steps.push_back(s);
    if (s.kind != Step::Variant) return steps;
  }
}

// Variants with their blocks read ahead: a failure to read the identifying data is thrown
// on the thread and comes back from next(); a block that fails is recorded in its piece.
class AheadReader {
 public:
  AheadReader(BgenParser* parser, std::size_t depth)
      : parser_(parser), ahead_(static_cast<int>(depth), [this](Step& s) { return fill(s); }) {}
  Step* next() { return ahead_.next(); }

 private:
  // The piece's buffers are reused.
  bool fill(Step& s) {
    s.kind = Step::Variant;
    if (!parser_->read_variant(&s.chrom, &s.position, &s.rsid, &s.alleles)) {
      s.kind = Step::End;
      return true;
    }
    try {
      parser_->read_block(&s.block);
    } catch (bg::BGenError const&) {
      s.kind = Step::BlockError;
      s.block.clear();
      return true;
    }
    return false;
  }

  BgenParser* const parser_;
  ReadAhead<Step> ahead_;
};

// One step through the read-ahead; false when it was the last.
bool takeStep(AheadReader& ahead, Step* s) {
  const Step* piece = nullptr;
  try {
    piece = ahead.next();
  } catch (bg::BGenError const&) {
    s->kind = Step::ReadError;
    return false;
  }
  // The end comes as a piece, then no piece; neither holds a variant.
  if (!piece || piece->kind == Step::End) {
    s->kind = Step::End;
    return false;
  }
  *s = *piece;
  return s->kind == Step::Variant;
}

// Through the read-ahead, taking at most `take` steps before it is destroyed.
std::vector<Step> aheadSteps(const std::string& path, std::size_t depth,
                             std::size_t take = static_cast<std::size_t>(-1)) {
  BgenParser parser(path);
  AheadReader ahead(&parser, depth);
  std::vector<Step> steps;
  while (steps.size() < take) {
    Step s;
    const bool more = takeStep(ahead, &s);
    steps.push_back(s);
    if (!more) {
      // Nothing is read past the last piece: then no piece, or the same failure again.
      Step again;
      EXPECT_FALSE(takeStep(ahead, &again));
      EXPECT_EQ(again.kind, s.kind == Step::ReadError ? Step::ReadError : Step::End);
      break;
    }
  }
  return steps;
}

bgenfix::File file(unsigned layout, bool compressed, int bits, uint32_t samples, int variants) {
  bgenfix::File f;
  f.layout = layout;
  f.compressed = compressed;
  f.bits = bits;
  f.number_of_samples = samples;
  for (int v = 0; v < variants; ++v) {
    f.variants.push_back(bgenfix::simpleVariant(samples, v));
    // Some names too long to live inside the string object.
    if (v % 3 == 0) f.variants.back().rsid += std::string(40, static_cast<char>('a' + v % 26));
  }
  return f;
}

// Byte offset of variant k in the built file.
std::size_t offsetOf(const bgenfix::File& f, std::size_t k) { return bgenfix::buildPrefix(f, k).size(); }

const std::size_t kDepths[] = {1, 2, 3, 4, 16};

class BgenAhead : public ::testing::Test {
 protected:
  e2e::TempDir dir;
  std::string write(const std::string& bytes) {
    bgenfix::writeBytes(dir.file("f.bgen"), bytes);
    return dir.file("f.bgen");
  }
};

}  // namespace

TEST_F(BgenAhead, SameVariantsAndBlocksAsTheParser) {
  bgenfix::File three = file(2, false, 16, 4, 5);
  three.variants[2].alleles = {"A", "C", "T"};
  three.variants[2].samples = {{{0.5, 0, 0, 0.5, 0, 0}, 2, false}, {{0, 0, 0, 0, 0, 0}, 2, true},
                               {{1, 0, 0, 0, 0, 0}, 2, false}, {{0, 0, 0, 0, 0, 1}, 2, false}};
  bgenfix::File named = file(1, true, 16, 3, 9);
  named.named = true;
  named.sample_ids = {"a", "b", "c"};
  struct Case {
    const char* name;
    bgenfix::File f;
  } cases[] = {
      {"layout 2, zlib, 8 bits", file(2, true, 8, 7, 61)},
      {"layout 2, 16 bits, three alleles", three},
      {"layout 1, zlib, named", named},
      {"layout 1", file(1, false, 16, 5, 12)},
      {"layout 0, zlib", file(0, true, 16, 2, 6)},
      {"no variant", file(2, true, 8, 3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(bgenfix::build(c.f));
    const std::vector<Step> plain = plainSteps(path);
    ASSERT_EQ(plain.size(), c.f.variants.size() + 1);
    EXPECT_EQ(plain.back().kind, Step::End);
    for (std::size_t depth : kDepths) EXPECT_EQ(aheadSteps(path, depth), plain) << "depth " << depth;
  }
}

TEST_F(BgenAhead, BlocksDecodeAsReadTripletsAndReuseTheirBuffers) {
  const bgenfix::File f = file(2, true, 8, 50, 40);
  const std::string path = write(bgenfix::build(f));
  BgenParser direct(path);
  BgenParser read(path);
  AheadReader ahead(&read, 3);
  std::vector<float> expected(150), got(150);
  std::set<const genfile::byte_t*> buffers;
  std::string chrom, rsid;
  uint32_t position;
  std::vector<std::string> alleles;
  while (direct.read_variant(&chrom, &position, &rsid, &alleles)) {
    const bg::TripletProblem a = direct.read_triplets(expected.data());
    const Step* piece = ahead.next();
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->kind, Step::Variant);
    const std::vector<genfile::byte_t>& block = piece->block;
    const bg::TripletProblem b = bg::decode_triplets(block.data(), block.data() + block.size(), read.context(), got.data());
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.other_shape, b.other_shape);
    EXPECT_EQ(expected, got);
    buffers.insert(block.data());
  }
  const Step* end = ahead.next();
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->kind, Step::End);
  EXPECT_EQ(ahead.next(), nullptr);
  // Blocks of one size: one buffer per slot, none per variant.
  EXPECT_LE(buffers.size(), 3u);
}

TEST_F(BgenAhead, FailuresComeAtTheirVariant) {
  // Each file holds good variants around the one that fails.
  const bgenfix::File z = file(2, true, 8, 6, 30);
  const bgenfix::File v1 = file(1, false, 16, 6, 30);
  const bgenfix::File v2 = file(2, false, 8, 6, 30);
  std::string checksum = bgenfix::build(z);
  checksum[offsetOf(z, 12) - 1] ^= 0x40;  // the last byte of variant 11's zlib stream
  std::string count = bgenfix::build(v1);
  count.replace(offsetOf(v1, 17), 4, bgenfix::le32(7));  // variant 17's sample count
  std::string samples = bgenfix::build(v2);
  {
    // Variant 8's block states 7 samples: its length word, then its sample count.
    const bgenfix::Variant& v = v2.variants[8];
    const std::size_t ids = 2 + v.snpid.size() + 2 + v.rsid.size() + 2 + v.chrom.size() + 4 + 2 + 4 + 1 + 4 + 1;
    samples.replace(offsetOf(v2, 8) + ids + 4, 4, bgenfix::le32(7));
  }
  const std::string whole = bgenfix::build(z);
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t good;  // variants given whole before the step that ends the reading
    Step::Kind last;
  } cases[] = {
      {"damaged zlib stream", checksum, 11, Step::BlockError},
      {"variant sample count", count, 17, Step::ReadError},
      {"block sample count", samples, 8, Step::BlockError},
      {"cut inside a block", whole.substr(0, offsetOf(z, 20) - 3), 19, Step::BlockError},
      {"cut inside identifying data", whole.substr(0, offsetOf(z, 5) + 9), 5, Step::ReadError},
      {"cut at a variant boundary", whole.substr(0, offsetOf(z, 23)), 23, Step::End},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.bytes);
    const std::vector<Step> plain = plainSteps(path);
    ASSERT_EQ(plain.size(), c.good + 1);
    EXPECT_EQ(plain.back().kind, c.last);
    for (std::size_t depth : kDepths) EXPECT_EQ(aheadSteps(path, depth), plain) << "depth " << depth;
  }
}

TEST_F(BgenAhead, StopsPartWay) {
  const std::string path = write(bgenfix::build(file(2, true, 8, 20, 200)));
  const std::vector<Step> plain = plainSteps(path);
  for (std::size_t depth : kDepths) {
    for (std::size_t take : {0, 1, 2, 3, 5, 17, 150}) {
      const std::vector<Step> steps = aheadSteps(path, depth, take);
      ASSERT_EQ(steps.size(), take);
      EXPECT_TRUE(std::equal(steps.begin(), steps.end(), plain.begin())) << depth << " " << take;
    }
  }
  // And after a failure, with the thread done.
  const std::string cut = bgenfix::build(file(2, true, 8, 20, 5));
  const std::vector<Step> steps = aheadSteps(write(cut.substr(0, cut.size() - 5)), 4);
  EXPECT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps.back().kind, Step::BlockError);
}
