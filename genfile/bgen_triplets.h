// Decoding a BGEN probability block straight into three floats per sample (P(AA), P(AB),
// P(BB)), for the scan: the values the reading class hands over, without a list per sample.
#pragma once

#include <cstdint>

#include "genfile/bgen.h"

namespace genfile {
namespace bgen {

// What the scan cannot use, by sample from 0 in file order: the first sample that is not
// diploid and unphased (other_shape), and the first that has not three values (kind Entries,
// with their number) or has a value below -1e-12 (Negative).
struct TripletProblem {
  bool other_shape = false;
  std::uint64_t shape_sample = 0;
  std::uint32_t ploidy = 2;
  bool phased = false;

  enum Kind { None, Entries, Negative };
  Kind kind = None;
  std::uint64_t sample = 0;
  std::uint32_t entries = 0;
};

// Decodes the uncompressed block [begin, end) of a layout 1 or 2 file into out[3 i + k] for
// every sample i, as floats; a value less than 1e-12 below zero (a derived last probability)
// becomes 0 and a missing sample gives three zeros. Throws BGenError wherever the reading
// class's decoders do, whatever the problem returned; out is incomplete when there is one.
TripletProblem decode_triplets(byte_t const* begin, byte_t const* end, Context const& context,
                               float* out);

}  // namespace bgen
}  // namespace genfile
