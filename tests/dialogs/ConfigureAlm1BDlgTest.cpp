// The almanac dialog against the simulated receiver on a pseudo-terminal: saving writes the
// receiver's frame exactly, injecting it gives the receiver the identical frame back; damaged,
// over-long and truncated files are refused before anything is sent; the write is checked; the
// picker saves for Save and opens for Inject.
#include "dialogs/ConfigureAlm1BDlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <optional>

#include "tests/common/FileSizeLimit.h"
#include "tests/common/PumpUntil.h"
#include "tests/dialogs/ReceiverMarkers.h"
#include "tests/dialogs/SimReceiverPortTest.h"

namespace {

using AlmanacDlg = CConfigureAlm1BDlg;

class AlmanacDlgTest : public SimReceiverPortTest {
 protected:
  void SetUp() override {
    SimReceiverPortTest::SetUp();
    dialog = std::make_unique<AlmanacDlg>(nullptr);
    dialog->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    dialog.reset();
    SimReceiverPortTest::TearDown();
  }

  void Choose(UINT radio) {
    dialog->CheckRadioButton(AlmanacDlg::IDC_RADIO_SAVE, AlmanacDlg::IDC_RADIO_INJECT, radio);
    dialog->SendMessage(WM_COMMAND, radio, 0);
  }
  void Press(UINT button, const std::string& file) {
    dialog->SetDlgItemText(AlmanacDlg::IDC_FILENAME, QString::fromStdString(file));
    dialog->SendMessage(WM_COMMAND, button, 0);
  }
  bool WaitForBox(std::size_t count) { return PumpUntil([&] { return boxes.Count() >= count; }); }

  std::unique_ptr<AlmanacDlg> dialog;
};

}  // namespace

TEST_F(AlmanacDlgTest, SavingThenInjectingGivesTheReceiverTheIdenticalFrame) {
  const std::string original = sim->Setup().Almanac();  // the frame and its CR LF
  const std::string file = tempDir.File("almanac.dat").string();
  Press(AlmanacDlg::IDC_BTN_SAVE, file);
  EXPECT_EQ(dialog->GetState(), ALM_SAVING);
  ASSERT_TRUE(WaitForBox(1));
  EXPECT_EQ(boxes.Last().text, "Saving GPS Almanac data completed!");
  EXPECT_EQ(dialog->GetState(), ALM_IDLE);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_EQ(sim->Commands(), std::vector<std::string>{"[OUTPUT]ALM1B,ONCE"});
  const std::string saved = TempDir::ReadFile(file);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved, original) << "the file holds the frame as received";

  // The receiver forgets it; the file brings it back.
  sim->Setup().SetAlmanac(CSimSetupCommands::BuildAlmanac(20));
  dialog->ShowWindow(SW_SHOW);
  Choose(AlmanacDlg::IDC_RADIO_INJECT);
  const std::size_t before = sim->Received().size();
  Press(AlmanacDlg::IDC_BTN_INJECT, file);
  EXPECT_EQ(dialog->GetState(), ALM_INJECTING);
  ASSERT_TRUE(WaitForBox(2));
  EXPECT_EQ(boxes.Last().text, "Injecting GPS Almanac data completed!");
  EXPECT_EQ(dialog->GetState(), ALM_IDLE);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_EQ(sim->Received().substr(before), original);
  EXPECT_EQ(sim->Setup().Almanac(), original);
  EXPECT_EQ(sim->Setup().InjectedAlmanacs(), 1);
}

