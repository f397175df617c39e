// What a small hostile BGEN file can cost: a layout 2 block's own header is checked as soon as
// it is inflated, and a claimed uncompressed size must be the one that header needs, so a
// zlib stream of zeros claiming hundreds of megabytes is refused after a few bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "genfile/BgenParser.h"
#include "genfile/bgen.h"
#include "genfile/bgen_write.h"
#include "genfile/inflate.h"
#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/e2e.h"

namespace bg = genfile::bgen;
using bgenfix::le16;
using bgenfix::le32;
using genfile::byte_t;

namespace {

constexpr uint32_t kN = 4;

bg::Context context(uint32_t n, uint32_t flags) {
  bg::Context c;
  c.number_of_samples = n;
  c.flags = flags;
  return c;
}

std::vector<byte_t> bytes(const std::string& s) { return std::vector<byte_t>(s.begin(), s.end()); }

// Layout 2 plain head: N, K, ploidy range, ploidy bytes, phasing, bits.
std::string v12Head(uint32_t n, uint32_t k, int min_ploidy, int max_ploidy,
                    const std::string& ploidies, bool phased, int bits) {
  return le32(n) + le16(k) + std::string(1, char(min_ploidy)) + std::string(1, char(max_ploidy)) +
         ploidies + std::string(1, phased ? 1 : 0) + std::string(1, char(bits));
}

// A zlib stream that inflates to `prefix` followed by `megabytes` MiB of zero bytes, built
// without deflating them all: after a full flush deflate starts afresh, so every MiB of zeros
// compresses to the same bytes (about 1 KiB), which are repeated. The trailer's checksum is
// combined from the pieces'.
std::string zerosStream(const std::string& prefix, uint32_t megabytes) {
  const std::string mib(1u << 20, '\0');
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, 9), Z_OK);
  std::string out;
  auto pump = [&](const std::string& in, int flush) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    char buf[1 << 16];
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buf);
      zs.avail_out = sizeof buf;
      deflate(&zs, flush);
      out.append(buf, sizeof buf - zs.avail_out);
    } while (zs.avail_out == 0);
  };
  pump(prefix, Z_FULL_FLUSH);
  const size_t before = out.size();
  pump(mib, Z_FULL_FLUSH);
  const std::string piece = out.substr(before);
  for (uint32_t i = 1; i < megabytes; ++i) out += piece;
  pump(std::string(), Z_FINISH);
  deflateEnd(&zs);
  uLong adler = adler32(1, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
  const uLong adler_mib = adler32(1, reinterpret_cast<const Bytef*>(mib.data()), static_cast<uInt>(mib.size()));
  for (uint32_t i = 0; i < megabytes; ++i) adler = adler32_combine(adler, adler_mib, static_cast<z_off_t>(mib.size()));
  for (int b = 0; b < 4; ++b) out[out.size() - 4 + b] = static_cast<char>((adler >> (24 - 8 * b)) & 0xFF);
  return out;
}

}  // namespace

TEST(BgenCost, ZerosStreamIsSound) {
  // The stream builder itself: 3 MiB of zeros behind a prefix inflate back exactly.
  const std::string z = zerosStream("head", 3);
  std::vector<byte_t> out;
  ASSERT_TRUE(genfile::inflate_zlib_stream(reinterpret_cast<const byte_t*>(z.data()),
                                           reinterpret_cast<const byte_t*>(z.data()) + z.size(), &out,
                                           (3u << 20) + 4));
  ASSERT_EQ(out.size(), (3u << 20) + 4);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "head");
  EXPECT_LT(z.size(), 4000u);
}

