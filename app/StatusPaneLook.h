#pragma once
// What the frame's status panes show for a state: text, text colour and background. Colours are
// 0x00BBGGRR values; PANE_COLOR_DEFAULT leaves the status bar's own colour. A look takes both its
// colours from one source, the bar's or its own, so its text reads on any desktop.

#include <cstdint>
#include <ctime>
#include <string>

#include "io/LinkWatch.h"

using COLORREF = std::uint32_t;
inline constexpr COLORREF PANE_COLOR_DEFAULT = 0xFFFFFFFFu;

struct StatusPaneLook {
  std::string text;
  COLORREF textColor = PANE_COLOR_DEFAULT;
  COLORREF backColor = PANE_COLOR_DEFAULT;
};

// Battery 1 or 2 of the accessory: 1 not installed, 2 running down, -1 time to replace, any
// other value good.
StatusPaneLook BatteryPaneLook(int battery, int state);

// The log-file pane: "Log File: None" for an empty path, else "Logging to File " and the path.
StatusPaneLook LogFilePaneLook(const std::string& path);

// The log-file pane while the receiver link that was logged is lost: the path and that nothing
// reaches the file, as a warning.
StatusPaneLook LinkLostLogFilePaneLook(const std::string& path);

// The log-file pane once the lost link is back: logging as before, and the gap it left.
StatusPaneLook LogGapFilePaneLook(const std::string& path, int seconds);

// A log-file pane's look with a note on its file after the rest, as a warning.
StatusPaneLook WithLogFileNote(StatusPaneLook look, const std::string& note);

// The control-port pane of a connected link that has brought no receiver message for that many
// seconds: the connected text and the silence, as a warning. It says what the link does now: while
// noise comes (bytes that form no message), that bytes come but form none, and on a serial line
// that the rate may be wrong and Auto Baud finds it; once the noise stopped, that no data came for
// nothingSeconds, after bytes that formed none.
StatusPaneLook SilentLinkPaneLook(const std::string& connected, int seconds, LinkNoise noise = LinkNoise::None,
                                  bool serial = true, int nothingSeconds = 0);

// The control-port pane of a connected link that brought more than the console could take: the
// connected text and the bytes dropped on their way to the views, as a warning.
StatusPaneLook DroppedLinkPaneLook(const std::string& connected, std::uint64_t bytes);

// The control-port pane while a playback is shown: its file, and that it is paused, as a warning.
StatusPaneLook PlaybackPaneLook(const std::string& path, bool paused);

// The clock pane's text for a moment, in local time: "%A, %B %d, %Y %H:%M:%S".
std::string LocalTimeText(std::time_t moment);
