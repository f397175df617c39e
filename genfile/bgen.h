// Reading BGEN genotype files: byte fields, header and sample block, variant identifying data
// and probability blocks of layouts 0 (v1.0), 1 (v1.1) and 2 (v1.2). The writers, for the
// tests and the benchmark data, are in genfile/bgen_write.h.
//
// A BGEN file is outside input: every size read from it is checked against the bytes that are
// really there before memory is taken for it, and every failure raises BGenError with its
// reason.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "genfile/types.h"

namespace genfile {
namespace bgen {

typedef ::uint16_t uint16_t;
typedef ::uint32_t uint32_t;

// Malformed or truncated BGEN input. what() is "BGenError" whatever the cause; reason() says
// what is wrong in a few words, for the user ("" when not told).
struct BGenError : public virtual std::exception {
  BGenError() noexcept;
  // The reason is copied, at most kReasonRoom - 1 bytes of it. cut_short: a read that found
  // fewer bytes than its field needs, which the reader of the block around it names.
  explicit BGenError(char const* reason, bool cut_short = false) noexcept;
  ~BGenError() noexcept override;
  const char* what() const noexcept override;
  char const* reason() const noexcept { return m_reason; }
  bool cut_short() const noexcept { return m_cut_short; }

  enum : std::size_t { kReasonRoom = 160 };

 private:
  char m_reason[kReasonRoom];
  bool m_cut_short;
};

namespace impl {
// Throws BGenError with the reason formatted as printf does.
[[noreturn]] void refuse(char const* format, ...) __attribute__((format(printf, 1, 2)));
// Throws the BGenError of a read cut short.
[[noreturn]] void cut_short();
// Inside a handler of BGenError: a read cut short becomes BGenError(reason); anything else
// is thrown on as it is.
[[noreturn]] void rethrow_cut_short_as(char const* reason);
}  // namespace impl

// ---------------------------------------------------------------------------------------------
// Byte readers

template <typename IntegerType>
byte_t const* read_little_endian_integer(byte_t const* buffer, byte_t const* end,
                                         IntegerType* integer_ptr) {
  assert(integer_ptr != 0);
  if (end < buffer || static_cast<std::size_t>(end - buffer) < sizeof(IntegerType)) {
    impl::cut_short();
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(IntegerType); ++i) {
    value |= static_cast<std::uint64_t>(buffer[i]) << (8 * i);
  }
  *integer_ptr = static_cast<IntegerType>(value);
  return buffer + sizeof(IntegerType);
}

namespace impl {
// Length-prefixed identifiers (a 16-bit length, then the bytes) taken in turn from pieces of
// the stream read a megabyte at a time: one stream read per identifier costs more than the
// identifier itself, and the sample block holds one per sample.
class IdentifierReader {
 public:
  // expected: the bytes the identifiers are said to take; pieces are no larger than needed.
  IdentifierReader(std::istream& stream, std::uint64_t expected) : stream_(stream), expected_(expected) {}
  // The next identifier into *out; its length. BGenError (cut short) when the data end first.
  std::uint32_t next(std::string* out);
  // Leaves the stream just after the last identifier taken.
  void finish();

 private:
  bool fill(std::size_t need);  // at least need bytes from at_ on, false at the end
  std::istream& stream_;
  const std::uint64_t expected_;
  std::unique_ptr<char[]> piece_;
  std::size_t room_ = 0, at_ = 0, end_ = 0;
};

// Failure or loss of integrity; end of file alone is no failure.
inline bool stream_failed(std::istream const& stream) { return stream.fail(); }

// Reads exactly n bytes into *out, in bounded chunks, so that memory grows only with the
// bytes that arrive. Returns false (with *out holding what arrived) when the data runs short.
bool read_bytes(std::istream& stream, std::uint64_t n, std::string* out);
bool read_bytes(std::istream& stream, std::uint64_t n, std::vector<byte_t>* out);
}  // namespace impl

template <typename IntegerType>
void read_little_endian_integer(std::istream& in_stream, IntegerType* integer_ptr) {
  byte_t buffer[sizeof(IntegerType)] = {};
  in_stream.read(reinterpret_cast<char*>(buffer), sizeof(IntegerType));
  if (impl::stream_failed(in_stream)) impl::cut_short();
  read_little_endian_integer(buffer, buffer + sizeof(IntegerType), integer_ptr);
}

template <typename IntegerType>
void read_length_followed_by_data(std::istream& in_stream, IntegerType* length_ptr,
                                  std::string* string_ptr) {
  assert(length_ptr != 0 && string_ptr != 0);
  IntegerType length;
  read_little_endian_integer(in_stream, &length);
  *length_ptr = length;
  std::string data;
  if (!impl::read_bytes(in_stream, length, &data)) impl::cut_short();
  string_ptr->swap(data);
}

// ---------------------------------------------------------------------------------------------
// Header block and sample identifiers

struct Context {
  Context();
  Context(Context const& other);
  Context& operator=(Context const& other);
  uint32_t header_size() const;  // free data + 20

