/*
 * Joins port, rate and parity into one comma-separated settings text for the manager to apply.
 * Parity shrinks to its upper-case first letter, or N when empty; a null manager also returns
 * true.
 */
#include "dialogs/ReceiverPortBaud.h"

#include <QStringList>

#include "dialogs/ConfigureCOMPortDlg.h"
#include "io/TVXVeviROConfigurator.h"

bool ReopenReceiverPortAtBaud(int baud) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || !manager->IsPortOpen(RECEIVER_PORT_INDEX)) return true;
  const QString parity = g_strComParity.isEmpty() ? QString("N") : g_strComParity.left(1).toUpper();
  const QString settings = QStringList{g_strComPort, QString::number(baud), parity, "KIVO", "0", "0"}.join(",");
  return manager->ReconfigurePort(settings.toStdString(), RECEIVER_PORT_INDEX);
}
