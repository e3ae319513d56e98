#pragma once
// What the views' tests share: receiver frames of the throttled messages, packets made from
// them, a window that records connection notices, and the subscriptions a window holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/TVXVeviROPacket.h"
#include "tests/common/FrameBuilder.h"
#include "toolkit/Wnd.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <filesystem>

class CMarkupPane;
class CDockingPaneManager;
class CSimReceiver;

#include <ostream>

// QString in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// A compact "[PVT1B]" (layout version 1) at the given time; the caller appends nothing more.
struct PvtValues {
  std::uint8_t navSts = 0x0D;      // valid, 3D, dual frequency
  std::uint8_t navSts2 = 0x01;     // Doppler used (version 2 only)
  std::int32_t latitude = 0;       // 1/2048 arc seconds
  std::int32_t longitude = 0;
  std::uint8_t fraction = 0;       // high nibble: 1/32768 arc seconds of latitude, low: of longitude
  std::int32_t heightMm = 0;
  std::int32_t geoidSeparation = 0;  // 24-bit, 1/1024 m
  std::uint16_t latDev = 0, lonDev = 0, htDev = 0;  // 1/1024 m
  std::uint8_t nDop = 0, eDop = 0, uDop = 0;        // tenths
  std::int32_t nVel = 0, eVel = 0, uVel = 0;        // 24-bit, 1/1024 m/s
  std::uint8_t tracked = 0;
  std::uint8_t modeByte = 0;
  std::uint16_t corrAge = 0;  // tenths of a second
  std::uint16_t baseSite = 0;
  std::uint8_t fom = 0;
  std::uint8_t timeQuality = 0;
  std::int16_t nSet = 0, eSet = 0, uSet = 0;  // mm
  std::uint8_t maskFlags = 0x01;              // GPS used
};
FrameBuilder PvtFrame(std::uint16_t week, std::uint32_t towMs, const PvtValues& v = {}, const char* keyword = "[PVT1B]",
                      std::uint8_t version = 1);
// A valid 3-D dual-frequency compact solution at 45.5 N 122.25 W, 123.456 m on a geoid 20.5 m
// below the ellipsoid, 11 satellites tracked, DGPS with Corvanta GPS corrections 3.5 s old, moving
// at the velocities given (m/s).
PvtValues MovingSolution(double north, double east, double up = 0);
// A full-layout (version 0) "[PVT1B]" with the navigation status, latitude and longitude given
// (and, when given, the height, the east velocity and the correction source, "QRX Dual" unless given).
FrameBuilder FullPvtFrame(std::uint16_t week, std::uint32_t towMs, std::uint8_t navStatus, double latitude,
                          double longitude, const char* keyword = "[PVT1B]", float height = 123.25f, float eastVelocity = 4,
                          std::uint8_t corrSource = 11);
// An empty "[MEAS1B]" and "[CHNLSTATUS1B]" at the given time.
FrameBuilder MeasFrame(std::uint16_t week, std::uint32_t towMs);
FrameBuilder ChnlStatusFrame(std::uint16_t week, std::uint32_t towMs);

// A heap packet as the dispatcher posts it (a bracketed message).
std::unique_ptr<CTVXVeviROPacket> MakePacket(const std::vector<std::uint8_t>& bytes);
std::unique_ptr<CTVXVeviROPacket> MakePacket(const std::string& text);

// Records every connection notice it hears, as a listener of the connection manager.
class CNoticeRecorder : public CWnd {
 public:
  CNoticeRecorder();
  ~CNoticeRecorder() override;
  struct Notice {
    int handle;
    long code;
  };
  std::vector<Notice> m_notices;
  // The handle of the last notice with that code, -1 when none came.
  int LastHandle(long code) const;
  // Pumps until a notice of that code has come since the last call; false after the timeout.
  bool WaitFor(long code);

 private:
  std::size_t m_seen = 0;
};

// Saves a screenshot as <name> in the screenshots folder (WriteScreenshot) and answers the file
// written, or an empty path when it could not be written.
std::filesystem::path SaveScreenshot(const QImage& shot, const std::string& name);

// Everything the receiver got through the receiver port so far: a marker line written to the port
// now arrives behind whatever was written there before, so once the receiver has it nothing
// written earlier is still on its way. The markers are left out of the answer; the receiver
// answers each as an unknown command and lists it among its commands. Fails the test when the
// marker never arrived.
std::string ReceivedSoFar(CSimReceiver& receiver);

// The devices on which the window is subscribed to the keyword (as the registry holds them).
std::multiset<int> SubscribedDevices(const std::string& keyword, HWND window);

// Opens the playback described by the settings text paused, waits until the window listens to
// the keyword on it, then lets it play: the first message cannot pass before the window listens.
// False when a step failed.
bool PlayOnceSubscribed(const std::string& settings, const std::string& keyword, HWND window);
// Runs Qt's loop until done() holds while a playback brings the log: a playback takes as long as
// its pauses and the machine make it, so it is waited for while its position in the file ("GETPOS"
// through the connection manager) moves, and fails once that stood still for the usual time.
::testing::AssertionResult PlayedUntil(const std::function<bool()>& done);

// The texts a markup pane shows, in reading order: every TextBlock of its markup.
QStringList PaneTexts(CMarkupPane& pane);

// A view as the eye sees it (a grab of the view with its panes in it), saved as <file> in the
// screenshots folder of the build tree, once every pane shows a window of at least the minimum
// size. Each pane's window must have drawn something of its own (four colours or more).
QImage PhotographPanes(CWnd& view, CDockingPaneManager& panes, const std::vector<UINT>& ids, const char* file,
                       QSize minimum = QSize(100, 60));
