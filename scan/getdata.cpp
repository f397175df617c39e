// getData: the scan from its inputs to its end, as named steps in the order it runs them.

#include <sys/stat.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/fail.h"
#include "app/files.h"
#include "app/globals.h"
#include "genfile/inflate.h"
#include "scan/bgenpass.h"
#include "scan/largearrays.h"
#include "scan/lines.h"
#include "scan/markerpass.h"
#include "scan/phenotype.h"
#include "scan/scan.h"
#include "scan/textpass.h"
#include "ttables/registry.h"

namespace {

enum class Kind { Gzip, Bgen, Plain };

char* readBuffer = nullptr;  // the genotype read buffer, buffersize bytes

// A genotype file without a byte of data would otherwise be told apart only by its field count.
[[noreturn]] void failEmptyGenotypes(const char* what) {
  failf("Error in genotype file %s: the file is empty%s\n", Genoname.toLocal8Bit().constData(), what);
}

// The first line of a plain genotype file as text (line end removed). Ends the run when the
// file cannot be opened or read, or is empty.
QString plainFirstLine(const QByteArray& name) {
  FILE* f = fopen(name.constData(), "r");
  if (!f) failToOpen("genotype", Genoname, errno ? errno : EIO);
  QString line;
  {
    LineReader reader(f);
    const bool read = reader.next();
    const int error = errno;
    if (reader.failed()) failReadingGenotypes(strerror(error));
    if (!read) failEmptyGenotypes("");
    line = QString::fromLocal8Bit(reader.text(), static_cast<int>(reader.size()));
  }
  fclose(f);
  return line;
}

// The first bytes of a file as stored, up to n; how many there are.
size_t fileHead(const QByteArray& name, char* head, size_t n) {
  FILE* f = fopen(name.constData(), "rb");
  if (!f) failToOpen("genotype", Genoname, errno ? errno : EIO);
  const size_t got = fread(head, 1, n, f);
  const int error = errno;
  if (ferror(f)) failReadingGenotypes(strerror(error));
  fclose(f);
  return got;
}

// The first line of a gzip genotype file, as one gzgets of at most 99999999 bytes read it:
// up to its first line feed or zero byte. Ends the run when the file cannot be read, holds
// bzip2 data, or is empty once unzipped.
QString gzipFirstLine(const QByteArray& name) {
  // zlib would pass bzip2 data ("BZh" and the block size digit) through as text, to be
  // refused by its field count.
  char head[4];
  const size_t stored = fileHead(name, head, sizeof head);
  if (stored == 0) failEmptyGenotypes("");
  if (stored == 4 && memcmp(head, "BZh", 3) == 0 && head[3] >= '1' && head[3] <= '9')
    failReadingGenotypes("the data are bzip2-compressed, not gzip");
  const size_t kLimit = 99999999;
  genfile::GzipReader gz;
  if (!gz.open(name.constData())) failToOpen("genotype", Genoname, errno ? errno : EIO);
  // zlib inflated 16 KB at a time here: damage met within the windows up to the one holding
  // the first line feed ends the run now, as does an early end before that line feed. Damage
  // after it is the marker pass's to report, after the markers before it.
  std::string text;
  char window[16384];
  for (;;) {
    const size_t got = gz.read(window, sizeof window);
    const bool lineEnd = memchr(window, '\n', got) != nullptr;
    if (gz.failed() && (!gz.truncated() || !lineEnd)) {
      failReadingGenotypes(gz.failure_reason());
    }
    text.append(window, got);
    if (got == 0 || lineEnd || gz.failed() || text.size() >= kLimit) break;
  }
  if (text.empty()) failEmptyGenotypes(" once unzipped");
  const size_t n = std::min(strcspn(text.c_str(), "\n"), std::min(text.size(), kLimit));
  size_t begin = 0, end = n;
  if (n >= 3 && memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) begin = 3;  // a UTF-8 byte-order mark
  if (end > 0 && text[end - 1] == '\r') --end;  // as for plain text, CR LF is a line end
  return end > begin ? QString::fromLatin1(text.data() + begin, static_cast<int>(end - begin)) : QString();
}

// An allocation that fails ends the run with its message on standard error; an empty message
// ends it silently.
void* allocate(size_t bytes, const char* message) {
  void* block = allocateLargeBytes(bytes);
  if (!block) {
    if (*message == '\0') failSilently();
    failToStderr(message);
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
      failf("Output file %s is the same file as input file %s\n", output.toLocal8Bit().constData(),
            input->toLocal8Bit().constData());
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
  // Phenotype lines run to megabytes at biobank sizes: fewer, larger reads.
  setvbuf(f, nullptr, _IOFBF, size_t{1} << 20);
  return f;
}

void closeResult(FILE*& f, const QString& name) {
  const bool failed = ferror(f) != 0;
  if (fclose(f) != 0 || failed) failf("Error writing %s\n", name.toLocal8Bit().constData());
  f = nullptr;
}

// The steps of getData, in the order it runs them.

Kind genotypeKind() {
  return Genoname.endsWith(".gz")     ? Kind::Gzip
         : Genoname.endsWith(".bgen") ? Kind::Bgen
                                      : Kind::Plain;
}

// Sets genolength from the first genotype line or the BGEN file's first variant. Returns the
// text's field count (none for BGEN) for the individuals check.
FieldCount countGenotypeValues(Kind kind) {
  // Each input is checked before it is first read, so that a name that does not open says
  // why, and before any output is touched.
  requireOpenable("genotype", Genoname, readProblem(Genoname));
  // The file is read from its start twice (this first look, then the marker pass): a pipe
  // would give the marker pass only what this look left, without its first lines.
  struct stat st;
  if (stat(Genoname.toLocal8Bit().constData(), &st) == 0 && !S_ISREG(st.st_mode))
    failReadingGenotypes("not a regular file; the scan reads the file twice, and a pipe gives its data once");
  FieldCount first;
  if (kind == Kind::Bgen) {
    bgenFirstPass();
  } else {
    const QByteArray genoName = Genoname.toLocal8Bit();
    first = countFields(kind == Kind::Gzip ? gzipFirstLine(genoName) : plainFirstLine(genoName), Delim);
    genolength = first.parts - 5;
  }
  return first;
}

// Sets phenorows and phenolength.
PhenotypeCount countPhenotypeFile() {
  requireOpenable("phenotype", Phenoname, readProblem(Phenoname));
  FILE* f = openInput("phenotype", Phenoname);
  PhenotypeCount count;
  if (!countPhenotypes(f, Delim, &count)) failf("Error reading phenotype file %s\n", Phenoname.toLocal8Bit().constData());
  fclose(f);
  phenorows = count.traits;
  phenolength = count.individuals;
  return count;
}

void checkIndividuals(Kind kind, const FieldCount& first, const PhenotypeCount& phenoCount) {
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
    failf("%s\n", individualCountsExplained(phenoCount, geno, Delim).c_str());
  }
  if (genolength <= 2) fail("No genotypes\n");
  if (kind != Kind::Bgen) genolength = 3 * phenolength;
}

void allocateArrays() {
  printf("Data for %i individuals\n", phenolength);
  printf("%" PRId64 " MB of read buffer allocated\n", buffersize / 1000000);

  readBuffer = static_cast<char*>(allocate(static_cast<size_t>(buffersize), "Memory error1"));
  individual = allocateFloats(phenolength, "Memory error2");
  countAA = allocateFloats(phenolength, "Memory error2a");
  countAB = allocateFloats(phenolength, "Memory error2b");
  countBB = allocateFloats(phenolength, "Memory error2c");
  gdata = allocateFloats(genolength, "Memory error3");
  phenoMat = static_cast<double**>(allocate(static_cast<size_t>(phenorows) * sizeof(double*), ""));
  for (int j = 0; j < phenorows; ++j)
    phenoMat[j] = static_cast<double*>(allocate(static_cast<size_t>(phenolength) * sizeof(double), ""));
  phenoNames = static_cast<char**>(allocate(static_cast<size_t>(phenorows) * sizeof(char*), ""));
  for (int j = 0; j < phenorows; ++j) phenoNames[j] = static_cast<char*>(allocate(100, ""));
}

void readPhenotypeValues() {
  const QByteArray phenoName = Phenoname.toLocal8Bit();
  printf("Phenotypes from %s\n", phenoName.constData());
  FILE* f = openInput("phenotype", Phenoname);
  std::string error;
  // Parsed on worker threads when there are enough values to pay for starting them.
  const int threads = helperThreads(static_cast<long long>(phenorows) * phenolength, 1 << 16, phenorows);
  if (!readPhenotypes(f, phenorows, phenolength, Missing.toLocal8Bit(), na_value, phenoNames,
                      phenoMat, &error, threads)) {
    failf("Error in phenotype file %s, %s\n", phenoName.constData(), error.c_str());
  }
  fclose(f);
}

void openResults() {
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
}

void runMarkerPass(Kind kind) {
  if (kind == Kind::Bgen)
    bgenMainPass();
  else
    genotypeTextPass(readBuffer, kind == Kind::Gzip);
}

void endScan() {
  emptyReferenceTables();

  closeResult(sF, Outname);
  if (summary) closeResult(sF2, Statsname);

  free(readBuffer);
  readBuffer = nullptr;
  for (float** block : {&individual, &gdata, &countAA, &countAB, &countBB}) {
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

}  // namespace

void getData() {
  const Kind kind = genotypeKind();
  const FieldCount first = countGenotypeValues(kind);
  const PhenotypeCount phenotypes = countPhenotypeFile();
  checkIndividuals(kind, first, phenotypes);
  allocateArrays();
  readPhenotypeValues();
  printf("Genotypes from %s%s\n", Genoname.toLocal8Bit().constData(), kind == Kind::Gzip ? " (unzip)" : "");
  openResults();
  initializeAnalysis();
  runMarkerPass(kind);
  endScan();
}