TEST_F(AlmanacDlgTest, FilesThatMayNotBeInjectedAreRefusedBeforeAnythingIsSent) {
  const std::string good = CSimSetupCommands::BuildAlmanac(100);
  std::string damaged = good;
  damaged[30] = static_cast<char>(damaged[30] ^ 0x40);
  struct Case {
    const char* name;
    std::string content;
    const char* text;
  } cases[] = {
      {"damaged.dat", damaged, "The GPS Almanac data in the file is damaged: its check sum does not match."},
      {"long.dat", CSimSetupCommands::BuildAlmanac(1100),
       "The GPS Almanac data in the file is too long to inject (more than 1024 bytes)."},
      {"cut.dat", good.substr(0, good.size() - 10),
       "The GPS Almanac data in the file is incomplete: the file ends inside it."},
      {"other.dat", CSimReceiver::BuildMessage("PVT1B", 1) + "[OK]OUTPUT\r\n", "Could not find valid GPS Almanac data"},
      {"empty.dat", "", "Could not find valid GPS Almanac data"},
  };
  Choose(AlmanacDlg::IDC_RADIO_INJECT);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Press(AlmanacDlg::IDC_BTN_INJECT, tempDir.WriteFile(c.name, c.content).string());
    EXPECT_EQ(boxes.Last().text, c.text);
    EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(dialog->GetState(), ALM_IDLE);
  }
  Press(AlmanacDlg::IDC_BTN_INJECT, "");
  EXPECT_EQ(boxes.Last().text, "Please choose file name.");
  Press(AlmanacDlg::IDC_BTN_INJECT, tempDir.File("missing.dat").string());
  EXPECT_EQ(boxes.Last().text,
            "Could not open the almanac file.\n" + tempDir.File("missing.dat").string() + ": No such file or directory.");
  EXPECT_EQ(boxes.Count(), 7u);
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_EQ(WithoutMarkers(sim->Received()), "");
  EXPECT_TRUE(dialog->IsWindowVisible());
}

// Of a file longer than an almanac file can be, only the first MiB is searched: a log whose
// almanac comes early is injected all the same.
TEST_F(AlmanacDlgTest, TheAlmanacBehindOtherMessagesInALargeFileIsFound) {
  std::string log;
  for (std::uint32_t i = 0; log.size() < 200000; ++i) log += CSimReceiver::BuildMessage("PVT1B", i);
  const std::string almanac = CSimSetupCommands::BuildAlmanac(300);
  std::string rest;
  while (rest.size() <= (1u << 20)) rest += log;
  const std::string file = tempDir.WriteFile("log.dat", log + almanac + rest).string();
  Choose(AlmanacDlg::IDC_RADIO_INJECT);
  Press(AlmanacDlg::IDC_BTN_INJECT, file);
  ASSERT_TRUE(WaitForBox(1));
  EXPECT_EQ(boxes.Last().text, "Injecting GPS Almanac data completed!");
  EXPECT_EQ(sim->Received(), almanac);
}

TEST_F(AlmanacDlgTest, ARefusedInjectionIsReportedAndTheDialogStays) {
  sim->SetFrameHandler({"[ALM1B]"}, [](const std::string&) { return CSimReceiver::FrameAnswer{"[??] alm1b\r\n", {}}; });
  dialog->CheckDlgButton(AlmanacDlg::IDC_CLOSE_WHEN_COMPLETED, BST_UNCHECKED);
  Choose(AlmanacDlg::IDC_RADIO_INJECT);
  Press(AlmanacDlg::IDC_BTN_INJECT, tempDir.WriteFile("a.dat", CSimSetupCommands::BuildAlmanac(40)).string());
  ASSERT_TRUE(WaitForBox(1));
  EXPECT_EQ(boxes.Last().text, "Injecting GPS Alamanac data failed: [??] alm1b");
  EXPECT_EQ(dialog->GetState(), ALM_IDLE);
  EXPECT_TRUE(dialog->IsWindowVisible());
}

