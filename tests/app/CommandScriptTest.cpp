/*
 * Checks how a text script becomes a sequence of sends and waits. Most cases go through Steps,
 * which reads the text, drains the runner and flattens what it yields into strings that a table
 * can compare. The remaining tests look at the parsed lines directly: their kind, text and number,
 * the flag for an overlong line, and the number reading that delays and repeats rely on.
 */
#include "app/CommandScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = ScriptLine::Kind;

// What a script does, step by step: "S:<text>" for a command, "W:<ms>" for a wait.
std::vector<std::string> Steps(const std::string& file) {
  ScriptRunner runner(ReadCommandScript(file));
  std::vector<std::string> out;
  // Waits are written down, not slept, so long delays cost the tests no time. Only the End step
  // stops the loop, and every repeat adds its steps to the vector, so a large repeat count belongs
  // only in a script with nothing to send.
  for (auto step = runner.Next(); step.kind != ScriptRunner::Step::Kind::End; step = runner.Next()) {
    out.push_back(step.kind == ScriptRunner::Step::Kind::Send ? "S:" + step.text : "W:" + std::to_string(step.waitMs));
  }
  return out;
}

struct StepsCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string file;
  std::vector<std::string> steps;
};

class ScriptStepsTest : public testing::TestWithParam<StepsCase> {};

TEST_P(ScriptStepsTest, SendsAndWaitsInOrder) { EXPECT_EQ(Steps(GetParam().file), GetParam().steps); }

// A repeat covers the whole file wherever it stands: "#0", "[A]", "#2" sends [A] twice. With "#3",
// "[PING]", "$500" the wait also follows the last send, giving 3 x 2 = 6 steps.
INSTANTIATE_TEST_SUITE_P(
    Files, ScriptStepsTest,
    testing::Values(
        StepsCase{"LineFeeds", "[PING]\n[OUTPUT]PVT1B,ONCE\n", {"S:[PING]", "S:[OUTPUT]PVT1B,ONCE"}},
        StepsCase{"CrLf", "[PING]\r\n[VERSION]\r\n", {"S:[PING]", "S:[VERSION]"}},
        StepsCase{"NoFinalLineEnd", "[PING]\r\n[VERSION]", {"S:[PING]", "S:[VERSION]"}},
        StepsCase{"EmptyLinesSendNothing", "\r\n[PING]\n\n", {"S:[PING]"}},
        StepsCase{"CommentAnywhereIsAComment", "[PING] %note\n%\n[VERSION]\n", {"S:[VERSION]"}},
        StepsCase{"RepeatAndDelay", "#3\n[PING]\n$500\n", {"S:[PING]", "W:500", "S:[PING]", "W:500", "S:[PING]", "W:500"}},
        StepsCase{"RepeatOfOneRunsOnce", "#1\n[PING]\n", {"S:[PING]"}},
        StepsCase{"RepeatOfZeroOrLessIgnored", "#0\n# -2\n[PING]\n", {"S:[PING]"}},
        StepsCase{"OnlyFirstPositiveRepeatCounts", "#2\n[A]\n#5\n", {"S:[A]", "S:[A]"}},
        StepsCase{"LaterRepeatAfterIgnoredOne", "#0\n[A]\n#2\n", {"S:[A]", "S:[A]"}},
        StepsCase{"DelayNumberReadLikeAtoi", "$  250ms\n[A]\n$x\n$-5\n", {"W:250", "S:[A]"}},
        StepsCase{"CommentBeatsDelayBeatsRepeat", "%$100\n$#2\n[A]\n", {"W:2", "S:[A]"}},
        StepsCase{"HighBytesKept", "[REFNAME]\xE9t\xE9\n", {"S:[REFNAME]\xE9t\xE9"}},
        StepsCase{"NothingToSendEndsAtOnce", "#2000000000\n% only a comment\n", {}}),
    [](const testing::TestParamInfo<StepsCase>& info) { return info.param.name; });

TEST(CommandScriptTest, LinesKeepTheirKindTextAndNumber) {
  const CommandScript script = ReadCommandScript("[PING]\r\n%comment\n$500\n#3\n\n");
  // The last line feed closes the empty fifth line and opens no sixth. Stopping here on a mismatch
  // keeps the loop below within the vector.
  ASSERT_EQ(script.lines.size(), 5u);
  const std::vector<std::pair<Kind, std::string>> expected = {
      {Kind::Command, "[PING]"}, {Kind::Comment, "comment"}, {Kind::Delay, "500"}, {Kind::Repeat, "3"}, {Kind::Empty, ""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(script.lines[i].kind, expected[i].first) << i;
    EXPECT_EQ(script.lines[i].text, expected[i].second) << i;
    EXPECT_EQ(script.lines[i].number, static_cast<int>(i) + 1);
  }
  EXPECT_EQ(script.lines[2].value, 500);
  EXPECT_EQ(script.runs, 3);
  EXPECT_FALSE(script.tooLongLine);
}

TEST(CommandScriptTest, LineOverTheLimitIsFlaggedNotSplit) {
  const std::string atLimit(SCRIPT_LINE_LIMIT, 'A');
  const std::string over(SCRIPT_LINE_LIMIT + 1, 'B');
  // Markers and carriage returns do not count toward the limit.
  EXPECT_FALSE(ReadCommandScript(atLimit + "\r\n").tooLongLine);
  const CommandScript script = ReadCommandScript("[PING]\n" + atLimit + "\n" + over + "\n[VERSION]\n");
  // Must stop the test on failure, since the next line dereferences the value.
  ASSERT_TRUE(script.tooLongLine);
  EXPECT_EQ(*script.tooLongLine, 3);
  ASSERT_EQ(script.lines.size(), 4u);
  EXPECT_EQ(script.lines[2].text, over);  // kept whole: never a fragment
}

TEST(CommandScriptTest, ReadScriptNumberLikeAtoi) {
  // The last entry exceeds an int and must clamp to its maximum, a case the C standard leaves
  // undefined for atoi itself.
  const std::pair<const char*, int> cases[] = {{"42", 42}, {"  7x", 7}, {"-3", -3}, {"+8", 8}, {"", 0},
                                               {"abc", 0}, {"99999999999", 2147483647}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadScriptNumber(text), value) << text;
}

}  // namespace
