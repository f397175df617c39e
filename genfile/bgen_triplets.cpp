#include "genfile/bgen_triplets.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace genfile {
namespace bgen {

namespace {

// Takes what the general decoders hand over and keeps it as the scan's floats.
struct TripletSetter {
  explicit TripletSetter(float* out) : out(out) {}
  void start_variant(std::size_t) {}
  void set_min_max_ploidy(uint32_t, uint32_t, uint32_t, uint32_t) {}
  void select_sample(std::size_t i) { sample = i; }
  void set_number_of_entries(std::size_t ploidy, std::size_t number_of_entries, OrderType order,
                             ValueType) {
    const bool phased = order == eHaplotypeAlleleOrder;
    if ((ploidy != 2 || phased) && !problem.other_shape) {
      problem.other_shape = true;
      problem.shape_sample = sample;
      problem.ploidy = static_cast<std::uint32_t>(ploidy);
      problem.phased = phased;
    }
    entries = number_of_entries;
    next = 0;
    if (entries != 3 && problem.kind == TripletProblem::None) {
      problem.kind = TripletProblem::Entries;
      problem.sample = sample;
      problem.entries = static_cast<std::uint32_t>(entries);
    }
  }
  void store_value(double value) {
    const std::size_t k = next++;
    if (entries != 3) return;
    if (value < 0.0) {
      // A derived last probability can come out a rounding error below zero.
      if (value < -1e-12 && problem.kind == TripletProblem::None) {
        problem.kind = TripletProblem::Negative;
        problem.sample = sample;
      }
      value = 0.0;
    }
    out[3 * sample + k] = static_cast<float>(value);
  }
  void store_value(MissingValue) { store_value(0.0); }

