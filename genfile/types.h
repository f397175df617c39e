// Types shared by the genotype file readers and writers.
#pragma once

#include <ostream>

namespace genfile {

typedef unsigned char byte_t;

// How a sample's entries are ordered: one per unordered genotype, or K per haplotype.
enum OrderType { eUnknownOrderType = 0, eGenotypeOrder = 1, eHaplotypeAlleleOrder = 2 };

// What a decoded value means. The decoders only deliver probabilities.
enum ValueType { eUnknownValueType = 0, eProbability = 1 };

// Marker for a missing value. All markers are equal.
struct MissingValue {
  bool operator==(MissingValue const&) const { return true; }
  bool operator<(MissingValue const&) const { return false; }
  bool operator<=(MissingValue const&) const { return true; }
};

std::ostream& operator<<(std::ostream& out, MissingValue const&);

}  // namespace genfile
