#include <zlib.h>

#include <QByteArray>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/files.h"
#include "app/globals.h"
#include "scan/bgenpass.h"
#include "scan/genotext.h"
#include "scan/phenotype.h"
#include "scan/scan.h"
#include "ttables/registry.h"

namespace {

enum class Kind { Gzip, Bgen, Plain };

char* readBuffer = nullptr;  // the genotype read buffer, buffersize bytes

// The first line of a plain genotype file as text (line end removed; empty for an empty
// file). Ends the run when the file cannot be opened or read.
QString plainFirstLine(const QByteArray& name) {
  FILE* f = fopen(name.constData(), "r");
  if (!f) failToOpen("genotype", Genoname, errno ? errno : EIO);
  QString line;
  {
    LineReader reader(f);
    if (reader.next()) line = QString::fromLocal8Bit(reader.text(), static_cast<int>(reader.size()));
    if (reader.failed()) {
      printf("Error reading genotype file %s\n", name.constData());
      exit(1);
    }
  }
  fclose(f);
  return line;
}

// The first line of a gzip genotype file, from one read of at most 99999999 bytes.
QString gzipFirstLine(const QByteArray& name) {
  const int kBlock = 100000000;
  char* block = static_cast<char*>(malloc(kBlock));
  if (!block) {
    fputs("GZip test error", stderr);
    exit(1);
  }
  gzFile gz = gzopen(name.constData(), "rb");
  if (!gz) failToOpen("genotype", Genoname, errno ? errno : EIO);
  QString line;
  const bool got = gzgets(gz, block, kBlock) != nullptr;
  const size_t n = got ? strcspn(block, "\n") : 0;
  // A first line cut short by damage must not pass for a short line; damage after it is
  // the marker pass's to report, after the markers before it.
  if (!got || block[n] != '\n') {
    int status = Z_OK;
    gzerror(gz, &status);
    if (status != Z_OK) {
      printf("Error reading genotype file %s\n", name.constData());
      exit(1);
    }
  }
  if (got) {
    size_t begin = 0, end = n;
    if (n >= 3 && memcmp(block, "\xEF\xBB\xBF", 3) == 0) begin = 3;  // a UTF-8 byte-order mark
    if (end > 0 && block[end - 1] == '\r') --end;  // as for plain text, CR LF is a line end
    line = end > begin ? QString::fromLatin1(block + begin, static_cast<int>(end - begin)) : QString();
  }
  gzclose(gz);
  free(block);
  return line;
}

void* allocate(size_t bytes, const char* message) {
  void* block = malloc(bytes);
  if (!block) {
    fputs(message, stderr);
    exit(1);
  }
  return block;
}

float* allocateFloats(int n, const char* message) {
  return static_cast<float*>(allocate(static_cast<size_t>(n) * sizeof(float), message));
}

// Ends the run before anything is written when an output is one of the inputs.
void refuseOverwrite(const QString& output) {
  for (const QString* input : {&Phenoname, &Genoname}) {
    if (sameFile(output, *input)) {
      printf("Output file %s is the same file as input file %s\n", output.toLocal8Bit().constData(),
             input->toLocal8Bit().constData());
      exit(1);
    }
  }
}

FILE* openResult(const char* role, const QString& name) {
  FILE* f = fopen(name.toLocal8Bit().constData(), "w");
  if (!f) failToOpen(role, name, errno ? errno : EIO);
  return f;
}

FILE* openInput(const char* role, const QString& name) {
  FILE* f = fopen(name.toLocal8Bit().constData(), "r");
  if (!f) failToOpen(role, name, errno ? errno : EIO);
  return f;
}

void closeResult(FILE*& f, const QString& name) {
  const bool failed = ferror(f) != 0;
  if (fclose(f) != 0 || failed) {
    printf("Error writing %s\n", name.toLocal8Bit().constData());
    exit(1);
  }
  f = nullptr;
}

}  // namespace

