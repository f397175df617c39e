// Whole files: written by the fixture builder (through the library's writers) and read back
// through the readers; every prefix of a file; hostile sizes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <sstream>

#include "genfile/bgen.h"
#include "tests/genfile/bgen_fixtures.h"

namespace bg = genfile::bgen;
using bgenfix::ReadFile;
using bgenfix::ReadVariant;
using bgenfix::readAll;
using bgenfix::le16;
using bgenfix::le32;

namespace {


// A file with a bit of everything the layout allows.
bgenfix::File richFile(unsigned layout, bool compressed, int bits, bool named) {
  bgenfix::File f;
  f.layout = layout;
  f.compressed = compressed;
  f.bits = bits;
  f.number_of_samples = 4;
  f.named = named;
  f.sample_ids = {"ind1", "", std::string("z\0z", 3), "ind4"};
  f.free_data = std::string("fr\0ee", 5);
  for (int v = 0; v < 3; ++v) f.variants.push_back(bgenfix::simpleVariant(4, v));
  if (layout == 2) {
    bgenfix::Variant k3 = bgenfix::simpleVariant(0, 7);
    k3.alleles = {"A", "C", "GT"};
    k3.samples = {{{0.5, 0.125, 0.125, 0.125, 0.0, 0.125}, 2, false},
                  {{0, 0, 0, 0, 0, 0}, 2, true},
                  {{0.25, 0.75, 0, 0, 0, 0}, 2, false},
                  {{0, 0, 0, 0, 0, 1}, 2, false}};
    f.variants.push_back(k3);
    bgenfix::Variant odd = bgenfix::simpleVariant(0, 8);
    odd.samples = {{{0.25, 0.25, 0.5, 0}, 3, false},  // triploid: 4 genotypes
                   {{0.5, 0.5}, 1, false},
                   {{0}, 0, false},  // ploidy 0: one entry, nothing stored, stays 0
                   {{0, 0, 0}, 2, true}};
    f.variants.push_back(odd);
    bgenfix::Variant phased = bgenfix::simpleVariant(0, 9);
    phased.phased = true;
    phased.samples = {{{1, 0, 0.25, 0.75}, 2, false},
                      {{0.5, 0.5, 0, 1}, 2, false},
                      {{0.375, 0.625, 0.875, 0.125, 0, 1}, 3, false},
                      {{0, 0, 0, 0}, 2, true}};
    f.variants.push_back(phased);
  }
  return f;
}

}  // namespace

