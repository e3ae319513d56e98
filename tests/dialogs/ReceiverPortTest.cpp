// The receiver port as the loaders and profile dialogs reach it: its settings text, taken by the
// serial device and read back field by field, and the one road by which its baud changes, on the simulated receiver's
// pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/base/ReceiverPort.h"
#include "io/TVXVeviRODeviceCOMPort.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "tests/dialogs/SimReceiverPortTest.h"

namespace {

// Puts the port globals back as they were when the test began.
class SavedReceiverPort {
 public:
  SavedReceiverPort() : m_strPort(g_strComPort), m_strParity(g_strComParity), m_nBaud(g_nComBaud) {}
  ~SavedReceiverPort() {
    g_strComPort = m_strPort;
    g_strComParity = m_strParity;
    g_nComBaud = m_nBaud;
  }
  SavedReceiverPort(const SavedReceiverPort&) = delete;
  SavedReceiverPort& operator=(const SavedReceiverPort&) = delete;

 private:
  QString m_strPort;
  QString m_strParity;
  int m_nBaud;
};

}  // namespace

TEST(ReceiverPort, TheSettingsTextIsReadBackAsThePortsFields) {
  SavedReceiverPort saved;
  struct Case {
    QString port;
    QString parity;
    std::string text;  // empty: the port cannot be carried
    char readParity;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "N", "/dev/ttyUSB0,57600,N,KIVO,0,0", 'N'},
      // The parity list's item text, or a letter in any case, gives its upper-case letter.
      {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", "Even", "/dev/serial/by-id/usb-FTDI_A1-if00-port0,57600,E,KIVO,0,0", 'E'},
      {"/dev/ttyS0", "o", "/dev/ttyS0,57600,O,KIVO,0,0", 'O'},
      {"/dev/ttyS0", "", "/dev/ttyS0,57600,N,KIVO,0,0", 'N'},
      // A comma would split the port, a "*" would be read as a comma: neither opens another port.
      {"/tmp/a,b", "N", "", 'N'},
      {"/tmp/a*b", "N", "", 'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port.toStdString() + " " + c.parity.toStdString());
    g_strComPort = c.port;
    g_strComParity = c.parity;
    const std::string text = ReceiverPortSettings(57600);
    EXPECT_EQ(text, c.text);
    if (text.empty()) continue;
    CTVXVeviRODeviceCOMPort com;
    EXPECT_EQ(com.Configure(text.c_str(), false), VEVIRO_CONFIGURED);
    EXPECT_EQ(com.GetParserIndex(), PARSER_INDEX_KIVO);
    CTVXVeviROStringParser parser;
    ASSERT_TRUE(parser.Parse(text.c_str(), MakeCOMPortParameters()));
    const std::vector<CTVXVeviRODataBlock>& fields = parser.GetFields();
    ASSERT_EQ(fields.size(), 6U);
    EXPECT_EQ(fields[0].GetText(), c.port.toStdString());
    EXPECT_EQ(fields[1].GetText(), "57600");
    EXPECT_EQ(fields[2].GetText(), std::string(1, c.readParity));
    EXPECT_EQ(fields[4].GetText(), "0") << "DTR off";
    EXPECT_EQ(fields[5].GetText(), "0") << "RTS off";
  }
  // The port dialog's lines: DTR and RTS as the user checked them.
  std::string text;
  ASSERT_EQ(BuildSerialSettingsText("/dev/ttyACM0", 1200, 'E', true, false, text), VEVIRO_OK);
  EXPECT_EQ(text, "/dev/ttyACM0,1200,E,KIVO,1,0");
  ASSERT_EQ(BuildSerialSettingsText("/dev/ttyACM0", 1200, 'E', false, true, text), VEVIRO_OK);
  EXPECT_EQ(text, "/dev/ttyACM0,1200,E,KIVO,0,1");
  EXPECT_EQ(BuildSerialSettingsText(std::string(SETTINGS_PATH_ROOM + 1, 'x'), 1200, 'N', false, false, text),
            VEVIRO_BAD_SETTINGS);
  EXPECT_EQ(text, "/dev/ttyACM0,1200,E,KIVO,0,1") << "untouched";
}

using ReceiverPortBaudTest = SimReceiverPortTest;

// The open line moves and the shared baud with it; a rate the line could not take leaves both; with
// no serial port open there is no line to move, and the shared baud still follows.
TEST_F(ReceiverPortBaudTest, ABaudChangeMovesTheOpenLineAndTheSharedBaud) {
  SavedReceiverPort saved;
  g_strComPort = QString::fromStdString(sim->DevicePath());
  g_strComParity = "N";
  g_nComBaud = 115200;
  ASSERT_EQ(sim->LineBaud(), 115200);

  EXPECT_TRUE(ReopenReceiverPortAtBaud(57600));
  EXPECT_EQ(sim->LineBaud(), 57600);
  EXPECT_EQ(g_nComBaud, 57600);
  EXPECT_TRUE(manager->IsPortOpen(RECEIVER_PORT_INDEX));

  // The line keeps its rate and the shared baud says so, as after a failed change.
  g_strComPort = QString::fromStdString(sim->DevicePath() + "*");
  EXPECT_FALSE(ReopenReceiverPortAtBaud(9600));
  EXPECT_EQ(sim->LineBaud(), 57600);
  EXPECT_EQ(g_nComBaud, 57600);

  ASSERT_TRUE(manager->ClosePort(RECEIVER_PORT_INDEX));
  EXPECT_TRUE(ReopenReceiverPortAtBaud(19200));
  EXPECT_EQ(g_nComBaud, 19200);
  EXPECT_FALSE(manager->IsPortOpen(RECEIVER_PORT_INDEX));
}