TEST(BgenCost, BlockHeaderChecks) {
  const std::string diploid(kN, '\x02');
  struct Case {
    const char* what;
    std::string head;
    uint32_t alleles;  // the variant's; 0 unknown
    int64_t size;      // -1: refused
  } cases[] = {
      {"diploid, 8 bits", v12Head(kN, 2, 2, 2, diploid, false, 8), 2, 14 + kN * 2},
      {"diploid, 3 bits", v12Head(kN, 2, 2, 2, diploid, false, 3), 2, 14 + 3},  // 24 bits
      {"alleles unknown", v12Head(kN, 2, 2, 2, diploid, false, 8), 0, 14 + kN * 2},
      {"phased, three alleles", v12Head(kN, 3, 2, 2, diploid, true, 16), 3, 14 + kN * 2 * 2 * 2},
      {"missing samples still store", v12Head(kN, 2, 2, 2, std::string(kN, '\x82'), false, 8), 2, 14 + kN * 2},
      {"ploidy 0 stores nothing, any bits", v12Head(kN, 2, 0, 0, std::string(kN, '\0'), false, 0), 2, 14},
      {"ploidies outside the range", v12Head(kN, 2, 0, 0, diploid, false, 8), 2, 14 + kN * 2},
      {"one allele stores nothing", v12Head(kN, 1, 2, 2, diploid, false, 40), 1, 14},
      // C(65536, 2) entries for each diploid sample; a larger ploidy would pass 32 bits.
      {"65535 alleles, diploid, 1 bit", v12Head(kN, 65535, 2, 2, diploid, false, 1), 65535,
       14 + (kN * (int64_t(65536) * 65535 / 2 - 1) + 7) / 8},
      {"65535 alleles, one triploid sample", v12Head(kN, 65535, 2, 3, "\x02\x02\x02\x03", false, 1), 65535, -1},
      {"sample count not the file's", v12Head(kN + 1, 2, 2, 2, diploid + "\x02", false, 8), 2, -1},
      {"no alleles", v12Head(kN, 0, 2, 2, diploid, false, 8), 0, -1},
      {"alleles not the variant's", v12Head(kN, 3, 2, 2, diploid, false, 8), 2, -1},
      {"smallest ploidy above largest", v12Head(kN, 2, 3, 2, diploid, false, 8), 2, -1},
      {"largest ploidy above 63", v12Head(kN, 2, 2, 64, diploid, false, 8), 2, -1},
      {"no bits for stored values", v12Head(kN, 2, 2, 2, diploid, false, 0), 2, -1},
      {"33 bits", v12Head(kN, 2, 2, 2, diploid, false, 33), 2, -1},
      {"head cut short", v12Head(kN, 2, 2, 2, diploid, false, 8).substr(0, 13), 2, -1},
  };
  const bg::Context c = context(kN, bg::e_v12Layout);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<byte_t> b = bytes(k.head);
    if (k.size < 0) {
      EXPECT_THROW(bg::v12::impl::plain_block_size(c, b.data(), b.data() + b.size(), k.alleles),
                   bg::BGenError);
    } else {
      EXPECT_EQ(bg::v12::impl::plain_block_size(c, b.data(), b.data() + b.size(), k.alleles),
                static_cast<uint64_t>(k.size));
    }
  }
  // The largest counts stay within 64 bits: 63 haplotypes of 65535 alleles for many samples.
  const bg::Context wide = context(100000, bg::e_v12Layout);
  const std::vector<byte_t> b = bytes(v12Head(100000, 65535, 63, 63, std::string(100000, '\x3F'), true, 32));
  EXPECT_GT(bg::v12::impl::plain_block_size(wide, b.data(), b.data() + b.size(), 0), UINT32_MAX);
}

TEST(BgenCost, ClaimsRefusedBeforeInflating) {
  const bg::Context c = context(kN, bg::e_v12Layout | bg::e_CompressedBlocks);
  const std::string head = v12Head(kN, 2, 2, 2, std::string(kN, '\x02'), false, 8);
  const uint32_t need = static_cast<uint32_t>(head.size()) + 2 * kN;
  // 800 MiB of zeros behind a sound head, and 800 MiB of zeros alone: under 1 MB each.
  const std::string behind_head = zerosStream(head, 800);
  const std::string zeros = zerosStream("", 800);
  ASSERT_LT(behind_head.size(), 1000000u);
  struct Case {
    const char* what;
    uint32_t claim;
    const std::string* stream;
  } cases[] = {
      {"zeros, claim 800 MiB", 800u << 20, &zeros},
      {"zeros, claim 4 GiB", 0xFFFFFFFFu, &zeros},
      {"sound head, claim 800 MiB", (800u << 20) + need - 2 * kN, &behind_head},
      {"sound head, claim 4 GiB", 0xFFFFFFFFu, &behind_head},
      {"sound head, claim one byte more than needed", need + 1, &behind_head},
      {"sound head, claim what it needs", need, &behind_head},  // the stream then runs on
      {"claim below the head", 8, &behind_head},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<byte_t> out;
    EXPECT_THROW(bg::uncompress_probability_data(c, bytes(le32(k.claim) + *k.stream), &out, 2),
                 bg::BGenError);
    EXPECT_LT(out.capacity(), 1u << 20);
  }
  // The same head with just its values: accepted.
  std::vector<char> z;
  const std::string plain = head + std::string(2 * kN, '\x20');
  genfile::zlib_compress(plain.data(), plain.data() + plain.size(), &z);
  std::vector<byte_t> out;
  bg::uncompress_probability_data(c, bytes(le32(need) + std::string(z.begin(), z.end())), &out, 2);
  EXPECT_EQ(std::string(out.begin(), out.end()), plain);
  // A block whose K is not the variant's.
  EXPECT_THROW(bg::uncompress_probability_data(c, bytes(le32(need) + std::string(z.begin(), z.end())), &out, 3),
               bg::BGenError);
}

