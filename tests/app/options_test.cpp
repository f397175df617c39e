// Option values as the command line's bytes: the front end keeps them beside Switches, and
// byteOption gives the bytes of the value that textOption gives as text.
#include <gtest/gtest.h>

#include "app/frontend.h"
#include "app/globals.h"
#include "app/options.h"

namespace {

class ByteValues : public ::testing::Test {
 protected:
  void TearDown() override {
    Switches.clear();
    SwitchBytes.clear();
  }
};

TEST_F(ByteValues, TheFrontEndKeepsEveryBytePairBesideSwitches) {
  const Mode& extractid = *findMode("extractid");
  const std::vector<std::string> words = {"-M", "extractid", "-file", "in\xe9.txt", "-is", "\xff", "-x", "y",
                                          "-out", "caf\xc3\xa9", "-contains"};
  Switches = collectSwitches(words, extractid);
  const QList<QByteArray> bytes = {"-file", "in\xe9.txt", "-is", "\xff", "-out", "caf\xc3\xa9"};
  EXPECT_EQ(collectSwitchBytes(words, extractid), bytes);
  EXPECT_EQ(SwitchBytes, bytes);
  ASSERT_EQ(Switches.size(), 6);
  EXPECT_EQ(Switches[3], QString(QChar(0xFFFD)));  // the text is decoded, the bytes are not
  EXPECT_EQ(byteOption("-file"), QByteArray("in\xe9.txt"));
  EXPECT_EQ(byteOption("-is"), QByteArray("\xff"));
  EXPECT_EQ(byteOption("-out"), QByteArray("caf\xc3\xa9"));
  EXPECT_EQ(textOption("-out"), QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(byteOption("-contains"), std::nullopt);  // the last word: nothing follows
  EXPECT_EQ(byteOption("-x"), std::nullopt);         // no option of the mode
}

TEST_F(ByteValues, FirstOccurrenceAndValuesThatAreOptionWords) {
  Switches = collectSwitches({"-out", "-delim", "-delim", "\xa7", "-delim", "x", "-rows", ""}, *findMode("extract"));
  EXPECT_EQ(byteOption("-out"), QByteArray("-delim"));
  EXPECT_EQ(byteOption("-delim"), QByteArray("-delim"));
  EXPECT_EQ(byteOption("-rows"), QByteArray(""));
}

// Switches filled by other means than the front end: bytes that do not belong to the value
// are never used; the value's text stands for itself.
TEST_F(ByteValues, ValuesWithoutTheirBytesAreTheirText) {
  SwitchBytes = {"-is", "\xff"};
  Switches = QStringList{"-is", "a"};
  EXPECT_EQ(byteOption("-is"), QByteArray("a"));
  Switches = QStringList{"-is", "a", "-out", "o"};
  EXPECT_EQ(byteOption("-out"), QByteArray("o"));
  SwitchBytes.clear();
  EXPECT_EQ(byteOption("-is"), QByteArray("a"));
}

}  // namespace
