#include <gtest/gtest.h>
#include <unistd.h>

#include "app/files.h"
#include "tests/support/e2e.h"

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
