// Builds small BGEN files in memory for the reader's tests, through the library's own
// writers where they fit, and by hand for what they do not write (layout 0, K != 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "genfile/bgen.h"

namespace bgenfix {

struct Sample {
  // All entries, the derived last ones included; a missing sample still needs its entry count.
  std::vector<double> values;
  unsigned ploidy = 2;
  bool missing = false;
};

struct Variant {
  std::string snpid = "snp";
  std::string rsid = "rs";
  std::string chrom = "1";
  uint32_t position = 0;
  std::vector<std::string> alleles{"A", "G"};
  bool phased = false;
  std::vector<Sample> samples;
};

struct File {
  unsigned layout = 2;      // 0, 1 or 2
  bool compressed = false;  // zlib
  int bits = 16;            // layout 2 only
  uint32_t number_of_samples = 0;
  std::vector<std::string> sample_ids;  // written as a sample block when `named`
  bool named = false;
  std::vector<Variant> variants;
  int64_t header_variants = -1;  // -1: the number of variants given
  std::string free_data;
};

// The whole file as bytes.
std::string build(const File& file);

// The bytes of the file's first k variants under the whole file's header, as the file cut at
// the end of variant k.
std::string buildPrefix(File file, std::size_t k);

// Layout 2 at 8 bits: `variants` variants of simpleVariant(n, 0), (n, 1), ... named rs1, rs2, ...
File simpleFile(uint32_t n, int variants, bool compressed);

// Only the probability block of one variant (with its length words), as it follows the
// variant's identifying data.
std::string probabilityBlock(const File& file, const Variant& variant);

// The probability block's plain (uncompressed) payload.
std::string plainBlock(const File& file, const Variant& variant);

// Unphased diploid two-allele sample with the three genotype probabilities.
Sample diploid(double aa, double ab, double bb);

// A two-allele variant of n diploid samples whose probabilities are multiples of 1/8
// (exact at every bit depth from 3 up, and in layouts 0 and 1), varying with seed.
Variant simpleVariant(uint32_t n, int seed);

// Little-endian byte strings for hand-made files.
std::string le16(uint32_t v);
std::string le32(uint32_t v);

// What the readers deliver for one variant and one file.
struct ReadVariant {
  std::string rsid, chrom;
  uint32_t position = 0;
  std::vector<std::string> alleles;
  std::vector<std::vector<double>> values;  // one list per sample
};

struct ReadFile {
  genfile::bgen::Context context;
  std::vector<std::string> sample_ids;
  std::vector<ReadVariant> variants;
};

// Decodes one plain probability block [begin, end) with the decoder of the context's layout.
void decodeBlock(const genfile::bgen::Context& context, const genfile::byte_t* begin,
                 const genfile::byte_t* end, std::vector<std::vector<double>>* values);

// Reads a whole file, variant by variant, the way the reading class does. BGenError passes.
ReadFile readAll(const std::string& bytes);

// Writes bytes to a file.
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace bgenfix
