/*
 * Builds the receiver port's settings text from the shared name and parity, and changes its baud
 * through the connection manager.
 */
#include "dialogs/base/ReceiverPort.h"

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROStringParser.h"

QString g_strComPort = "COM3";
QString g_strComParity = "N";
int g_nComBaud = -1;

std::string ReceiverPortSettings(int baud) {
  // Only the first letter counts, upper-cased: "even" gives 'E', and an empty text gives 'N'.
  const char parity = g_strComParity.isEmpty() ? 'N' : g_strComParity.at(0).toUpper().toLatin1();
  std::string settings;
  BuildSerialSettingsText(g_strComPort.toStdString(), baud, parity, false, false, settings);
  return settings;
}

bool ReopenReceiverPortAtBaud(int baud) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager && manager->IsPortOpen(RECEIVER_PORT_INDEX) &&
      !manager->ReconfigurePort(ReceiverPortSettings(baud), RECEIVER_PORT_INDEX)) {
    // On failure g_nComBaud keeps the earlier rate.
    return false;
  }
  g_nComBaud = baud;
  return true;
}
