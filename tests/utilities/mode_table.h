// The twelve table modes, one row each: what a run on a tab-separated marker, name, value table
// needs, for the tests that ask the same of every mode.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/utilities/mode_run.h"
#include "utilities/fragmentrows.h"

namespace moderun {

struct Mode {
  std::string word;
  Words options;           // everything but "-file" and "-out"; a list, if any, is ids.txt
  std::string start;       // printed before the files are opened
  bool notice;             // without "-out", the formed output name is announced first
  bool textNames;          // an empty "-file" or "-out" value is a name (not absent)
  bool pieces;             // writes numbered pieces of the "-out" name, not the name itself
  Words otherInputs = {};  // files read besides "-file"
};

// The options fit a table of m1/m2 markers, names A, B and A/B, and values: each mode has
// something to write.
// clang-format off
inline const std::vector<Mode> kModes = {
    {"changedelim", {"-delim2", "comma"}, "running changeDelim()\n", false, false, false},
    {"extract", {"-delim", "tab", "-columns", "1-3", "-rows", "1-9"}, "running extract()\n\n", true, true, false},
    {"combitable", {"-delim", "tab", "-columns", "1-3"}, "running combiTable()\n\n", false, false, false},
    {"transpose", {"-delim", "tab"}, "running transpose()\n\n", true, true, false},
    {"fragmentrows", {"-fragmentsize", "2"}, "running fragmentRows()\n", true, true, true},
    {"singlemath", {"-columns", "3"}, "running singleMath()\n\n", true, true, false},
    {"multicount", {"-list", "ids.txt"}, "running multiCount()\n\n", true, true, false, {"ids.txt"}},
    {"remseqdup", {}, "running remSeqDup()\n\n", true, true, false},
    {"findbetter", {"-column", "2", "-valuecolumn", "3", "-header", "no"}, "running findBetter()\n\n", true, true,
     false},
    // multifilter prints its start line only once its files are open and its filter read.
    {"multifilter", {"-header", "no", "-filter", "3_S_1"}, "", true, true, false},
    {"combifilter", {"-column", "2", "-valuecolumn", "3", "-iddelim", "slash", "-header", "no"},
     "running combiFilter()\n\n", true, true, false},
    {"extractid", {"-column", "1", "-is", "m1"}, "running extractID()\n\n", true, true, false},
};
// clang-format on

// The row of the mode called word.
inline const Mode& modeNamed(const std::string& word) {
  const auto row = std::find_if(kModes.begin(), kModes.end(), [&](const Mode& m) { return m.word == word; });
  if (row == kModes.end()) throw std::invalid_argument("no mode " + word);
  return *row;
}

// The first file a run of `mode` writes for "-out" out.
inline std::string firstOutput(const Mode& mode, const std::string& out) {
  return mode.pieces ? pieceName(QByteArray::fromStdString(out), 1, false).toStdString() : out;
}

// The words that name the files ("-file" ..., "-out" ...), then the mode's options.
inline Words invocation(const Mode& mode, const Words& files) {
  Words words = files;
  words.insert(words.end(), mode.options.begin(), mode.options.end());
  return words;
}

}  // namespace moderun
