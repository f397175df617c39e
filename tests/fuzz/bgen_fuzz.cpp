// The BGEN reading class on arbitrary bytes: header, sample block, identifying data and the
// probability blocks of every layout, compressed or not, decoded into lists and (every other
// variant) straight into the scan's floats; then the same file read ahead on the read-ahead thread (app/workers.h), whose
// variants, blocks and failure must be the reading class's own. A malformed file may only end
// in BGenError, and one that says what is wrong; anything else (another exception, a
// BGenError without a reason, a crash, a sanitizer report, a runaway allocation, a
// difference) is a finding.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/workers.h"
#include "genfile/BgenParser.h"
#include "genfile/bgen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// What one variant gave: its name and inflated block, or that reading it failed (where and why).
struct Step {
  std::string rsid;
  std::vector<genfile::byte_t> block;
  int failed = 0;  // 1 in the identifying data, 2 in the block
  std::string reason;
  bool operator==(const Step& o) const {
    return rsid == o.rsid && block == o.block && failed == o.failed && reason == o.reason;
  }
};

// The reason of a refusal; one without is a finding.
std::string reasonOf(genfile::bgen::BGenError const& e) {
  if (*e.reason() == '\0') abort();
  return e.reason();
}

std::vector<Step> plainSteps(const std::string& path) {
  std::vector<Step> steps;
  BgenParser parser(path);
  for (;;) {
    Step step;
    std::string chromosome;
    genfile::bgen::uint32_t position = 0;
    std::vector<std::string> alleles;
    try {
      if (!parser.read_variant(&chromosome, &position, &step.rsid, &alleles)) break;
    } catch (genfile::bgen::BGenError const& e) {
      step.reason = reasonOf(e);
      step.failed = 1;
      step.rsid.clear();  // what a failed read left there is no variant's
      steps.push_back(step);
      break;
    }
    try {
      parser.read_block(&step.block);
    } catch (genfile::bgen::BGenError const& e) {
      step.reason = reasonOf(e);
      step.failed = 2;
      step.block.clear();
      steps.push_back(step);
      break;
    }
    steps.push_back(step);
  }
  return steps;
}

// A failure in the identifying data is thrown on the thread and comes back from next(); one
// in the block is kept with its variant.
std::vector<Step> aheadSteps(const std::string& path, size_t depth) {
  struct Piece {
    Step step;
    bool end = false;
  };
  std::vector<Step> steps;
  BgenParser parser(path);
  ReadAhead<Piece> ahead(static_cast<int>(depth), [&parser](Piece& p) {
    std::string chromosome;
    genfile::bgen::uint32_t position = 0;
    std::vector<std::string> alleles;
    p.step = Step();
    p.end = !parser.read_variant(&chromosome, &position, &p.step.rsid, &alleles);
    if (p.end) return true;
    try {
      parser.read_block(&p.step.block);
    } catch (genfile::bgen::BGenError const& e) {
      p.step.reason = reasonOf(e);
      p.step.failed = 2;
      p.step.block.clear();
      return true;
    }
    return false;
  });
  for (;;) {
    const Piece* p = nullptr;
    try {
      p = ahead.next();
    } catch (genfile::bgen::BGenError const& e) {
      Step step;
      step.reason = reasonOf(e);
      step.failed = 1;
      steps.push_back(step);
      break;
    }
    if (!p || p->end) break;
    steps.push_back(p->step);
    if (p->step.failed) break;
  }
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzsupport::scratchPath("input.bgen");
  fuzzsupport::writeFile(path, data, size);
  try {
    // Files the reading class opens: the read-ahead must give what it gives.
    const std::vector<Step> plain = plainSteps(path);
    if (aheadSteps(path, 1 + size % 4) != plain) abort();
  } catch (genfile::bgen::BGenError const& e) {
    reasonOf(e);
  }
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
  } catch (genfile::bgen::BGenError const& e) {
    reasonOf(e);
  }
  return 0;
}
