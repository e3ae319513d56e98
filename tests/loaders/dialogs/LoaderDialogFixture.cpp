#include "tests/loaders/dialogs/LoaderDialogFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dialogs/base/ReceiverPort.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPortDevices.h"
#include "loaders/LoaderProgressDlg.h"
#include "tests/toolkit/QtPump.h"

CRecordedBoxes::CRecordedBoxes() {
  m_previous = SetMessageBoxHandler([this](HWND owner, const std::string& text, const std::string& caption, UINT type) {
    Box box{text, caption, type, {}, {}, {}};
    if (auto* progress = dynamic_cast<CLoaderProgressDlg*>(CWnd::FromHandle(owner))) {
      box.progressLog = progress->GetLogText();
      if (m_bPictures && progress->GetWidget()) {
        box.picture = progress->GetWidget()->grab().toImage();
        if (CWnd* bar = progress->GetDlgItem(CLoaderProgressDlg::IDC_PROGRESS)) box.progressBar = bar->GetWidget()->geometry();
      }
      if (m_whileShown) m_whileShown(*progress);
    }
    m_boxes.push_back(box);
    if (m_answers.empty()) return DefaultMessageBoxButton(type);
    const int answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
  });
}

CRecordedBoxes::~CRecordedBoxes() { SetMessageBoxHandler(m_previous); }

bool CRecordedBoxes::Shown(const std::string& text) const {
  return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const Box& box) { return box.text == text; });
}

void LoaderDialogTest::SetUp() { RegisterVeviROPortDevices(); }

void LoaderDialogTest::TearDown() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
  if (manager->IsFileDeviceOpen()) manager->CloseFileDevice();
  manager->SetBluetoothLink(false);
  RunQtUntil([] { return false; }, 20);
  g_nComBaud = -1;
}

void LoaderDialogTest::Connect(int baud) {
  m_sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {baud, ""});
  g_strComPort = QString::fromStdString(m_sim->DevicePath());
  g_strComParity = "N";
  g_nComBaud = baud;
  const std::string settings = m_sim->DevicePath() + "," + std::to_string(baud) + ",N,KIVO,0,0";
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(settings, true, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(m_sim->WaitPeer(10000));
  // Let the dialogs hear of the open port before they show.
  RunQtUntil([] { return false; }, 50);
}

std::string LoaderDialogTest::WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = (m_temp.Path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::unique_ptr<CTVXVeviROPacket> MakeTextPacket(const std::string& text) {
  return std::make_unique<CTVXVeviROPacket>(text.data(), text.size(), PACKET_KIND_KIVO, 0);
}

bool BarFilledAt(const QImage& picture, const QRect& bar, double fraction) {
  const int y = bar.center().y();
  // The groove's colour just inside the right end of a bar that is not full; the fill's just
  // inside the left end.
  const QRgb fill = picture.pixel(bar.left() + 4, y);
  const QRgb at = picture.pixel(bar.left() + static_cast<int>(fraction * bar.width()), y);
  return at == fill;
}

std::vector<std::string> ClippedCaptions(const QWidget* widget) {
  std::vector<std::string> clipped;
  for (const QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty() || !button->isVisible()) continue;
    // A push button's hint has a style's minimum width in it: its text and a small margin must fit.
    const bool push = qobject_cast<const QPushButton*>(button) != nullptr;
    const int needed = push ? button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')) + 8
                            : button->sizeHint().width();
    if (needed > button->width()) clipped.push_back(button->text().toStdString());
  }
  for (const QLabel* label : widget->findChildren<QLabel*>())
    if (!label->text().isEmpty() && label->isVisible() && label->sizeHint().width() > label->width())
      clipped.push_back(label->text().toStdString());
  return clipped;
}

std::string ScreenshotPath(const std::string& name) {
  const char* binaryDir = std::getenv("ZELVIOR_TEST_BINARY_DIR");
  const std::filesystem::path folder =
      (binaryDir ? std::filesystem::path(binaryDir) : std::filesystem::temp_directory_path()) / "screenshots";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

QImage SaveProgressScreenshot(const QImage& picture, const std::string& name) {
  const QString file = QString::fromStdString(ScreenshotPath(name));
  EXPECT_TRUE(picture.save(file)) << name;
  const QImage saved(file);
  EXPECT_GE(saved.width(), 400) << name;
  EXPECT_GE(saved.height(), 300) << name;
  QSet<QRgb> colours;
  for (int y = 0; y < saved.height(); y += 2)
    for (int x = 0; x < saved.width(); x += 2) colours.insert(saved.pixel(x, y));
  EXPECT_GE(colours.size(), 4) << name;
  return saved;
}
