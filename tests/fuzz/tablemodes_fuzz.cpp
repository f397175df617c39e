// combitable and singlemath end to end on small random tables with options drawn from their
// keyword lists. A mode's own refusal (fail(), failToOpen()) throws back here instead of ending
// the process.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <QString>
#include <QStringList>

#include "app/globals.h"
#include "tests/fuzz/fuzz_support.h"
#include "utilities/utilities.h"

namespace {
struct ModeFailed {};
}  // namespace

// The linker sends every call of fail() here (see CMakeLists.txt).
extern "C" [[noreturn]] void __wrap__Z4failPKc(const char*) { throw ModeFailed(); }
extern "C" [[noreturn]] void __wrap__Z4failRK7QString(const QString&) { throw ModeFailed(); }
extern "C" [[noreturn]] void __wrap__Z10failToOpenPKcRK7QStringi(const char*, const QString&, int) {
  throw ModeFailed();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The modes talk on standard output; libFuzzer reports on standard error.
  if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = fuzzsupport::scratchPath("table.txt");
  static const std::string out = fuzzsupport::scratchPath("table.out");
  static const char* const kDelims[] = {"tab", "space", "comma", "semicolon", "colon", "dash",
                                        "quote", "x", ""};
  static const char* const kCombi[] = {"div", "diff", "sum", "mult", "divide", "subtract",
                                       "add", "multiply", "pow", ""};
  static const char* const kSingle[] = {"exp", "ln", "log", "sqrt", "square", "inv", "rev", ""};
  static const char* const kMissing[] = {"NA", "", "-", "0"};

  FuzzedDataProvider input(data, size);
  const bool combi = input.ConsumeBool();
  QStringList switches;
  auto option = [&](const char* word, const std::string& value) {
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) return;  // now and then left out
    switches << word << QString::fromStdString(value);
  };
  option("-delim", input.PickValueInArray(kDelims));
  option("-header", input.ConsumeBool() ? "yes" : "no");
  option("-columns", input.ConsumeRandomLengthString(12));
  option("-function", combi ? input.PickValueInArray(kCombi) : input.PickValueInArray(kSingle));
  option("-missing", input.PickValueInArray(kMissing));
  const std::string table = input.ConsumeRemainingBytesAsString();
  fuzzsupport::writeFile(in, reinterpret_cast<const uint8_t*>(table.data()), table.size());
  remove(out.c_str());
  switches << "-file" << QString::fromStdString(in) << "-out" << QString::fromStdString(out);

  Switches = switches;
  try {
    if (combi) {
      combiTable();
    } else {
      singleMath();
    }
  } catch (ModeFailed const&) {
  }
  fflush(stdout);
  Switches.clear();
  return 0;
}
