// Writes a synthetic phenotype file and genotype text file for the scan, and on request the
// same genotypes as gzip text, as BGEN 1.2 (8 or 16 bits, zlib, through the library's own
// writers), as an Oxford .gen/.sample pair and the phenotypes as a table for plink2:
//   make_scan_data individuals markers traits pheno geno [seed] [--option=value ...]
// Options:
//   --missing-pheno=F   share of phenotype values written as NA (default 0.02)
//   --unusable=F        share of genotypes written as "0 0 0" (default 0)
//   --monomorphic=F     share of markers where every usable genotype is "1 0 0" (default 0)
//   --certain=F         share of genotypes given as a sure call, "1 0 0", "0 1 0" or "0 0 1"
//                       (default 0.7); the others carry two three-decimal probabilities
//   --gzip=FILE         the genotype text, gzip-compressed at the default level
//   --bgen8=FILE, --bgen16=FILE   the genotypes as BGEN 1.2, layout 2, zlib
//   --oxford=PREFIX     PREFIX.gen (six leading columns) and PREFIX.sample
//   --plink-pheno=FILE  FID IID trait... table with a header line
// The output depends only on the arguments: the random numbers come from mt19937_64 through
// plain arithmetic (no library distributions), and every value is written in a fixed form
// (phenotypes "%.4f", genotype probabilities "0", "1" or "%.3f").
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/bgen_write.h"

namespace bg = genfile::bgen;

namespace {

struct Rng {
  std::mt19937_64 engine;
  explicit Rng(uint64_t seed) : engine(seed) {}
  double unit() { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }
  // Irwin-Hall: close enough to a normal deviate for a phenotype, and exact arithmetic.
  double normal() {
    double s = 0;
    for (int k = 0; k < 12; ++k) s += unit();
    return s - 6.0;
  }
};

std::string le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) {
  std::string s;
  for (int b = 0; b < 4; ++b) s += static_cast<char>((v >> (8 * b)) & 0xFF);
  return s;
}

// One BGEN 1.2 layout-2 file, zlib-compressed blocks, no sample block.
class BgenOut {
 public:
  BgenOut(const std::string& name, int bits, uint32_t samples, uint32_t variants)
      : out_(name, std::ios::binary), bits_(bits) {
    context_.number_of_samples = samples;
    context_.number_of_variants = variants;
    context_.flags = bg::e_v12Layout | 1u;
    bg::write_offset(out_, context_.header_size());
    bg::write_header_block(out_, context_);
  }
  bool good() const { return static_cast<bool>(out_); }

  // probs: three values per sample; an all-zero triple is written as a missing sample.
  void variant(const std::string& chrom, const std::string& id, uint32_t position,
               const std::vector<double>& probs) {
    bg::write_snp_identifying_data(out_, context_, id, id, chrom, position, "A", "G");
    const uint32_t n = context_.number_of_samples;
    std::string plain = le32(n) + le16(2);
    plain += static_cast<char>(2);
    plain += static_cast<char>(2);
    for (uint32_t i = 0; i < n; ++i) {
      const bool missing = probs[3 * i] == 0 && probs[3 * i + 1] == 0 && probs[3 * i + 2] == 0;
      plain += static_cast<char>(missing ? 0x82 : 2);
    }
    plain += static_cast<char>(0);  // unphased
    plain += static_cast<char>(bits_);
    std::vector<genfile::byte_t> packed(64 + 8 * static_cast<size_t>(n));
    genfile::byte_t* dest = packed.data();
    uint64_t data = 0;
    size_t offset = 0;
    for (uint32_t i = 0; i < n; ++i) {
      double g[3] = {probs[3 * i], probs[3 * i + 1], probs[3 * i + 2]};
      size_t index[3];
      if (g[0] + g[1] + g[2] > 0) {
        // The writer's rounding wants a sum of one.
        const double s = g[0] + g[1] + g[2];
        for (double& v : g) v /= s;
        bg::v12::impl::round_probs_to_scaled_simplex(g, index, 3, bits_);
      }
      dest = bg::v12::impl::write_scaled_probs(&data, &offset, g, 3, bits_, dest,
                                               packed.data() + packed.size());
    }
    plain.append(reinterpret_cast<const char*>(packed.data()), dest - packed.data());
    for (size_t b = 0; b < offset; b += 8) {
      plain += static_cast<char>(data & 0xFF);
      data >>= 8;
    }
    std::vector<char> z;
    genfile::zlib_compress(plain.data(), plain.data() + plain.size(), &z);
    const std::string payload = le32(static_cast<uint32_t>(plain.size())) + std::string(z.begin(), z.end());
    out_ << le32(static_cast<uint32_t>(payload.size())) << payload;
  }

 private:
  std::ofstream out_;
  int bits_;
  bg::Context context_;
};

