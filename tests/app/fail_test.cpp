// The one failure path: each variant's message on its stream, status 1, cleanups run once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/fail.h"
#include "tests/support/e2e.h"

namespace {

struct Ended {
  int status = -1;
  std::string out, err, both;  // both: the two streams sent to one file
};

// Runs body in a child whose standard output is a file (so fully buffered, as in a
// redirected run): once with the streams apart, once with both in one file.
Ended runChild(const std::function<void()>& body) {
  e2e::TempDir dir;
  Ended ended;
  for (int merged = 0; merged < 2; ++merged) {
    const std::string out = dir.file("out" + std::to_string(merged));
    const std::string err = merged ? out : dir.file("err");
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = merged ? o : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
      body();
      _exit(99);  // a failure path that returns
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (merged) {
      ended.both = e2e::readFile(out);
    } else {
      ended.out = e2e::readFile(out);
      ended.err = e2e::readFile(err);
    }
  }
  return ended;
}

}  // namespace

TEST(Fail, EachVariantWritesItsStreamAndEndsWithStatusOne) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string out, err, both;
  };
  const Case cases[] = {
      {"stdout", [] { printf("before\n"); fail("No genotypes\n"); }, "before\nNo genotypes\n", "",
       "before\nNo genotypes\n"},
      {"stdout QString", [] { fail(QStringLiteral("Error in file a\n")); }, "Error in file a\n", "",
       "Error in file a\n"},
      {"printf form", [] { failf("Unknown mode '%s'\n\n", "x"); }, "Unknown mode 'x'\n\n", "",
       "Unknown mode 'x'\n\n"},
      {"silent", [] { printf("before\n"); failSilently(); }, "before\n", "", "before\n"},
      // What standard output held comes first, in program order, also in one file.
      {"stderr", [] { printf("before\n"); failToStderr("Memory error1"); }, "before\n", "Memory error1",
       "before\nMemory error1"},
      // A note on standard error on the way keeps the same order, and the run goes on.
      {"note on stderr",
       [] {
         printf("before\n");
         writeToStderr("note\n");
         printf("after\n");
         fail("end\n");
       },
       "before\nafter\nend\n", "note\n", "before\nnote\nafter\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e = runChild(c.body);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out, c.out);
    EXPECT_EQ(e.err, c.err);
    EXPECT_EQ(e.both, c.both);
  }
}

TEST(Fail, LiveCleanupsRunNewestFirstOnceAfterTheMessage) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string out;
  };
  const Case cases[] = {
      {"newest first, ended ones not",
       [] {
         FailureCleanup a([] { printf("a\n"); });
         { FailureCleanup gone([] { printf("gone\n"); }); }
         FailureCleanup b([] { printf("b\n"); });
         fail("message\n");
       },
       "message\nb\na\n"},
      {"out of order ends",
       [] {
         auto* a = new FailureCleanup([] { printf("a\n"); });
         FailureCleanup b([] { printf("b\n"); });
         delete a;
         failSilently();
       },
       "b\n"},
      // A cleanup that fails itself does not keep the others from running.
      {"failure inside a cleanup",
       [] {
         FailureCleanup a([] { printf("a\n"); });
         FailureCleanup b([] { fail("b failed\n"); });
         fail("first\n");
       },
       "first\nb failed\na\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e = runChild(c.body);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out, c.out);
  }
}
