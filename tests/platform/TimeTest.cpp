/*
 * Checks that the tick count covers a 5 ms sleep and ENOENT gives readable text.
 */
#include "platform/Time.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(Time, TickIsMonotonicAndErrorTextsAreReadable) {
  const auto a = GetTickCount64();
  Sleep(5);
  EXPECT_GE(GetTickCount64(), a + 5);
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
}
