// Runs the pluvant binary for end-to-end tests and masks the time lines of its console.
#include "tests/support/e2e.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <sstream>
#include <stdexcept>

// Declared here because `run` starts the child's environment from a copy of the process
// environment.
extern char** environ;

namespace e2e {

// Output goes to files in a private temporary directory, so the child can write any amount while
// the parent only waits. The files are read back after the child exits, and they are removed with
// the directory when `run` returns.
RunResult run(const std::vector<std::string>& args, const std::string& cwd,
              const std::map<std::string, std::string>& env) {
  TempDir capture;
  const std::string outPath = capture.file("stdout"), errPath = capture.file("stderr");

  std::vector<std::string> words;
  // `posix_spawn`, unlike `posix_spawnp`, does not search PATH, so `PLUVANT_BIN` is used as a
  // path.
  words.push_back(PLUVANT_BIN);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // `argv` points into the strings held by `words`, so `words` must stay alive and unchanged until
  // `posix_spawn` has returned.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> vars;
  // Entries without '=' are dropped. When a name appears twice, the later entry wins because each
  // assignment overwrites.
  for (char** e = environ; *e; ++e) {
    const char* eq = strchr(*e, '=');
    if (eq) vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  // LANG is removed and LC_ALL is set before the caller's entries are applied, so `env` can still
  // set either of them.
  vars.erase("LANG");
  vars["LC_ALL"] = "C";
  for (const auto& kv : env) vars[kv.first] = kv.second;
  std::vector<std::string> envText;
  for (const auto& kv : vars) envText.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is opened on /dev/null, so a child that reads it sees end of file at once
  // instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  // File actions run in order and the chdir comes after the three opens, so the capture files are
  // opened before the working directory changes.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  // `posix_spawn` returns an error number instead of setting errno; any nonzero value means no
  // child was started.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + words[0]);

  int wstatus = 0;
  // `waitpid` is retried until it succeeds, for example after an interrupting signal.
  while (waitpid(pid, &wstatus, 0) < 0) {
  }
  RunResult result;
  // This follows the shell convention: a child killed by signal 9 gives status 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

namespace {

// Does text[pos..] match a shape where '9' stands for one or more digits, 'A' for one upper
// case letter, 'a' for one lower case letter, every other character for itself? Returns the
// end of the match or npos.
size_t matchShape(const std::string& text, size_t pos, const char* shape) {
  for (const char* c = shape; *c; ++c) {
    // Running out of text before the shape ends is a failed match, not a partial one.
    if (pos >= text.size()) return std::string::npos;
    const unsigned char ch = static_cast<unsigned char>(text[pos]);
    // Digits are taken greedily with no backtracking. That works because every '9' in the shapes
    // is followed by a non-digit literal. For example, "12:34" against "9:9" takes "12", then ':',
    // then "34".
    if (*c == '9') {
      if (!isdigit(ch)) return std::string::npos;
      while (pos < text.size() && isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    } else if (*c == 'A') {
      if (!isupper(ch)) return std::string::npos;
      ++pos;
    } else if (*c == 'a') {
      if (!islower(ch)) return std::string::npos;
      ++pos;
    } else {
      if (text[pos] != *c) return std::string::npos;
      ++pos;
    }
  }
  return pos;
}

}  // namespace

// Scans byte by byte. At each position the forms are tried in table order, and the first full
// match is replaced by its mask; otherwise one byte is copied. For example, "x\nDONE in 3 sec 12
// msec\n\n" copies 'x' and '\n', fails the first four forms at "DONE", then matches the fifth.
std::string maskTimes(const std::string& console) {
  struct Form {
    const char* shape;
    const char* mask;
  };
  static const Form forms[] = {
      {"\nSTART TIME: 9:9:9, Aaa Aaa 9 9\n\n", "\nSTART TIME: <time>\n\n"},
      {"\nEND TIME: 9:9:9, Aaa Aaa 9 9\n\n", "\nEND TIME: <time>\n\n"},
      {"\nDONE in 9 h 9 min 9 sec 9 msec\n\n", "DONE in <elapsed>\n\n"},
      {"DONE in 9 min 9 sec 9 msec\n\n", "DONE in <elapsed>\n\n"},
      {"DONE in 9 sec 9 msec\n\n", "DONE in <elapsed>\n\n"},
      {"DONE in 9 msec\n\n", "DONE in <elapsed>\n\n"},
  };
  std::string masked;
  size_t pos = 0;
  while (pos < console.size()) {
    bool replaced = false;
    // A form that fails leaves `pos` unchanged, so every form is tried from the same starting
    // byte.
    for (const Form& form : forms) {
      const size_t end = matchShape(console, pos, form.shape);
      if (end != std::string::npos) {
        masked += form.mask;
        pos = end;
        replaced = true;
        break;
      }
    }
    // Because scanning advances one byte at a time, a form can start anywhere, not only at the
    // beginning of a line.
    if (!replaced) masked += console[pos++];
  }
  return masked;
}

// Tests compare whole console text, so this must equal what the binary prints, byte for byte.
std::string banner() {
  return "\nPLUVANT v. 0.5\n\n"
         "* heterozygous effects are now an option\n"
         "* info/info2 scores can be computed\n"
         "Contact: pluvant maintainers, maintainers@example.org\n"
         "Website: https://pluvant.example.org/\n\n";
}

// Words are numbered from 1 with two spaces after the number, e.g. {"-M", "x"} gives "1  -M\n2
// x\n".
std::string preamble(const std::vector<std::string>& words) {
  std::string text = banner();
  for (size_t i = 0; i < words.size(); ++i) text += std::to_string(i + 1) + "  " + words[i] + "\n";
  return text + "\nSTART TIME: <time>\n\n";
}

// Written already in masked form, so it equals the text `maskTimes` leaves in place of the real
// END and DONE lines.
std::string epilogue() { return "\nEND TIME: <time>\n\nDONE in <elapsed>\n\n"; }

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "pluvant-test-XXXXXX").string();
  // `mkdtemp` rewrites the six X characters in place, which is why `templ` must be a writable
  // buffer. The directory is created with mode 0700.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The `error_code` overload keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  // Binary mode keeps bytes such as "\r\n" as they are. An empty file gives the empty string.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // The stream state is checked after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Any successful stat counts, so a directory also exists in this sense.
bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void writeGzip(const std::string& path, const std::string& content) {
  gzFile gz = gzopen(path.c_str(), "wb");
  if (!gz) throw std::runtime_error("cannot write " + path);
  // Empty content is skipped because `gzwrite` returns 0 for a zero-length write, which would read
  // as a failure.
  if (!content.empty() && gzwrite(gz, content.data(), static_cast<unsigned>(content.size())) == 0)
    throw std::runtime_error("gzwrite failed for " + path);
  gzclose(gz);
}

}  // namespace e2e
