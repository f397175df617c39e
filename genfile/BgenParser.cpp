/*
 * Reads a BGEN file one variant at a time. The constructor opens the file through a 64 KiB buffer,
 * reads the offset word, the header and any sample identifier block, then seeks to the first
 * variant, four bytes past the stored offset because that offset counts from the end of the offset
 * word itself. After that, read_variant reads a variant's identifying data, and exactly one of
 * read_probs, read_triplets, read_block or read_raw_block consumes its probability block. m_state
 * enforces that alternation, and the allele count that read_variant records is used to check the
 * block. Allocation failures inside library calls become BGenError with a message naming what was
 * being read.
 */
#include "genfile/BgenParser.h"

#include <cstdio>
#include <fstream>
#include <new>
#include <stdexcept>

#include "app/fail.h"

namespace bg = genfile::bgen;

ProbSetter::ProbSetter(Data* result, SampleShape* shape)
    : m_target(result), m_shape(shape), m_current_sample(0), m_next_entry(0) {}

// Resets the shape so each variant reports its own first unusual sample, and leaves every
// per-sample list empty, with one list per sample.
void ProbSetter::start_variant(std::size_t number_of_samples) {
  if (m_shape) *m_shape = SampleShape();
  m_target->clear();
  m_target->resize(number_of_samples);
}

// Only max_entries is used: reserving it in every list lets the later resize in
// set_number_of_entries stay within capacity.
void ProbSetter::set_min_max_ploidy(bg::uint32_t, bg::uint32_t, bg::uint32_t,
                                    bg::uint32_t max_entries) {
  for (std::vector<double>& list : *m_target) list.reserve(max_entries);
}

void ProbSetter::select_sample(std::size_t i) { m_current_sample = i; }

// found stays set until start_variant, so only the first sample of a variant with ploidy other
// than 2 or with phased order is recorded. at() throws std::out_of_range if the selected sample
// lies beyond the count given to start_variant.
void ProbSetter::set_number_of_entries(std::size_t ploidy, std::size_t number_of_entries,
                                       genfile::OrderType order_type,
                                       genfile::ValueType value_type) {
  if (value_type != genfile::eProbability) {
    throw std::logic_error("ProbSetter: only probabilities are stored");
  }
  const bool phased = order_type == genfile::eHaplotypeAlleleOrder;
  if (m_shape && !m_shape->found && (ploidy != 2 || phased)) {
    *m_shape = SampleShape{true, m_current_sample, static_cast<genfile::bgen::uint32_t>(ploidy), phased};
  }
  m_target->at(m_current_sample).resize(number_of_entries);
  m_next_entry = 0;
}

// at() bounds the entry index by the count set in set_number_of_entries, so a decoder that stores
// more values than it announced throws.
void ProbSetter::store_value(double value) {
  m_target->at(m_current_sample).at(m_next_entry++) = value;
}

// A missing value is stored as 0.0, so a missing diploid sample reads as the triple 0, 0, 0.
void ProbSetter::store_value(genfile::MissingValue) {
  m_target->at(m_current_sample).at(m_next_entry++) = 0.0;
}

// ---------------------------------------------------------------------------------------------

BgenParser::BgenParser(std::string const& filename)
    : m_path(filename),
      m_header(),
      m_data_offset(0),
      m_state(e_Unopened),
      m_samples_named(false),
      m_number_of_alleles(0) {
  // 64 KB at a time rather than the stream's 8 KB: the variants are read in order
  // on one thread while the workers wait for them.
  constexpr std::size_t kStreamBuffer = std::size_t{64} << 10;
  // m_stream_buffer is declared before m_input, so the stream is destroyed before the buffer it
  // reads into. The buffer is installed before open and before any read.
  m_stream_buffer.reset(new char[kStreamBuffer]);
  std::unique_ptr<std::ifstream> stream(new std::ifstream());
  stream->rdbuf()->pubsetbuf(m_stream_buffer.get(), static_cast<std::streamsize>(kStreamBuffer));
  stream->open(m_path, std::ios::in | std::ios::binary);
  if (stream->fail()) throw std::invalid_argument(m_path);
  m_input = std::move(stream);
  m_state = e_HeaderPending;
  try {
    bg::read_offset(*m_input, &m_data_offset);
    bg::read_header_block(*m_input, &m_header);
    // The callback discards each identifier; only the block's own checks and its bytes being
    // consumed matter here.
    if (m_header.flags & bg::e_SampleIdentifiers) {
      // Read through and checked; the scan has no use for the identifiers themselves.
      bg::read_sample_identifier_block(*m_input, m_header, [](std::string const&) {});
      m_samples_named = true;
    }
  } catch (std::bad_alloc const&) {
    throw bg::BGenError("not enough memory for the header");
  }
  // In 64 bits: an offset near 4 GiB must not wrap to the start of the file.
  m_input->seekg(static_cast<std::streamoff>(m_data_offset) + 4);
  m_state = e_ReadyForVariant;
}

void BgenParser::print_summary() const {
  char line[160];
  std::snprintf(line, sizeof line, "BgenParser: bgen file (%s, %s) with %u %s samples and %u variants.\n",
                (m_header.flags & bg::e_v12Layout) ? "v1.2 layout" : "v1.1 layout",
                (m_header.flags & bg::e_CompressedBlocks) ? "compressed" : "uncompressed",
                static_cast<unsigned>(m_header.number_of_samples), m_samples_named ? "named" : "anonymous",
                static_cast<unsigned>(m_header.number_of_variants));
  writeToStderr(line);
}