  uint32_t number_of_samples;
  uint32_t number_of_variants;
  std::string magic;
  std::string free_data;
  uint32_t flags;
};

enum FlagMask {
  e_NoFlags = 0,
  e_CompressedBlocks = 0x1,
  e_CompressionMask = 0x3,  // 0 none, 1 zlib, 2 zstd (not supported)
  e_Layout = 0x3C,
  e_SampleIdentifiers = 0x80000000u
};
enum Layout { e_v10Layout = 0x0, e_v11Layout = 0x4, e_v12Layout = 0x8 };

enum : std::size_t { fixed_data_size = 20 };

inline uint32_t layout_of(uint32_t flags) { return (flags >> 2) & 15u; }

void read_offset(std::istream& iStream, uint32_t* offset);
std::size_t read_header_block(std::istream& aStream, Context* context);

template <typename SampleSetter>
std::size_t read_sample_identifier_block(std::istream& aStream, Context const& context,
                                         SampleSetter setter) {
  uint32_t block_size = 0;
  uint32_t number_of_samples = 0;
  std::uint64_t bytes_read = 8;
  try {
    read_little_endian_integer(aStream, &block_size);
    read_little_endian_integer(aStream, &number_of_samples);
    if (number_of_samples != context.number_of_samples) {
      impl::refuse("the sample identifier block gives %u samples, the header %u",
                   static_cast<unsigned>(number_of_samples),
                   static_cast<unsigned>(context.number_of_samples));
    }
    std::string identifier;
    impl::IdentifierReader identifiers(aStream, block_size > 8 ? block_size - 8u : 0u);
    for (uint32_t i = 0; i < number_of_samples; ++i) {
      bytes_read += 2u + identifiers.next(&identifier);
      setter(identifier);
    }
    identifiers.finish();
  } catch (BGenError const&) {
    impl::rethrow_cut_short_as("cut short inside the sample identifier block");
  }
  if (bytes_read != block_size) {
    impl::refuse("the sample identifier block gives its length as %u, its identifiers take %llu bytes",
                 static_cast<unsigned>(block_size), static_cast<unsigned long long>(bytes_read));
  }
  return block_size;
}

// ---------------------------------------------------------------------------------------------
// Variant identifying data

namespace impl {
// For the overload below: a count other than 2 writes its own line on standard error, then
// raises BGenError.
void check_for_two_alleles(uint16_t number_of_alleles);

struct TwoAlleleSetter {
  TwoAlleleSetter(std::string* allele1, std::string* allele2);
  void operator()(std::size_t i, std::string const& value);

