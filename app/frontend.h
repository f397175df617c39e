// The front end's pieces: the mode table, mode search, option collection and the time lines.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

struct Mode {
  std::vector<const char*> words;    // mode words that select it
  void (*run)();                     // the mode's operation
  std::vector<const char*> options;  // option words, in order of comparison
};

// All thirteen modes in the order they are tested.
const std::vector<Mode>& modeTable();

// The mode a mode word names, or null.
const Mode* findMode(const std::string& word);

// Result of searching the command-line words (positions 1 to n-1) for "-M"/"-m".
struct ModeSearch {
  bool missing = false;  // no flag before the last word: the run must end
  std::string word;      // the word after the first flag
};
ModeSearch searchModeWord(const std::vector<std::string>& words);

// (option word, value) pairs of the mode, in command-line order, as the command line's bytes.
// Every position that has a word after it is examined, values included.
QList<QByteArray> collectSwitchBytes(const std::vector<std::string>& words, const Mode& mode);

// The same pairs decoded as UTF-8, for Switches; their bytes are kept in SwitchBytes.
QStringList collectSwitches(const std::vector<std::string>& words, const Mode& mode);

// The elapsed-time line for ms milliseconds, e.g. "DONE in 3 sec 12 msec\n\n".
std::string formatElapsed(int64_t ms);

void welcome();
