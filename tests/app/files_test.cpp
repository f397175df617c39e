// File identity and the messages for files that cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/files.h"
#include "tests/support/e2e.h"

// sameFile compares the files that names lead to, not their spelling or content: a path through
// "./", a symbolic link and a hard link to a.txt all match it, while b.txt, with the same text,
// and a name that does not exist do not.
TEST(SameFile, IdentityNotSpelling) {
  e2e::TempDir dir;
  e2e::writeFile(dir.file("a.txt"), "x");
  e2e::writeFile(dir.file("b.txt"), "x");
  ASSERT_EQ(symlink("a.txt", dir.file("link").c_str()), 0);
  ASSERT_EQ(link(dir.file("a.txt").c_str(), dir.file("hard").c_str()), 0);
  const QString a = QString::fromStdString(dir.file("a.txt"));
  EXPECT_TRUE(sameFile(a, a));
  EXPECT_TRUE(sameFile(a, QString::fromStdString(dir.path() + "/./a.txt")));
  EXPECT_TRUE(sameFile(a, QString::fromStdString(dir.file("link"))));
  EXPECT_TRUE(sameFile(a, QString::fromStdString(dir.file("hard"))));
  EXPECT_FALSE(sameFile(a, QString::fromStdString(dir.file("b.txt"))));
  EXPECT_FALSE(sameFile(a, QString::fromStdString(dir.file("missing"))));
}

TEST(OpenProblems, ReasonsForReadingAndWriting) {
  e2e::TempDir dir;
  e2e::writeFile(dir.file("a.txt"), "kept");
  ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
  const auto name = [&](const std::string& n) { return QString::fromStdString(n.empty() ? n : dir.file(n)); };
  // Each case gives a name (empty, or within dir) and the errno value expected from readProblem
  // and writeProblem, 0 when it would open; new.txt is absent, so reading fails with ENOENT while
  // writing would create it.
  struct Case {
    std::string name;
    int read, write;
  } cases[] = {
      {"a.txt", 0, 0},
      {"new.txt", ENOENT, 0},
      {"", ENOENT, ENOENT},
      {"d", EISDIR, EISDIR},
      {"nosuch/x", ENOENT, ENOENT},
      {"a.txt/x", ENOTDIR, ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readProblem(name(c.name)), c.read);
    EXPECT_EQ(writeProblem(name(c.name)), c.write);
  }
  // The checks leave no trace: nothing created, nothing truncated.
  EXPECT_EQ(e2e::readFile(dir.file("a.txt")), "kept");
  // Checking a write creates nothing, neither in dir nor, for a relative name, in the working
  // directory.
  EXPECT_FALSE(e2e::fileExists(dir.file("new.txt")));
  EXPECT_EQ(writeProblem(QStringLiteral("relative-new-file")), 0);
  EXPECT_FALSE(e2e::fileExists("relative-new-file"));
  // Root passes permission checks, so the EACCES cases run only for other users.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.file("a.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.file("d").c_str(), 0555), 0);
    // A 0444 file refuses writing, and a 0555 directory refuses a new file in it; d's mode is
    // restored at the end.
    EXPECT_EQ(writeProblem(name("a.txt")), EACCES);
    EXPECT_EQ(writeProblem(name("d/new.txt")), EACCES);
    ASSERT_EQ(chmod(dir.file("a.txt").c_str(), 0), 0);
    EXPECT_EQ(readProblem(name("a.txt")), EACCES);
    chmod(dir.file("d").c_str(), 0755);
  }
}

// The message holds the role, the name in single quotes (also when empty), then the errno text and
// a line feed.
TEST(OpenProblems, MessageNamesRoleFileAndReason) {
  EXPECT_EQ(cannotOpenMessage("genotype", QStringLiteral("nosuch.txt"), ENOENT),
            "Cannot open genotype file 'nosuch.txt': No such file or directory\n");
  EXPECT_EQ(cannotOpenMessage("output", QString(), EISDIR), "Cannot open output file '': Is a directory\n");
}
