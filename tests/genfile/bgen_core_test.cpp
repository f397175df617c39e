// Byte readers, header and sample block, variant identifying data, probability blocks and
// writers of the BGEN code.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "genfile/bgen.h"
#include "genfile/bgen_write.h"
#include "genfile/inflate.h"
#include "tests/genfile/bgen_fixtures.h"

namespace bg = genfile::bgen;

// A byte string literal with zero bytes kept.
#define BYTES(lit) std::string(lit, sizeof(lit) - 1)
using bgenfix::le16;
using bgenfix::le32;
using genfile::byte_t;

namespace {

// Copies each character of the string into a byte vector, so blocks built from le16/le32 strings
// can be handed to the decoders that take a pointer range.
std::vector<byte_t> bytes(const std::string& s) { return std::vector<byte_t>(s.begin(), s.end()); }

// Records what a decoder hands over, one list per sample.
struct Recorder {
  // One list per sample, sized by set_number_of_entries and filled by store_value in call order.
  std::vector<std::vector<double>> values;
  // Set when a MissingValue is stored for the current sample; the slot still receives 0.0.
  std::vector<bool> missing;
  std::vector<genfile::OrderType> order;
  // The last two arguments of set_min_max_ploidy; the tests compare max_entries with the expected
  // entry count and with a bound derived from the block size.
  uint32_t min_entries = 0, max_entries = 0;
  size_t current = 0;
  // Counts start_variant calls, so a test can tell whether decoding began before a failure.
  int calls = 0;
  // Resets every per-sample list to n entries, so a Recorder reused across several decodes holds
  // only the latest variant.
  void start_variant(uint32_t n) {
    ++calls;
    values.assign(n, {});
    missing.assign(n, false);
    order.assign(n, genfile::eUnknownOrderType);
  }
  void set_min_max_ploidy(uint32_t, uint32_t, uint32_t mn, uint32_t mx) {
    min_entries = mn;
    max_entries = mx;
  }
  void select_sample(size_t i) { current = i; }
  // ASSERT_EQ only returns from this callback on a wrong value type. Resetting next makes the
  // following store_value calls fill the sample from entry 0.
  void set_number_of_entries(size_t, size_t n, genfile::OrderType o, genfile::ValueType t) {
    ASSERT_EQ(t, genfile::eProbability);
    values.at(current).assign(n, 0.0);
    order.at(current) = o;
    next = 0;
  }
  void store_value(double v) { values.at(current).at(next++) = v; }
  // A missing sample still consumes a slot, which is why a missing diploid sample reads {0, 0, 0}
  // afterwards.
  void store_value(genfile::MissingValue) {
    missing.at(current) = true;
    values.at(current).at(next++) = 0.0;
  }
  // Write position inside values[current]; set back to 0 by set_number_of_entries.
  size_t next = 0;
};

// Only the sample count and flags are set; every other Context field keeps its default.
bg::Context context(uint32_t samples, uint32_t flags) {
  bg::Context c;
  c.number_of_samples = samples;
  c.flags = flags;
  return c;
}

// Feeds the whole block as one byte range to the layout 2 decoder, with the recorder as its
// callback sink.
void decodeV12(const std::string& block, const bg::Context& c, Recorder* r) {
  std::vector<byte_t> b = bytes(block);
  bg::v12::parse_probability_data(b.data(), b.data() + b.size(), c, *r);
}

// Layout 2 plain block header: N, K, min/max ploidy, per-sample bytes, phasing, bits.
std::string v12Head(uint32_t n, uint32_t k, const std::string& ploidies, bool phased, int bits,
                    int min_p = 2, int max_p = 2) {
  // Byte sizes: 4 for N, 2 for K, 1 each for min and max ploidy, one per sample for ploidies, 1
  // for phasing and 1 for bits. v12Head(1, 2, "\x02", false, 8) is therefore 11 bytes, and the
  // values follow directly behind.
  return le32(n) + le16(k) + std::string(1, char(min_p)) + std::string(1, char(max_p)) +
         ploidies + std::string(1, phased ? 1 : 0) + std::string(1, char(bits));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(BgenBytes, IntegersFromBuffersAndStreams) {
  // Little-endian: 0x10 0x27 is 0x2710 = 10000, 0x00 0x80 is 0x8000 = 32768.
  const std::vector<byte_t> b = {0x10, 0x27, 0x00, 0x80, 0xFF};
  uint16_t v16 = 0;
  // The returned pointer lies just behind the bytes consumed, so callers can chain reads.
  EXPECT_EQ(bg::read_little_endian_integer(b.data(), b.data() + 2, &v16), b.data() + 2);
  EXPECT_EQ(v16, 10000);
  bg::read_little_endian_integer(b.data() + 2, b.data() + 4, &v16);
  EXPECT_EQ(v16, 32768);
  uint8_t v8 = 0;
  bg::read_little_endian_integer(b.data() + 4, b.data() + 5, &v8);
  EXPECT_EQ(v8, 255);
  // Two bytes asked from a one-byte range: the call throws and the target keeps its previous value
  // 7.
  v16 = 7;
  EXPECT_THROW(bg::read_little_endian_integer(b.data(), b.data() + 1, &v16), bg::BGenError);
  EXPECT_EQ(v16, 7);

  std::istringstream in(std::string("\x10\x27\x00\x00", 4));
  uint32_t v32 = 0;
  bg::read_little_endian_integer(in, &v32);
  EXPECT_EQ(v32, 10000u);  // exactly the last 4 bytes: success
  // The stream is exhausted, so even a one-byte read throws.
  EXPECT_THROW(bg::read_little_endian_integer(in, &v8), bg::BGenError);

  // Three bytes for a four-byte integer: the read throws, the target keeps 99, and the stream is
  // left in the fail state, where any later read throws as well.
  std::istringstream short3(std::string("\x01\x02\x03", 3));
  v32 = 99;
  EXPECT_THROW(bg::read_little_endian_integer(short3, &v32), bg::BGenError);
  EXPECT_EQ(v32, 99u);
  EXPECT_TRUE(short3.fail());
  EXPECT_THROW(bg::read_little_endian_integer(short3, &v8), bg::BGenError);
  // The exception's what() text is the bare class name.
  try {
    throw bg::BGenError();
  } catch (std::exception const& e) {
    EXPECT_STREQ(e.what(), "BGenError");
  }
}

TEST(BgenBytes, LengthFollowedByData) {
  uint16_t len = 9;
  std::string s = "old";
  // A zero length yields an empty string and consumes only the two length bytes, so the next
  // character is still 'x'.
  std::istringstream empty(le16(0) + "x");
  bg::read_length_followed_by_data(empty, &len, &s);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(s, "");
  EXPECT_EQ(empty.get(), 'x');

  // The data is taken by byte count, so an embedded zero byte survives.
  std::istringstream zero(le16(3) + std::string("a\0b", 3));
  bg::read_length_followed_by_data(zero, &len, &s);
  EXPECT_EQ(s, std::string("a\0b", 3));

  s = "keep";
  // Length 5 with only 3 bytes present: the length is stored before the failure, but the string
  // keeps its old value.
  std::istringstream cut(le16(5) + "abc");
  EXPECT_THROW(bg::read_length_followed_by_data(cut, &len, &s), bg::BGenError);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(s, "keep");

  // A 4-byte length near 4 GiB with 3 bytes present fails without taking the memory.
  uint32_t len32 = 0;
  std::istringstream huge(le32(0xFFFFFFFFu) + "abc");
  EXPECT_THROW(bg::read_length_followed_by_data(huge, &len32, &s), bg::BGenError);
  // As in the short case, the length word itself is kept after the throw.
  EXPECT_EQ(len32, 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------------------------

TEST(BgenHeader, Cases) {
  // With ok set, read_header_block must return the header size and fill magic, free data and
  // flags; otherwise it must throw.
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    size_t size;
    std::string magic, free;
    uint32_t flags;
  };
  const std::string z4(4, '\0');
  // Header layout: le32 header size, le32 variant count, le32 sample count, 4-byte magic, header
  // size minus 20 bytes of free data, then le32 flags. Size 23 thus leaves the 3 free bytes
  // "a\0c", and size 19 is too small. A magic of four zero bytes passes while "BGEN" is refused.
  // Flags 0xA and 0xB are refused, 0xC is stored.
  const Case cases[] = {
      {"size 20", le32(20) + le32(3) + le32(2) + "bgen" + le32(9), true, 20, "bgen", "", 9},
      {"free data with zero", le32(23) + le32(3) + le32(2) + "bgen" + std::string("a\0c", 3) + le32(1),
       true, 23, "bgen", std::string("a\0c", 3), 1},
      {"zero magic", le32(20) + le32(0) + le32(0) + z4 + le32(0), true, 20, z4, "", 0},
      {"layout 3 stored", le32(20) + le32(0) + le32(0) + "bgen" + le32(0xC), true, 20, "bgen", "", 0xC},
      {"size 19", le32(19) + le32(3) + le32(2) + "bgen" + le32(0), false, 0, "", "", 0},
      {"BGEN", le32(20) + le32(3) + le32(2) + "BGEN" + le32(0), false, 0, "", "", 0},
      {"ends in free data", le32(30) + le32(3) + le32(2) + "bgen" + "abc", false, 0, "", "", 0},
      {"huge free data", le32(0xFFFFFFFFu) + le32(3) + le32(2) + "bgen" + "abc", false, 0, "", "", 0},
      {"zstd", le32(20) + le32(0) + le32(0) + "bgen" + le32(0xA), false, 0, "", "", 0},
      {"compression 3", le32(20) + le32(0) + le32(0) + "bgen" + le32(0xB), false, 0, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.bytes);
    bg::Context ctx;
    if (c.ok) {
      EXPECT_EQ(bg::read_header_block(in, &ctx), c.size);
      EXPECT_EQ(ctx.magic, c.magic);
      EXPECT_EQ(ctx.free_data, c.free);
      EXPECT_EQ(ctx.flags, c.flags);
    } else {
      // No value read from a refused header reaches the Context: the magic still reads "bgen", and
      // the counts and flags stay zero.
      EXPECT_THROW(bg::read_header_block(in, &ctx), bg::BGenError);
      EXPECT_EQ(ctx.magic, "bgen");
      EXPECT_EQ(ctx.number_of_samples, 0u);
      EXPECT_EQ(ctx.number_of_variants, 0u);
      EXPECT_EQ(ctx.flags, 0u);
    }
  }
  // The variant count is the second word and the sample count the third.
  std::istringstream in(le32(20) + le32(3) + le32(2) + "bgen" + le32(9));
  bg::Context ctx;
  bg::read_header_block(in, &ctx);
  EXPECT_EQ(ctx.number_of_variants, 3u);
  EXPECT_EQ(ctx.number_of_samples, 2u);
}

// Block layout: le32 block length, le32 identifier count, then each identifier as le16 length plus
// bytes. The reader returns the block length.
TEST(BgenHeader, SampleIdentifierBlock) {
  std::vector<std::string> got;
  auto setter = [&got](std::string id) { got.push_back(id); };
  {
    std::istringstream in(le32(8) + le32(0));
    EXPECT_EQ(bg::read_sample_identifier_block(in, context(0, 0), setter), 8u);
    EXPECT_TRUE(got.empty());
  }
  {
    // 4 + 4 + (2 + 3) + (2 + 0) = 15, matching the declared length.
    std::istringstream in(le32(15) + le32(2) + le16(3) + "abc" + le16(0));
    EXPECT_EQ(bg::read_sample_identifier_block(in, context(2, 0), setter), 15u);
    EXPECT_EQ(got, (std::vector<std::string>{"abc", ""}));
  }
  got.clear();
  {
    // The declared 16 exceeds the 15 bytes actually used; the mismatch is reported only after the
    // identifiers have been read.
    std::istringstream in(le32(16) + le32(2) + le16(3) + "abc" + le16(0));
    EXPECT_THROW(bg::read_sample_identifier_block(in, context(2, 0), setter), bg::BGenError);
    EXPECT_EQ(got.size(), 2u);  // every identifier handed over first
  }
  got.clear();
  {
    // The block's count of 3 disagrees with the Context's 2, and this is refused before any
    // identifier is passed on.
    std::istringstream in(le32(15) + le32(3) + le16(3) + "abc" + le16(0));
    EXPECT_THROW(bg::read_sample_identifier_block(in, context(2, 0), setter), bg::BGenError);
    EXPECT_TRUE(got.empty());
  }
  {
    // A count of 4 billion with no identifiers behind it ends at the first missing one.
    std::istringstream in(le32(8) + le32(0xFFFFFFFFu));
    EXPECT_THROW(bg::read_sample_identifier_block(in, context(0xFFFFFFFFu, 0), setter),
                 bg::BGenError);
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
// K comes first and sizes the list; each allele then goes to its index through at(), so an index
// beyond K throws.
struct AlleleList {
  std::vector<std::string>* list;
  void operator()(size_t k) const { list->resize(k); }
  void operator()(size_t i, std::string const& a) const { list->at(i) = a; }
};

// Adapts AlleleList to the two callbacks and passes on the reader's result: false at a clean end
// of input.
bool readIds(std::istream& in, const bg::Context& c, std::string* snp, std::string* rs,
             std::string* chr, uint32_t* pos, std::vector<std::string>* alleles) {
  AlleleList set{alleles};
  return bg::read_snp_identifying_data(
      in, c, snp, rs, chr, pos, [&](size_t k) { set(k); },
      [&](size_t i, std::string const& a) { set(i, a); });
}
}  // namespace

TEST(BgenVariant, IdentifyingDataTemplate) {
  const bg::Context l1 = context(2, bg::e_v11Layout), l2 = context(2, bg::e_v12Layout);
  const bg::Context l0 = context(2, bg::e_v10Layout);
  // Layout 0/1 record: le32 sample count, then le16-prefixed SNP id, rs id and chromosome, le32
  // position, and two alleles with le32 lengths.
  const std::string v1 = le32(2) + le16(2) + "s1" + le16(3) + "rs1" + le16(1) + "7" + le32(99) +
                         le32(1) + "A" + le32(2) + "GT";
  // Layout 2 record: no sample count, and an le16 allele count (3) ahead of the alleles. The third
  // allele has length 0 and comes out as "".
  const std::string v2 = le16(2) + "s1" + le16(3) + "rs1" + le16(1) + "7" + le32(99) + le16(3) +
                         le32(1) + "A" + le32(2) + "GT" + le32(0);
  std::string snp = "x", rs = "x", chr = "x";
  uint32_t pos = 5;
  std::vector<std::string> al(5, "old");
  for (const bg::Context* c : {&l0, &l1}) {
    std::istringstream in(v1);
    ASSERT_TRUE(readIds(in, *c, &snp, &rs, &chr, &pos, &al));
    EXPECT_EQ(rs, "rs1");
    EXPECT_EQ(chr, "7");
    EXPECT_EQ(pos, 99u);
    EXPECT_EQ(al, (std::vector<std::string>{"A", "GT"}));
    // At exact end of input the reader returns false and leaves the fields as they were.
    EXPECT_FALSE(readIds(in, *c, &snp, &rs, &chr, &pos, &al));  // exactly at the end
    EXPECT_EQ(rs, "rs1");
  }
  al.assign(5, "old");
  {
    std::istringstream in(v2);
    ASSERT_TRUE(readIds(in, l2, &snp, &rs, &chr, &pos, &al));
    EXPECT_EQ(al, (std::vector<std::string>{"A", "GT", ""}));
  }
  {
    // An allele count of 0 gives an empty list.
    std::istringstream in(le16(2) + "s1" + le16(0) + le16(1) + "7" + le32(1) + le16(0));
    ASSERT_TRUE(readIds(in, l2, &snp, &rs, &chr, &pos, &al));
    EXPECT_TRUE(al.empty());
  }
  // One or three stray bytes, fewer than the first field needs, count as end of input rather than
  // an error.
  for (const std::string& tail : {std::string("\x01"), std::string("\x01\x02\x03")}) {
    std::istringstream in(tail);
    EXPECT_FALSE(readIds(in, l1, &snp, &rs, &chr, &pos, &al));
  }
  {
    snp = "keep";
    // A truncated first field also returns false and does not touch the SNP id.
    std::istringstream in(le16(4) + "ab");
    EXPECT_FALSE(readIds(in, l2, &snp, &rs, &chr, &pos, &al));
    EXPECT_EQ(snp, "keep");
  }
  {
    // Truncated later in the record: this throws, and fields read before the cut are already
    // assigned.
    std::istringstream in(le32(2) + le16(2) + "s9" + le16(3) + "r");
    EXPECT_THROW(readIds(in, l1, &snp, &rs, &chr, &pos, &al), bg::BGenError);
    EXPECT_EQ(snp, "s9");
  }
  {
    snp = "keep";
    // The record's sample count 2 disagrees with the Context's 3, and this is refused before the
    // SNP id is written.
    std::istringstream in(v1);
    EXPECT_THROW(readIds(in, context(3, bg::e_v11Layout), &snp, &rs, &chr, &pos, &al),
                 bg::BGenError);
    EXPECT_EQ(snp, "keep");
  }
  {
    std::istringstream in(v1);
    // Layout bits of 0xC are refused before a single byte is read, so the stream position stays 0.
    EXPECT_THROW(readIds(in, context(2, 0xC), &snp, &rs, &chr, &pos, &al), bg::BGenError);
    EXPECT_EQ(in.tellg(), 0);
  }
  {
    // K = 65535 alleles announced, each claiming 4 GiB: fails at the first.
    std::istringstream in(le16(0) + le16(0) + le16(0) + le32(1) + le16(65535) + le32(0xFFFFFFFFu) + "ab");
    EXPECT_THROW(readIds(in, l2, &snp, &rs, &chr, &pos, &al), bg::BGenError);
  }
}

TEST(BgenVariant, TwoAlleleAndLayoutZeroReaders) {
  std::string snp, rs, chr, a1, a2;
  uint32_t pos = 0;
  const bg::Context l0 = context(2, bg::e_v10Layout);
  // Each code must yield exactly the chromosome text given; the codes 0, 25 and 255 all yield
  // "NA".
  struct Code {
    unsigned code;
    const char* text;
  };
  for (Code c : {Code{23, "0X"}, Code{7, "07"}, Code{22, "22"}, Code{24, "0Y"}, Code{253, "XY"},
                 Code{254, "MT"}, Code{0, "NA"}, Code{255, "NA"}, Code{25, "NA"}}) {
    // Layout 0 record: le32 sample count, one byte of field width (5), then a length byte and id
    // padded to that width ("abc" + "zz", "r" + "...."), the code byte, le32 position, and alleles
    // with one-byte lengths.
    std::istringstream in(le32(2) + "\x05" + "\x03" + "abc" + "zz" + "\x01" + "r" + "...." +
                          std::string(1, char(c.code)) + le32(77) + "\x01" + "A" + "\x02" + "CG");
    ASSERT_TRUE(bg::read_snp_identifying_data(in, l0, &snp, &rs, &chr, &pos, &a1, &a2));
    EXPECT_EQ(chr, c.text);
    EXPECT_EQ(snp, "abc");
    EXPECT_EQ(rs, "r");
    EXPECT_EQ(pos, 77u);
    EXPECT_EQ(a1, "A");
    EXPECT_EQ(a2, "CG");
    EXPECT_FALSE(bg::read_snp_identifying_data(in, l0, &snp, &rs, &chr, &pos, &a1, &a2));
  }
  {
    // An id length of 3 above the field width of 2 throws.
    std::istringstream in(le32(2) + "\x02" + "\x03" + "abc");
    EXPECT_THROW(bg::read_snp_identifying_data(in, l0, &snp, &rs, &chr, &pos, &a1, &a2),
                 bg::BGenError);
  }
  // Layout 2 prefix up to the position; each case appends its own allele part.
  const std::string v2 = le16(1) + "s" + le16(1) + "r" + le16(1) + "1" + le32(5);
  {
    std::istringstream in(v2 + le16(2) + le32(1) + "A" + le32(1) + "C");
    ASSERT_TRUE(bg::read_snp_identifying_data(in, context(1, bg::e_v12Layout), &snp, &rs, &chr,
                                              &pos, &a1, &a2));
    EXPECT_EQ(a1, "A");
    EXPECT_EQ(a2, "C");
  }
  {
    a1 = "keep";
    testing::internal::CaptureStderr();
    // Three alleles given to the two-allele reader: it prints the message on standard error and
    // throws, and the first allele keeps its old value.
    std::istringstream in(v2 + le16(3) + le32(1) + "A" + le32(1) + "C" + le32(1) + "T");
    EXPECT_THROW(bg::read_snp_identifying_data(in, context(1, bg::e_v12Layout), &snp, &rs, &chr,
                                               &pos, &a1, &a2),
                 bg::BGenError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "genfile::bgen::impl::check_for_two_alleles: only biallelic variants are currently "
              "supported.\n");
    EXPECT_EQ(a1, "keep");
  }
  {
    std::istringstream in(v2);
    // Layout bits of 0x10 are refused.
    EXPECT_THROW(bg::read_snp_identifying_data(in, context(1, 0x10), &snp, &rs, &chr, &pos, &a1,
                                               &a2),
                 bg::BGenError);
  }
}

TEST(BgenVariant, IgnoreGenotypeDataBlock) {
  {
    // Uncompressed layout 1 is skipped at 6 bytes per sample, 6000 for 1000 samples, without
    // reading any length.
    std::istringstream in(std::string(6000, 'x') + "!");
    bg::ignore_genotype_data_block(in, context(1000, bg::e_v11Layout));
    EXPECT_EQ(in.get(), '!');
  }
  // Layout 2, or compressed data, begins with an le32 length and only that many bytes are skipped.
  for (uint32_t flags : {uint32_t(bg::e_v12Layout), uint32_t(bg::e_v12Layout | 1), uint32_t(bg::e_v11Layout | 1)}) {
    std::istringstream in(le32(3) + "abc!");
    bg::ignore_genotype_data_block(in, context(1000, flags));
    EXPECT_EQ(in.get(), '!');
  }
  // A length of 30 with 3 bytes behind it does not throw while skipping; the short input shows up
  // at the next read.
  std::istringstream in(le32(30) + "abc");
  EXPECT_NO_THROW(bg::ignore_genotype_data_block(in, context(1, bg::e_v12Layout)));
  uint8_t v;
  EXPECT_THROW(bg::read_little_endian_integer(in, &v), bg::BGenError);
}

// ---------------------------------------------------------------------------------------------

TEST(BgenProbabilities, NChooseK) {
  EXPECT_EQ(bg::impl::n_choose_k(5, 0), 1u);
  EXPECT_EQ(bg::impl::n_choose_k(5, 1), 5u);
  EXPECT_EQ(bg::impl::n_choose_k(5, 2), 10u);
  EXPECT_EQ(bg::impl::n_choose_k(10, 4), 210u);
  // C(34, 17) still fits in 32 bits, while C(35, 17) overflows and throws.
  EXPECT_EQ(bg::impl::n_choose_k(34, 17), 2333606220u);
  // C(65536, 65534) = C(65536, 2) = 65536 × 65535 / 2 = 2147450880.
  EXPECT_EQ(bg::impl::n_choose_k(65536, 65534), 2147450880u);
  EXPECT_THROW(bg::impl::n_choose_k(35, 17), bg::BGenError);
  EXPECT_THROW(bg::impl::n_choose_k(0xFFFFFFFFu, 0xFFFFFFF0u), bg::BGenError);
  // Arguments are ploidy, allele count and phasing. An allele count of 0 throws, and so does a
  // count too large for 32 bits. The expected values fit C(P+K−1, K−1) unphased (P = 2, K = 3
  // gives C(4, 2) = 6) and P × K phased (3 × 4 = 12).
  EXPECT_THROW(bg::impl::entry_count(2, 0, false), bg::BGenError);
  EXPECT_THROW(bg::impl::entry_count(63, 65535, false), bg::BGenError);
  EXPECT_EQ(bg::impl::entry_count(2, 2, false), 3u);
  EXPECT_EQ(bg::impl::entry_count(2, 3, false), 6u);
  EXPECT_EQ(bg::impl::entry_count(0, 2, false), 1u);
  EXPECT_EQ(bg::impl::entry_count(3, 4, true), 12u);
}

TEST(BgenProbabilities, LayoutsZeroAndOne) {
  // Six bytes per sample, three le16 values each. Layout 1 divides by 32768, so 0x8000 gives 1 and
  // 0x4000 gives 0.5; layout 0 divides by 10000, giving 3.2768 and 1.6384.
  const std::string plain = std::string("\x00\x80\x00\x00\x00\x00\x00\x40\x00\x40\x00\x00", 12);
  Recorder r;
  std::vector<byte_t> b = bytes(plain);
  bg::v11::parse_probability_data(b.data(), b.data() + b.size(), context(2, bg::e_v11Layout), r);
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{1, 0, 0}, {0.5, 0.5, 0}}));
  EXPECT_EQ(r.max_entries, 3u);
  bg::v11::parse_probability_data(b.data(), b.data() + b.size(), context(2, bg::e_v10Layout), r);
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{3.2768, 0, 0}, {1.6384, 1.6384, 0}}));
  r.calls = 0;
  // Eleven bytes for two samples is refused before start_variant runs.
  EXPECT_THROW(bg::v11::parse_probability_data(b.data(), b.data() + 11, context(2, bg::e_v11Layout), r),
               bg::BGenError);
  EXPECT_EQ(r.calls, 0);

  // Compressed: layout 1 inflates to exactly 6N; layout 0 carries its own size word.
  std::vector<char> z;
  std::vector<byte_t> out;
  // Compresses into z and returns the result as a string for building blocks.
  auto zipped = [&](const std::string& s) {
    genfile::zlib_compress(s.data(), s.data() + s.size(), &z);
    return std::string(z.begin(), z.end());
  };
  // The compressed layout 1 block must inflate to exactly 6 × 2 = 12 bytes; one byte fewer or one
  // more throws.
  bg::uncompress_probability_data(context(2, bg::e_v11Layout | 1), bytes(zipped(plain)), &out);
  EXPECT_EQ(out, b);
  EXPECT_THROW(bg::uncompress_probability_data(context(2, bg::e_v11Layout | 1),
                                               bytes(zipped(plain.substr(1))), &out),
               bg::BGenError);
  EXPECT_THROW(bg::uncompress_probability_data(context(2, bg::e_v11Layout | 1),
                                               bytes(zipped(plain + "x")), &out),
               bg::BGenError);
  // Layout 0 places an le32 uncompressed size (12) ahead of the zlib stream.
  bg::uncompress_probability_data(context(2, bg::e_v10Layout | 1), bytes(le32(12) + zipped(plain)), &out);
  EXPECT_EQ(out, b);
  // A layout 0 size word other than 6N is refused before anything is inflated.
  EXPECT_THROW(bg::uncompress_probability_data(context(2, bg::e_v10Layout | 1),
                                               bytes(le32(11) + zipped(plain.substr(1))), &out),
               bg::BGenError);
  EXPECT_THROW(bg::uncompress_probability_data(context(2, bg::e_v10Layout | 1),
                                               bytes(le32(0xFFFFFFFFu) + zipped(plain)), &out),
               bg::BGenError);
  // Layout 2 declares 10 bytes, but the stream inflates to 11, so it throws.
  EXPECT_THROW(bg::uncompress_probability_data(context(2, bg::e_v12Layout | 1), bytes(le32(10) + zipped("01234567890")), &out),
               bg::BGenError);
  // Too short for the size word, a stream that is not zlib, and a stream cut 3 bytes early all
  // throw.
  EXPECT_THROW(bg::uncompress_probability_data(context(2, bg::e_v12Layout | 1), bytes("abc"), &out),
               bg::BGenError);
  EXPECT_THROW(bg::uncompress_probability_data(context(2, bg::e_v12Layout | 1), bytes(le32(10) + "garbage!"), &out),
               bg::BGenError);
  const std::string cut = zipped(plain);
  EXPECT_THROW(bg::uncompress_probability_data(context(2, bg::e_v11Layout | 1),
                                               bytes(cut.substr(0, cut.size() - 3)), &out),
               bg::BGenError);
}