TEST(BgenCost, ScanRefusesOversizedClaim) {
  // A scan of a file under 1 MB whose one block claims 4 GiB, its zlib stream 800 MiB of zeros.
  e2e::TempDir dir;
  e2e::writeFile(dir.file("p.txt"), "t 1 2 3 4\n");
  const std::string head = v12Head(kN, 2, 2, 2, std::string(kN, '\x02'), false, 8);
  for (uint32_t claim : {0xFFFFFFFFu, 800u << 20}) {
    SCOPED_TRACE(claim);
    const std::string block = le32(claim) + zerosStream(head, 800);
    const std::string file = le32(20) + le32(20) + le32(1) + le32(kN) + "bgen" +
                             le32(bg::e_v12Layout | bg::e_CompressedBlocks) + le16(1) + "s" +
                             le16(2) + "rs" + le16(1) + "1" + le32(7) + le16(2) + le32(1) + "A" +
                             le32(1) + "G" + le32(static_cast<uint32_t>(block.size())) + block;
    ASSERT_LT(file.size(), 1000000u);
    bgenfix::writeBytes(dir.file("x.bgen"), file);
    const e2e::RunResult r = e2e::run({"-M", "gwas", "-pfile", "p.txt", "-gfile", "x.bgen", "-out", "x.out"},
                                      dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "BgenParser: bgen file (v1.2 layout, compressed) with 4 anonymous samples and 1 "
                     "variants.\nError parsing bgen file.\nBGEN file 'x.bgen', variant 1 of 1: the probability "
                     "block states " + std::to_string(claim) + " bytes uncompressed, its header needs 22\n");
  }
}

TEST(BgenCost, ScanComparesSampleCountsBeforeReadingBlocks) {
  // A 20 KB file whose header claims 20 million samples and whose first block, a zlib stream
  // of zeros, agrees: refused on the phenotype file's count before that block is inflated.
  const uint32_t n = 20000000;
  std::string plain = le32(n) + le16(2) + std::string(1, '\0') + std::string(1, '\0');
  plain.append(n, '\0');
  plain += std::string(1, '\0') + "\x08";
  std::vector<char> z;
  genfile::zlib_compress(plain.data(), plain.data() + plain.size(), &z);
  const std::string block = le32(static_cast<uint32_t>(plain.size())) + std::string(z.begin(), z.end());
  const std::string file = le32(20) + le32(20) + le32(1) + le32(n) + "bgen" +
                           le32(bg::e_v12Layout | bg::e_CompressedBlocks) + le16(1) + "s" + le16(2) +
                           "rs" + le16(1) + "1" + le32(7) + le16(2) + le32(1) + "A" + le32(1) + "G" +
                           le32(static_cast<uint32_t>(block.size())) + block;
  ASSERT_LT(file.size(), 100000u);
  e2e::TempDir dir;
  e2e::writeFile(dir.file("p.txt"), "t 1 2 3 4\n");
  bgenfix::writeBytes(dir.file("x.bgen"), file);
  // Under a 600 MB address space limit where the sanitizer allows one: reading that block
  // first would need about 1 GB.
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;
#else
  const std::string limit = "ulimit -v 600000 && ";
#endif
  const std::string cmd = "cd " + dir.path() + " && " + limit + "exec " PLUVANT_BIN
                          " -M gwas -pfile p.txt -gfile x.bgen -out x.out > out.txt 2> err.txt";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_EQ(e2e::readFile(dir.file("err.txt")), "");
  const std::string out = e2e::readFile(dir.file("out.txt"));
  EXPECT_NE(out.find("Phenotype and genotype files contain different number of individuals\n"), std::string::npos)
      << out;
}
