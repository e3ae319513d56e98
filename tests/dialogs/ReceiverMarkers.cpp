/*
 * Both waits send a numbered line and run Qt's loop until a temporary window subscribed to its tag
 * gets it. PumpSent has the simulator send the line itself. PumpAnswered writes it as a command
 * and lends the simulator a handler that echoes it.
 */
#include "tests/dialogs/ReceiverMarkers.h"

#include <functional>
#include <optional>

#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/common/TestWindow.h"
#include "tests/toolkit/QtPump.h"

namespace {

constexpr const char* kMarkerTag = "[DELIVERED]";

std::string NextMarker() {
  static int s_nMarkers = 0;
  // The number lets PumpAnswered's handler tell its own marker from earlier ones.
  return kMarkerTag + std::to_string(++s_nMarkers);
}

// Subscribes a window to the marker, runs send, and runs the loop until the marker arrived.
bool MarkerArrives(const std::function<bool()>& send) {
  TestWindow listener;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager->SubscribePort(kMarkerTag, listener.Handle(), RECEIVER_PORT_INDEX)) return false;
  const bool arrived = send() && RunQtUntil([&] { return listener.Count(WM_TVX_RX_PACKET) > 0; });
  // Done after a failed wait too, while the listener's window still exists.
  manager->UnsubscribePort(kMarkerTag, listener.Handle(), RECEIVER_PORT_INDEX);
  return arrived;
}

}  // namespace

bool PumpSent(CSimReceiver& sim) {
  return MarkerArrives([&] {
    sim.Send(NextMarker() + "\r\n");
    return true;
  });
}

bool PumpAnswered(CSimReceiver& sim) {
  // Posted work may write commands, which must go out ahead of the marker.
  if (!RunQtPosted()) return false;
  const std::string marker = NextMarker();
  const CSimReceiver::CommandHandler previous = sim.GetCommandHandler();
  sim.SetCommandHandler([marker, previous](const std::string& line) -> std::optional<std::string> {
    if (line == marker) return marker + "\r\n";
    return previous ? previous(line) : std::nullopt;
  });
  const bool arrived = MarkerArrives([&] {
    return CTVXVeviROConfigurator::GetInstance()->SendCommand(marker + "\r\n", HWND{}, RECEIVER_PORT_INDEX);
  });
  sim.SetCommandHandler(previous);
  return arrived;
}

std::string WithoutMarkers(std::string received) {
  // Erasing moves the following text to at, so the search resumes there: "[DELIVERED]7\r\nOK"
  // becomes "OK".
  for (std::size_t at = received.find(kMarkerTag); at != std::string::npos; at = received.find(kMarkerTag, at))
    received.erase(at, received.find("\r\n", at) + 2 - at);
  return received;
}