  float* out;
  std::size_t sample = 0, entries = 0, next = 0;
  TripletProblem problem;
};

// The samples of a diploid block, with next() giving the stored values in order; the first
// is sample `first` of the block (for the message of a sum above one).
template <typename Next>
TripletProblem diploid_samples(byte_t const* ploidy, uint32_t samples, float* out, Next next,
                               uint32_t first = 0) {
  TripletProblem problem;
  // Hot loop: one pass over the samples, nothing allocated.
  for (uint32_t i = 0; i < samples; ++i) {
    const double p0 = next();
    const double p1 = next();
    float* const o = out + 3 * static_cast<std::size_t>(i);
    if (ploidy[i] & 0x80) {
      o[0] = o[1] = o[2] = 0.0f;
      continue;
    }
    double sum = 0.0;
    sum += p0;
    sum += p1;
    if (sum > 1.00000001) impl::refuse_sum(static_cast<std::uint64_t>(first) + i);
    double p2 = 1.0 - sum;
    if (p2 < 0.0) {
      if (p2 < -1e-12 && problem.kind == TripletProblem::None) {
        problem.kind = TripletProblem::Negative;
        problem.sample = i;
      }
      p2 = 0.0;
    }
    o[0] = static_cast<float>(p0);
    o[1] = static_cast<float>(p1);
    o[2] = static_cast<float>(p2);
  }
  return problem;
}

// The float's bits with mask: itself, or +0.0.
inline float masked_float(float value, std::uint32_t mask) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits &= mask;
  std::memcpy(&value, &bits, sizeof bits);
  return value;
}

// Eight bits: what diploid_samples gives for a pair of stored bytes b0, b1 depends on b0 and b1
// through the float of each and, for the third value, on b0 + b1 alone; a sum above one (and
// a remainder below -1e-12) comes exactly with b0 + b1 above 255. Both are checked for every
// pair when the tables are made, so a lookup gives the arithmetic's result bit for bit; should
// a check fail, the general loop runs.
struct Tables8 {
  float value[256];  // float of b / 255
  float third[511] = {};  // by b0 + b1; above 255 only ever masked to zero
  bool exact = true;
  Tables8() {
    double quotient[256];  // as decode_diploid's table for 8 bits
    for (int b = 0; b < 256; ++b) quotient[b] = static_cast<double>(b) / 255.0;
    for (int b = 0; b < 256; ++b) value[b] = static_cast<float>(quotient[b]);
    for (int b0 = 0; b0 < 256; ++b0) {
      for (int b1 = 0; b1 < 256; ++b1) {
        double sum = 0.0;
        sum += quotient[b0];
        sum += quotient[b1];
        const double p2 = 1.0 - sum;
        const bool odd = sum > 1.00000001 || p2 < -1e-12;
        const float v = static_cast<float>(p2 < 0.0 ? 0.0 : p2);
        if (b0 == 0) third[b1] = v;
        if (odd != (b0 + b1 > 255) || (!odd && std::memcmp(&v, &third[b0 + b1], sizeof v) != 0)) exact = false;
      }
    }
  }
};

// Made once for the process (the first caller makes it; the others wait) and only read.
const Tables8& tables8() {
  static const Tables8 tables;
  return tables;
}

// One sample the tables leave (a sum above one), the general way.
void odd_sample8(byte_t const* ploidy, byte_t const* data, std::uint32_t i, double const* quotient, float* o,
                 TripletProblem* problem) {
  const byte_t* next = data + 2 * static_cast<std::size_t>(i);
  const TripletProblem one = diploid_samples(ploidy + i, 1, o, [&]() { return quotient[*next++]; }, i);
  if (one.kind == TripletProblem::Negative && problem->kind == TripletProblem::None) {
    problem->kind = TripletProblem::Negative;
    problem->sample = i;
  }
}

TripletProblem diploid_samples8(byte_t const* ploidy, byte_t const* data, uint32_t samples,
                                double const* quotient, float* out) {
  const Tables8& t = tables8();
  if (!t.exact) {
    return diploid_samples(ploidy, samples, out, [&]() { return quotient[*data++]; });
  }
  TripletProblem problem;
  // Hot loop: three lookups in tables of the first-level cache, no branch but for the rare
  // sample with a sum above one. A missing sample gives three zeros through a mask: where
  // many samples are missing, at random, a branch would be mispredicted at every other one.
  for (uint32_t i = 0; i < samples; ++i) {
    const unsigned b0 = data[2 * static_cast<std::size_t>(i)], b1 = data[2 * static_cast<std::size_t>(i) + 1];
    float* const o = out + 3 * static_cast<std::size_t>(i);
    const std::uint32_t keep = (ploidy[i] >> 7) - 1u;  // all bits set unless missing
    if (b0 + b1 > 255 && keep != 0) {
      odd_sample8(ploidy, data, i, quotient, o, &problem);
      continue;
    }
    o[0] = masked_float(t.value[b0], keep);
    o[1] = masked_float(t.value[b1], keep);
    o[2] = masked_float(t.third[b0 + b1], keep);
  }
  return problem;
}

// Layout 2 with two alleles, unphased, every sample diploid, 1 to 32 bits and all the bits
// there: two stored values per sample. Gives what the general decoder gives.
TripletProblem decode_diploid(byte_t const* ploidy, byte_t const* data, uint32_t samples,
                              int bits, float* out) {
  const std::uint64_t mask = (std::uint64_t(1) << bits) - 1u;
  const double top = static_cast<double>(mask);
  // Up to 16 bits the quotients x / top come from a table made once for the file's depth:
  // the same divisions, not one per value.
  thread_local std::vector<double> quotients;
  thread_local int quotient_bits = 0;
  if (bits <= 16 && quotient_bits != bits) {
    quotients.resize(static_cast<std::size_t>(mask) + 1);
    for (std::uint64_t x = 0; x <= mask; ++x) quotients[x] = static_cast<double>(x) / top;
    quotient_bits = bits;
  }
  const double* const table = quotients.data();
  // Whole bytes for the common depths; any other takes the bits as they come.
  if (bits == 8) return diploid_samples8(ploidy, data, samples, table, out);
  if (bits == 16) {
    return diploid_samples(ploidy, samples, out, [&]() {
      const unsigned x = data[0] | (static_cast<unsigned>(data[1]) << 8);
      data += 2;
      return table[x];
    });
  }
  std::uint64_t pending = 0;
  int size = 0;
  return diploid_samples(ploidy, samples, out, [&]() {
    while (size < bits) {
      pending |= static_cast<std::uint64_t>(*data++) << size;
      size += 8;
    }
    const std::uint64_t x = pending & mask;
    pending >>= bits;
    size -= bits;
    return bits <= 16 ? table[x] : static_cast<double>(x) / top;
  });
}

// A layout 2 block with two alleles, every sample diploid and unphased, 1 to 32 bits and all
// the bits there: its ploidy bytes, values and depth.
bool diploid_block(byte_t const* begin, byte_t const* end, Context const& context, byte_t const** ploidy,
                   byte_t const** data, int* bits) {
  if (layout_of(context.flags) != 2 || end < begin || end - begin < 8) return false;
  const uint32_t samples = context.number_of_samples;
  uint32_t stated_samples;
  uint16_t alleles;
  byte_t const* p = read_little_endian_integer(begin, end, &stated_samples);
  p = read_little_endian_integer(p, end, &alleles);
  const std::uint8_t min_ploidy = p[0], max_ploidy = p[1];
  p += 2;
  if (!(stated_samples == samples && alleles == 2 && min_ploidy == 2 && max_ploidy == 2 &&
        static_cast<std::uint64_t>(end - p) >= static_cast<std::uint64_t>(samples) + 2)) {
    return false;
  }
  const bool phased = (p[samples] & 1) != 0;
  *bits = p[samples + 1];
  *ploidy = p;
  *data = p + samples + 2;
  if (phased || *bits < 1 || *bits > 32 ||
      static_cast<std::uint64_t>(end - *data) * 8u < 2u * static_cast<std::uint64_t>(*bits) * samples) {
    return false;
  }
  // One pass without an early exit, so that it runs in vectors.
  unsigned other = 0;
  for (uint32_t i = 0; i < samples; ++i) other |= (p[i] & 0x3Fu) ^ 2u;
  return other == 0;
}

}  // namespace

TripletProblem decode_triplets(byte_t const* begin, byte_t const* end, Context const& context,
                               float* out) {
  byte_t const* ploidy = nullptr;
  byte_t const* data = nullptr;
  int bits = 0;
  if (diploid_block(begin, end, context, &ploidy, &data, &bits)) {
    return decode_diploid(ploidy, data, context.number_of_samples, bits, out);
  }
  TripletSetter setter(out);
  if (layout_of(context.flags) >= 2) {  // as the reading class chooses
    v12::parse_probability_data(begin, end, context, setter);
  } else {
    v11::parse_probability_data(begin, end, context, setter);
  }
  return setter.problem;
}

}  // namespace bgen
}  // namespace genfile