TEST(BgenRoundTrip, EveryLayoutCompressionAndDepth) {
  struct Case {
    unsigned layout;
    bool compressed;
    int bits;
    bool named;
  };
  std::vector<Case> cases;
  for (unsigned layout : {0u, 1u}) {
    for (bool z : {false, true}) cases.push_back({layout, z, 16, z});
  }
  for (int bits : {1, 3, 8, 16, 32}) {
    for (bool z : {false, true}) cases.push_back({2, z, bits, bits % 2 == 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("layout " + std::to_string(c.layout) + (c.compressed ? " zlib" : " plain") +
                 " bits " + std::to_string(c.bits));
    const bgenfix::File f = richFile(c.layout, c.compressed, c.bits, c.named);
    const ReadFile r = readAll(bgenfix::build(f));
    EXPECT_EQ(r.context.number_of_samples, 4u);
    EXPECT_EQ(r.context.number_of_variants, f.variants.size());
    EXPECT_EQ(r.context.free_data, f.free_data);
    EXPECT_EQ(r.context.flags & 0x3Fu, (c.layout << 2) | (c.compressed ? 1u : 0u));
    EXPECT_EQ(r.sample_ids, c.named ? f.sample_ids : std::vector<std::string>{});
    ASSERT_EQ(r.variants.size(), f.variants.size());
    // Each layout 2 value is within one quantisation step; the eighths are exact in 1 and 2.
    const double step =
        c.layout == 2 ? 1.0 / static_cast<double>((uint64_t(1) << c.bits) - 1) + 1e-12 : 1e-12;
    for (size_t v = 0; v < f.variants.size(); ++v) {
      const bgenfix::Variant& want = f.variants[v];
      const ReadVariant& got = r.variants[v];
      EXPECT_EQ(got.rsid, want.rsid);
      EXPECT_EQ(got.chrom, want.chrom);
      EXPECT_EQ(got.position, want.position);
      EXPECT_EQ(got.alleles, want.alleles);
      ASSERT_EQ(got.values.size(), want.samples.size());
      for (size_t i = 0; i < want.samples.size(); ++i) {
        const bgenfix::Sample& s = want.samples[i];
        ASSERT_EQ(got.values[i].size(), s.values.size()) << "variant " << v << " sample " << i;
        for (size_t k = 0; k < s.values.size(); ++k) {
          const double expected = s.missing ? 0.0 : s.values[k];
          EXPECT_NEAR(got.values[i][k], expected, step) << "variant " << v << " sample " << i;
          if (s.missing) {
            EXPECT_EQ(got.values[i][k], 0.0);
          }
        }
      }
    }
  }
}

TEST(BgenRoundTrip, LayoutZeroScale) {
  bgenfix::File f;
  f.layout = 0;
  f.number_of_samples = 1;
  bgenfix::Variant v = bgenfix::simpleVariant(0, 1);
  v.samples = {bgenfix::diploid(0.1234, 0.5, 0.3766)};
  f.variants = {v};
  const ReadFile r = readAll(bgenfix::build(f));
  ASSERT_EQ(r.variants.size(), 1u);
  EXPECT_EQ(r.variants[0].values[0], (std::vector<double>{0.1234, 0.5, 0.3766}));
}

// Every prefix of a file either reads as a shorter file or raises BGenError. A file cut
// inside a block fails at the block read, so the decoders are swept on their own below.
TEST(BgenRoundTrip, TruncationSweep) {
  for (unsigned layout : {0u, 1u, 2u}) {
    for (bool z : {false, true}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (z ? " zlib" : " plain"));
      const std::string full = bgenfix::build(richFile(layout, z, 3, true));
      const size_t variants = readAll(full).variants.size();
      for (size_t n = 0; n < full.size(); ++n) {
        try {
          const ReadFile r = readAll(full.substr(0, n));
          EXPECT_LT(r.variants.size(), variants) << "prefix " << n;
        } catch (bg::BGenError const&) {
        }
      }
    }
  }
}

// Every prefix of every plain block, decoded from a buffer of exactly that size: decoded or
// BGenError, and under the sanitizer build never a read past its end.
TEST(BgenRoundTrip, BlockTruncationSweep) {
  for (unsigned layout : {0u, 1u, 2u}) {
    for (int bits : {1, 3, 32}) {
      if (layout != 2 && bits != 3) continue;
      SCOPED_TRACE("layout " + std::to_string(layout) + " bits " + std::to_string(bits));
      const bgenfix::File f = richFile(layout, false, bits, false);
      bg::Context context;
      context.number_of_samples = f.number_of_samples;
      context.flags = layout << 2;
      for (const bgenfix::Variant& v : f.variants) {
        const std::string plain = bgenfix::plainBlock(f, v);
        for (size_t n = 0; n <= plain.size(); ++n) {
          std::unique_ptr<genfile::byte_t[]> exact(new genfile::byte_t[n]);
          std::copy(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n), exact.get());
          std::vector<std::vector<double>> values;
          try {
            bgenfix::decodeBlock(context, exact.get(), exact.get() + n, &values);
            EXPECT_EQ(values.size(), f.number_of_samples) << v.rsid << " prefix " << n;
          } catch (bg::BGenError const&) {
            EXPECT_LT(n, plain.size()) << v.rsid;
          }
        }
      }
    }
  }
}

