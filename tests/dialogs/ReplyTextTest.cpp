// How the dialogs read replies: blanks out, upper case, nothing after a NUL.
#include <gtest/gtest.h>

#include "dialogs/ReplyText.h"

TEST(ReplyText, DropsBlanksUpperCasesAndEndsAtNul) {
  using namespace std::string_literals;
  EXPECT_EQ(CompactReplyText("[OK] qrx quickstart\r\n"), "[OK]QRXQUICKSTART\r\n");
  EXPECT_EQ(CompactReplyText("[??]\tAlm1b"), "[??]\tALM1B");
  EXPECT_EQ(CompactReplyText("Radio off\0 trailing"s), "RADIOOFF");
  EXPECT_EQ(CompactReplyText(""), "");
}
