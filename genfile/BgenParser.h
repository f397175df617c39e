// The reading class through which the scan reads a BGEN file, variant by variant.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "genfile/bgen.h"
#include "genfile/bgen_triplets.h"
#include "genfile/types.h"

// The first sample of a variant that is not diploid and unphased, as the decoder gave it.
struct SampleShape {
  bool found = false;
  std::size_t sample = 0;  // from 0
  genfile::bgen::uint32_t ploidy = 2;
  bool phased = false;
};

// Receives decoded values and keeps one list per sample in the caller's vector; notes the
// first sample that is not diploid and unphased in *shape when given. A test reference, as
// read_probs is: the scan decodes with genfile::bgen::decode_triplets.
struct ProbSetter {
  typedef std::vector<std::vector<double>> Data;
  explicit ProbSetter(Data* result, SampleShape* shape = nullptr);
  void start_variant(std::size_t number_of_samples);
  void set_min_max_ploidy(genfile::bgen::uint32_t min_ploidy, genfile::bgen::uint32_t max_ploidy,
                          genfile::bgen::uint32_t min_entries,
                          genfile::bgen::uint32_t max_entries);
  void select_sample(std::size_t i);
  void set_number_of_entries(std::size_t ploidy, std::size_t number_of_entries,
                             genfile::OrderType order_type, genfile::ValueType value_type);
  void store_value(double value);
  void store_value(genfile::MissingValue value);

 private:
  Data* m_target;
  SampleShape* m_shape;
  std::size_t m_current_sample;
  std::size_t m_next_entry;
};

// Construct, optionally print_summary(), then read_variant() and read_probs() in strict
// alternation, starting with read_variant(). Once read_variant() has returned false it keeps
// returning false. A call out of order throws std::logic_error.
class BgenParser {
 public:
  // Throws std::invalid_argument (the file name) when the file cannot be opened, and
  // genfile::bgen::BGenError when its header or sample block is malformed.
  explicit BgenParser(std::string const& filename);
  BgenParser(BgenParser const&) = delete;
  BgenParser& operator=(BgenParser const&) = delete;

  // One line on standard error: layout, compression, samples and the header's variant count.
  void print_summary() const;

  // The header's number of samples.
  genfile::bgen::uint32_t number_of_samples() const { return m_header.number_of_samples; }
  // The header's number of variants.
  genfile::bgen::uint32_t number_of_variants() const { return m_header.number_of_variants; }
  // The header as read, against which blocks are decoded. Fixed once constructed.
  genfile::bgen::Context const& context() const { return m_header; }

  // False at the end of the data, with the arguments unchanged.
  bool read_variant(std::string* chromosome, genfile::bgen::uint32_t* position,
                    std::string* rsid, std::vector<std::string>* alleles);

  // Test references: the scan reads blocks with read_raw_block and decodes them with
  // genfile::bgen::decode_triplets; the tests and the fuzz target check that against these.
  // One list of values per sample, in sample order, through ProbSetter; rebuilt on every call.
  void read_probs(std::vector<std::vector<double>>* probs);
  // In place of read_probs: the values as three floats per sample into out (3 x samples),
  // as genfile::bgen::decode_triplets gives them. Allocates nothing once the block buffers
  // have grown to the largest block.
  genfile::bgen::TripletProblem read_triplets(float* out);

  // In place of read_probs: the variant's probability block, read and inflated into *plain
  // (whose capacity is reused), for genfile::bgen::decode_triplets against context(). Checks
  // and throws as read_triplets does before it decodes.
  void read_block(std::vector<genfile::byte_t>* plain);

  // In place of read_probs: the variant's probability block as stored into *raw (whose
  // capacity is reused), to be inflated by inflate_block, on any thread, against context().
  void read_raw_block(std::vector<genfile::byte_t>* raw);
  // The alleles of the variant read last, as its identifying data state them.
  genfile::bgen::uint32_t number_of_alleles() const { return m_number_of_alleles; }
  // What read_block gives, from the stored block of a variant with number_of_alleles alleles.
  // Throws as read_block does.
  static void inflate_block(genfile::bgen::Context const& context, std::vector<genfile::byte_t> const& raw,
                            genfile::bgen::uint32_t number_of_alleles, std::vector<genfile::byte_t>* plain);

 private:
  enum State { e_Unopened = 0, e_HeaderPending = 1, e_ReadyForVariant = 2, e_ReadyForProbs = 3 };

  // Reads the current variant's block and inflates it into *plain; leaves the state alone.
  void inflate_block(std::vector<genfile::byte_t>* plain);

  std::string const m_path;
  std::unique_ptr<char[]> m_stream_buffer;  // the stream's, for fewer and larger reads
  std::unique_ptr<std::istream> m_input;
  genfile::bgen::Context m_header;
  genfile::bgen::uint32_t m_data_offset;
  State m_state;
  bool m_samples_named;
  genfile::bgen::uint32_t m_number_of_alleles;  // of the current variant
  std::vector<genfile::byte_t> m_raw_block;
  std::vector<genfile::byte_t> m_plain_block;
};
