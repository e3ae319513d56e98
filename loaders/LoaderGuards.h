#pragma once
// What every loader checks before it starts a load, and while it runs.

#include <cstdint>

class CWnd;

// While a log file plays back its replies reach the loaders' subscriptions like the receiver's,
// so a replayed "[PING]" or an acknowledgement could steer a real load: a load is refused then,
// with a message box owned by the window. True when it was refused.
bool RefuseLoadWhilePlayingBack(CWnd& owner);

// Whether the frame lost the receiver's link (its port dialog found it hung up, gone or silent)
// since the load began: the load then ends at once and says so, for nothing it sends can reach
// the receiver. A port the load closes and opens itself (a new rate, a USB reset) is no loss.
class CReceiverLossWatch {
 public:
  static constexpr const char* PORT_LOST_TEXT = "The receiver port was lost.";
  // The load begins now.
  void Start();
  bool Lost() const;

 private:
  std::uint64_t m_nLostAtStart = 0;
};
