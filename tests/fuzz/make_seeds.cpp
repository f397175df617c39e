// Writes the seed corpus of every fuzz target into corpus/<target>/ under the given directory,
// from the tests' BGEN fixture builder, small tables like the tests' own and small gzip files.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/deflate.h"

namespace {

std::string root;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::string dir = root + "/" + target;
  mkdir(root.c_str(), 0777);
  mkdir(dir.c_str(), 0777);
  bgenfix::writeBytes(dir + "/" + name, bytes);
}

void bgenSeeds() {
  using bgenfix::File;
  using bgenfix::Variant;
  for (unsigned layout : {0u, 1u, 2u}) {
    for (bool compressed : {false, true}) {
      File f;
      f.layout = layout;
      f.compressed = compressed;
      f.number_of_samples = 3;
      f.named = layout != 0;
      f.sample_ids = {"s1", "s2", "s3"};
      f.variants = {bgenfix::simpleVariant(3, 1), bgenfix::simpleVariant(3, 2)};
      seed("bgen", "layout" + std::to_string(layout) + (compressed ? "z" : ""), bgenfix::build(f));
    }
  }
  // Layout 2 beyond the scan's case: other bit depths, phasing, missing samples, ploidies
  // and allele counts.
  File f;
  f.layout = 2;
  f.number_of_samples = 3;
  f.bits = 3;
  Variant phased;
  phased.phased = true;
  phased.samples = {{{0.5, 0.5, 0.25, 0.75}, 2, false},
                    {{0.0, 1.0}, 1, false},
                    {{0.0, 0.0, 0.0, 0.0}, 2, true}};
  Variant three;
  three.alleles = {"A", "C", "T"};
  three.samples = {{{0.125, 0.125, 0.25, 0.25, 0.125, 0.125}, 2, false},
                   {{1.0, 0.0, 0.0}, 1, false},
                   {{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, 2, true}};
  f.variants = {phased, three};
  seed("bgen", "layout2-mixed", bgenfix::build(f));
  f.compressed = true;
  f.bits = 8;
  seed("bgen", "layout2-mixedz", bgenfix::build(f));
}

void textSeeds() {
  // The genotype target reads its number of values from the last byte and a value text up
  // to the first lone backslash.
  seed("genotext", "two", std::string("0.950\\x") +
                              "1 rs1 100 A G 0 1 0 0.050 0 0.950\n"
                              "X rs2 200 C T 1 0 0 0.900 0.100 0 \n" + std::string(1, '\x06'));
  seed("genotext", "crlf", std::string("1\\x") + "1 rs1 1 A G 0 1 0\r\n\r\n2 rs2 2 A G 1 0 0" +
                               std::string(1, '\x03'));
  seed("genotext", "bad", std::string("0.5\\x") + "1 rs1 1 A G 0 1\n" + std::string(1, '\x03'));
  seed("phenotype", "space", std::string(1, '\x00') +
                                 "trait1 2.282 3.013 NA 0.161\ntrait2 1.864 -1 2.205 1e-3\n\n");
  seed("phenotype", "tab", std::string(1, '\x01') + "t1\t1\t2\t3\nt2\t4\t5\t6\n");
  seed("phenotype", "comma", std::string(1, '\x06') + "t1,1,,3\r\nt2,-9,5,x\n");
  seed("columnrange", "list", "1-3,5;7-,-2,4-4-4");
  seed("columnrange", "wide", "2147483647-2147483648,0,-1");
  // Filter: flags, missing word, header names, filter, the line's fields (see the target).
  seed("filterlang", "header", std::string("NA\\xP beta se\\xP_S_0.05,abs:beta_le_1e-3\\x") +
                                   "0.01 -0.0005 NA" + std::string("\x01\x00\x01", 3));
  seed("filterlang", "numbers", std::string("-\\x\\x3_ne_-,1_e_NA,2_L_2\\x") + "1 2 - 4" +
                                    std::string("\x00\x01\x00", 3));
  seed("tablemodes", "combi", std::string("a b c\n1 2 3\n4 NA 0\n-1 2e3 x\n") +
                                  std::string("\x01\x01\x02\x01\x01\x01\x01\x02\x01\x01\x01", 11));
  seed("tablemodes", "single", std::string("x\ty\n4\t-1\n0\tNA\n") +
                                   std::string("\x00\x01\x00\x01\x01\x01\x01\x03\x01\x01\x01", 11));
}

// gzip files (behind the byte that picks the read size): one member, two with a name and a
// header check, one with bytes after it; and a zlib stream.
std::string gzipMember(const std::string& text, gz_header* header) {
  return testing_deflate::deflateText(text, 6, 31, header);
}

void gzipSeeds() {
  const std::string text = "1 rs1 100 A G 1 0 0 0 1 0 0 0 1\n1 rs2 200 C T 0.5 0.5 0 0 1 0 0.999 0 0\n";
  static char name[] = "g.txt";
  gz_header h{};
  h.name = reinterpret_cast<Bytef*>(name);
  h.hcrc = 1;
  seed("gzip", "one", "\x05" + gzipMember(text, nullptr));
  seed("gzip", "two", "\x30" + gzipMember(text, &h) + gzipMember(text + text, nullptr));
  seed("gzip", "trailing", "\x01" + gzipMember(text, nullptr) + "xyz");
  std::string stream(compressBound(text.size()), '\0');
  uLongf length = stream.size();
  compress2(reinterpret_cast<Bytef*>(&stream[0]), &length, reinterpret_cast<const Bytef*>(text.data()),
            text.size(), 9);
  stream.resize(length);
  seed("gzip", "zlibstream", "\x07" + stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fuzz_make_seeds DIR\n");
    return 2;
  }
  root = argv[1];
  bgenSeeds();
  textSeeds();
  gzipSeeds();
  return 0;
}