TEST(BgenProbabilities, LayoutTwoExamples) {
  const bg::Context c1 = context(1, bg::e_v12Layout), c2 = context(2, bg::e_v12Layout);
  Recorder r;
  // B = 8, K = 2, diploid unphased: three entries with two stored, 0/255 and 255/255; the third is
  // 1 minus their sum, 0.
  decodeV12(v12Head(1, 2, "\x02", false, 8) + BYTES("\x00\xFF"), c1, &r);
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{0, 1, 0}}));
  EXPECT_EQ(r.order[0], genfile::eGenotypeOrder);
  // 0x80 + 0x80 is 256/255, above 1, and is refused.
  EXPECT_THROW(decodeV12(v12Head(1, 2, "\x02", false, 8) + "\x80\x80", c1, &r), bg::BGenError);

  // Phased: each of the two haplotypes stores K−1 = 1 value and gets its remainder: 64/255 and
  // 191/255, then 192/255 and 63/255.
  decodeV12(v12Head(1, 2, "\x02", true, 8) + "\x40\xC0", c1, &r);
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{64 / 255.0, 191 / 255.0, 192 / 255.0, 63 / 255.0}}));
  EXPECT_EQ(r.order[0], genfile::eHaplotypeAlleleOrder);
  EXPECT_EQ(r.max_entries, 4u);

  // K = 3 diploid: six entries with five stored, and the last is 1 − (1+2+3+4+5)/255 = 1 − 15/255.
  decodeV12(v12Head(1, 3, "\x02", false, 8) + "\x01\x02\x03\x04\x05", c1, &r);
  ASSERT_EQ(r.values[0].size(), 6u);
  EXPECT_DOUBLE_EQ(r.values[0][4], 5 / 255.0);
  EXPECT_DOUBLE_EQ(r.values[0][5], 1 - 15 / 255.0);

  // Missing first sample: its two bytes are consumed, the next sample starts behind them.
  decodeV12(v12Head(2, 2, "\x82\x02", false, 8) + BYTES("\x10\x20\x00\xFF"), c2, &r);
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{0, 0, 0}, {0, 1, 0}}));
  EXPECT_TRUE(r.missing[0]);

  // K = 1 needs no stored bits, and each sample gets one entry that reads 0.
  decodeV12(v12Head(2, 1, "\x02\x02", false, 8), c2, &r);  // K = 1: nothing stored
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{0}, {0}}));
  // Unphased ploidy 0 still has one entry; phased ploidy 0 has none.
  decodeV12(v12Head(2, 2, std::string("\x00\x00", 2), false, 8, 0, 0), c2, &r);  // ploidy 0
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{0}, {0}}));
  decodeV12(v12Head(2, 2, std::string("\x00\x00", 2), true, 8, 0, 0), c2, &r);
  EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{}, {}}));

  // B = 4: the first value of each sample in the lower half of its byte; spare bytes ignored.
  decodeV12(v12Head(2, 2, "\x02\x02", false, 4) + "\x5A\x0F" + "spare", c2, &r);
  // 0x5A: the low nibble 0xA gives 10/15 and the high nibble 5 gives 5/15, so the third entry is
  // 0. 0x0F gives 15/15 and then 0.
  EXPECT_DOUBLE_EQ(r.values[0][0], 10 / 15.0);
  EXPECT_DOUBLE_EQ(r.values[0][1], 5 / 15.0);
  EXPECT_DOUBLE_EQ(r.values[1][0], 1.0);
  EXPECT_DOUBLE_EQ(r.values[1][1], 0.0);

  // B = 32, sum just above 1 and within the tolerance: accepted, last entry slightly negative.
  decodeV12(v12Head(1, 2, "\x02", false, 32) + le32(0x80000000u) + le32(0x80000000u), c1, &r);
  EXPECT_LT(r.values[0][2], 0.0);
  EXPECT_GT(r.values[0][2], -1e-8);
}

