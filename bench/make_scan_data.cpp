// Writes a synthetic phenotype file and genotype text file for timing the scan:
//   make_scan_data <individuals> <markers> <traits> <pheno out> <geno out> [seed]
// Genotype values use the three-decimal form real imputed files have.
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: %s individuals markers traits pheno geno [seed]\n", argv[0]);
    return 2;
  }
  const int n = atoi(argv[1]), markers = atoi(argv[2]), traits = atoi(argv[3]);
  std::mt19937_64 rng(argc > 6 ? strtoull(argv[6], nullptr, 10) : 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 1.0);

  FILE* pheno = fopen(argv[4], "w");
  FILE* geno = fopen(argv[5], "w");
  if (!pheno || !geno) {
    perror("open");
    return 1;
  }
  for (int t = 0; t < traits; ++t) {
    fprintf(pheno, "trait%d", t + 1);
    for (int i = 0; i < n; ++i) {
      if (unit(rng) < 0.02)
        fputs(" NA", pheno);
      else
        fprintf(pheno, " %.4f", noise(rng));
    }
    fputc('\n', pheno);
  }
  for (int m = 0; m < markers; ++m) {
    const double maf = 0.02 + 0.48 * unit(rng);
    fprintf(geno, "%d rs%d %d A G", 1 + m % 22, m + 1, 10000 + 37 * m);
    for (int i = 0; i < n; ++i) {
      const int g = (unit(rng) < maf) + (unit(rng) < maf);
      const double sure = unit(rng) < 0.7 ? 1.0 : 0.8 + 0.2 * unit(rng);
      double p[3] = {0, 0, 0};
      p[g] = sure;
      p[g == 1 ? 0 : 1] = 1.0 - sure;
      for (double v : p) {
        if (v == 1.0)
          fputs(" 1", geno);
        else if (v == 0.0)
          fputs(" 0", geno);
        else
          fprintf(geno, " %.3f", v);
      }
    }
    fputc('\n', geno);
  }
  fclose(pheno);
  return fclose(geno) == 0 ? 0 : 1;
}
