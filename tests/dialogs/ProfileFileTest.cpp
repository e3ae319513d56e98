// Profile files without a window: cutting files into commands, writing the listing, the "[PORT]"
// rule and the sender's order of sends, waits and baud changes; and the profile probe.
#include "dialogs/ProfileFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/ProfileProbe.h"
#include "dialogs/ReplyText.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/TempDir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drops the bPauseAfter flag so that a test can compare plain strings. Pause marks are checked
// separately, on the commands themselves.
std::vector<std::string> Texts(const std::vector<SProfileCommand>& commands) {
  std::vector<std::string> texts;
  for (const SProfileCommand& command : commands) texts.push_back(command.strText);
  return texts;
}

// The input is a std::string rather than a char pointer, so a case can carry bytes such as 0xFF
// with an explicit content. The name becomes the suffix of the generated test, so it must be
// unique and made of letters, digits or underscores.
struct SplitCase {
  const char* name;
  std::string bytes;
  EProfileLineRule rule;
  std::vector<std::string> expected;
};

class ProfileSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ProfileSplit, CutsCommands) {
  EXPECT_EQ(Texts(SplitProfileCommands(GetParam().bytes, GetParam().rule)), GetParam().expected);
}

// Under Brackets a command runs from one "[" to the next and line ends inside it vanish, so
// "[A]1,\n2\n" is the single command "[A]1,2". Text ahead of the first bracket is a command of its
// own. Under Lines the line end is the cut, so "[A]1[B]2" stays together and the blank line yields
// nothing. Spaces go under both rules.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileSplit,
    ::testing::Values(
        SplitCase{"Lf", "[A]1\n[B]2,3\n", EProfileLineRule::Brackets, {"[A]1", "[B]2,3"}},
        SplitCase{"CrLf", "[A]1\r\n[B]2,3\r\n", EProfileLineRule::Brackets, {"[A]1", "[B]2,3"}},
        SplitCase{"CrCrLf", "[A]1\r\r\n[B]2,3\r\r\n", EProfileLineRule::Brackets, {"[A]1", "[B]2,3"}},
        SplitCase{"Empty", "", EProfileLineRule::Brackets, {}},
        SplitCase{"NoBracket", "AB C\r\nD E\r\n", EProfileLineRule::Brackets, {"ABCDE"}},
        SplitCase{"TextBeforeFirstBracket", "xy[A]1", EProfileLineRule::Brackets, {"xy", "[A]1"}},
        SplitCase{"BlanksRemoved", "[NAVELEVMASK]10, 20,  30\n", EProfileLineRule::Brackets, {"[NAVELEVMASK]10,20,30"}},
        SplitCase{"SeveralOnALine", "[A]1[B]2\n", EProfileLineRule::Brackets, {"[A]1", "[B]2"}},
        SplitCase{"OneOverSeveralLines", "[A]1,\n2\n", EProfileLineRule::Brackets, {"[A]1,2"}},
        SplitCase{"FfEndsTheFile", std::string("[A]1\n[B]2\xff[C]3\n"), EProfileLineRule::Brackets, {"[A]1", "[B]2"}},
        SplitCase{"LinesRuleKeepsALine", "[A]1[B]2\r\n\r\n[C] 3\n[D]4", EProfileLineRule::Lines,
                  {"[A]1[B]2", "[C]3", "[D]4"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The mark sits on the command before the fiftieth bracket, not on the fiftieth command: the 50th
// "[" marks command 49 and the 100th marks command 99. With 120 commands the 150th bracket is not
// reached, so two marks are expected.
TEST(ProfileSplit, MarksThePauseBeforeEachFiftiethBracket) {
  std::string file;
  for (int i = 1; i <= 120; ++i) file += "[C" + std::to_string(i) + "]\r\n";
  const auto commands = SplitProfileCommands(file, EProfileLineRule::Brackets);
  ASSERT_EQ(commands.size(), 120U);
  std::vector<int> pauses;
  // Positions are recorded counting from 1, to match the numbers in the "[C1]" to "[C120]" texts.
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i].bPauseAfter) pauses.push_back(static_cast<int>(i) + 1);
  EXPECT_THAT(pauses, ElementsAre(49, 99));
  // The same file cut by lines carries no pause at all; the marks belong to the Brackets rule.
  EXPECT_THAT(SplitProfileCommands(file, EProfileLineRule::Lines),
              ::testing::Each(::testing::Field(&SProfileCommand::bPauseAfter, false)));
}

TEST(ProfileRead, ReadsAFileAndReportsAMissingOne) {
  TempDir temp;
  std::vector<SProfileCommand> commands;
  std::string error;
  ASSERT_EQ(ReadProfileCommands(temp.WriteFile("a.tpt", "[A]1\r\n[B]\t2\n").string(), EProfileLineRule::Brackets,
                                commands, error),
            EProfileReadError::None);
  // Blank removal covers spaces but not tabs: the tab in "[B]\t2" comes through unchanged.
  EXPECT_THAT(Texts(commands), ElementsAre("[A]1", "[B]\t2"));
  // The vector still holds the two commands of the read above, so finding it empty afterwards
  // shows that a failed read clears its output instead of leaving old commands that could be sent.
  EXPECT_EQ(ReadProfileCommands(temp.File("none.tpt").string(), EProfileLineRule::Brackets, commands, error),
            EProfileReadError::CannotOpen);
  EXPECT_FALSE(error.empty());
  EXPECT_THAT(commands, IsEmpty());
}

// A file that is no profile (binary, huge, empty, a line no receiver takes) is refused whole, so
// nothing of it can be sent; bytes 0xFF are taken only as the file's end marker, after the text.
TEST(ProfileRead, RefusesWhatIsNoProfile) {
  TempDir temp;
  std::string binary;
  // The bytes are reproducible, so the message can be checked exactly: i = 0 gives 11, which is
  // 0x0B at offset 0. As 37 is odd, each run of 256 bytes holds every byte value once.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  // Cases with embedded zero bytes give their length, since a literal converted to std::string
  // would otherwise stop at the first zero. The UTF-16 literal is split before "1" because "\01"
  // would be read as one octal escape. Its 0xFF is refused because other bytes follow it, whereas
  // "[A]1\n\xFF\xFF" ends in nothing but 0xFF and is read.
  const struct {
    const char* name;
    std::string bytes;
    const char* problem;  // empty: read
  } cases[] = {
      {"binary", binary, "it holds a byte 0x0B at offset 0, which is not text"},
      {"nul", std::string("[A]1\n[B]\0\n", 9), "it holds a byte 0x00 at offset 8, which is not text"},
      {"latin1", "[REFNAME]\"K\xF6ln\"\n", "it holds a byte 0xF6 at offset 11, which is not text"},
      {"huge", std::string(PROFILE_MAX_FILE_BYTES + 1, 'A'), "it is longer than a profile can be (1048576 bytes)"},
      {"long command", "[A]" + std::string(PROFILE_MAX_COMMAND_LENGTH, '1') + "\n",
       "it holds a command of 1027 characters, longer than any the receiver takes (1024)"},
      {"longest command", "[A]" + std::string(PROFILE_MAX_COMMAND_LENGTH - 3, '1') + "\n", ""},
      {"binary after 0xFF", "[A]1\n\xFF" + binary, "it holds a byte 0xFF at offset 5, which is not text"},
      {"0xFF at the end", "[A]1\n\xFF\xFF", ""},
      {"UTF-16", std::string("\xFF\xFE[\0A\0]\0" "1\0", 10), "it holds a byte 0xFF at offset 0, which is not text"},
      {"only blanks", " \r\n \n", "it holds no profile commands"},
      {"empty", "", "it holds no profile commands"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a leftover command on purpose. A refusal must empty the vector, and a successful
    // read must replace its content: a size of 1 below would be 2 if the read appended.
    std::vector<SProfileCommand> commands{{"[OLD]", false}};
    std::string problem;
    const EProfileReadError read =
        ReadProfileCommands(temp.WriteFile("p.tpt", c.bytes).string(), EProfileLineRule::Brackets, commands, problem);
    if (*c.problem) {
      EXPECT_EQ(read, EProfileReadError::NotAProfile);
      EXPECT_EQ(problem, c.problem);
      EXPECT_THAT(commands, IsEmpty());
    } else {
      EXPECT_EQ(read, EProfileReadError::None) << problem;
      // Each readable case in the table holds exactly one command; a new one with more would need
      // its own expected count.
      EXPECT_EQ(commands.size(), 1u);
    }
  }
}

TEST(ProfileReplies, NameTheKeywordOfARefusal) {
  EXPECT_EQ(RefusedKeyword("[??]DYNAMICS\r\n"), "DYNAMICS");
  EXPECT_EQ(RefusedKeyword("[??]"), "");
  EXPECT_EQ(RefusedKeyword("[OK]DYNAMICS\r\n"), "");
}

TEST(ProfileReplies, NormaliseAndKeepOnlyTheListingsOwnLines) {
  // Letters are raised to capitals and spaces dropped, inside the value as well as in the name,
  // but the CR LF stays at the end.
  EXPECT_EQ(CompactReplyText("[RefName] my base\r\n"), "[REFNAME]MYBASE\r\n");
  struct Case {
    const char* name;
    const char* text;
    bool listing;
  } cases[] = {
      {"[NAVELEVMASK]", "[NAVELEVMASK]10\r\n", true},
      {"[PORT]", "[PORT]A,115200,N,8,1\r\n", true},
      {"[2DNAVMODE]", "[2DNAVMODE]ON\r\n", true},
      {"[REF_NAME]", "[REF_NAME]X\r\n", true},
      {"[PVT1B]", "[PVT1B]....", false},
      {"[pvt1b]", "[PVT1B]....", false},
      {"$GPGGA", "$GPGGA,1,2*3F\r\n", false},
      {"[OK]", "[OK]PROFILE\r\n", false},
      {"[??]", "[??]PROFILE\r\n", false},
      {"[PING]", "[PING]A\r\n", false},
      {"[PIOPING]", "[PIOPING]A\r\n", false},
      {"00", "garbage", false},
      {"[NAVELEVMASK]", "NAVELEVMASK10\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsProfileListingLine(c.name, c.text), c.listing) << c.name;
}

// The name is placed between quotes in a comma-separated command, as the SAVEAS line below shows.
// A quote would close the field early, a CR or LF would end the line and a "[" would look like the
// start of another command. The empty name is refused too.
TEST(ProfileNames, RefuseWhatCouldEndTheFieldOrStartACommand) {
  for (const char* good : {"BASE", "My Profile 2", "A-B_C.1"}) EXPECT_TRUE(IsValidProfileName(good)) << good;
  for (const char* bad : {"", "A\"B", "A,B", "A[B", "A\rB", "A\nB", "A\tB"})
    EXPECT_FALSE(IsValidProfileName(bad)) << bad;
  EXPECT_EQ(BuildSaveAsCommand("ROVER"), "[PROFILE]SAVEAS,\"ROVER\"\r\n");
}

TEST(ProfileWriter, WritesLfLinesAndCutsTheCrcOnRequest) {
  TempDir temp;
  const std::string path = temp.File("p.tpt").string();
  CProfileFileWriter writer;
  // Writing before Open fails without harm, and the line is not counted: LinesWritten is 3 below,
  // not 4.
  EXPECT_FALSE(writer.WriteLine("[A]1\r\n", false));
  ASSERT_TRUE(writer.Open(path));
  EXPECT_TRUE(writer.WriteLine("[A]1*3F\r\n", false));
  // The cut is made at the last "*", so "[B]2*X*7E" keeps its own star and becomes "[B]2*X". A
  // line without a star, like the next one, is written whole even when the cut is asked for.
  EXPECT_TRUE(writer.WriteLine("[B]2*X*7E\r\n", true));
  EXPECT_TRUE(writer.WriteLine("[C]100%\r\n", true));
  EXPECT_EQ(writer.LinesWritten(), 3);
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(TempDir::ReadFile(path), "[A]1*3F\n[B]2*X\n[C]100%\n");
  // A second Save replaces the file whole.
  ASSERT_TRUE(writer.Open(path));
  // Closing without having written a line still completes the Save, and the result is an empty
  // file rather than the earlier listing.
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(TempDir::ReadFile(path), "");
}

// Until the listing is complete the earlier file stays as it was: a Save given up, one whose disk
// fills up, and a writer that goes away unfinished leave it whole and nothing beside it.
TEST(ProfileWriter, TheEarlierFileStaysUntilTheNewOneIsComplete) {
  TempDir temp;
  const auto path = temp.WriteFile("p.tpt", "[OLD]1\n");
  {
    CProfileFileWriter writer;
    ASSERT_TRUE(writer.Open(path.string()));
    EXPECT_TRUE(writer.WriteLine("[NEW]1\r\n", false));
    // Checked while the writer is open and has accepted a line: the new text must not show under
    // the target's name before Close.
    EXPECT_EQ(TempDir::ReadFile(path), "[OLD]1\n");
    writer.Discard();
    EXPECT_FALSE(writer.IsOpen());
    ASSERT_TRUE(writer.Open(path.string()));
    // Left open deliberately. The writer's destructor runs at the end of this block and has to
    // give the Save up, not complete it.
    EXPECT_TRUE(writer.WriteLine("[NEW]1\r\n", false));
  }
  {
    CProfileFileWriter writer;
    // The limit of 4 is below the 7 bytes of "[NEW]1\n", which makes the write fail as it would on
    // a full disk.
    CFileSizeLimit full(4);
    ASSERT_TRUE(full.IsSet());
    ASSERT_TRUE(writer.Open(path.string()));
    EXPECT_FALSE(writer.WriteLine("[NEW]1\r\n", false));
    // Close has to report the failure as well, and must not put the truncated file in place of the
    // earlier one.
    EXPECT_FALSE(writer.Close());
  }
  EXPECT_EQ(TempDir::ReadFile(path), "[OLD]1\n");
  // A link is not followed: the new file takes the link's place, the file it named stays.
  const auto link = temp.File("link.tpt");
  std::filesystem::create_symlink(path, link);
  CProfileFileWriter writer;
  ASSERT_TRUE(writer.Open(link.string()));
  EXPECT_TRUE(writer.WriteLine("[NEW]2\r\n", false));
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempDir::ReadFile(link), "[NEW]2\n");
  EXPECT_EQ(TempDir::ReadFile(path), "[OLD]1\n");
  std::vector<std::string> names;
  // Every entry of the folder is collected, so a temporary file left by any of the Saves above
  // would show up as an extra name. Sorting is needed because a directory iterator gives no fixed
  // order.
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("link.tpt", "p.tpt"));
}

TEST(ProfileWriter, RefusesAFolderItCannotOpenAndWhatIsNoFile) {
  TempDir temp;
  CProfileFileWriter writer;
  // A path in a folder that does not exist, a folder itself and two device nodes. The devices can
  // be opened by ordinary means, so refusing them needs a check of what the path is, not just of
  // whether it opens.
  for (const std::string& path : {(temp.Path() / "missing" / "p.tpt").string(), temp.Path().string(),
                                  std::string("/dev/full"), std::string("/dev/null")}) {
    EXPECT_FALSE(writer.Open(path)) << path;
    // Close after a failed Open returns false, so a caller that looks at Close alone does not take
    // the Save for done.
    EXPECT_FALSE(writer.Close()) << path;
  }
}

// The letter after "[PING]" in the reply names the receiver port in use, and a "[PORT]" line
// matters when it names the same one. Without a reply nothing matches, and "[PIOPING]" does not
// count as one. Spaces are ignored on both sides.
TEST(ProfilePortLine, MatchesTheConnectedPortAndReadsTheBaud) {
  struct Case {
    const char* command;
    const char* ping;
    bool connected;
  } cases[] = {
      {"[PORT]A,57600,N", "[PING]A\r\n", true},
      {"[PORT] A,57600", "[PING] A\r\n", true},
      {"[PORT]B,57600,N", "[PING]A\r\n", false},
      {"[PORT]A,57600,N", "", false},
      {"[PORT]A,57600,N", "[PIOPING]A\r\n", false},
      {"[OUTPUT]A,57600", "[PING]A\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPortCommandForConnectedPort(c.command, c.ping), c.connected) << c.command;
  EXPECT_EQ(GetPortCommandBaudText("[PORT]A, 57600 ,N,8"), "57600");
  EXPECT_EQ(GetPortCommandBaud("[PORT]A,57600,N,8"), 57600);
  EXPECT_EQ(GetPortCommandBaud("[PORT]A,115200"), 115200);
  // 0 covers two situations, a rate that cannot be set (14400) and a line with no rate at all. The
  // text form above gives the rate as written.
  EXPECT_EQ(GetPortCommandBaud("[PORT]A,14400,N"), 0);
  EXPECT_EQ(GetPortCommandBaud("[PORT]A"), 0);
}

// Runs a sender to its end on a clock of its own, recording its sends, its waits and what else it
// did, in order.
struct SenderLog {
  std::vector<std::string> steps;
  // A send fails when its line contains this text; left empty, no send fails.
  std::string failOn;
  bool reopenWorks = true;
  bool ethernet = false;
  // The receiver port's backlog as the sender asks for it, at the log's clock.
  std::function<SVeviROWriteBacklog(std::int64_t nowMs)> backlog;
  // A simulated clock: it moves on by the waits the sender asks for, so no test really sleeps and
  // the timings are exact.
  std::int64_t nowMs = 0;
  // The bytes sent, and the clock at each send and at the port's move.
  std::size_t sentBytes = 0;
  std::vector<std::pair<std::int64_t, std::size_t>> sendTimes;  // (clock, bytes sent before)
  // Negative until the port is reopened, which the backlog functions use to tell the old line rate
  // from the new.
  std::int64_t reopenedAt = -1;

  // The hooks are built once at the start, so backlog has to be set before Run for the sender to
  // get that hook.
  SProfileSendResult Run(std::vector<SProfileCommand> commands, SProfileSendOptions options = {}) {
    CProfileSender sender(std::move(commands), std::move(options));
    const SProfileSendHooks hooks = Hooks();
    // Step returns the milliseconds to wait before the next call, 0 for calling again at once, or
    // kStepDone. Zero waits are not logged, which keeps the expected step lists free of them.
    for (int wait; (wait = sender.Step(hooks, nowMs)) != CProfileSender::kStepDone;) {
      if (wait > 0) steps.push_back("wait " + std::to_string(wait));
      nowMs += wait;
    }
    return sender.Result();
  }

  // The hooks capture this object, so they must not outlive the log.
  SProfileSendHooks Hooks() {
    SProfileSendHooks hooks;
    hooks.send = [this](const std::string& line) {
      // The last two characters are cut for readable steps, and a line that lacks its CR LF is
      // marked so that the comparison fails. The step is logged even when the send is about to
      // fail.
      steps.push_back("send " + line.substr(0, line.size() - 2) + (line.ends_with("\r\n") ? "" : " (no CR LF)"));
      // Stored before the count grows, so the pair holds the bytes ahead of this line without the
      // line itself.
      sendTimes.emplace_back(nowMs, sentBytes);
      sentBytes += line.size();
      // The second condition is needed because find of an empty string returns 0, which would
      // otherwise make every send fail.
      return line.find(failOn) == std::string::npos || failOn.empty();
    };
    if (backlog) hooks.backlog = [this] { return backlog(nowMs); };
    hooks.isEthernetOpen = [this] { return ethernet; };
    hooks.reopenPortAtBaud = [this](int baud) {
      steps.push_back("reopen " + std::to_string(baud));
      reopenedAt = nowMs;
      return reopenWorks;
    };
    hooks.setConnectionBaudRate = [this](int baud) { steps.push_back("frame " + std::to_string(baud)); };
    return hooks;
  }
};

std::vector<SProfileCommand> Commands(std::initializer_list<const char*> texts) {
  std::vector<SProfileCommand> commands;
  for (const char* text : texts) commands.push_back({text, false});
  return commands;
}

// Port B is not the one that answered the ping, so its line is sent and nothing else changes. Port
// A at 14400 cannot be followed and is left out and reported, hence 4 sent of 5. Port A at 57600
// is sent, then six waits of 100 ms pass before the port is reopened and the connection's rate
// set, and only then does "[C]3" go out.
TEST(ProfileSender, FollowsAPortLineForTheConnectedPortAndLeavesAnUnsettableRateOut) {
  SenderLog log;
  const SProfileSendResult result =
      log.Run(Commands({"[A]1", "[PORT]B,9600,N", "[PORT]A,14400,N", "[PORT]A,57600,N", "[C]3"}),
              {.strPingReply = "[PING]A\r\n"});
  EXPECT_TRUE(result.bOk);
  EXPECT_EQ(result.nSent, 4);
  EXPECT_EQ(result.nFollowedBaud, 57600);
  EXPECT_THAT(result.astrSkippedPortLines, ElementsAre("[PORT]A,14400,N"));
  EXPECT_THAT(log.steps, ElementsAre("send [A]1", "send [PORT]B,9600,N", "send [PORT]A,57600,N", "wait 100", "wait 100",
                                     "wait 100", "wait 100", "wait 100", "wait 100", "reopen 57600", "frame 57600",
                                     "send [C]3"));
}

// The line still goes out as written, with 14400; the fallback rate of 57600 is what the program's
// own side is set to.
TEST(ProfileSender, AnUnsettableRateMayFallBackToAChosenOne) {
  SenderLog log;
  const SProfileSendResult result =
      log.Run(Commands({"[PORT]A,14400,N"}), {.strPingReply = "[PING]A\r\n", .nUnsupportedBaud = 57600});
  EXPECT_TRUE(result.bOk);
  EXPECT_THAT(result.astrSkippedPortLines, IsEmpty());
  EXPECT_EQ(log.steps.front(), "send [PORT]A,14400,N");
  EXPECT_EQ(log.steps.back(), "frame 57600");
}

TEST(ProfileSender, StopsAtAFailedSendOrAFailedBaudChange) {
  SenderLog log;
  log.failOn = "[B]";
  SProfileSendResult result = log.Run(Commands({"[A]1", "[B]2", "[C]3"}));
  EXPECT_FALSE(result.bOk);
  EXPECT_EQ(result.strFailedCommand, "[B]2");
  EXPECT_EQ(result.nSent, 1);
  // The refused line is logged but not counted as sent, and "[C]3" is never tried.
  EXPECT_THAT(log.steps, ElementsAre("send [A]1", "send [B]2"));

  SenderLog reopen;
  reopen.reopenWorks = false;
  result = reopen.Run(Commands({"[PORT]A,38400", "[C]3"}), {.strPingReply = "[PING]A"});
  EXPECT_FALSE(result.bOk);
  EXPECT_EQ(result.nReopenFailedBaud, 38400);
  EXPECT_EQ(result.nFollowedBaud, 0);
  // A failed reopen ends the run on the spot: no "frame" step follows, since the connection's rate
  // must not change when the port's did not, and "[C]3" is not sent.
  EXPECT_EQ(reopen.steps.back(), "reopen 38400");
}

TEST(ProfileSender, PausesOnlyOnTheNetwork) {
  std::string file;
  for (int i = 1; i <= 120; ++i) file += "[C" + std::to_string(i) + "]\n";
  // The marks are in the commands in both runs; whether they turn into a wait is decided by the
  // sender through isEthernetOpen.
  const auto commands = SplitProfileCommands(file, EProfileLineRule::Brackets);
  for (const bool ethernet : {false, true}) {
    SenderLog log;
    log.ethernet = ethernet;
    EXPECT_TRUE(log.Run(commands).bOk);
    std::vector<std::size_t> pauses;
    for (std::size_t i = 0; i < log.steps.size(); ++i)
      if (log.steps[i] == "wait 500") pauses.push_back(i);
    if (ethernet) {
      // After the 49th and the 99th send (steps count the sends and the first pause).
      EXPECT_THAT(pauses, ElementsAre(49U, 100U));
    } else {
      EXPECT_THAT(pauses, IsEmpty());
    }
  }
}

// A long profile is not handed to the port at once: the sender keeps no more than its limit ahead
// of what the line has carried, by the port's own count (a serial driver's) or, where the port
// counts nothing (a pseudo-terminal), by the line's rate. It ends, and a "[PORT]" line's rate is
// followed, only once the bytes before have had the time to reach the receiver.
TEST(ProfileSender, KeepsAheadOfTheLineByNoMoreThanItsLimit) {
  constexpr int kBaud = 9600;
  constexpr int kBits = 10;  // 8N1
  // 9600 baud at 10 bits a byte is 0.96 bytes per millisecond.
  constexpr double kBytesPerMs = kBaud / (kBits * 1000.0);
  const auto carried = [](std::int64_t ms) { return static_cast<std::size_t>(static_cast<double>(ms) * kBytesPerMs); };
  std::vector<SProfileCommand> commands;
  for (int i = 0; i < 400; ++i) commands.push_back({"[NAVELEVMASK]" + std::to_string(i % 90), false});
  commands.push_back({"[PORT]A,57600,N", false});
  commands.push_back({"[DYNAMICS]SEA", false});
  // The longest of the repeated lines: 13 characters of "[NAVELEVMASK]", two digits and CR LF.
  const std::size_t lineBytes = 17;
  const struct {
    const char* name;
    // The port's answer when sentBytes went to it and the line carried carriedBytes of them.
    std::function<SVeviROWriteBacklog(std::size_t sentBytes, std::size_t carriedBytes)> backlog;
  } cases[] = {
      {"the port counts what it holds",
       [](std::size_t sent, std::size_t done) { return SVeviROWriteBacklog{sent > done ? sent - done : 0, 0}; }},
      {"only the line's rate is known", [](std::size_t, std::size_t) { return SVeviROWriteBacklog{0, kBaud, kBits}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SenderLog log;
    // The line moves to 57600 with the port line; what follows it is carried at once.
    log.backlog = [&](std::int64_t now) { return c.backlog(log.sentBytes, log.reopenedAt >= 0 ? log.sentBytes : carried(now)); };
    const SProfileSendResult result = log.Run(commands, {.strPingReply = "[PING]A"});
    ASSERT_TRUE(result.bOk);
    EXPECT_EQ(result.nSent, 402);
    EXPECT_EQ(result.nFollowedBaud, 57600);
    std::size_t mostAhead = 0;
    // std::min keeps the unsigned subtraction from wrapping once the line has carried more than
    // was sent before.
    for (const auto& [at, before] : log.sendTimes) mostAhead = std::max(mostAhead, before - std::min(before, carried(at)));
    // One longest line is allowed on top of the limit, since lines are handed over whole.
    EXPECT_LE(mostAhead, CTVXVeviROWritePace::kAheadBytes + lineBytes);
    // The lower bound guards against the opposite mistake, a sender so careful that it lets the
    // line run dry.
    EXPECT_GT(mostAhead, CTVXVeviROWritePace::kAheadBytes / 2) << "the line was kept waiting";
    // Everything before the port line had reached the receiver, and six waits of 100 ms passed.
    const std::size_t beforePort = log.sendTimes[400].second + std::string("[PORT]A,57600,N\r\n").size();
    EXPECT_GE(carried(log.reopenedAt - 600), beforePort);
  }
}

// Pings go out on every other tick, with a tick between them to look for the reply. OnReply stores
// a "[PING]" answer but changes no step by itself; the following Tick acts on it. The "[VERSION]"
// reply must not overwrite the stored one.
TEST(ProfileProbe, PingsUntilAnsweredThenAsksForAcknowledgements) {
  CProfileProbe probe;
  std::vector<std::string> sent;
  const auto send = [&](const std::string& line) {
    sent.push_back(line);
    return true;
  };
  EXPECT_EQ(probe.Tick(send), CProfileProbe::ETick::NotProbing);
  ASSERT_TRUE(probe.Start());
  // A second Start is refused while a probe is running, so it cannot restart the count of pings.
  EXPECT_FALSE(probe.Start());
  EXPECT_EQ(probe.Tick(send), CProfileProbe::ETick::Stepped);  // ping 1
  EXPECT_EQ(probe.Tick(send), CProfileProbe::ETick::Stepped);  // no reply yet
  EXPECT_EQ(probe.Tick(send), CProfileProbe::ETick::Stepped);  // ping 2
  probe.OnReply("[PING]", "[PING]A\r\n");
  probe.OnReply("[VERSION]", "[VERSION]X\r\n");
  EXPECT_EQ(probe.GetPingReply(), "[PING]A\r\n");
  EXPECT_EQ(probe.Tick(send), CProfileProbe::ETick::Stepped);  // answered
  EXPECT_TRUE(probe.IsAnswered());
  EXPECT_EQ(probe.Tick(send), CProfileProbe::ETick::Stepped);  // ONCHANGE requests
  EXPECT_EQ(probe.Tick(send), CProfileProbe::ETick::Stepped);
  EXPECT_EQ(probe.GetState(), CProfileProbe::PROBE_IDLE);
  // The state is already idle after the last request, but the end is reported one tick later, so a
  // caller must keep ticking until Ended.
  EXPECT_EQ(probe.Tick(send), CProfileProbe::ETick::Ended);
  EXPECT_FALSE(probe.IsProbing());
  EXPECT_THAT(sent, ElementsAre("[PING]\r\n", "[PING]\r\n", "[OUTPUT]OK,ONCHANGE\r\n", "[OUTPUT]??,ONCHANGE\r\n"));
  // The ping reply survives the end of the probe, as the sender's options need it later; Reset is
  // what clears it.
  probe.Reset();
  EXPECT_EQ(probe.GetPingReply(), "");
}

TEST(ProfileProbe, GivesUpAfterSixPingsOrAFailedSend) {
  CProfileProbe probe;
  int pings = 0;
  probe.Start();
  int ticks = 0;
  while (probe.Tick([&](const std::string&) { return ++pings > 0; }) != CProfileProbe::ETick::Ended) ++ticks;
  EXPECT_EQ(pings, 6);
  // Six pings with a waiting tick each make 12, and one more step comes before the tick that
  // returns Ended.
  EXPECT_EQ(ticks, 13);
  EXPECT_FALSE(probe.IsAnswered());

  probe.Start();
  // A failed send stops the probe within that tick, yet the tick still counts as Stepped. Ended
  // follows on the next one, which sends nothing and so can be given an empty function.
  EXPECT_EQ(probe.Tick([](const std::string&) { return false; }), CProfileProbe::ETick::Stepped);
  EXPECT_EQ(probe.GetState(), CProfileProbe::PROBE_IDLE);
  EXPECT_EQ(probe.Tick(nullptr), CProfileProbe::ETick::Ended);
}

}  // namespace
