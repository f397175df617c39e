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
#include "genfile/bgen_triplets.h"
#include "scan/markerpass.h"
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
std::string readerFailure(std::exception const& e, genfile::bgen::uint32_t variant,
                          genfile::bgen::uint32_t stated) {
  std::string message = "Error parsing bgen file.\nBGEN file '" + fileName() + "'";
  if (variant > 0) message += ", variant " + std::to_string(variant) + " of " + std::to_string(stated);
  return message + ": " + refusal(e) + "\n";
}

[[noreturn]] void readerFailed(std::exception const& e, genfile::bgen::uint32_t variant,
                               genfile::bgen::uint32_t stated) {
  if (dynamic_cast<std::invalid_argument const*>(&e) != nullptr) failToOpen("genotype", Genoname, errno ? errno : EIO);
  failToStderr(readerFailure(e, variant, stated).c_str());
}

[[noreturn]] void readerFailed(std::exception_ptr e, genfile::bgen::uint32_t variant,
                               genfile::bgen::uint32_t stated) {
  try {
    std::rethrow_exception(e);
  } catch (std::exception const& error) {
    readerFailed(error, variant, stated);
  }
}

std::string variantName(const std::string& rsid, const std::string& chromosome,
                        genfile::bgen::uint32_t position) {
  return std::string(rsid.c_str()) + " (chromosome " + chromosome.c_str() + ", position " +
         std::to_string(position) + ")";
}

std::string variantRefusal(const std::string& name, const std::string& why) {
  return "Variant " + name + " in bgen file: " + why + "\n";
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

namespace {

// Consecutive variants as the main thread read them: identifying data and stored blocks. The
// last one's block may have failed to be read.
struct BgenJob : MarkerJob {
  // A variant's identifying data as read_variant gives them.
  struct Variant {
    std::string chromosome;
    std::string rsid;
    genfile::bgen::uint32_t position = 0;
    std::vector<std::string> alleles;
  };
  struct Entry {
    Variant variant;
    genfile::bgen::uint32_t alleles = 0;  // as the identifying data state them
    std::vector<genfile::byte_t> raw;
  };
  std::vector<Entry> entries;
  int count = 0;
  std::exception_ptr blockError;  // reading the last entry's block failed
  const genfile::bgen::Context* context = nullptr;
  genfile::bgen::uint32_t stated = 0;
};

// One variant on its worker: checked, inflated, decoded into gdata and analysed. False when
// it is refused (the job says why).
bool workVariant(BgenJob& job, int k, std::vector<genfile::byte_t>& plain) {
  const BgenJob::Entry& e = job.entries[static_cast<size_t>(k)];
  const BgenJob::Variant* v = &e.variant;
  const std::vector<std::string>& alleles = v->alleles;
  // Named only when refused: nothing is built per variant.
  auto refuse = [&](const std::string& why) {
    job.fail(variantRefusal(variantName(v->rsid, v->chromosome, v->position), why));
    return false;
  };
  if (alleles.size() != 2) {
    return refuse(std::to_string(alleles.size()) + (alleles.size() == 1 ? " allele" : " alleles") +
                  "; the scan needs two");
  }
  copyField(rsnumber, v->rsid);
  char number[16];
  snprintf(number, sizeof number, "%u", static_cast<unsigned>(v->position));
  rsposition.assign(number);
  copyField(chrom, v->chromosome);
  copyField(alleleA, alleles[0]);
  copyField(alleleB, alleles[1]);
  const genfile::bgen::Context& context = *job.context;
  // The array holds the samples the first pass counted; a file that changed since must not
  // be decoded into it.
  if (3 * static_cast<std::size_t>(context.number_of_samples) != static_cast<std::size_t>(genolength)) {
    throw genfile::bgen::BGenError("the header's number of samples changed since the scan began");
  }
  if (k == job.count - 1 && job.blockError) std::rethrow_exception(job.blockError);
  BgenParser::inflate_block(context, e.raw, e.alleles, &plain);
  const genfile::bgen::TripletProblem problem =
      genfile::bgen::decode_triplets(plain.data(), plain.data() + plain.size(), context, gdata);
  if (problem.other_shape) {
    return refuse(sampleShapeProblem(
        SampleShape{true, static_cast<std::size_t>(problem.shape_sample), problem.ploidy, problem.phased}));
  }
  if (problem.kind == genfile::bgen::TripletProblem::Entries) {
    return refuse("sample " + std::to_string(problem.sample + 1) + " has " + std::to_string(problem.entries) +
                  " values; the scan needs three");
  }
  if (problem.kind == genfile::bgen::TripletProblem::Negative) {
    job.fail("Unrecognizable data type in bgen file!\n");
    return false;
  }
  markerStatistics();
  return true;
}

void workBgenJob(BgenJob& job) {
  thread_local std::vector<genfile::byte_t> plain;  // the inflated block, reused
  progress = job.firstMarker - 1;
  for (int k = 0; k < job.count; ++k) {
    try {
      if (!workVariant(job, k, plain)) return;
    } catch (std::exception const& e) {
      job.fail(readerFailure(e, static_cast<genfile::bgen::uint32_t>(job.firstMarker + k), job.stated), true);
      return;
    }
  }
}

}  // namespace

void bgenMainPass() {
  const std::string name = fileName();
  std::unique_ptr<BgenParser> parser;
  genfile::bgen::uint32_t variants = 0;  // read
  try {
    parser.reset(new BgenParser(name));
  } catch (std::exception const& e) {
    readerFailed(e, 0, 0);
  }
  try {
    parser->print_summary();
  } catch (std::exception const& e) {
    readerFailed(e, 1, parser->number_of_variants());
  }
  const genfile::bgen::uint32_t stated = parser->number_of_variants();
  if (!statsonly) prepareAnalysis();
  std::exception_ptr readError;  // reading a variant's identifying data failed
  {
    const int threads = markerWorkers();
    const int perJob = markersPerJob(phenolength);
    // The main thread reads the file in order; the workers inflate, decode and analyse.
    MarkerPass<BgenJob> pass(jobSlots(threads, phenolength, phenorows), threads, workBgenJob);
    bool more = true;
    while (more) {
      BgenJob& job = pass.next();
      job.firstMarker = static_cast<int>(variants) + 1;
      job.context = &parser->context();
      job.stated = stated;
      job.count = 0;
      job.blockError = nullptr;
      if (job.entries.size() < static_cast<size_t>(perJob)) job.entries.resize(static_cast<size_t>(perJob));
      while (more && job.count < perJob) {
        BgenJob::Entry& e = job.entries[static_cast<size_t>(job.count)];
        BgenJob::Variant& v = e.variant;
        try {
          if (!parser->read_variant(&v.chromosome, &v.position, &v.rsid, &v.alleles)) {
            more = false;
            break;
          }
        } catch (...) {
          readError = std::current_exception();
          more = false;
          break;
        }
        e.alleles = parser->number_of_alleles();
        ++job.count;
        ++variants;
        try {
          parser->read_raw_block(&e.raw);
        } catch (...) {
          job.blockError = std::current_exception();
          more = false;
        }
      }
      if (job.count > 0) pass.handOver();
    }
    pass.finish();
  }
  if (readError) readerFailed(readError, variants + 1, stated);
  parser.reset();
  // Fewer variants than the header states: the file was cut short at a variant boundary.
  if (variants < stated) {
    failf("BGEN file '%s' ended after %u of %u variants\n", name.c_str(), static_cast<unsigned>(variants),
          static_cast<unsigned>(stated));
  }
}
