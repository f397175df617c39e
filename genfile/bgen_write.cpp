/*
 * Writes the parts of a BGEN file to a stream in the order the format lays them out: the header
 * block, the sample identifier block and each variant's identifying data, all as little-endian
 * integers and length-prefixed strings. Each writer checks its arguments against the Context and
 * throws std::logic_error through impl::precondition_failed before writing anything, so a refused
 * call leaves the stream untouched. The v12 helpers round scaled probabilities to whole numbers
 * and pack them at a chosen bit depth, and zlib_compress compresses a finished block behind a
 * caller-kept prefix.
 */
#include "genfile/bgen_write.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace genfile {
namespace bgen {

namespace impl {
void precondition_failed(char const* what) {
  throw std::logic_error(std::string("genfile::bgen: ") + what);
}
}  // namespace impl

void write_offset(std::ostream& aStream, uint32_t offset) {
  write_little_endian_integer(aStream, offset);
}

// The fields go out in the format's fixed order; only the first four bytes of magic are written,
// whatever its length.
void write_header_block(std::ostream& aStream, Context const& context) {
  if (context.magic.size() < 4) impl::precondition_failed("magic shorter than 4 bytes");
  const uint32_t header_size = context.header_size();
  write_little_endian_integer(aStream, header_size);
  write_little_endian_integer(aStream, context.number_of_variants);
  write_little_endian_integer(aStream, context.number_of_samples);
  aStream.write(context.magic.data(), 4);
  aStream.write(context.free_data.data(), static_cast<std::streamsize>(context.free_data.size()));
  write_little_endian_integer(aStream, context.flags);
}

std::size_t write_sample_identifier_block(std::ostream& aStream, Context const& context,
                                          std::vector<std::string> const& sample_ids) {
  if (sample_ids.size() != context.number_of_samples) {
    impl::precondition_failed("sample identifier count differs from the header");
  }
  // Eight bytes for the block's own length and sample count, then two bytes of length plus the
  // characters per identifier: "a" and "bc" give 8 + 3 + 4 = 15.
  std::uint64_t block_size = 8;
  for (std::string const& id : sample_ids) {
    // The length is written as 16 bits, so a longer identifier would be cut short in its prefix.
    if (id.size() > 65535) impl::precondition_failed("sample identifier longer than 65535");
    block_size += 2 + id.size();
  }
  if (block_size > std::numeric_limits<uint32_t>::max()) {
    impl::precondition_failed("sample identifier block longer than 4 GiB");
  }
  write_little_endian_integer(aStream, static_cast<uint32_t>(block_size));
  write_little_endian_integer(aStream, context.number_of_samples);
  for (std::string const& id : sample_ids) {
    write_length_followed_by_data(aStream, static_cast<uint16_t>(id.size()), id);
  }
  return static_cast<std::size_t>(block_size);
}

void write_snp_identifying_data(std::ostream& aStream, Context const& context,
                                std::string const& SNPID, std::string const& RSID, std::string const& chromosome,
                                uint32_t SNP_position, std::string first_allele,
                                std::string second_allele) {
  const uint32_t layout = layout_of(context.flags);
  if (layout != 1 && layout != 2) impl::precondition_failed("layout must be 1 or 2");
  if (SNPID.size() > max_id_length || RSID.size() > max_id_length) {
    impl::precondition_failed("identifier longer than 65535");
  }
  if (chromosome.size() > 65535) impl::precondition_failed("chromosome longer than 65535");
  const std::uint64_t max_allele = std::numeric_limits<uint32_t>::max();
  std::string* alleles[2] = {&first_allele, &second_allele};
  const char* names[2] = {"first", "second"};
  for (int a = 0; a < 2; ++a) {
    if (alleles[a]->size() > max_allele) {
      std::cerr << "Warning: at SNP " << SNPID << " " << RSID << " pos=" << SNP_position
                << ", truncating " << names[a] << " allele of size " << alleles[a]->size()
                << ".\n";
      // An allele too long for its 32-bit length is cut to three fewer characters and ends in
      // "...", keeping the total at the 32-bit maximum.
      alleles[a]->resize(static_cast<std::size_t>(max_allele - 3));
      alleles[a]->append("...");
    }
  }
  // Layout 1 repeats the sample count before each variant; layout 2 writes the allele count,
  // always 2 here, after the position.
  if (layout == 1) write_little_endian_integer(aStream, context.number_of_samples);
  write_length_followed_by_data(aStream, static_cast<uint16_t>(SNPID.size()), SNPID);
  write_length_followed_by_data(aStream, static_cast<uint16_t>(RSID.size()), RSID);
  write_length_followed_by_data(aStream, static_cast<uint16_t>(chromosome.size()), chromosome);
  write_little_endian_integer(aStream, SNP_position);
  if (layout == 2) write_little_endian_integer(aStream, static_cast<uint16_t>(2));
  write_length_followed_by_data(aStream, static_cast<uint32_t>(first_allele.size()),
                                first_allele);
  write_length_followed_by_data(aStream, static_cast<uint32_t>(second_allele.size()),
                                second_allele);
}

namespace v12 {
namespace impl {
bool CompareFractionalPart::operator()(std::size_t a, std::size_t b) const {
  const double fa = m_values[a] - std::floor(m_values[a]);
  const double fb = m_values[b] - std::floor(m_values[b]);
  // Larger fractional parts sort first, so the indices rounded up come at the front.
  return fa > fb;
}

void round_probs_to_scaled_simplex(double* p, std::size_t* index, std::size_t const n,
                                   int const number_of_bits) {
  if (number_of_bits < 1 || number_of_bits > 32) {
    bgen::impl::precondition_failed("number of bits must be 1 to 32");
  }
  const double scale = static_cast<double>((std::uint64_t(1) << number_of_bits) - 1u);
  double fractional_sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    p[i] *= scale;
    index[i] = i;
    fractional_sum += p[i] - std::floor(p[i]);
  }
  // u is how many values must round up for the whole numbers to keep the rounded sum of the scaled
  // values; with 1 bit, {0.6, 0.4} scales to the same, the fractions sum to 1, so u = 1 and the
  // result is {1, 0}.
  const std::size_t u = static_cast<std::size_t>(std::floor(fractional_sum + 0.5));
  // Ties in the fractional part may come in either order, as std::sort is not stable.
  std::sort(index, index + n, CompareFractionalPart(p));
  for (std::size_t i = 0; i < n; ++i) {
    p[index[i]] = (i < u) ? std::ceil(p[index[i]]) : std::floor(p[index[i]]);
  }
}

byte_t* write_scaled_probs(std::uint64_t* data, std::size_t* offset, double const* probs,
                           std::size_t const n, int const number_of_bits, byte_t* destination,
                           byte_t* const end) {
  if (number_of_bits < 1 || number_of_bits > 32) {
    bgen::impl::precondition_failed("number of bits must be 1 to 32");
  }
  const double top = static_cast<double>((std::uint64_t(1) << number_of_bits) - 1u);
  // The last of the n values is not stored, since it follows from the others; 8 bits and n = 3
  // pack two values, taking offset from 0 to 16 with no word written.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!(probs[i] >= 0.0 && probs[i] <= top) || probs[i] != std::floor(probs[i])) {
      bgen::impl::precondition_failed("scaled value not a whole number in range");
    }
    *data |= static_cast<std::uint64_t>(probs[i]) << *offset;
    *offset += static_cast<std::size_t>(number_of_bits);
    // Each full 32-bit word leaves as four bytes, least significant first; since offset is below
    // 32 before a value of at most 32 bits is added, the 64-bit accumulator never overflows. Bits
    // left over stay in data and offset for the next call.
    if (*offset > 31) {
      if (end - destination < 4) bgen::impl::precondition_failed("no room for a packed word");
      for (int b = 0; b < 4; ++b) {
        *destination++ = static_cast<byte_t>((*data >> (8 * b)) & 0xFF);
      }
      *offset -= 32;
      *data >>= 32;
    }
  }
  return destination;
}
}  // namespace impl
}  // namespace v12

}  // namespace bgen

void zlib_compress(char const* begin, char const* end, std::vector<char>* dest,
                   std::size_t offset) {
  if (dest == nullptr) throw std::logic_error("zlib_compress: null destination");
  const uLong source_size = static_cast<uLong>(end - begin);
  // compressBound gives the largest size compression can need, so compress2 cannot run out of
  // room; the first offset bytes of dest are kept.
  uLongf dest_size = compressBound(source_size);
  dest->resize(offset + dest_size);
  const int rc = compress2(reinterpret_cast<Bytef*>(dest->data() + offset), &dest_size,
                           reinterpret_cast<Bytef const*>(begin), source_size, 9);
  if (rc != Z_OK) throw std::logic_error("zlib_compress: compress2 failed");
  // Shrinks dest to the prefix plus the bytes actually written.
  dest->resize(offset + dest_size);
}

}  // namespace genfile
