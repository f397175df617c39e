#include "scan/bgenpass.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/globals.h"
#include "genfile/BgenParser.h"
#include "scan/scan.h"

namespace {

// Both passes end the run the same way on whatever leaves the reader.
[[noreturn]] void readerFailed(std::exception const& e, std::string const& name) {
  if (dynamic_cast<std::invalid_argument const*>(&e) != nullptr) {
    printf("Error when opening bgen file %s\n", name.c_str());
  } else {
    fflush(stdout);
    fprintf(stderr, "Error parsing bgen file.\n");
  }
  exit(1);
}

std::string fileName() { return Genoname.toLocal8Bit().toStdString(); }

std::string variantName(const std::string& rsid, const std::string& chromosome,
                        genfile::bgen::uint32_t position) {
  return std::string(rsid.c_str()) + " (chromosome " + chromosome.c_str() + ", position " +
         std::to_string(position) + ")";
}

[[noreturn]] void refuseVariant(const std::string& name, const std::string& why) {
  printf("Variant %s in bgen file: %s\n", name.c_str(), why.c_str());
  exit(1);
}

// Copies text up to its first zero byte into a record field of `size` bytes; refuses texts
// that do not fit rather than cutting them.
void copyField(char* dest, size_t size, const std::string& text, const char* what,
               const std::string& variant) {
  const size_t length = strlen(text.c_str());
  if (length >= size) {
    refuseVariant(variant, std::string(what) + " longer than " + std::to_string(size - 1) +
                               " characters");
  }
  memcpy(dest, text.c_str(), length + 1);
}

}  // namespace

void bgenFirstPass() {
  const std::string name = fileName();
  try {
    std::size_t samples;
    {
      BgenParser parser(name);
      std::string chromosome, rsid;
      genfile::bgen::uint32_t position = 0;
      std::vector<std::string> alleles;
      std::vector<std::vector<double>> probs;
      // A variant the scan cannot use is refused by the main pass before its block is read;
      // here its block is not read either.
      if (parser.read_variant(&chromosome, &position, &rsid, &alleles) && alleles.size() == 2) {
        parser.read_probs(&probs);
        samples = probs.size();
      } else {
        samples = parser.number_of_samples();  // no variant: the header tells
      }
    }
    if (samples > static_cast<std::size_t>(INT_MAX / 3)) {
      printf("Too many samples in bgen file: %zu\n", samples);
      exit(1);
    }
    genolength = 3 * static_cast<int>(samples);
  } catch (std::exception const& e) {
    readerFailed(e, name);
  }
}

void bgenMainPass() {
  const std::string name = fileName();
  std::unique_ptr<BgenParser> parser;
  try {
    parser.reset(new BgenParser(name));
    parser->print_summary();
    std::string chromosome, rsid;
    genfile::bgen::uint32_t position = 0;
    std::vector<std::string> alleles;
    while (parser->read_variant(&chromosome, &position, &rsid, &alleles)) {
      const std::string variant = variantName(rsid, chromosome, position);
      if (alleles.size() != 2) {
        refuseVariant(variant, std::to_string(alleles.size()) + " allele(s); the scan needs two");
      }
      copyField(rsnumber, sizeof rsnumber, rsid, "identifier", variant);
      snprintf(rsposition, sizeof rsposition, "%u", static_cast<unsigned>(position));
      copyField(chrom, sizeof chrom, chromosome, "chromosome", variant);
      copyField(alleleA, sizeof alleleA, alleles[0], "first allele", variant);
      copyField(alleleB, sizeof alleleB, alleles[1], "second allele", variant);
      if (3 * static_cast<std::size_t>(parser->number_of_samples()) != static_cast<std::size_t>(genolength)) {
        throw genfile::bgen::BGenError();
      }
      const genfile::bgen::TripletProblem problem = parser->read_triplets(gdata);
      if (problem.kind == genfile::bgen::TripletProblem::Entries) {
        refuseVariant(variant, "sample " + std::to_string(problem.sample + 1) + " has " +
                                   std::to_string(problem.entries) +
                                   " values; the scan needs three (diploid, unphased, two "
                                   "alleles)");
      }
      if (problem.kind == genfile::bgen::TripletProblem::Negative) {
        printf("Unrecognizable data type in bgen file!\n");
        exit(1);
      }
      markerStatistics();
    }
    parser.reset();
  } catch (std::exception const& e) {
    parser.reset();
    readerFailed(e, name);
  }
}
