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
      parser.read_variant(&chromosome, &position, &rsid, &alleles);
      // Every block repeats the header's count. No block is read before the phenotype file
      // has confirmed it: a header claiming millions of samples would otherwise cost memory
      // for each of them before the mismatch is found. The main pass reads every block.
      samples = parser.number_of_samples();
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
    std::vector<std::vector<double>> probs;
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
      parser->read_probs(&probs);
      if (3 * probs.size() != static_cast<std::size_t>(genolength)) {
        throw genfile::bgen::BGenError();
      }
      for (std::size_t i = 0; i < probs.size(); ++i) {
        const std::vector<double>& sample = probs[i];
        if (sample.size() != 3) {
          refuseVariant(variant, "sample " + std::to_string(i + 1) + " has " +
                                     std::to_string(sample.size()) +
                                     " values; the scan needs three (diploid, unphased, two "
                                     "alleles)");
        }
        for (int k = 0; k < 3; ++k) {
          double value = sample[k];
          if (value < 0.0) {
            // A derived last probability can come out a rounding error below zero.
            if (value < -1e-12) {
              printf("Unrecognizable data type in bgen file!\n");
              exit(1);
            }
            value = 0.0;
          }
          gdata[3 * i + k] = static_cast<float>(value);
        }
      }
      markerStatistics();
    }
    parser.reset();
  } catch (std::exception const& e) {
    parser.reset();
    readerFailed(e, name);
  }
}
