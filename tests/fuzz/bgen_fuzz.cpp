// The BGEN reading class on arbitrary bytes: header, sample block, identifying data and the
// probability blocks of every layout, compressed or not, decoded into lists and (every other
// variant) straight into the scan's floats. A malformed file may only end in
// BGenError; anything else (another exception, a crash, a sanitizer report, a runaway
// allocation) is a finding.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "genfile/BgenParser.h"
#include "genfile/bgen.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzsupport::scratchPath("input.bgen");
  fuzzsupport::writeFile(path, data, size);
  try {
    BgenParser parser(path);
    std::string chromosome, rsid;
    genfile::bgen::uint32_t position = 0;
    std::vector<std::string> alleles;
    std::vector<std::vector<double>> probs;
    // A block holds at least a byte per sample: more samples than bytes cannot be decoded.
    std::vector<float> triplets;
    if (parser.number_of_samples() <= size) triplets.resize(3 * static_cast<size_t>(parser.number_of_samples()));
    // Every variant takes bytes of its own, so the loop ends with the file.
    for (size_t k = 0; parser.read_variant(&chromosome, &position, &rsid, &alleles); ++k) {
      if (k % 2 == 1 && !triplets.empty()) {
        parser.read_triplets(triplets.data());
      } else {
        parser.read_probs(&probs);
        if (probs.size() != parser.number_of_samples()) abort();
      }
    }
    if (parser.read_variant(&chromosome, &position, &rsid, &alleles)) abort();
  } catch (genfile::bgen::BGenError const&) {
  }
  return 0;
}
