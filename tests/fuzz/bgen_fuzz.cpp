// The BGEN reading class on arbitrary bytes: header, sample block, identifying data and the
// probability blocks of every layout, compressed or not. A malformed file may only end in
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
    // Every variant takes bytes of its own, so the loop ends with the file.
    while (parser.read_variant(&chromosome, &position, &rsid, &alleles)) {
      parser.read_probs(&probs);
      if (probs.size() != parser.number_of_samples()) abort();
    }
    if (parser.read_variant(&chromosome, &position, &rsid, &alleles)) abort();
  } catch (genfile::bgen::BGenError const&) {
  }
  return 0;
}
