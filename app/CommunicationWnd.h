#pragma once
// The window inside the "Communication" docking pane: the log of the traffic with the receiver.

#include "toolkit/Wnd.h"

class CCommunicationWnd : public CWnd {
 public:
  ~CCommunicationWnd() override { DestroyWindow(); }
};
