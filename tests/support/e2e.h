// End-to-end test support: run the real pluvant binary and compare what it wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  int status = -1;  // exit status; 128 + signal number when killed by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs pluvant with the given words in directory cwd (the current one when empty), with
// LC_ALL=C unless env overrides it, standard input closed.
RunResult run(const std::vector<std::string>& args, const std::string& cwd = "",
              const std::map<std::string, std::string>& env = {});

// Replaces the START/END time lines and the DONE line by fixed placeholders so that console
// output can be compared byte for byte. Each line must have the real shape, or the text is
// left as it is (and the comparison fails).
//   "\nSTART TIME: 12:34:56, Wed Dec 16 2026\n\n" -> "\nSTART TIME: <time>\n\n"
//   "\nEND TIME: ..."                             -> "\nEND TIME: <time>\n\n"
//   "DONE in 3 sec 12 msec\n\n"                   -> "DONE in <elapsed>\n\n"
std::string maskTimes(const std::string& console);

// The banner, as every run prints it first.
std::string banner();

// The console text a run prints before its mode starts: banner, echo of the words, and the
// masked START line. `words` are the command-line words.
std::string preamble(const std::vector<std::string>& words);

// The masked END and DONE lines that close a successful run.
std::string epilogue();

// A fresh directory under the system temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// gzip-compresses content into path.
void writeGzip(const std::string& path, const std::string& content);

}  // namespace e2e
