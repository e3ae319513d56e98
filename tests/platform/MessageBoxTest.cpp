/*
 * Pins down which button a message box reports when nobody clicks it. Without a handler the
 * default button answers, while a ScriptedMessageBoxes object is alive its queued answers do, and
 * afterwards the handler set before it is back in charge. The handler outlives a single call, so a
 * test that sets one keeps the previous handler and restores it at the end.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include "tests/common/ScriptedMessageBoxes.h"

namespace {

TEST(MessageBox, WithoutAHandlerTheDefaultButtonAnswers) {
  const auto previous = SetMessageBoxHandler(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(NULL_HWND, "Disk full", "Zelvior", MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBox(NULL_HWND, "Stop logging?", "Zelvior", MB_YESNO | MB_ICONQUESTION), IDYES);
  // MB_DEFBUTTON2 moves the default to the second button, so the question answered IDYES above now
  // gives IDNO.
  EXPECT_EQ(MessageBox(NULL_HWND, "Stop logging?", "Zelvior", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(NULL_HWND, "Retry?", "Zelvior", MB_OKCANCEL), IDOK);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Disk full"), std::string::npos);
  EXPECT_NE(printed.find("Zelvior"), std::string::npos);
  SetMessageBoxHandler(previous);
}

TEST(MessageBox, ScriptedResponderRecordsEveryBoxAndAnswersAsTold) {
  ScriptedMessageBoxes boxes;
  boxes.Answer(IDNO);
  EXPECT_EQ(MessageBox(HWND{5}, "Exit now?", "Zelvior", MB_YESNO | MB_ICONWARNING), IDNO);
  EXPECT_EQ(MessageBox(NULL_HWND, "Done", "Zelvior", MB_OK), IDOK) << "the script ran out: default button";
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].owner, HWND{5});
  EXPECT_EQ(shown[0].text, "Exit now?");
  EXPECT_EQ(shown[0].caption, "Zelvior");
  EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONWARNING);
  EXPECT_EQ(shown[0].answer, IDNO);
  EXPECT_EQ(boxes.Last().text, "Done");
}

TEST(MessageBox, ScriptedResponderPutsThePreviousHandlerBack) {
  int outerCalls = 0;
  // IDCANCEL is not the default of MB_OKCANCEL, so getting it below proves this handler answered.
  const auto previous = SetMessageBoxHandler([&](HWND, const std::string&, const std::string&, UINT) {
    ++outerCalls;
    return IDCANCEL;
  });
  {
    ScriptedMessageBoxes boxes;
    MessageBox(NULL_HWND, "inner", "c", MB_OK);
  }
  EXPECT_EQ(MessageBox(NULL_HWND, "outer", "c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(outerCalls, 1);
  SetMessageBoxHandler(previous);
}

}  // namespace