TEST(BgenProbabilities, LayoutTwoMalformed) {
  const bg::Context c2 = context(2, bg::e_v12Layout);
  struct Case {
    const char* name;
    std::string block;
  };
  // Each block is broken in one way: fewer than 8 bytes, N different from the Context, no phasing
  // or bits byte, too few value bytes, B above 32, B = 0, K = 0, or an entry count too large.
  const Case cases[] = {
      {"shorter than 8", le32(2) + le16(2) + "\x02"},
      {"N one less", v12Head(1, 2, "\x02", false, 8) + BYTES("\x00\xFF")},
      {"no room for ploidies", le32(2) + le16(2) + "\x02\x02" + "\x02\x02"},
      {"values exhausted", v12Head(2, 2, "\x02\x02", false, 8) + BYTES("\x00\xFF\x00")},
      {"B = 40", v12Head(2, 2, "\x02\x02", false, 40) + std::string(40, '\0')},
      {"B = 0 with values", v12Head(2, 2, "\x02\x02", false, 0)},
      {"K = 0", v12Head(2, 0, "\x02\x02", false, 8) + std::string(8, '\0')},
      {"K = 65535, ploidy 255", v12Head(2, 65535, "\xFF\xFF", false, 8, 255, 255) + "ab"},
      {"K = 65535 diploid", v12Head(2, 65535, "\x02\x02", false, 16) + "ab"},
      {"phased K = 65535 ploidy 63", v12Head(2, 65535, "\x3F\x3F", true, 1, 63, 63) + "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    r.values = {{42}};
    EXPECT_THROW(decodeV12(c.block, c2, &r), bg::BGenError);
    // These two are refused before start_variant, so the recorder's preset contents survive.
    if (std::string(c.name) == "N one less" || std::string(c.name) == "K = 0") {
      EXPECT_EQ(r.calls, 0);
      EXPECT_EQ(r.values, (std::vector<std::vector<double>>{{42}}));
    }
    // Whatever it was told to reserve is bounded by what the block holds.
    EXPECT_LE(r.max_entries, 2 * 8 * c.block.size() + 64);
  }
}

// ---------------------------------------------------------------------------------------------

TEST(BgenWriters, ExactBytes) {
  {
    std::ostringstream out;
    // 10000 is written as 10 27 00 00.
    bg::write_little_endian_integer(out, uint32_t(10000));
    EXPECT_EQ(out.str(), std::string("\x10\x27\x00\x00", 4));
  }
  {
    bg::Context c;
    c.number_of_variants = 1200;
    c.number_of_samples = 500;
    c.free_data = "xyz";
    c.flags = 9;
    std::ostringstream out;
    bg::write_header_block(out, c);
    // The header size is 20 plus the 3 free-data bytes, so 23.
    EXPECT_EQ(out.str(), le32(23) + le32(1200) + le32(500) + "bgen" + "xyz" + le32(9));
    EXPECT_EQ(c.header_size(), 23u);
  }
  {
    std::ostringstream out;
    // 4 + 4 + (2 + 1) + (2 + 3) = 16, the returned block length.
    EXPECT_EQ(bg::write_sample_identifier_block(out, context(2, 0), {"a", "bcd"}), 16u);
    EXPECT_EQ(out.str(), le32(16) + le32(2) + le16(1) + "a" + le16(3) + "bcd");
  }
  {
    std::ostringstream o1, o2;
    // Layout 2 writes no sample count, but an le16 allele count and le32 allele lengths; embedded
    // zero bytes are kept. Layout 1 starts with the le32 sample count 7.
    bg::write_snp_identifying_data(o2, context(7, bg::e_v12Layout), "s", std::string("r\0s", 3),
                                   "1", 5, "A", std::string("C\0G", 3));
    EXPECT_EQ(o2.str(), le16(1) + "s" + le16(3) + std::string("r\0s", 3) + le16(1) + "1" + le32(5) +
                            le16(2) + le32(1) + "A" + le32(3) + std::string("C\0G", 3));
    bg::write_snp_identifying_data(o1, context(7, bg::e_v11Layout), "s", "r", "1", 5, "A", "C");
    EXPECT_EQ(o1.str(), le32(7) + le16(1) + "s" + le16(1) + "r" + le16(1) + "1" + le32(5) + le32(1) +
                            "A" + le32(1) + "C");
  }
  {
    std::ostringstream out;
    // MissingValue prints as NA and compares equal to itself, never less.
    out << genfile::MissingValue();
    EXPECT_EQ(out.str(), "NA");
    EXPECT_TRUE(genfile::MissingValue() == genfile::MissingValue());
    EXPECT_FALSE(genfile::MissingValue() < genfile::MissingValue());
    EXPECT_TRUE(genfile::MissingValue() <= genfile::MissingValue());
  }
  {
    std::vector<char> dest(3, 'h');
    const std::string data = "hello hello hello";
    // The last argument keeps the first 3 bytes of dest and appends the compressed data after
    // them.
    genfile::zlib_compress(data.data(), data.data() + data.size(), &dest, 3);
    EXPECT_EQ(std::string(dest.begin(), dest.begin() + 3), "hhh");
    std::vector<byte_t> back;
    const byte_t* z = reinterpret_cast<const byte_t*>(dest.data());
    ASSERT_TRUE(genfile::inflate_zlib_stream(z + 3, z + dest.size(), &back, 100));
    EXPECT_EQ(std::string(back.begin(), back.end()), data);
    // A size limit one byte below the inflated size makes inflation fail.
    EXPECT_FALSE(genfile::inflate_zlib_stream(z + 3, z + dest.size(), &back, data.size() - 1));
  }
}

TEST(BgenWriters, RoundingAndPacking) {
  double p[3] = {0.5, 0.3, 0.2};
  size_t index[3];
  // With 2 bits the values are scaled to sum 3: 1.5, 0.9 and 0.6 round to 1, 1 and 1. index[0] is
  // 1, the entry with the largest remainder.
  bg::v12::impl::round_probs_to_scaled_simplex(p, index, 3, 2);
  EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(index[0], 1u);

  byte_t buf[8] = {};
  uint64_t data = 0;
  size_t offset = 0;
  const double four[4] = {1, 2, 3, 99};
  // With four values the first three are packed at 8 bits each, 24 bits, still held in data, so
  // nothing is written and buf comes back unchanged.
  EXPECT_EQ(bg::v12::impl::write_scaled_probs(&data, &offset, four, 4, 8, buf, buf + 8), buf);
  EXPECT_EQ(offset, 24u);
  data = 0;
  offset = 0;
  const double five[5] = {1, 2, 3, 4, 99};
  // With five values the four packed bytes fill 32 bits and are flushed as 1 2 3 4. The pointer
  // advances by 4, and data and offset return to 0.
  EXPECT_EQ(bg::v12::impl::write_scaled_probs(&data, &offset, five, 5, 8, buf, buf + 8), buf + 4);
  EXPECT_EQ(std::vector<byte_t>(buf, buf + 4), (std::vector<byte_t>{1, 2, 3, 4}));
  EXPECT_EQ(data, 0u);
  EXPECT_EQ(offset, 0u);
}

TEST(BgenWriters, PreconditionsThrowBeforeWriting) {
  std::ostringstream out;
  // Each precondition is checked before writing: an identifier count that differs from the
  // Context, an identifier or field longer than 65535, layout 0 output, or a length that disagrees
  // with the data. The stream stays empty throughout.
  EXPECT_THROW(bg::write_sample_identifier_block(out, context(3, 0), {"a", "b"}), std::logic_error);
  EXPECT_THROW(bg::write_sample_identifier_block(out, context(2, 0), {"a", std::string(70000, 'x')}),
               std::logic_error);
  EXPECT_THROW(bg::write_snp_identifying_data(out, context(1, bg::e_v10Layout), "s", "r", "1", 1, "A", "C"),
               std::logic_error);
  EXPECT_THROW(bg::write_snp_identifying_data(out, context(1, bg::e_v12Layout), std::string(65536, 's'),
                                              "r", "1", 1, "A", "C"),
               std::logic_error);
  EXPECT_THROW(bg::write_snp_identifying_data(out, context(1, bg::e_v12Layout), "s", "r",
                                              std::string(65536, 'c'), 1, "A", "C"),
               std::logic_error);
  EXPECT_THROW(bg::write_length_followed_by_data(out, uint16_t(4), "abc"), std::logic_error);
  EXPECT_EQ(out.str(), "");
  byte_t buf[4];
  uint64_t data = 0;
  size_t offset = 0;
  // A value with a fraction (1.5), a value above the 8-bit maximum (300), and five 16-bit values
  // (80 bits) meant for a 2-byte buffer are all refused.
  const double v[3] = {1.5, 0, 0};
  EXPECT_THROW(bg::v12::impl::write_scaled_probs(&data, &offset, v, 3, 8, buf, buf + 4), std::logic_error);
  const double w[3] = {300, 0, 0};
  EXPECT_THROW(bg::v12::impl::write_scaled_probs(&data, &offset, w, 3, 8, buf, buf + 4), std::logic_error);
  const double many[6] = {1, 1, 1, 1, 1, 0};
  EXPECT_THROW(bg::v12::impl::write_scaled_probs(&data, &offset, many, 6, 16, buf, buf + 2), std::logic_error);
  const char one[] = "a";
  // A null destination vector is refused.
  EXPECT_THROW(genfile::zlib_compress(one, one + 1, nullptr), std::logic_error);
}
