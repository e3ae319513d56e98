/*
 * Guards a load against log playback and against a lost receiver link. Loss is detected by
 * comparing the link watch's counter with the value noted at Start, so Start must come first.
 */
#include "loaders/LoaderGuards.h"

#include "io/LinkWatch.h"
#include "io/TVXVeviROConfigurator.h"
#include "platform/MessageBox.h"
#include "toolkit/Wnd.h"

bool RefuseLoadWhilePlayingBack(CWnd& owner) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || !manager->IsFileDeviceOpen()) return false;
  MessageBox(owner.GetSafeHwnd(),
             "A log file is playing back.\nPlease stop the playback and connect the receiver before loading.",
             "Not Ready", MB_OK | MB_ICONWARNING);
  return true;
}

void CReceiverLossWatch::Start() { m_nLostAtStart = CTVXVeviROConfigurator::GetInstance()->GetLinkWatch().LinksLost(); }

// Any change counts: with 2 noted at Start, a reading of 3 means lost. The answer does not reset
// itself; only another Start takes a new baseline.
bool CReceiverLossWatch::Lost() const {
  return CTVXVeviROConfigurator::GetInstance()->GetLinkWatch().LinksLost() != m_nLostAtStart;
}
