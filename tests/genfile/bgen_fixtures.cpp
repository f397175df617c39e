/*
 * Builds BGEN files as byte strings for the reader's tests and reads them back. `build` writes the
 * offset word, header and optional sample block with the library's writers, then each variant's
 * identifying data and its probability block. `plainBlock` encodes a block's values for the file's
 * layout and bit depth, and `probabilityBlock` adds the length words and zlib compression.
 * `readAll` goes the other way, through the library's readers and `decodeBlock`, so that tests can
 * compare what was built with what is read.
 */
#include "tests/genfile/bgen_fixtures.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "genfile/BgenParser.h"
#include "genfile/bgen.h"
#include "genfile/bgen_write.h"

namespace bg = genfile::bgen;

namespace bgenfix {

// Low byte first; bits above the 16th are dropped, so le16(0x12345) gives the bytes 45 23.
std::string le16(uint32_t v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(v & 0xFF);
  s[1] = static_cast<char>((v >> 8) & 0xFF);
  return s;
}

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

Sample diploid(double aa, double ab, double bb) {
  Sample s;
  s.values = {aa, ab, bb};
  return s;
}

Variant simpleVariant(uint32_t n, int seed) {
  Variant v;
  v.snpid = "snp" + std::to_string(seed);
  v.rsid = "rs" + std::to_string(1000 + seed);
  v.chrom = std::to_string(1 + seed % 22);
  v.position = 10000u + 37u * static_cast<uint32_t>(seed);
  for (uint32_t i = 0; i < n; ++i) {
    // a runs from 0 to 8 and b from 0 to 8 - a, so the three eighths always sum to 8; for i = 1
    // and seed = 2, a = 13 % 9 = 4 and b = 9 % 5 = 4, giving 0.5, 0.5, 0.
    const int a = (static_cast<int>(i) * 3 + seed * 5) % 9;  // eighths for AA
    const int b = (static_cast<int>(i) * 7 + seed) % (9 - a);  // eighths for AB
    v.samples.push_back(diploid(a / 8.0, b / 8.0, (8 - a - b) / 8.0));
  }
  return v;
}

static uint32_t flagsOf(const File& f) {
  // Layout goes in bits 2 and up and compression in bit 0, so compressed layout 2 gives 9.
  uint32_t flags = (f.layout << 2) | (f.compressed ? 1u : 0u);
  if (f.named) flags |= bg::e_SampleIdentifiers;
  return flags;
}

static bg::Context contextOf(const File& f) {
  bg::Context c;
  c.number_of_samples = f.number_of_samples;
  // buildPrefix fills header_variants so that a cut file still states the whole file's count.
  c.number_of_variants = f.header_variants < 0 ? static_cast<uint32_t>(f.variants.size())
                                               : static_cast<uint32_t>(f.header_variants);
  c.free_data = f.free_data;
  c.flags = flagsOf(f);
  return c;
}

std::string plainBlock(const File& f, const Variant& v) {
  if (f.layout != 2) {
    // Layouts 0 and 1 store three 16-bit values per sample; 0.5 becomes 16384 at layout 1. `at`
    // throws if a sample has fewer than three values.
    const double scale = f.layout == 0 ? 10000.0 : 32768.0;
    std::string out;
    for (const Sample& s : v.samples) {
      for (int k = 0; k < 3; ++k) {
        out += le16(static_cast<uint32_t>(std::lround(s.values.at(k) * scale)));
      }
    }
    return out;
  }
  const uint32_t K = static_cast<uint32_t>(v.alleles.size());
  unsigned min_p = 63, max_p = 0;
  for (const Sample& s : v.samples) {
    min_p = std::min(min_p, s.ploidy);
    max_p = std::max(max_p, s.ploidy);
  }
  // With no samples the loop would leave min_p 63 above max_p 0, so both are set to 2.
  if (v.samples.empty()) min_p = max_p = 2;
  std::string out = le32(static_cast<uint32_t>(v.samples.size())) + le16(K);
  out += static_cast<char>(min_p);
  out += static_cast<char>(max_p);
  // The high bit marks a missing sample, so a missing diploid sample is written as 0x82.
  for (const Sample& s : v.samples) out += static_cast<char>(s.ploidy | (s.missing ? 0x80 : 0));
  out += static_cast<char>(v.phased ? 1 : 0);
  out += static_cast<char>(f.bits);

  size_t entries = 0;
  for (const Sample& s : v.samples) entries += s.values.size();
  // Each value takes at most 32 bits, so 4 bytes per entry plus 64 bytes of slack bound the packed
  // output.
  std::vector<genfile::byte_t> packed(64 + 4 * entries);
  genfile::byte_t* dest = packed.data();
  genfile::byte_t* const end = packed.data() + packed.size();
  uint64_t data = 0;
  size_t offset = 0;
  for (const Sample& s : v.samples) {
    // Phased values are rounded and written K at a time, one group per haplotype; unphased, a
    // sample's whole list is one group. A missing sample keeps its zeros unrounded but still takes
    // its entry count.
    const size_t group = v.phased ? K : s.values.size();
    if (group == 0) continue;
    for (size_t start = 0; start + group <= s.values.size(); start += group) {
      std::vector<double> g(group, 0.0);
      if (!s.missing) g.assign(s.values.begin() + start, s.values.begin() + start + group);
      std::vector<size_t> index(group);
      if (!s.missing) bg::v12::impl::round_probs_to_scaled_simplex(g.data(), index.data(), group, f.bits);
      dest = bg::v12::impl::write_scaled_probs(&data, &offset, g.data(), group, f.bits, dest, end);
    }
  }
  std::string values(packed.data(), dest);
  // write_scaled_probs leaves up to a few unwritten bits in `data`, with `offset` bits still
  // pending; they are flushed low byte first, so 3 pending bits add one byte.
  for (size_t b = 0; b < offset; b += 8) {
    values += static_cast<char>(data & 0xFF);
    data >>= 8;
  }
  return out + values;
}

std::string probabilityBlock(const File& f, const Variant& v) {
  const std::string plain = plainBlock(f, v);
  // Uncompressed, only layout 2 puts its plain length before the block.
  if (!f.compressed) return f.layout == 2 ? le32(static_cast<uint32_t>(plain.size())) + plain : plain;
  std::vector<char> z;
  genfile::zlib_compress(plain.data(), plain.data() + plain.size(), &z);
  std::string payload(z.begin(), z.end());
  // Layouts 0 and 2 put the uncompressed size before the zlib stream, and every layout puts the
  // payload's length before that.
  if (f.layout != 1) payload = le32(static_cast<uint32_t>(plain.size())) + payload;
  return le32(static_cast<uint32_t>(payload.size())) + payload;
}

static std::string identifyingData(const File& f, const bg::Context& c, const Variant& v) {
  std::ostringstream out;
  // The library's writer is used only where it fits: layouts 1 and 2 with exactly two alleles.
  if (f.layout != 0 && v.alleles.size() == 2) {
    bg::write_snp_identifying_data(out, c, v.snpid, v.rsid, v.chrom, v.position, v.alleles[0],
                                   v.alleles[1]);
    return out.str();
  }
  // Layout 0 is read like layout 1; other allele counts need layout 2's own count field.
  std::string s;
  // Layouts 0 and 1 start each variant with the sample count; layout 2 instead writes its allele
  // count after the position.
  if (f.layout != 2) s += le32(f.number_of_samples);
  s += le16(static_cast<uint32_t>(v.snpid.size())) + v.snpid;
  s += le16(static_cast<uint32_t>(v.rsid.size())) + v.rsid;
  s += le16(static_cast<uint32_t>(v.chrom.size())) + v.chrom;
  s += le32(v.position);
  if (f.layout == 2) s += le16(static_cast<uint32_t>(v.alleles.size()));
  for (const std::string& a : v.alleles) s += le32(static_cast<uint32_t>(a.size())) + a;
  return s;
}

std::string build(const File& f) {
  const bg::Context c = contextOf(f);
  std::ostringstream head;
  bg::write_header_block(head, c);
  std::string samples;
  if (f.named) {
    std::ostringstream sb;
    bg::write_sample_identifier_block(sb, c, f.sample_ids);
    samples = sb.str();
  }
  std::ostringstream out;
  // The offset counts the header and sample blocks but not the offset word itself, which readAll
  // allows for by seeking to offset + 4.
  bg::write_offset(out, static_cast<uint32_t>(head.str().size() + samples.size()));
  out << head.str() << samples;
  for (const Variant& v : f.variants) out << identifyingData(f, c, v) << probabilityBlock(f, v);
  return out.str();
}

std::string buildPrefix(File file, std::size_t k) {
  // `file` is taken by value, so the caller's File keeps all its variants.
  file.header_variants = static_cast<int64_t>(file.variants.size());
  file.variants.resize(k);
  return build(file);
}

File simpleFile(uint32_t n, int variants, bool compressed) {
  File f;
  f.layout = 2;
  f.compressed = compressed;
  f.bits = 8;
  f.number_of_samples = n;
  for (int v = 0; v < variants; ++v) {
    f.variants.push_back(simpleVariant(n, v));
    f.variants.back().rsid = "rs" + std::to_string(v + 1);
  }
  return f;
}

void decodeBlock(const bg::Context& context, const genfile::byte_t* begin,
                 const genfile::byte_t* end, std::vector<std::vector<double>>* values) {
  ProbSetter setter(values);
  if (bg::layout_of(context.flags) >= 2) {
    bg::v12::parse_probability_data(begin, end, context, setter);
  } else {
    bg::v11::parse_probability_data(begin, end, context, setter);
  }
}

ReadFile readAll(const std::string& bytes) {
  ReadFile f;
  std::istringstream in(bytes);
  uint32_t offset = 0;
  bg::read_offset(in, &offset);
  bg::read_header_block(in, &f.context);
  if (f.context.flags & bg::e_SampleIdentifiers) {
    bg::read_sample_identifier_block(in, f.context,
                                     [&f](std::string id) { f.sample_ids.push_back(id); });
  }
  in.seekg(static_cast<std::streamoff>(offset) + 4);
  std::vector<genfile::byte_t> raw, plain;
  for (;;) {
    ReadVariant v;
    std::string snpid;
    if (!bg::read_snp_identifying_data(
            in, f.context, &snpid, &v.rsid, &v.chrom, &v.position,
            [&v](size_t k) { v.alleles.resize(k); },
            [&v](size_t i, std::string const& a) { v.alleles.at(i) = a; })) {
      // The loop ends when no further variant's identifying data can be read; errors inside a
      // block propagate as BGenError.
      break;
    }
    bg::read_genotype_data_block(in, f.context, &raw);
    bg::uncompress_probability_data(f.context, raw, &plain);
    decodeBlock(f.context, plain.data(), plain.data() + plain.size(), &v.values);
    f.variants.push_back(v);
  }
  return f;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace bgenfix
