/*
 * Reads BGEN headers, variant identifying data and probability blocks from a stream, and checks
 * each against the header: sample counts, allele counts, ploidies, bit widths and block sizes.
 * Errors are BGenError with a fixed-size reason. Low-level reads throw a "cut short" BGenError,
 * which callers rethrow with a message naming the part that ended early. Blocks are read in
 * doubling pieces, so a length word larger than the data fails at the end of the stream rather
 * than by allocating everything up front. Compressed layout-2 blocks are inflated header first, so
 * the claimed size is checked against what the header needs before the rest is inflated.
 */
#include "genfile/bgen.h"

#include <algorithm>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

#include "app/fail.h"
#include "genfile/inflate.h"

namespace genfile {
namespace bgen {

BGenError::BGenError() noexcept : m_reason(), m_cut_short(false) {}

// The reason is copied into the fixed m_reason array and cut to its size. A null reason leaves it
// empty. Nothing here allocates, which is why the constructor can be noexcept.
BGenError::BGenError(char const* reason, bool cut_short) noexcept : m_reason(), m_cut_short(cut_short) {
  if (reason) std::snprintf(m_reason, sizeof m_reason, "%s", reason);
}

BGenError::~BGenError() noexcept {}
// Gives only the type name; the message stays in m_reason.
const char* BGenError::what() const noexcept { return "BGenError"; }

namespace impl {
char const kIdentifyingDataCutShort[] = "cut short inside the variant's identifying data";
char const kBlockHeadCutShort[] = "the probability block ends inside its header";
char const kValuesCutShort[] = "the probability block ends before its last value";
char const kBlockCutShort[] = "cut short inside the variant's probability block";
char const kNoInflate[] = "the probability block does not inflate";

// The formatted reason is cut to kReasonRoom bytes; a longer message loses its tail.
void refuse(char const* format, ...) {
  char reason[BGenError::kReasonRoom];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  throw BGenError(reason);
}

// The true flag marks a premature end, which lets rethrow_cut_short_as replace the generic text
// with one that names where the data ended.
void cut_short() { throw BGenError("cut short", true); }

// Must run inside a catch handler, because the bare throw rethrows the exception being handled. A
// cut-short error becomes a new error with the given reason and the flag cleared, so outer
// handlers keep the specific text. Any other error passes through unchanged.
void rethrow_cut_short_as(char const* reason) {
  try {
    throw;
  } catch (BGenError const& e) {
    if (e.cut_short()) throw BGenError(reason);
    throw;
  }
}

void refuse_layout(uint32_t layout) {
  refuse("the header gives layout %u; layouts 0 to 2 are read", static_cast<unsigned>(layout));
}

void refuse_block_size(std::uint64_t size, Context const& context) {
  refuse("the probability block holds %llu bytes, %u samples take %llu", static_cast<unsigned long long>(size),
         static_cast<unsigned>(context.number_of_samples),
         static_cast<unsigned long long>(v11_block_size(context)));
}

void refuse_block_samples(uint32_t samples, Context const& context) {
  refuse("the probability block gives %u samples, the header %u", static_cast<unsigned>(samples),
         static_cast<unsigned>(context.number_of_samples));
}

void refuse_bits(unsigned bits) {
  refuse("the probability block stores values in %u bits; 1 to 32 are read", bits);
}

// Samples are counted from 1 in the message, so index 0 is reported as sample 1.
void refuse_sum(std::uint64_t sample) {
  refuse("the probabilities of sample %llu add up to more than 1", static_cast<unsigned long long>(sample) + 1);
}
}  // namespace impl

namespace {
// First piece read at once; later pieces double, so buffers grow by at most this much or by
// what has already arrived beyond the bytes present.
constexpr std::uint64_t kReadChunk = 1u << 16;

// Each piece is the larger of 64 KiB and what has already arrived, capped by what remains. For n =
// 300000, the pieces are 65536, 65536, 131072 and 37856. On a short read, out keeps the bytes that
// did arrive and the result is false. When n is 0, the result only says whether the stream had
// already failed.
template <typename Buffer>
bool read_bytes_into(std::istream& stream, std::uint64_t n, Buffer* out) {
  try {
    out->clear();
    if (n == 0) return !impl::stream_failed(stream);
    std::uint64_t have = 0;
    while (have < n) {
      const std::uint64_t piece = std::min(n - have, std::max(kReadChunk, have));
      out->resize(static_cast<std::size_t>(have + piece));
      stream.read(reinterpret_cast<char*>(&(*out)[0]) + have, static_cast<std::streamsize>(piece));
      const std::uint64_t got = static_cast<std::uint64_t>(stream.gcount());
      have += got;
      if (got != piece || impl::stream_failed(stream)) {
        out->resize(static_cast<std::size_t>(have));
        return false;
      }
    }
    return true;
  } catch (std::bad_alloc const&) {
    throw BGenError("not enough memory for the data");
  } catch (std::length_error const&) {
    throw BGenError("not enough memory for the data");
  }
}
}  // namespace

namespace impl {
bool read_bytes(std::istream& stream, std::uint64_t n, std::string* out) {
  return read_bytes_into(stream, n, out);
}

// Returns at once if need bytes are already buffered. Otherwise the buffer gets room for max(need,
// min(1 MiB, max(expected_, 64))) bytes; for example, expected_ = 10 and need = 300 give 300.
// Unread bytes move to the front, then as much as fits is read. The result says whether need bytes
// are now held.
bool IdentifierReader::fill(std::size_t need) {
  if (end_ - at_ >= need) return true;
  try {
    const std::size_t kept = end_ - at_;
    // A megabyte at most, the block's stated size (and what the identifier needs) at least.
    const std::size_t most = std::size_t{1} << 20;
    const std::size_t room = std::max<std::size_t>(
        need, static_cast<std::size_t>(std::min<std::uint64_t>(most, std::max<std::uint64_t>(expected_, 64))));
    if (room_ < room) {
      std::unique_ptr<char[]> grown(new char[room]);
      if (kept > 0) std::memcpy(grown.get(), piece_.get() + at_, kept);
      piece_ = std::move(grown);
      room_ = room;
    } else if (kept > 0) {
      std::memmove(piece_.get(), piece_.get() + at_, kept);
    }
    at_ = 0;
    end_ = kept;
    if (!stream_.fail()) {
      stream_.read(piece_.get() + end_, static_cast<std::streamsize>(room_ - end_));
      end_ += static_cast<std::size_t>(stream_.gcount());
    }
  } catch (std::bad_alloc const&) {
    throw BGenError("not enough memory for the data");
  }
  return end_ - at_ >= need;
}

// Each identifier is a two-byte little-endian length followed by that many bytes; the length bytes
// 0x05 0x00 give 5. A missing length or body throws cut short.
std::uint32_t IdentifierReader::next(std::string* out) {
  if (!fill(2)) cut_short();
  const std::uint32_t length = static_cast<unsigned char>(piece_[at_]) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(piece_[at_ + 1])) << 8;
  at_ += 2;
  if (!fill(length)) cut_short();
  out->assign(piece_.get() + at_, length);
  at_ += length;
  return length;
}

// fill may have read past the last identifier and set eof or fail. clear() comes first, because
// seekg on a failed stream does nothing, and only then can the stream step back over the unused
// bytes.
void IdentifierReader::finish() {
  // The bytes read beyond the last identifier go back to the stream.
  const std::size_t ahead = end_ - at_;
  stream_.clear();
  if (ahead > 0) stream_.seekg(-static_cast<std::streamoff>(ahead), std::ios::cur);
  at_ = end_ = 0;
}
bool read_bytes(std::istream& stream, std::uint64_t n, std::vector<byte_t>* out) {
  return read_bytes_into(stream, n, out);
}
}  // namespace impl

// ---------------------------------------------------------------------------------------------

Context::Context()
    : number_of_samples(0), number_of_variants(0), magic("bgen"), free_data(), flags(0) {}
Context::Context(Context const& other) = default;
Context& Context::operator=(Context const& other) = default;

// The check keeps free data plus the 20 fixed bytes within 32 bits before the sum is narrowed.
uint32_t Context::header_size() const {
  if (free_data.size() > std::numeric_limits<uint32_t>::max() - fixed_data_size) {
    throw std::logic_error("genfile::bgen: free data too long for a header");
  }
  return static_cast<uint32_t>(free_data.size() + fixed_data_size);
}

namespace impl {
// Returns 0 for uncompressed and 1 for zlib. Type 2 is refused with its own message, and anything
// higher is undefined.
uint32_t compression_of(uint32_t flags) {
  const uint32_t compression = flags & e_CompressionMask;
  if (compression == 2) throw BGenError("zstd compression is not read");
  if (compression > 2) refuse("the header gives compression type %u, which is not defined", static_cast<unsigned>(compression));
  return compression;
}
}  // namespace impl

void read_offset(std::istream& iStream, uint32_t* offset) {
  try {
    read_little_endian_integer(iStream, offset);
  } catch (BGenError const&) {
    impl::rethrow_cut_short_as("cut short inside the offset word that starts the file");
  }
}

// header_size includes the fixed 20 bytes, so a header_size of 30 means 10 bytes of free data, and
// the flags come after those. *context is written only after every check has passed, so a failure
// leaves it as it was.
std::size_t read_header_block(std::istream& aStream, Context* context) {
  assert(context != 0);
  char const* const cut = "cut short inside the header block";
  uint32_t header_size = 0, number_of_variants = 0, number_of_samples = 0, flags = 0;
  std::string magic(4, '\0');
  std::string free_data;
  try {
    read_little_endian_integer(aStream, &header_size);
    if (header_size < fixed_data_size) {
      impl::refuse("the header block gives its length as %u, less than 20", static_cast<unsigned>(header_size));
    }
    read_little_endian_integer(aStream, &number_of_variants);
    read_little_endian_integer(aStream, &number_of_samples);
    // This read is not checked on its own; the stream_failed test below catches a short magic.
    aStream.read(&magic[0], 4);
    impl::read_bytes(aStream, header_size - fixed_data_size, &free_data);
    read_little_endian_integer(aStream, &flags);
  } catch (BGenError const&) {
    impl::rethrow_cut_short_as(cut);
  }
  // Four zero bytes are accepted as well as "bgen".
  if (!(magic == "bgen" || magic == std::string(4, '\0'))) throw BGenError("the header's magic number is not 'bgen'");
  if (impl::stream_failed(aStream)) throw BGenError(cut);
  impl::compression_of(flags);
  context->number_of_samples = number_of_samples;
  context->number_of_variants = number_of_variants;
  context->magic.swap(magic);
  context->free_data.swap(free_data);
  context->flags = flags;
  return header_size;
}

// ---------------------------------------------------------------------------------------------

namespace impl {
// An unreadable count word is taken as the end of the data and gives false. A readable count that
// differs from the header's count throws.
bool read_variant_sample_count(std::istream& in_stream, Context const& context) {
  uint32_t number_of_samples = 0;
  try {
    read_little_endian_integer(in_stream, &number_of_samples);
  } catch (BGenError const&) {
    return false;
  }
  if (number_of_samples != context.number_of_samples) {
    refuse("the variant gives %u samples, the header %u", static_cast<unsigned>(number_of_samples),
           static_cast<unsigned>(context.number_of_samples));
  }
  return true;
}

void check_for_two_alleles(uint16_t number_of_alleles) {
  if (number_of_alleles != 2) {
    writeToStderr("genfile::bgen::impl::check_for_two_alleles: only biallelic variants are "
                  "currently supported.\n");
    refuse("the variant has %u alleles; two are read", static_cast<unsigned>(number_of_alleles));
  }
}

TwoAlleleSetter::TwoAlleleSetter(std::string* allele1, std::string* allele2)
    : m_allele1(allele1), m_allele2(allele2) {
  assert(allele1 != 0);
  assert(allele2 != 0);
}

// Index 0 fills the first allele and every other index fills the second; with two alleles checked
// beforehand, that means index 1.
void TwoAlleleSetter::operator()(std::size_t i, std::string const& value) {
  assert(i < 2);
  if (i == 0) {
    *m_allele1 = value;
  } else {
    *m_allele2 = value;
  }
}
}  // namespace impl

// Layout 0 has its own fixed-slot reader. Layouts 1 and 2 share the general reader, limited to two
// alleles. For any other layout, refuse throws, so no value is returned.
bool read_snp_identifying_data(std::istream& aStream, Context const& context,
                               std::string* SNPID, std::string* RSID, std::string* chromosome,
                               uint32_t* SNP_position, std::string* allele1,
                               std::string* allele2) {
  switch (layout_of(context.flags)) {
    case 0:
      return v10::read_snp_identifying_data(aStream, context, SNPID, RSID, chromosome,
                                            SNP_position, allele1, allele2);
    case 1:
    case 2:
      return read_snp_identifying_data(aStream, context, SNPID, RSID, chromosome, SNP_position,
                                       &impl::check_for_two_alleles,
                                       impl::TwoAlleleSetter(allele1, allele2));
    default:
      impl::refuse_layout(layout_of(context.flags));
  }
}

namespace v10 {
// Codes 1 to 22 become two digits, so 7 gives "07". Codes 23 and 24 give "0X" and "0Y", 253 and
// 254 give "XY" and "MT", and any other code gives "NA".
std::string chromosome_text(unsigned code) {
  if (code >= 1 && code <= 22) {
    return std::string(1, static_cast<char>('0' + code / 10)) +
           static_cast<char>('0' + code % 10);
  }
  switch (code) {
    case 23: return "0X";
    case 24: return "0Y";
    case 253: return "XY";
    case 254: return "MT";
    default: return "NA";
  }
}

bool read_snp_identifying_data(std::istream& aStream, Context const& context,
                               std::string* SNPID, std::string* RSID, std::string* chromosome,
                               uint32_t* SNP_position, std::string* allele1,
                               std::string* allele2) {
  assert(SNPID != 0 && RSID != 0 && chromosome != 0 && SNP_position != 0);
  assert(allele1 != 0 && allele2 != 0);
  // A stream that has already failed is treated as the end of the data, not as an error.
  if (impl::stream_failed(aStream)) return false;
  if (!impl::read_variant_sample_count(aStream, context)) return false;
  unsigned char max_id_size = 0, SNPID_size = 0, RSID_size = 0, chromosome_code = 0;
  unsigned char allele_size = 0;
  char const* const too_long = "an identifier is longer than the variant's largest identifier size";
  try {
    read_little_endian_integer(aStream, &max_id_size);
    read_length_followed_by_data(aStream, &SNPID_size, SNPID);
    if (SNPID_size > max_id_size) throw BGenError(too_long);
    // Each identifier occupies a slot of max_id_size bytes; the padding after the stated length is
    // skipped.
    aStream.ignore(max_id_size - SNPID_size);
    read_length_followed_by_data(aStream, &RSID_size, RSID);
    if (RSID_size > max_id_size) throw BGenError(too_long);
    aStream.ignore(max_id_size - RSID_size);
    read_little_endian_integer(aStream, &chromosome_code);
    read_little_endian_integer(aStream, SNP_position);
    *chromosome = chromosome_text(chromosome_code);
    read_length_followed_by_data(aStream, &allele_size, allele1);
    read_length_followed_by_data(aStream, &allele_size, allele2);
  } catch (BGenError const&) {
    impl::rethrow_cut_short_as(impl::kIdentifyingDataCutShort);
  }
  return true;
}
}  // namespace v10

namespace impl {
// Uncompressed blocks of layouts 0 and 1 carry no length word; their size follows from the sample
// count. Every other block starts with a 32-bit length.
std::uint64_t read_block_length(std::istream& aStream, Context const& context) {
  if (layout_of(context.flags) != 2 && compression_of(context.flags) == 0) {
    return v11_block_size(context);
  }
  uint32_t stored = 0;
  read_little_endian_integer(aStream, &stored);
  return stored;
}
}  // namespace impl

void ignore_genotype_data_block(std::istream& aStream, Context const& context) {
  aStream.ignore(static_cast<std::streamsize>(impl::read_block_length(aStream, context)));
}

// ---------------------------------------------------------------------------------------------

namespace impl {
char const kTooManyEntries[] = "a sample has more probabilities than 32 bits can count";

// Uses the symmetric k. For example, C(5, 3) becomes C(5, 2): after i = 1 the result is 1 × 4 / 1
// = 4, and after i = 2 it is 4 × 5 / 2 = 10. Each step is checked against 32 bits.
uint32_t n_choose_k(uint32_t n, uint32_t k) {
  if (k > n) return 0;
  if (k > n - k) k = n - k;
  // C(n - k + i, i) grows with i and stays below 2^32 while the result does, so every
  // product below fits in 64 bits; each division is exact.
  std::uint64_t result = 1;
  for (uint32_t i = 1; i <= k; ++i) {
    result = result * (static_cast<std::uint64_t>(n - k) + i) / i;
    if (result > std::numeric_limits<uint32_t>::max()) throw BGenError(kTooManyEntries);
  }
  return static_cast<uint32_t>(result);
}

// Phased blocks store ploidy × alleles entries, so a phased diploid biallelic sample has 4.
// Unphased blocks store C(ploidy + alleles − 1, alleles − 1) entries, so an unphased diploid
// biallelic sample has C(3, 1) = 3.
uint32_t entry_count(uint32_t ploidy, uint32_t number_of_alleles, bool phased) {
  if (number_of_alleles == 0) throw BGenError("the probability block gives 0 alleles");
  if (phased) {
    const std::uint64_t entries = static_cast<std::uint64_t>(ploidy) * number_of_alleles;
    if (entries > std::numeric_limits<uint32_t>::max()) throw BGenError(kTooManyEntries);
    return static_cast<uint32_t>(entries);
  }
  const std::uint64_t n = static_cast<std::uint64_t>(ploidy) + number_of_alleles - 1u;
  if (n > std::numeric_limits<uint32_t>::max()) throw BGenError(kTooManyEntries);
  return n_choose_k(static_cast<uint32_t>(n), number_of_alleles - 1u);
}
}  // namespace impl

void read_genotype_data_block(std::istream& aStream, Context const& context,
                              std::vector<byte_t>* buffer1) {
  assert(buffer1 != 0);
  try {
    const std::uint64_t length = impl::read_block_length(aStream, context);
    // A block cut short by the end of the file is an error, not stale bytes.
    if (!impl::read_bytes(aStream, length, buffer1)) impl::cut_short();
  } catch (BGenError const&) {
    impl::rethrow_cut_short_as(impl::kBlockCutShort);
  }
}

// There are three paths. Uncompressed data is copied, and for layout 2 it is checked to hold at
// least what its header needs. Layout-1 zlib data has no length word and must inflate to exactly 6
// × N bytes. Layouts 0 and 2 start with a length word giving the uncompressed size.
void uncompress_probability_data(Context const& context,
                                 std::vector<byte_t> const& compressed_data,
                                 std::vector<byte_t>* buffer, uint32_t number_of_alleles) {
  assert(buffer != 0);
  try {
    const uint32_t layout = layout_of(context.flags);
    if (impl::compression_of(context.flags) == 0) {
      buffer->assign(compressed_data.begin(), compressed_data.end());
      if (layout == 2) {
        const std::uint64_t need = v12::impl::plain_block_size(
            context, buffer->data(), buffer->data() + buffer->size(), number_of_alleles);
        // Bytes behind the last value are allowed; too few are not.
        if (need > buffer->size()) {
          impl::refuse("the probability block holds %zu bytes, its header needs %llu", buffer->size(),
                       static_cast<unsigned long long>(need));
        }
      }
      return;
    }
    byte_t const* begin = compressed_data.data();
    byte_t const* const end = begin + compressed_data.size();
    if (layout == 1) {
      const std::uint64_t expected = impl::v11_block_size(context);
      if (expected > std::numeric_limits<std::size_t>::max()) throw BGenError("the probability block is too large");
      if (!inflate_zlib_stream(begin, end, buffer, static_cast<std::size_t>(expected))) {
        impl::refuse("the probability block does not inflate to %llu bytes", static_cast<unsigned long long>(expected));
      }
      if (buffer->size() != expected) {
        impl::refuse("the probability block inflates to %zu bytes, %u samples take %llu", buffer->size(),
                     static_cast<unsigned>(context.number_of_samples), static_cast<unsigned long long>(expected));
      }
      return;
    }
    // The first four bytes state the uncompressed size; the zlib stream starts after them.
    if (compressed_data.size() < 4) throw BGenError("the probability block is shorter than its length word");
    uint32_t claimed = 0;
    begin = read_little_endian_integer(begin, end, &claimed);
    buffer->clear();
    ZlibStream inflater(begin, end);
    if (layout == 0) {
      // The plain data of layout 0 are exactly 6 x N bytes: no other claim can be right.
      if (claimed != impl::v11_block_size(context)) {
        impl::refuse("the probability block states %u bytes uncompressed, %u samples take %llu",
                     static_cast<unsigned>(claimed), static_cast<unsigned>(context.number_of_samples),
                     static_cast<unsigned long long>(impl::v11_block_size(context)));
      }
    } else {
      // Inflate the block's own header first and let it say what the block needs.
      const std::uint64_t head = v12::impl::plain_block_head(context);
      if (claimed < head) {
        impl::refuse("the probability block states %u bytes uncompressed, less than its header",
                     static_cast<unsigned>(claimed));
      }
      // Exactly the block header is inflated first, so that plain_block_size can read the sample
      // count, allele count, ploidies and bit width before the rest is trusted.
      if (!inflater.inflate_to(buffer, static_cast<std::size_t>(head))) {
        throw BGenError(impl::kNoInflate);
      }
      if (buffer->size() != head) throw BGenError("the probability block inflates to less than its header");
      const std::uint64_t need = v12::impl::plain_block_size(
          context, buffer->data(), buffer->data() + buffer->size(), number_of_alleles);
      if (claimed != need) {
        impl::refuse("the probability block states %u bytes uncompressed, its header needs %llu",
                     static_cast<unsigned>(claimed), static_cast<unsigned long long>(need));
      }
    }
    // Continues the same zlib stream up to the claimed total. An inflation error is reported apart
    // from a stream that ends at a different size.
    if (!inflater.finish_at(buffer, claimed)) {
      if (inflater.failed()) throw BGenError(impl::kNoInflate);
      impl::refuse("the probability block inflates to other than the %u bytes it states", static_cast<unsigned>(claimed));
    }
  } catch (std::bad_alloc const&) {
    throw BGenError("not enough memory for the probability block");
  }
}

namespace v11 {
namespace impl {
// Gives 10000 for layout 0 and 32768 for layout 1; any other layout is refused.
double get_probability_conversion_factor(uint32_t flags) {
  switch (layout_of(flags)) {
    case 0: return 10000.0;
    case 1: return 32768.0;
    default: bgen::impl::refuse_layout(layout_of(flags));
  }
}
}  // namespace impl
}  // namespace v11

namespace v12 {
namespace impl {
// Appends whole bytes above the bits already held, least significant first, until at least bits
// are present. With bits = 10 and nothing held, two bytes give 16 bits and leave 6 for the next
// value. The limit of 32 keeps the held bits below 40, within the 64-bit word.
byte_t const* read_bits_from_buffer(byte_t const* buffer, byte_t const* end,
                                    std::uint64_t* data, int* size, std::uint8_t bits) {
  if (bits > 32) bgen::impl::refuse_bits(bits);
  while (*size < bits && buffer < end) {
    *data |= static_cast<std::uint64_t>(*buffer++) << *size;
    *size += 8;
  }
  if (*size < bits) throw BGenError(bgen::impl::kValuesCutShort);
  return buffer;
}

// Each sample stores its entry count minus one values, because the last value is implied. For 1000
// unphased diploid biallelic samples at 8 bits, that is 2 values each, 2000 values, so 2000 bytes
// after the head.
std::uint64_t plain_block_size(Context const& context, byte_t const* begin, byte_t const* end,
                               uint32_t number_of_alleles) {
  const std::uint64_t head = plain_block_head(context);
  if (end < begin || static_cast<std::uint64_t>(end - begin) < head) throw BGenError(bgen::impl::kBlockHeadCutShort);
  uint32_t n = 0;
  uint16_t k = 0;
  std::uint8_t min_ploidy = 0, max_ploidy = 0;
  begin = read_little_endian_integer(begin, end, &n);
  begin = read_little_endian_integer(begin, end, &k);
  begin = read_little_endian_integer(begin, end, &min_ploidy);
  begin = read_little_endian_integer(begin, end, &max_ploidy);
  if (n != context.number_of_samples) bgen::impl::refuse_block_samples(n, context);
  if (k == 0) throw BGenError("the probability block gives 0 alleles");
  if (number_of_alleles != 0 && k != number_of_alleles) {
    bgen::impl::refuse("the probability block gives %u alleles, the identifying data %u", static_cast<unsigned>(k),
                       static_cast<unsigned>(number_of_alleles));
  }
  if (min_ploidy > max_ploidy || max_ploidy > 63) {
    bgen::impl::refuse("the probability block gives the ploidies %u to %u; the least comes first, the most is 63",
                       static_cast<unsigned>(min_ploidy), static_cast<unsigned>(max_ploidy));
  }
  // The phased flag and the bit width follow the n per-sample ploidy bytes.
  const bool phased = (begin[n] & 1) != 0;
  const std::uint8_t bits = begin[n + 1];
  // Stored values per ploidy, worked out once for each ploidy that occurs (only those may
  // have entry counts beyond 32 bits refused, as the decoder does).
  std::uint64_t stored[64];
  bool known[64] = {};
  // Values are summed until they pass anything a 32-bit size can hold, then the answer is
  // simply "too much".
  const std::uint64_t too_many = std::uint64_t(1) << 40;
  std::uint64_t values = 0;
  // Every sample of one ploidy, as in nearly every file: one product instead of a sum. The
  // test is one pass without an early exit, so that it runs in vectors.
  unsigned other = 0;
  // Masking with 0x3F keeps only the ploidy and ignores the missing bit. The OR of all the
  // differences is zero only when every sample has the first sample's ploidy.
  for (uint32_t i = 0; i < n; ++i) other |= (begin[i] ^ begin[0]) & 0x3Fu;
  if (n > 0 && other == 0) {
    const uint32_t p = begin[0] & 0x3Fu;
    const std::uint64_t each = phased ? static_cast<std::uint64_t>(p) * (k - 1u)
                                      : static_cast<std::uint64_t>(bgen::impl::entry_count(p, k, phased)) - 1u;
    // The ceiling division finds the smallest n at which n × each reaches too_many without forming
    // the product. With each = 2, any n of 2^39 or more gives too_many.
    values = each == 0 ? 0 : n >= (too_many + each - 1) / each ? too_many : n * each;
  } else {
    for (uint32_t i = 0; i < n && values < too_many; ++i) {
      const uint32_t p = begin[i] & 0x3Fu;
      if (!known[p]) {
        stored[p] = phased ? static_cast<std::uint64_t>(p) * (k - 1u)
                           : static_cast<std::uint64_t>(bgen::impl::entry_count(p, k, phased)) - 1u;
        known[p] = true;
      }
      values += stored[p];
    }
  }
  // A block with no stored values may carry any bit width; otherwise the width must be between 1
  // and 32.
  if (values > 0 && (bits == 0 || bits > 32)) bgen::impl::refuse_bits(bits);
  // No 32-bit claimed size can equal this value, so callers refuse the block.
  if (values >= too_many) return std::numeric_limits<std::uint64_t>::max();
  // Bits are rounded up to whole bytes: 3 values at 10 bits make 30 bits, which take 4 bytes.
  return head + (values * bits + 7u) / 8u;
}

// The low bits become the value divided by 2^bits − 1, so all ones reads as 1.0; at 8 bits, 255
// gives 1.0 and 128 gives about 0.502. bits of 0 or less consumes nothing and gives 0.
double parse_bit_representation(std::uint64_t* data, int* size, int bits) {
  if (bits <= 0) return 0.0;
  const std::uint64_t mask = (std::uint64_t(1) << bits) - 1u;
  const std::uint64_t x = *data & mask;
  *data >>= bits;
  *size -= bits;
  return static_cast<double>(x) / static_cast<double>(mask);
}
}  // namespace impl
}  // namespace v12

}  // namespace bgen
}  // namespace genfile
