#include "scan/bgenpass.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/fail.h"
#include "app/files.h"
#include "app/globals.h"
#include "genfile/BgenParser.h"
#include "genfile/bgen_readahead.h"
#include "genfile/bgen_triplets.h"
#include "scan/scan.h"

namespace {

std::string fileName() { return Genoname.toLocal8Bit().toStdString(); }

// What the reader refused, in a few words.
std::string refusal(std::exception const& e) {
  if (auto* bgen = dynamic_cast<genfile::bgen::BGenError const*>(&e)) {
    return *bgen->reason() ? bgen->reason() : "the reader refused the data";
  }
  if (dynamic_cast<std::bad_alloc const*>(&e) != nullptr) return "not enough memory";
  return e.what();
}

// Both passes end the run the same way on whatever leaves the reader: the line callers know,
// then the file, the variant when one was being read (variant from 1; 0 for the header and
// sample block) and the reason.
[[noreturn]] void readerFailed(std::exception const& e, genfile::bgen::uint32_t variant,
                               genfile::bgen::uint32_t stated) {
  if (dynamic_cast<std::invalid_argument const*>(&e) != nullptr) failToOpen("genotype", Genoname, errno ? errno : EIO);
  std::string message = "Error parsing bgen file.\nBGEN file '" + fileName() + "'";
  if (variant > 0) message += ", variant " + std::to_string(variant) + " of " + std::to_string(stated);
  message += ": " + refusal(e) + "\n";
  failToStderr(message.c_str());
}

std::string variantName(const std::string& rsid, const std::string& chromosome,
                        genfile::bgen::uint32_t position) {
  return std::string(rsid.c_str()) + " (chromosome " + chromosome.c_str() + ", position " +
         std::to_string(position) + ")";
}

[[noreturn]] void refuseVariant(const std::string& name, const std::string& why) {
  failf("Variant %s in bgen file: %s\n", name.c_str(), why.c_str());
}

// The record keeps a text up to its first zero byte; assign reuses the capacity it has.
void copyField(std::string& dest, const std::string& text) { dest.assign(text.c_str()); }

// Why the scan cannot take a sample that is not diploid and unphased.
std::string sampleShapeProblem(const SampleShape& shape) {
  std::string why = "sample " + std::to_string(shape.sample + 1);
  if (shape.phased) why += " is phased";
  if (shape.ploidy != 2)
    why += std::string(shape.phased ? " and" : "") + " has ploidy " + std::to_string(shape.ploidy);
  return why + "; the scan needs unphased diploid genotypes";
}

}  // namespace

void bgenFirstPass() {
  const std::string name = fileName();
  std::size_t samples = 0;
  {
    std::unique_ptr<BgenParser> parser;
    try {
      parser.reset(new BgenParser(name));
    } catch (std::exception const& e) {
      readerFailed(e, 0, 0);
    }
    try {
      std::string chromosome, rsid;
      genfile::bgen::uint32_t position = 0;
      std::vector<std::string> alleles;
      parser->read_variant(&chromosome, &position, &rsid, &alleles);
    } catch (std::exception const& e) {
      readerFailed(e, 1, parser->number_of_variants());
    }
    // Every block repeats the header's count. No block is read before the phenotype file
    // has confirmed it: a header claiming millions of samples would otherwise cost memory
    // for each of them before the mismatch is found. The main pass reads every block.
    samples = parser->number_of_samples();
  }
  if (samples > static_cast<std::size_t>(INT_MAX / 3)) failf("Too many samples in bgen file: %zu\n", samples);
  genolength = 3 * static_cast<int>(samples);
}

void bgenMainPass() {
  const std::string name = fileName();
  std::unique_ptr<BgenParser> parser;
  // Reads and inflates ahead in the helper thread; ended before the parser it reads from.
  std::unique_ptr<genfile::BgenReadAhead> ahead;
  genfile::bgen::uint32_t variants = 0;  // analysed
  try {
    parser.reset(new BgenParser(name));
  } catch (std::exception const& e) {
    readerFailed(e, 0, 0);
  }
  try {
    parser->print_summary();
    const genfile::bgen::Context& context = parser->context();
    ahead.reset(new genfile::BgenReadAhead(parser.get()));
    while (const genfile::BgenReadAhead::Variant* v = ahead->next()) {
      const std::vector<std::string>& alleles = v->alleles;
      // Named only when refused: nothing is built per variant.
      auto refuse = [&](const std::string& why) { refuseVariant(variantName(v->rsid, v->chromosome, v->position), why); };
      if (alleles.size() != 2) {
        refuse(std::to_string(alleles.size()) + (alleles.size() == 1 ? " allele" : " alleles") +
               "; the scan needs two");
      }
      copyField(rsnumber, v->rsid);
      char number[16];
      snprintf(number, sizeof number, "%u", static_cast<unsigned>(v->position));
      rsposition.assign(number);
      copyField(chrom, v->chromosome);
      copyField(alleleA, alleles[0]);
      copyField(alleleB, alleles[1]);
      // The array holds the samples the first pass counted; a file that changed since must not
      // be decoded into it.
      if (3 * static_cast<std::size_t>(context.number_of_samples) != static_cast<std::size_t>(genolength)) {
        throw genfile::bgen::BGenError("the header's number of samples changed since the scan began");
      }
      const std::vector<genfile::byte_t>& block = ahead->block();
      const genfile::bgen::TripletProblem problem =
          genfile::bgen::decode_triplets(block.data(), block.data() + block.size(), context, gdata);
      ++variants;
      if (problem.other_shape) {
        refuse(sampleShapeProblem(
            SampleShape{true, static_cast<std::size_t>(problem.shape_sample), problem.ploidy, problem.phased}));
      }
      if (problem.kind == genfile::bgen::TripletProblem::Entries) {
        refuse("sample " + std::to_string(problem.sample + 1) + " has " + std::to_string(problem.entries) +
               " values; the scan needs three");
      }
      if (problem.kind == genfile::bgen::TripletProblem::Negative) {
        fail("Unrecognizable data type in bgen file!\n");
      }
      markerStatistics();
    }
    // Fewer variants than the header states: the file was cut short at a variant boundary.
    const genfile::bgen::uint32_t stated = parser->number_of_variants();
    ahead.reset();
    parser.reset();
    if (variants < stated) {
      failf("BGEN file '%s' ended after %u of %u variants\n", name.c_str(), static_cast<unsigned>(variants),
            static_cast<unsigned>(stated));
    }
  } catch (std::exception const& e) {
    const genfile::bgen::uint32_t stated = parser->number_of_variants();
    ahead.reset();
    parser.reset();
    readerFailed(e, variants + 1, stated);
  }
}