bool option(const char* arg, const char* name, std::string* value) {
  const size_t n = strlen(name);
  if (strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *value = arg + n + 1;
  return true;
}

// Probabilities are multiples of 1/1000: their texts come from a table, as snprintf per value
// would make writing the benchmark's data slower than reading it.
void appendProb(std::string* line, double v) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t(1001);
    char text[16];
    for (int k = 1; k < 1000; ++k) {
      snprintf(text, sizeof text, " %.3f", k / 1000.0);
      t[k] = text;
    }
    t[0] = " 0";
    t[1000] = " 1";
    return t;
  }();
  line->append(texts[static_cast<size_t>(std::lround(v * 1000))]);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> pos;
  double missingPheno = 0.02, unusable = 0, monomorphic = 0, certain = 0.7;
  std::string gzName, bgen8, bgen16, oxford, plinkPheno, v;
  for (int a = 1; a < argc; ++a) {
    if (strncmp(argv[a], "--", 2) != 0)
      pos.push_back(argv[a]);
    else if (option(argv[a], "--missing-pheno", &v))
      missingPheno = atof(v.c_str());
    else if (option(argv[a], "--unusable", &v))
      unusable = atof(v.c_str());
    else if (option(argv[a], "--monomorphic", &v))
      monomorphic = atof(v.c_str());
    else if (option(argv[a], "--certain", &v))
      certain = atof(v.c_str());
    else if (!option(argv[a], "--gzip", &gzName) && !option(argv[a], "--bgen8", &bgen8) &&
             !option(argv[a], "--bgen16", &bgen16) && !option(argv[a], "--oxford", &oxford) &&
             !option(argv[a], "--plink-pheno", &plinkPheno)) {
      fprintf(stderr, "unknown option %s\n", argv[a]);
      return 2;
    }
  }
  if (pos.size() < 5) {
    fprintf(stderr, "usage: %s individuals markers traits pheno geno [seed] [--option=value...]\n",
            argv[0]);
    return 2;
  }
  const int n = atoi(pos[0]), markers = atoi(pos[1]), traits = atoi(pos[2]);
  Rng rng(pos.size() > 5 ? strtoull(pos[5], nullptr, 10) : 1);

  FILE* pheno = fopen(pos[3], "w");
  FILE* geno = fopen(pos[4], "w");
  if (!pheno || !geno) {
    perror("open");
    return 1;
  }
  std::vector<std::string> table(n);  // plink2's phenotype rows, one per individual
  for (int t = 0; t < traits; ++t) {
    fprintf(pheno, "trait%d", t + 1);
    for (int i = 0; i < n; ++i) {
      char text[32] = "NA";
      if (!(rng.unit() < missingPheno)) snprintf(text, sizeof text, "%.4f", rng.normal());
      fprintf(pheno, " %s", text);
      if (!plinkPheno.empty()) table[i] += std::string("\t") + text;
    }
    fputc('\n', pheno);
  }
  if (fclose(pheno) != 0) return 1;
  if (!plinkPheno.empty()) {
    FILE* f = fopen(plinkPheno.c_str(), "w");
    if (!f) return 1;
    fputs("FID\tIID", f);
    for (int t = 0; t < traits; ++t) fprintf(f, "\ttrait%d", t + 1);
    fputc('\n', f);
    for (int i = 0; i < n; ++i) fprintf(f, "i%d\ti%d%s\n", i + 1, i + 1, table[i].c_str());
    if (fclose(f) != 0) return 1;
  }

  gzFile gz = nullptr;
  if (!gzName.empty() && !(gz = gzopen(gzName.c_str(), "wb"))) return 1;
  FILE* gen = nullptr;
  if (!oxford.empty()) {
    gen = fopen((oxford + ".gen").c_str(), "w");
    FILE* sample = fopen((oxford + ".sample").c_str(), "w");
    if (!gen || !sample) return 1;
    fputs("ID_1 ID_2 missing sex\n0 0 0 D\n", sample);
    for (int i = 0; i < n; ++i) fprintf(sample, "i%d i%d 0 1\n", i + 1, i + 1);
    if (fclose(sample) != 0) return 1;
  }
  std::vector<BgenOut*> bgens;
  if (!bgen8.empty()) bgens.push_back(new BgenOut(bgen8, 8, n, markers));
  if (!bgen16.empty()) bgens.push_back(new BgenOut(bgen16, 16, n, markers));
  for (BgenOut* b : bgens)
    if (!b->good()) return 1;

  std::vector<double> probs(3 * static_cast<size_t>(n));
  std::string values, line;
  for (int m = 0; m < markers; ++m) {
    const double maf = 0.02 + 0.48 * rng.unit();
    const bool fixed = monomorphic > 0 && rng.unit() < monomorphic;
    values.clear();
    for (int i = 0; i < n; ++i) {
      const int g = (rng.unit() < maf) + (rng.unit() < maf);
      const double sure = rng.unit() < certain ? 1.0 : std::round((0.8 + 0.2 * rng.unit()) * 1000) / 1000;
      double* p = &probs[3 * static_cast<size_t>(i)];
      p[0] = p[1] = p[2] = 0;
      if (fixed) {
        if (!(unusable > 0 && rng.unit() < unusable)) p[0] = 1;
      } else if (!(unusable > 0 && rng.unit() < unusable)) {
        p[g] = sure;
        p[g == 1 ? 0 : 1] = std::round((1.0 - sure) * 1000) / 1000;
      }
      for (int k = 0; k < 3; ++k) appendProb(&values, p[k]);
    }
    // Chromosomes in blocks of consecutive markers: plink2 refuses a split chromosome.
    const std::string chrom = std::to_string(1 + static_cast<int64_t>(m) * 22 / markers);
    const std::string id = "rs" + std::to_string(m + 1);
    const uint32_t position = 10000u + 37u * static_cast<uint32_t>(m);
    line = chrom + " " + id + " " + std::to_string(position) + " A G" + values + "\n";
    fwrite(line.data(), 1, line.size(), geno);
    if (gz && gzwrite(gz, line.data(), static_cast<unsigned>(line.size())) != static_cast<int>(line.size()))
      return 1;
    if (gen)
      fprintf(gen, "%s %s %s %u A G%s\n", chrom.c_str(), id.c_str(), id.c_str(), position,
              values.c_str());
    for (BgenOut* b : bgens) b->variant(chrom, id, position, probs);
  }
  for (BgenOut* b : bgens) {
    if (!b->good()) return 1;
    delete b;
  }
  if (gz && gzclose(gz) != Z_OK) return 1;
  if (gen && fclose(gen) != 0) return 1;
  return fclose(geno) == 0 ? 0 : 1;
}