// A Save the receiver refuses, or whose almanac never comes, ends at its time-out with its reason;
// an almanac that comes afterwards for another reason is not written.
TEST_F(AlmanacDlgTest, ARefusedOrUnansweredSaveEndsAndALaterAlmanacIsNotWritten) {
  dialog->CheckDlgButton(AlmanacDlg::IDC_CLOSE_WHEN_COMPLETED, BST_UNCHECKED);
  const struct {
    const char* name;
    std::string answer;
    std::string text;
  } cases[] = {
      {"refused", "[??]OUTPUT\r\n",
       "Saving GPS Almanac data failed: [??]OUTPUT\r\nThe file " + tempDir.File("refused.dat").string() +
           " was not written."},
      {"silent", "",
       "Saving GPS Almanac data failed: the receiver did not send its almanac in time.\r\nThe file " +
           tempDir.File("silent.dat").string() + " was not written."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    sim->SetCommandHandler([&](const std::string& line) -> std::optional<std::string> {
      if (line == "[OUTPUT]ALM1B,ONCE") return c.answer;
      return std::nullopt;
    });
    const auto file = tempDir.File(std::string(c.name) + ".dat");
    Press(AlmanacDlg::IDC_BTN_SAVE, file.string());
    // Once the receiver handled the request and its answer was handled, the time-out runs out.
    ASSERT_TRUE(PumpAnswered(*sim));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(dialog->GetState(), ALM_SAVING);
    dialog->SendMessage(WM_TIMER, AlmanacDlg::IDD, 0);
    ASSERT_TRUE(WaitForBox(1));
    EXPECT_EQ(boxes.Last().text, c.text);
    EXPECT_EQ(dialog->GetState(), ALM_IDLE);
    // The receiver sends its almanac later, asked by someone else.
    sim->Send(sim->Setup().Almanac());
    ASSERT_TRUE(PumpSent(*sim));
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(dialog->IsWindowVisible());
  }
}

// Refusals that answer other windows' requests (another "[OUTPUT]", a profile command) come before
// the almanac: the almanac is saved all the same.
TEST_F(AlmanacDlgTest, AnAlmanacThatComesInTimeIsSavedWhateverWasRefusedBefore) {
  const std::string almanac = sim->Setup().Almanac();
  sim->SetCommandHandler([&](const std::string& line) -> std::optional<std::string> {
    if (line == "[OUTPUT]ALM1B,ONCE") return "[??]OUTPUT\r\n[??]PROFILE\r\n" + almanac;
    return std::nullopt;
  });
  const std::string file = tempDir.File("alm.dat").string();
  Press(AlmanacDlg::IDC_BTN_SAVE, file);
  ASSERT_TRUE(WaitForBox(1));
  EXPECT_EQ(boxes.Last().text, "Saving GPS Almanac data completed!");
  EXPECT_EQ(TempDir::ReadFile(file), almanac);
  EXPECT_EQ(dialog->GetState(), ALM_IDLE);
}

TEST_F(AlmanacDlgTest, SaveAsksBeforeOverwritingAndReportsAFailedWrite) {
  const std::string existing = tempDir.WriteFile("old.dat", "keep").string();
  Press(AlmanacDlg::IDC_BTN_SAVE, "");
  EXPECT_EQ(boxes.Last().text, "Please choose file name.");
  boxes.Answer(IDNO);
  Press(AlmanacDlg::IDC_BTN_SAVE, existing);
  EXPECT_EQ(boxes.Last().text, "File already exists. Do you want to overwrite it?");
  EXPECT_EQ(dialog->GetState(), ALM_IDLE);
  EXPECT_EQ(TempDir::ReadFile(existing), "keep");

  // A folder that is not there and a disk that fills up: the failure is told, the dialog stays,
  // and the earlier file is left as it was.
  struct Case {
    std::string path;
    std::size_t diskBytes;  // 0: no limit
    std::string text;
  } cases[] = {
      {tempDir.File("none/alm.dat").string(), 0,
       "Saving GPS Almanac data failed: could not open " + tempDir.File("none/alm.dat").string() +
           " (No such file or directory)"},
      {existing, 16, "Saving GPS Almanac data failed: could not write " + existing + " (File too large)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes.Clear();
    boxes.Answer(IDYES);
    std::optional<CFileSizeLimit> disk;
    if (c.diskBytes != 0) {
      ASSERT_TRUE(disk.emplace(c.diskBytes).IsSet());
    }
    Press(AlmanacDlg::IDC_BTN_SAVE, c.path);
    EXPECT_EQ(dialog->GetState(), ALM_SAVING);
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetState() == ALM_IDLE; })) << "the save never ended";
    disk.reset();
    EXPECT_EQ(boxes.Last().text, c.text);
    EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(dialog->IsWindowVisible());
  }
  EXPECT_EQ(TempDir::ReadFile(existing), "keep");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tempDir.Path()), {}), 1) << "nothing is left beside it";

  // Without a link the request cannot go out and the state stays.
  manager->ClosePort(RECEIVER_PORT_INDEX);
  Press(AlmanacDlg::IDC_BTN_SAVE, tempDir.File("new.dat").string());
  EXPECT_EQ(boxes.Last().text, "Please check connection.");
  EXPECT_EQ(dialog->GetState(), ALM_IDLE);
}

