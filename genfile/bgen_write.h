// Writing BGEN files and zlib streams, for the tests, the fuzz seeds and the benchmark data:
// the program itself only reads (genfile/bgen.h), and does not link this library. Preconditions
// are checked before anything is written; a breach throws std::logic_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "genfile/bgen.h"
#include "genfile/types.h"

namespace genfile {
namespace bgen {

enum : std::size_t { max_id_length = 65535 };

template <typename IntegerType>
void write_little_endian_integer(std::ostream& out_stream, IntegerType integer) {
  char bytes[sizeof(IntegerType)];
  for (std::size_t i = 0; i < sizeof(IntegerType); ++i) {
    bytes[i] = static_cast<char>((static_cast<std::uint64_t>(integer) >> (8 * i)) & 0xFF);
  }
  out_stream.write(bytes, sizeof(IntegerType));
}

namespace impl {
[[noreturn]] void precondition_failed(char const* what);
}

template <typename IntegerType>
void write_length_followed_by_data(std::ostream& out_stream, IntegerType length,
                                   std::string const& data_string) {
  if (length > data_string.size()) impl::precondition_failed("length beyond the data");
  write_little_endian_integer(out_stream, length);
  out_stream.write(data_string.data(), length);
}

void write_offset(std::ostream& aStream, uint32_t offset);
void write_header_block(std::ostream& aStream, Context const& context);
std::size_t write_sample_identifier_block(std::ostream& aStream, Context const& context,
                                          std::vector<std::string> const& sample_ids);
void write_snp_identifying_data(std::ostream& aStream, Context const& context,
                                std::string const& SNPID, std::string const& RSID, std::string const& chromosome,
                                uint32_t SNP_position, std::string first_allele,
                                std::string second_allele);

namespace v12 {
namespace impl {
// Orders indices by the fractional parts of their values, largest first.
struct CompareFractionalPart {
  explicit CompareFractionalPart(double const* values) : m_values(values) {}
  bool operator()(std::size_t a, std::size_t b) const;

 private:
  double const* m_values;
};

void round_probs_to_scaled_simplex(double* p, std::size_t* index, std::size_t const n,
                                   int const number_of_bits);
byte_t* write_scaled_probs(std::uint64_t* data, std::size_t* offset, double const* probs,
                           std::size_t const n, int const number_of_bits, byte_t* destination,
                           byte_t* const end);
}  // namespace impl
}  // namespace v12

}  // namespace bgen

// Compresses [begin, end) with zlib at level 9 into *dest from position `offset` on; the
// first `offset` bytes of *dest stay as they were (zero-filled where *dest was shorter).
// Throws std::logic_error for a null dest or when zlib fails.
void zlib_compress(char const* begin, char const* end, std::vector<char>* dest,
                   std::size_t offset = 0);

}  // namespace genfile
