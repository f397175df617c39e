#include "scan/genotext.h"

#include <QByteArray>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "genfile/inflate.h"
#include "scan/scan.h"
#include "scan/zerocut.h"

float ctextToFloat(const char* text, int o) {
  // Each digit is added in double precision and the sum rounded back to single precision
  // before the next one, so "0.999" gives 0.99899995, not the float nearest to 0.999.
  static const double kTenths[10] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
  static const double kHundredths[10] = {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09};
  static const double kThousandths[10] = {0,     0.001, 0.002, 0.003, 0.004,
                                          0.005, 0.006, 0.007, 0.008, 0.009};
  float v = text[0] == '1' ? 1.0f : 0.0f;
  if (o <= 1) return v;
  char c = text[2];
  if (c >= '1' && c <= '9') v = static_cast<float>(static_cast<double>(v) + kTenths[c - '0']);
  if (o == 2) return v;
  c = text[3];
  if (c >= '1' && c <= '9') v = static_cast<float>(static_cast<double>(v) + kHundredths[c - '0']);
  if (o == 3) return v;
  c = text[4];
  if (c >= '1' && c <= '9') v = static_cast<float>(static_cast<double>(v) + kThousandths[c - '0']);
  return v;
}

GenotypeTextParser::GenotypeTextParser(const TextField (&fields)[5], float* values, int nvalues,
                                       MarkerFn marker, void* context)
    : values_(values), nvalues_(nvalues), marker_(marker), context_(context) {
  for (int i = 0; i < 5; ++i) fields_[i] = fields[i];
}

bool GenotypeTextParser::fail(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  error_ = "line " + std::to_string(line_) + ": " + text;
  return false;
}

bool GenotypeTextParser::feed(const char* data, size_t n) {
  if (!error_.empty()) return false;
  for (const char* p = data, *end = data + n; p < end; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\n') {
      if (c == '\n') {
        if (!endLine()) return false;
        continue;
      }
      // A blank ends the current field.
      if (m_ >= 5) {
        const int64_t k = m_ - 5;
        if (k < nvalues_) values_[k] = ctextToFloat(ctext_, o_);
      } else {
        if (longText_) return fail("%s longer than %d characters", fields_[m_].what, fields_[m_].size - 1);
        fields_[m_].text[o_ + 1] = '\0';
      }
      ++m_;
      o_ = -1;
      longText_ = false;
    } else if (m_ >= 5) {
      // Only the first five characters of a value count; later ones are not stored.
      if (o_ < static_cast<int>(sizeof ctext_) - 1) ctext_[++o_] = c;
    } else if (o_ + 1 < fields_[m_].size - 1) {
      fields_[m_].text[++o_] = c;
    } else {
      longText_ = true;
    }
  }
  return true;
}

bool GenotypeTextParser::endLine() {
  // An empty line (also the carriage return of a CRLF empty line) is no marker.
  const bool empty = m_ == 0 && (o_ == -1 || (o_ == 0 && fields_[0].text[0] == '\r'));
  if (!empty) {
    // The last field ends as at a blank, except that an empty (or lone carriage return)
    // last value field is the tolerated trailing blank, not a value.
    int64_t values = m_ >= 5 ? m_ - 4 : 0;
    if (m_ >= 5) {
      if (o_ == -1 || (o_ == 0 && ctext_[0] == '\r')) {
        --values;
      } else if (m_ - 5 < nvalues_) {
        values_[m_ - 5] = ctextToFloat(ctext_, o_);
      }
    } else {
      if (longText_) return fail("%s longer than %d characters", fields_[m_].what, fields_[m_].size - 1);
      fields_[m_].text[o_ + 1] = '\0';
    }
    if (values != nvalues_)
      return fail("%lld genotype values, expected %d", static_cast<long long>(values), nvalues_);
    marker_(context_);
  }
  ++line_;
  m_ = 0;
  o_ = -1;
  longText_ = false;
  return true;
}

bool GenotypeTextParser::finish() {
  if (!error_.empty()) return false;
  if (m_ == 0 && o_ == -1) return true;
  return endLine();
}

namespace {

void runMarkerStatistics(void*) { markerStatistics(); }

[[noreturn]] void refuse(const QByteArray& name, const GenotypeTextParser& parser) {
  printf("Error in genotype file %s, %s\n", name.constData(), parser.error().c_str());
  exit(1);
}

[[noreturn]] void readError(const QByteArray& name) {
  printf("Error reading genotype file %s\n", name.constData());
  exit(1);
}

}  // namespace

void genotypeTextPass(char* buffer, bool gzip) {
  const QByteArray name = Genoname.toLocal8Bit();
  const TextField fields[5] = {{chrom, kChromSize, "chromosome"},
                               {rsnumber, kRsnumberSize, "marker identifier"},
                               {rsposition, kRspositionSize, "position"},
                               {alleleA, kAlleleSize, "allele A"},
                               {alleleB, kAlleleSize, "allele B"}};
  GenotypeTextParser parser(fields, gdata, genolength, runMarkerStatistics, nullptr);

  if (gzip) {
    genfile::GzipReader gz;
    if (!gz.open(name.constData())) {
      printf("Error when opening gzip file\n");
      exit(1);
    }
    // Pieces as gzgets gave them once, for the zero bytes: at most length - 1 bytes.
    const int64_t length = buffersize > INT_MAX ? INT_MAX : buffersize;
    ZeroCut cut(static_cast<size_t>(length - 1));
    const auto feed = [&parser](const char* data, size_t n) { return parser.feed(data, n); };
    // zlib inflated 2 MB at a time (or to the end of a member) and dropped a window in which
    // it met damage: damage is a read error unless earlier windows held a bad line.
    std::vector<char> window(2 << 20);
    for (;;) {
      const size_t n = gz.read(window.data(), window.size());
      if (gz.failed()) readError(name);
      if (n == 0) break;
      if (!cut.apply(window.data(), n, feed)) refuse(name, parser);
    }
  } else {
    FILE* f = fopen(name.constData(), "rb");
    if (!f) {
      fputs("File error", stderr);
      exit(1);
    }
    const size_t size = static_cast<size_t>(buffersize);
    for (;;) {
      const size_t n = fread(buffer, 1, size, f);
      if (n > 0 && !parser.feed(buffer, n)) refuse(name, parser);
      if (ferror(f)) readError(name);
      if (feof(f)) break;
      if (n == 0) readError(name);  // neither data nor end: never spin
    }
    fclose(f);
  }
  if (!parser.finish()) refuse(name, parser);
}