// What cannot be replaced by a file (a pipe nobody reads, a device, a folder) is refused at once:
// the user is not asked to overwrite it, and nothing is asked of the receiver. A link, to a device
// or anything else, is not followed: the user is asked, as for a file, whether it may be replaced.
TEST_F(AlmanacDlgTest, SaveRefusesWhatIsNoRegularFileBeforeAsking) {
  const std::string pipe = tempDir.File("pipe.dat").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string link = tempDir.File("full.dat").string();
  std::filesystem::create_symlink("/dev/full", link);
  boxes.Answer(IDNO);
  Press(AlmanacDlg::IDC_BTN_SAVE, link);
  EXPECT_EQ(boxes.Last().text, "File already exists. Do you want to overwrite it?");
  EXPECT_EQ(dialog->GetState(), ALM_IDLE);
  for (const std::string& target : {pipe, tempDir.Path().string()}) {
    SCOPED_TRACE(target);
    boxes.Clear();
    Press(AlmanacDlg::IDC_BTN_SAVE, target);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Saving GPS Almanac data failed: " + target + " is not a regular file.");
    EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(dialog->GetState(), ALM_IDLE);
  }
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_EQ(WithoutMarkers(sim->Received()), "");
}

TEST_F(AlmanacDlgTest, TheChoiceEnablesItsButtonAndPicksThePickerKind) {
  std::vector<PickerRequest> requests;
  const PickerFunction previous = SetPickerFunction([&](const PickerRequest& request) -> std::optional<QString> {
    requests.push_back(request);
    return QString("/tmp/picked.dat");
  });
  auto* browse = dialog->GetDlgItemAs<CBrowseEdit>(AlmanacDlg::IDC_FILENAME);
  ASSERT_TRUE(browse);
  EXPECT_EQ(dialog->IsDlgButtonChecked(AlmanacDlg::IDC_RADIO_SAVE), BST_CHECKED);
  EXPECT_EQ(dialog->IsDlgButtonChecked(AlmanacDlg::IDC_CLOSE_WHEN_COMPLETED), BST_CHECKED);
  EXPECT_TRUE(dialog->GetDlgItem(AlmanacDlg::IDC_BTN_SAVE)->IsWindowEnabled());
  EXPECT_FALSE(dialog->GetDlgItem(AlmanacDlg::IDC_BTN_INJECT)->IsWindowEnabled());
  browse->Browse();
  Choose(AlmanacDlg::IDC_RADIO_INJECT);
  EXPECT_FALSE(dialog->GetDlgItem(AlmanacDlg::IDC_BTN_SAVE)->IsWindowEnabled());
  EXPECT_TRUE(dialog->GetDlgItem(AlmanacDlg::IDC_BTN_INJECT)->IsWindowEnabled());
  browse->Browse();
  SetPickerFunction(previous);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, PickerRequest::Kind::SaveFile);
  EXPECT_EQ(requests[1].kind, PickerRequest::Kind::OpenFile);
  EXPECT_EQ(requests[0].filter, "Data Files (*.dat);;Text Files (*.txt);;All Files (*)");
  EXPECT_EQ(requests[0].defaultSuffix, "txt");
  EXPECT_EQ(dialog->GetDlgItemText(AlmanacDlg::IDC_FILENAME), "/tmp/picked.dat");
  // A name picked for saving without an extension is saved as text.
  Choose(AlmanacDlg::IDC_RADIO_SAVE);
  SetPickerFunction([](const PickerRequest&) -> std::optional<QString> { return QString("/tmp/almanac"); });
  browse->Browse();
  SetPickerFunction(previous);
  EXPECT_EQ(dialog->GetDlgItemText(AlmanacDlg::IDC_FILENAME), "/tmp/almanac.txt");
  // Cancel hides the dialog, which stays for the next use.
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(dialog->IsWindowVisible());
  EXPECT_TRUE(dialog->IsWindow());
}