 private:
  std::string* const m_allele1;
  std::string* const m_allele2;
};

// Reads a length-prefixed field where a failure means "no further variant".
template <typename IntegerType>
bool try_read_length_followed_by_data(std::istream& in_stream, std::string* string_ptr) {
  try {
    IntegerType length;
    read_length_followed_by_data(in_stream, &length, string_ptr);
    return true;
  } catch (BGenError const&) {
    return false;
  }
}

// The number of samples that opens a layout 0 or 1 variant: false when there is none (the end
// of the data); BGenError when it differs from the header's.
bool read_variant_sample_count(std::istream& in_stream, Context const& context);

// A layout number beyond 2.
[[noreturn]] void refuse_layout(uint32_t layout);

extern char const kIdentifyingDataCutShort[];
}  // namespace impl

template <typename NumberOfAllelesSetter, typename AlleleSetter>
bool read_snp_identifying_data(std::istream& aStream, Context const& context,
                               std::string* SNPID, std::string* RSID, std::string* chromosome,
                               uint32_t* SNP_position,
                               NumberOfAllelesSetter set_number_of_alleles,
                               AlleleSetter set_allele) {
  assert(SNPID != 0 && RSID != 0 && chromosome != 0 && SNP_position != 0);
  const uint32_t layout = layout_of(context.flags);
  if (layout > 2) impl::refuse_layout(layout);
  uint16_t id_size = 0;
  if (layout == 2) {
    if (!impl::try_read_length_followed_by_data<uint16_t>(aStream, SNPID)) return false;
  } else {
    if (!impl::read_variant_sample_count(aStream, context)) return false;
  }
  try {
    if (layout != 2) read_length_followed_by_data(aStream, &id_size, SNPID);
    read_length_followed_by_data(aStream, &id_size, RSID);
    read_length_followed_by_data(aStream, &id_size, chromosome);
    read_little_endian_integer(aStream, SNP_position);
    uint16_t number_of_alleles = 2;
    if (layout == 2) read_little_endian_integer(aStream, &number_of_alleles);
    set_number_of_alleles(number_of_alleles);
    std::string allele;
    uint32_t allele_size;
    for (uint16_t i = 0; i < number_of_alleles; ++i) {
      read_length_followed_by_data(aStream, &allele_size, &allele);
      set_allele(i, allele);
    }
    if (impl::stream_failed(aStream)) impl::cut_short();
  } catch (BGenError const&) {
    impl::rethrow_cut_short_as(impl::kIdentifyingDataCutShort);
  }
  return true;
}

// For callers that want exactly two alleles. The scan reads with the template above: this
// overload, the layout 0 reader behind it and ignore_genotype_data_block serve the tests.
bool read_snp_identifying_data(std::istream& aStream, Context const& context,
                               std::string* SNPID, std::string* RSID, std::string* chromosome,
                               uint32_t* SNP_position, std::string* allele1,
                               std::string* allele2);

namespace v10 {
bool read_snp_identifying_data(std::istream& aStream, Context const& context,
                               std::string* SNPID, std::string* RSID, std::string* chromosome,
                               uint32_t* SNP_position, std::string* allele1,
                               std::string* allele2);
// The two-character text of a layout 0 chromosome code.
std::string chromosome_text(unsigned code);
}  // namespace v10

// Skips the probability block of the variant just read.
void ignore_genotype_data_block(std::istream& aStream, Context const& context);

// ---------------------------------------------------------------------------------------------
// Probability data

namespace impl {
// Binomial coefficient, computed iteratively in 64 bits; BGenError when it exceeds 32 bits.
uint32_t n_choose_k(uint32_t n, uint32_t k);

// Entries handed to a receiver for one sample: phased P x K, unphased C(P + K - 1, K - 1).
// BGenError for K = 0 and for counts beyond 32 bits.
uint32_t entry_count(uint32_t ploidy, uint32_t number_of_alleles, bool phased);

// Number of bytes per sample in layouts 0 and 1, in 64 bits.
inline std::uint64_t v11_block_size(Context const& context) {
  return 6u * static_cast<std::uint64_t>(context.number_of_samples);
}

// The compression field; BGenError for the values this reader does not decode.
uint32_t compression_of(uint32_t flags);

// The length of the probability block on file: the stored length word (layout 2 or
// compressed blocks), else 6 x N.
std::uint64_t read_block_length(std::istream& aStream, Context const& context);

// A layout 0 or 1 plain block of `size` bytes, not 6 x N.
[[noreturn]] void refuse_block_size(std::uint64_t size, Context const& context);
// A block's sample count other than the header's.
[[noreturn]] void refuse_block_samples(uint32_t samples, Context const& context);
// A bit depth beyond 1 to 32 where values are stored.
[[noreturn]] void refuse_bits(unsigned bits);
// A sample whose probabilities add up to more than 1; sample from 0.
[[noreturn]] void refuse_sum(std::uint64_t sample);
extern char const kBlockHeadCutShort[];
extern char const kValuesCutShort[];
}  // namespace impl

// Tells the receiver the entry counts of the smallest and largest ploidy. `room` caps the
// counts passed on to what the block can hold, so a receiver that reserves by them never takes
// more memory than the data justifies; honest blocks are never capped.
template <typename Setter>
void call_set_min_max_ploidy(Setter& setter, uint32_t min_ploidy, uint32_t max_ploidy,
                             uint32_t number_of_alleles, bool phased,
                             std::uint64_t room = UINT32_MAX) {
  std::uint64_t min_entries = impl::entry_count(min_ploidy, number_of_alleles, phased);
  std::uint64_t max_entries = impl::entry_count(max_ploidy, number_of_alleles, phased);
  if (min_entries > room) min_entries = room;
  if (max_entries > room) max_entries = room;
  setter.set_min_max_ploidy(min_ploidy, max_ploidy, static_cast<uint32_t>(min_entries),
                            static_cast<uint32_t>(max_entries));
}

void read_genotype_data_block(std::istream& aStream, Context const& context,
                              std::vector<byte_t>* buffer1);

// number_of_alleles: the variant's, from its identifying data, which a layout 2 block must
// repeat; 0 when not known. A layout 2 block's own header is checked as soon as it is
// inflated (v12::impl::plain_block_size), and a compressed block must claim exactly the size
// that header needs, so a claim costs nothing until the data bear it out.
void uncompress_probability_data(Context const& context,
                                 std::vector<byte_t> const& compressed_data,
                                 std::vector<byte_t>* buffer, uint32_t number_of_alleles = 0);

namespace v11 {
namespace impl {
double get_probability_conversion_factor(uint32_t flags);
}

template <typename Setter>
void parse_probability_data(byte_t const* buffer, byte_t const* const end,
                            Context const& context, Setter& setter) {
  if (end < buffer ||
      static_cast<std::uint64_t>(end - buffer) != bgen::impl::v11_block_size(context)) {
    bgen::impl::refuse_block_size(end < buffer ? 0 : static_cast<std::uint64_t>(end - buffer), context);
  }
  const double factor = impl::get_probability_conversion_factor(context.flags);
  setter.start_variant(context.number_of_samples);
  call_set_min_max_ploidy(setter, 2, 2, 2, false);
  for (uint32_t i = 0; i < context.number_of_samples; ++i) {
    setter.select_sample(i);
    setter.set_number_of_entries(2, 3, eGenotypeOrder, eProbability);
    for (int g = 0; g < 3; ++g) {
      uint16_t value;
      buffer = read_little_endian_integer(buffer, end, &value);
      setter.store_value(value / factor);
    }
  }
}
}  // namespace v11

namespace v12 {
namespace impl {
byte_t const* read_bits_from_buffer(byte_t const* buffer, byte_t const* end,
                                    std::uint64_t* data, int* size, std::uint8_t bits);
double parse_bit_representation(std::uint64_t* data, int* size, int bits);

// Bytes of a layout 2 plain block before its values: N, K, two ploidy bytes, N ploidy and
// missing bytes, phasing and bit depth.
inline std::uint64_t plain_block_head(Context const& context) {
  return 10u + static_cast<std::uint64_t>(context.number_of_samples);
}

// The size a layout 2 plain block needs, from its first plain_block_head() bytes, with that
// header checked against itself and the file: N as the header's, K at least 1 and equal to
// number_of_alleles unless that is 0, smallest ploidy at most the largest and the largest at
// most 63, and 1 to 32 bits per value when any value is stored. BGenError otherwise, and
// when [begin, end) is shorter than the head.
std::uint64_t plain_block_size(Context const& context, byte_t const* begin, byte_t const* end,
                               uint32_t number_of_alleles);

// Bits that can still be read: those pending plus those of the bytes left.
inline std::uint64_t bits_available(byte_t const* buffer, byte_t const* end, int size) {
  return static_cast<std::uint64_t>(end - buffer) * 8u + static_cast<std::uint64_t>(size);
}
}  // namespace impl

template <typename Setter>
void parse_probability_data(byte_t const* buffer, byte_t const* const end,
                            Context const& context, Setter& setter) {
  if (end < buffer || end - buffer < 8) throw BGenError(bgen::impl::kBlockHeadCutShort);
  uint32_t number_of_samples;
  uint16_t number_of_alleles;
  std::uint8_t min_ploidy, max_ploidy;
  buffer = read_little_endian_integer(buffer, end, &number_of_samples);
  buffer = read_little_endian_integer(buffer, end, &number_of_alleles);
  buffer = read_little_endian_integer(buffer, end, &min_ploidy);
  buffer = read_little_endian_integer(buffer, end, &max_ploidy);
  if (number_of_samples != context.number_of_samples) {
    bgen::impl::refuse_block_samples(number_of_samples, context);
  }
  if (static_cast<std::uint64_t>(end - buffer) < static_cast<std::uint64_t>(number_of_samples) + 2) {
    throw BGenError(bgen::impl::kBlockHeadCutShort);
  }
  byte_t const* const ploidy_p = buffer;
  const bool phased = (ploidy_p[number_of_samples] & 1) != 0;
  // K = 0 and counts beyond 32 bits are refused here, before the receiver hears of the block.
  bgen::impl::entry_count(min_ploidy, number_of_alleles, phased);
  bgen::impl::entry_count(max_ploidy, number_of_alleles, phased);
  const std::uint8_t bits = ploidy_p[number_of_samples + 1];
  buffer = ploidy_p + number_of_samples + 2;

  // Per sample at most 2 stored values per entry and 63 entries without stored values, and
  // all samples share the value bits: cap what the receiver is told to reserve accordingly.
  const std::uint64_t value_room =
      bits == 0 ? 0 : impl::bits_available(buffer, end, 0) / bits;
  const std::uint64_t entry_room =
      2 * (number_of_samples == 0 ? value_room : value_room / number_of_samples) + 64;

  setter.start_variant(context.number_of_samples);
  call_set_min_max_ploidy(setter, min_ploidy, max_ploidy, number_of_alleles, phased,
                          entry_room);

  std::uint64_t data = 0;
  int size = 0;
  const OrderType order = phased ? eHaplotypeAlleleOrder : eGenotypeOrder;
  const uint32_t group = phased ? number_of_alleles - 1u : 0u;
  for (uint32_t i = 0; i < number_of_samples; ++i) {
    const uint32_t ploidy = ploidy_p[i] & 0x3F;
    const bool missing = (ploidy_p[i] & 0x80) != 0;
    const uint32_t entries = bgen::impl::entry_count(ploidy, number_of_alleles, phased);
    const std::uint64_t stored =
        phased ? static_cast<std::uint64_t>(ploidy) * (number_of_alleles - 1u)
               : static_cast<std::uint64_t>(entries) - 1u;
    if (stored > 0) {
      // No bits per value gives no bound on the entries; the format asks for 1 to 32 bits.
      if (bits == 0 || bits > 32) bgen::impl::refuse_bits(bits);
      if (stored * bits > impl::bits_available(buffer, end, size)) {
        throw BGenError(bgen::impl::kValuesCutShort);
      }
    }
    setter.select_sample(i);
    setter.set_number_of_entries(ploidy, entries, order, eProbability);
    if (missing) {
      for (std::uint64_t j = 0; j < stored; ++j) {
        buffer = impl::read_bits_from_buffer(buffer, end, &data, &size, bits);
        impl::parse_bit_representation(&data, &size, bits);
      }
      for (uint32_t j = 0; j < entries; ++j) setter.store_value(genfile::MissingValue());
    } else if (stored > 0) {
      double sum = 0.0;
      for (std::uint64_t j = 1; j <= stored; ++j) {
        buffer = impl::read_bits_from_buffer(buffer, end, &data, &size, bits);
        const double value = impl::parse_bit_representation(&data, &size, bits);
        setter.store_value(value);
        sum += value;
        if (phased ? (j % group == 0) : (j == stored)) {
          if (sum > 1.00000001) bgen::impl::refuse_sum(i);
          setter.store_value(1.0 - sum);
          sum = 0.0;
        }
      }
    }
  }
}
}  // namespace v12

}  // namespace bgen
}  // namespace genfile