namespace {
// Largest single allocation allowed in a hostile-size child; 0 outside one. The reader turns
// bad_alloc into BGenError, so an address-space limit alone would let an allocation taken
// from a hostile size pass as a clean failure: the child ends at once instead.
std::size_t g_allocation_cap = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (g_allocation_cap != 0 && n > g_allocation_cap) _exit(3);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
// Runs fn in a child process whose allocations are capped (each at 8 MiB, all together at
// 512 MiB of address space outside the sanitizer build); returns true when the child ended
// with BGenError.
bool failsWithinMemory(const std::function<void()>& fn) {
  const pid_t pid = fork();
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    struct rlimit limit = {512ul << 20, 512ul << 20};
    setrlimit(RLIMIT_AS, &limit);
#endif
    g_allocation_cap = 8ul << 20;
    try {
      fn();
    } catch (bg::BGenError const&) {
      _exit(0);
    } catch (...) {
      _exit(2);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string headerOnly(uint32_t samples, uint32_t flags) {
  return le32(20) + le32(20) + le32(1) + le32(samples) + "bgen" + le32(flags);
}
std::string v2Ids() { return le16(1) + "s" + le16(1) + "r" + le16(1) + "1" + le32(5) + le16(2) + le32(1) + "A" + le32(1) + "C"; }
std::string v1Ids(uint32_t n) { return le32(n) + le16(1) + "s" + le16(1) + "r" + le16(1) + "1" + le32(5) + le32(1) + "A" + le32(1) + "C"; }
}  // namespace

TEST(BgenRoundTrip, HostileSizesFailFastWithBoundedMemory) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const uint32_t v12 = bg::e_v12Layout, v11 = bg::e_v11Layout;
  const Case cases[] = {
      {"header size 0xFFFFFFFF", le32(20) + le32(0xFFFFFFFFu) + le32(1) + le32(1) + "bgen" + "abc"},
      {"sample block with N = 0xFFFFFFFF",
       le32(20) + le32(20) + le32(0) + le32(0xFFFFFFFFu) + "bgen" + le32(0x80000000u) + le32(8) +
           le32(0xFFFFFFFFu) + le16(1) + "a"},
      {"SNPID length 0xFFFF", headerOnly(1, v12) + le16(2) + "s" + le16(0xFFFF) + "ab"},
      {"allele length 0xFFFFFFFF",
       headerOnly(1, v12) + le16(1) + "s" + le16(1) + "r" + le16(1) + "1" + le32(5) + le16(2) +
           le32(0xFFFFFFFFu) + "abc"},
      {"block length 0xFFFFFFFF", headerOnly(1, v12) + v2Ids() + le32(0xFFFFFFFFu) + "abcd"},
      {"uncompressed size 0xFFFFFFFF",
       headerOnly(1, v12 | 1) + v2Ids() + le32(12) + le32(0xFFFFFFFFu) + "\x78\x9c" + "abcdef"},
      {"layout 1 with N = 0xFFFFFFFF", headerOnly(0xFFFFFFFFu, v11) + v1Ids(0xFFFFFFFFu) + "abcdef"},
      {"layout 1 zlib with N = 0xFFFFFFFF",
       headerOnly(0xFFFFFFFFu, v11 | 1) + v1Ids(0xFFFFFFFFu) + le32(8) + "\x78\x9c" + "abcdef"},
      {"layout 2 N = 0xFFFFFFFF",
       headerOnly(0xFFFFFFFFu, v12) + v2Ids() + le32(12) + le32(0xFFFFFFFFu) + le16(2) + "\x02\x02" + "abcd"},
      {"ploidy 255, K = 65535",
       headerOnly(2, v12) + v2Ids() + le32(14) + le32(2) + le16(65535) + "\xFF\xFF" + "\xFF\xFF" + std::string("\x00\x08", 2) + "ab"},
      {"phased, ploidy 63, K = 65535: what the receiver reserves",
       headerOnly(2, v12) + v2Ids() + le32(14) + le32(2) + le16(65535) + "\x3F\x3F" + "\x3F\x3F" +
           "\x01\x01" + "ab"},
      {"diploid, K = 65535",
       headerOnly(2, v12) + v2Ids() + le32(14) + le32(2) + le16(65535) + "\x02\x02" + "\x02\x02" +
           std::string("\x00\x10", 2) + "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes;
    EXPECT_TRUE(failsWithinMemory([&bytes] { readAll(bytes); }));
  }
}
