#pragma once
// The playback dialog: plays a log file back through the same road as a live receiver.

#include "dialogs/ConfigureBaseDlg.h"

inline constexpr int PLAY_STATE_STOPPED = 0;
inline constexpr int PLAY_STATE_PLAYING = 1;
inline constexpr int PLAY_STATE_PAUSED = 2;

class CConfigureSimulationDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 153;
  explicit CConfigureSimulationDlg(CWnd* parent);

  // 0 stopped, 1 playing, 2 paused.
  int GetPlayState() const { return m_nPlayState; }

 protected:
  int m_nPlayState = PLAY_STATE_STOPPED;
};