// Rejected in e_ReadyForProbs. A call that returns false, or throws, leaves the state at
// e_ReadyForVariant, so later calls remain legal.
bool BgenParser::read_variant(std::string* chromosome, bg::uint32_t* position,
                              std::string* rsid, std::vector<std::string>* alleles) {
  if (m_state != e_ReadyForVariant) {
    throw std::logic_error("BgenParser: read_variant called before read_probs");
  }
  std::string SNPID;
  try {
    const bool found = bg::read_snp_identifying_data(
        *m_input, m_header, &SNPID, rsid, chromosome, position,
        // The alleles are appended as they arrive rather than made room for at once: the
        // count is the file's word, the alleles are bytes it must hold.
        [this, alleles](std::size_t n) {
          // Called once with the stated allele count before any allele arrives; that count is kept
          // to check the probability block against.
          alleles->clear();
          m_number_of_alleles = static_cast<bg::uint32_t>(n);
        },
        [alleles](std::size_t i, std::string const& allele) {
          // Each allele must arrive with the next index; an allele that skips or repeats an index
          // throws.
          if (i != alleles->size()) throw std::logic_error("BgenParser: alleles out of order");
          alleles->push_back(allele);
        });
    if (!found) return false;
  } catch (std::bad_alloc const&) {
    throw bg::BGenError("not enough memory for the variant's identifying data");
  }
  m_state = e_ReadyForProbs;
  return true;
}

void BgenParser::read_probs(std::vector<std::vector<double>>* probs) {
  if (m_state != e_ReadyForProbs) {
    throw std::logic_error("BgenParser: read_probs called without a variant");
  }
  // No SampleShape is passed, so ploidy and phasing are not reported from here.
  ProbSetter setter(probs);
  try {
    bg::read_genotype_data_block(*m_input, m_header, &m_raw_block);
    // m_number_of_alleles lets the inflater refuse a layout-2 block whose allele count disagrees
    // with the identifying data.
    bg::uncompress_probability_data(m_header, m_raw_block, &m_plain_block, m_number_of_alleles);
    genfile::byte_t const* begin = m_plain_block.data();
    genfile::byte_t const* end = begin + m_plain_block.size();
    // Layouts 0 and 1 go to the v11 decoder; layout 2 and above go to the v12 decoder.
    if (bg::layout_of(m_header.flags) >= 2) {
      bg::v12::parse_probability_data(begin, end, m_header, setter);
    } else {
      bg::v11::parse_probability_data(begin, end, m_header, setter);
    }
  } catch (std::bad_alloc const&) {
    throw bg::BGenError("not enough memory for the probability block");
  }
  // Reached only on success: after a throw the state stays at e_ReadyForProbs, so the next
  // read_variant throws logic_error.
  m_state = e_ReadyForVariant;
}

genfile::bgen::TripletProblem BgenParser::read_triplets(float* out) {
  if (m_state != e_ReadyForProbs) {
    throw std::logic_error("BgenParser: read_triplets called without a variant");
  }
  genfile::bgen::TripletProblem problem;
  try {
    // Reuses m_plain_block, so a run of variants allocates only when a block is larger than every
    // earlier one.
    inflate_block(&m_plain_block);
    genfile::byte_t const* begin = m_plain_block.data();
    problem = bg::decode_triplets(begin, begin + m_plain_block.size(), m_header, out);
  } catch (std::bad_alloc const&) {
    throw bg::BGenError("not enough memory for the probability block");
  }
  m_state = e_ReadyForVariant;
  return problem;
}

void BgenParser::read_block(std::vector<genfile::byte_t>* plain) {
  if (m_state != e_ReadyForProbs) {
    throw std::logic_error("BgenParser: read_block called without a variant");
  }
  try {
    inflate_block(plain);
  } catch (std::bad_alloc const&) {
    throw bg::BGenError("not enough memory for the probability block");
  }
  m_state = e_ReadyForVariant;
}

// The raw bytes go through m_raw_block. The caller sets m_state, so each public reader changes it
// only after a successful read.
void BgenParser::inflate_block(std::vector<genfile::byte_t>* plain) {
  bg::read_genotype_data_block(*m_input, m_header, &m_raw_block);
  bg::uncompress_probability_data(m_header, m_raw_block, plain, m_number_of_alleles);
}

// Only reads the stored bytes and performs no inflation, so the stream thread does the least work
// and the static inflate_block can run elsewhere.
void BgenParser::read_raw_block(std::vector<genfile::byte_t>* raw) {
  if (m_state != e_ReadyForProbs) {
    throw std::logic_error("BgenParser: read_raw_block called without a variant");
  }
  try {
    bg::read_genotype_data_block(*m_input, m_header, raw);
  } catch (std::bad_alloc const&) {
    throw bg::BGenError("not enough memory for the probability block");
  }
  m_state = e_ReadyForVariant;
}

void BgenParser::inflate_block(genfile::bgen::Context const& context, std::vector<genfile::byte_t> const& raw,
                               genfile::bgen::uint32_t number_of_alleles, std::vector<genfile::byte_t>* plain) {
  // Turns a failed allocation into the reader's memory error itself.
  bg::uncompress_probability_data(context, raw, plain, number_of_alleles);
}
