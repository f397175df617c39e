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

// Receives decoded values and keeps one list per sample in the caller's vector.
struct ProbSetter {
  typedef std::vector<std::vector<double>> Data;
  explicit ProbSetter(Data* result);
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

  // False at the end of the data, with the arguments unchanged.
  bool read_variant(std::string* chromosome, genfile::bgen::uint32_t* position,
                    std::string* rsid, std::vector<std::string>* alleles);

  // One list of values per sample, in sample order; rebuilt on every call.
  void read_probs(std::vector<std::vector<double>>* probs);

  // In place of read_probs: the values as three floats per sample into out (3 x samples),
  // as genfile::bgen::decode_triplets gives them. Allocates nothing once the block buffers
  // have grown to the largest block.
  genfile::bgen::TripletProblem read_triplets(float* out);

 private:
  enum State { e_Unopened = 0, e_HeaderPending = 1, e_ReadyForVariant = 2, e_ReadyForProbs = 3 };

  std::string const m_path;
  std::unique_ptr<std::istream> m_input;
  genfile::bgen::Context m_header;
  genfile::bgen::uint32_t m_data_offset;
  State m_state;
  bool m_samples_named;
  genfile::bgen::uint32_t m_number_of_alleles;  // of the current variant
  std::vector<std::string> m_sample_names;
  std::vector<genfile::byte_t> m_raw_block;
  std::vector<genfile::byte_t> m_plain_block;
};
