/*
 * Hands the version texts to the pane's template by position, so their order here must match the
 * template's.
 */
#include "views/ReceiverOptionsPaneFirmwareInfo.h"

CReceiverOptionsPaneFirmwareInfo::CReceiverOptionsPaneFirmwareInfo()
    : CMarkupPane("RECEIVER_OPTIONS_FIRMWARE_INFO", QSize(160, 200)) {}

QString CReceiverOptionsPaneFirmwareInfo::FormatMarkup() {
  return FillTemplate({m_strNavigation, m_strBoot1, m_strBoot2, m_strPioBoot, m_strPioApp, m_strBluetooth});
}
