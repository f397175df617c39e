#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTime>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/fail.h"
#include "app/frontend.h"
#include "app/globals.h"

// Prints a time-of-day and date line through a bounded text buffer.
static void printTimeLine(const char* timeFormat) {
  char text[100];
  snprintf(text, sizeof text, "%s", QTime::currentTime().toString(Qt::TextDate).toLocal8Bit().constData());
  printf(timeFormat, text);
  snprintf(text, sizeof text, "%s", QDate::currentDate().toString(Qt::TextDate).toLocal8Bit().constData());
  printf("%s\n\n", text);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // also sets the process locale from the environment
  welcome();

  std::vector<std::string> words(argv + 1, argv + (argc > 1 ? argc : 1));
  for (size_t i = 0; i < words.size(); ++i) printf("%d  %s\n", static_cast<int>(i + 1), words[i].c_str());

  const Mode* mode = nullptr;
  std::string modeWord;
  if (!words.empty()) {
    const ModeSearch search = searchModeWord(words);
    if (search.missing) fail("You need to specify the mode '-M'\n\n");
    modeWord = search.word;
    mode = findMode(modeWord);
    if (mode) Switches = collectSwitches(words, *mode);
  }

  QElapsedTimer clock;
  clock.start();
  printTimeLine("\nSTART TIME: %s, ");

  if (!words.empty() && !mode) failf("Unknown mode '%s'\n\n", modeWord.c_str());
  // Storage the run cannot get ends it as the scan's own allocations do, never with an abort.
  try {
    if (mode) mode->run();
  } catch (const std::bad_alloc&) {
    failToStderr("Memory error");
  }

  printTimeLine("\nEND TIME: %s, ");
  const qint64 elapsed = clock.elapsed();
  fputs(formatElapsed(elapsed).c_str(), stdout);
  Switches.clear();
  return 0;
}
