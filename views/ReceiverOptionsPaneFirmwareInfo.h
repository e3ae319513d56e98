#pragma once
// The receiver options view's "Firmware Info" pane: the versions of the receiver's firmware
// components as its "[VERSION]" lines report them, in a markup table. The view writes the texts
// and repaints the pane; every text is escaped, so a version can only ever show as text.

#include <QString>

#include "views/MarkupPane.h"

class CReceiverOptionsPaneFirmwareInfo : public CMarkupPane {
 public:
  CReceiverOptionsPaneFirmwareInfo();
  QString FormatMarkup() override;

  QString m_strNavigation;
  QString m_strBoot1;
  QString m_strBoot2;
  QString m_strPioBoot;
  QString m_strPioApp;
  QString m_strBluetooth;
};
