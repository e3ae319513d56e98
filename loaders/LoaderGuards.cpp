#include "loaders/LoaderGuards.h"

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