void getData() {
  const QByteArray genoName = Genoname.toLocal8Bit();
  const QByteArray phenoName = Phenoname.toLocal8Bit();
  const Kind kind = Genoname.endsWith(".gz")     ? Kind::Gzip
                    : Genoname.endsWith(".bgen") ? Kind::Bgen
                                                 : Kind::Plain;

  // Each input is checked before it is first read, so that a name that does not open says
  // why, and before any output is touched.
  requireOpenable("genotype", Genoname, readProblem(Genoname));

  // Values per marker, from the first genotype line or the BGEN header.
  FieldCount first;
  if (kind == Kind::Bgen) {
    bgenFirstPass();
  } else {
    first = countFields(kind == Kind::Gzip ? gzipFirstLine(genoName) : plainFirstLine(genoName), Delim);
    genolength = first.parts - 5;
  }

  requireOpenable("phenotype", Phenoname, readProblem(Phenoname));
  PhenotypeCount phenoCount;
  {
    FILE* f = openInput("phenotype", Phenoname);
    PhenotypeCount count;
    if (!countPhenotypes(f, Delim, &count)) {
      printf("Error reading phenotype file %s\n", phenoName.constData());
      exit(1);
    }
    fclose(f);
    phenorows = count.traits;
    phenolength = count.individuals;
    phenoCount = count;
  }

  // Surplus fields after the last whole triple are tolerated only when empty (trailing
  // blanks); real extra columns would shift every value.
  const int surplus = genolength > 0 ? genolength % 3 : 0;
  if (genolength / 3 != phenolength || (kind != Kind::Bgen && surplus > first.emptyAtEnd)) {
    printf("Phenotype and genotype files contain different number of individuals\n");
    GenotypeCount geno;
    geno.bgen = kind == Kind::Bgen;
    geno.samples = genolength / 3;
    geno.fields = first.parts;
    geno.emptyAtEnd = first.emptyAtEnd;
    printf("%s\n", individualCountsExplained(phenoCount, geno, Delim).c_str());
    exit(1);
  }
  if (genolength <= 2) {
    printf("No genotypes\n");
    exit(1);
  }
  if (kind != Kind::Bgen) genolength = 3 * phenolength;

  printf("Data for %i individuals\n", phenolength);
  printf("%" PRId64 " MB of read buffer allocated\n", buffersize / 1000000);

  readBuffer = static_cast<char*>(allocate(static_cast<size_t>(buffersize), "Memory error1"));
  individual = allocateFloats(phenolength, "Memory error2");
  countAA = allocateFloats(phenolength, "Memory error2a");
  countAB = allocateFloats(phenolength, "Memory error2b");
  countBB = allocateFloats(phenolength, "Memory error2c");
  if (info2) {
    countAA2 = allocateFloats(phenolength, "Memory error3a");
    countAB2 = allocateFloats(phenolength, "Memory error3b");
    countBB2 = allocateFloats(phenolength, "Memory error3c");
  }
  gdata = allocateFloats(genolength, "Memory error3");
  phenoMat = static_cast<double**>(allocate(static_cast<size_t>(phenorows) * sizeof(double*), ""));
  for (int j = 0; j < phenorows; ++j)
    phenoMat[j] = static_cast<double*>(allocate(static_cast<size_t>(phenolength) * sizeof(double), ""));
  phenoNames = static_cast<char**>(allocate(static_cast<size_t>(phenorows) * sizeof(char*), ""));
  for (int j = 0; j < phenorows; ++j) phenoNames[j] = static_cast<char*>(allocate(100, ""));

  printf("Phenotypes from %s\n", phenoName.constData());
  {
    FILE* f = openInput("phenotype", Phenoname);
    std::string error;
    if (!readPhenotypes(f, phenorows, phenolength, Missing.toLocal8Bit(), na_value, phenoNames,
                        phenoMat, &error)) {
      printf("Error in phenotype file %s, %s\n", phenoName.constData(), error.c_str());
      exit(1);
    }
    fclose(f);
  }

  printf("Genotypes from %s%s\n", genoName.constData(), kind == Kind::Gzip ? " (unzip)" : "");

  refuseOverwrite(Outname);
  if (summary) refuseOverwrite(Statsname);
  // Both outputs must be openable before either is created or truncated, so that a failure
  // leaves every earlier result as it was.
  requireOpenable("output", Outname, writeProblem(Outname));
  if (summary) requireOpenable("summary", Statsname, writeProblem(Statsname));
  sF = openResult("output", Outname);
  printf("Main output is %s\n", Outname.toLocal8Bit().constData());
  if (summary) {
    sF2 = openResult("summary", Statsname);
    printf("Summary file is %s\n", Statsname.toLocal8Bit().constData());
  }

  initializeAnalysis();

  if (kind == Kind::Bgen)
    bgenMainPass();
  else
    genotypeTextPass(readBuffer, kind == Kind::Gzip);

  emptyReferenceTables();

  closeResult(sF, Outname);
  if (summary) closeResult(sF2, Statsname);

  free(readBuffer);
  readBuffer = nullptr;
  for (float** block : {&individual, &gdata, &countAA, &countAB, &countBB, &countAA2, &countAB2, &countBB2}) {
    free(*block);
    *block = nullptr;
  }
  for (int j = 0; j < phenorows; ++j) {
    free(phenoMat[j]);
    free(phenoNames[j]);
  }
  free(phenoMat);
  free(phenoNames);
  phenoMat = nullptr;
  phenoNames = nullptr;
}
