#pragma once
// Marker lines between a dialog test and the simulated receiver on the receiver port, so that a
// test shows that nothing else came without waiting a fixed time for it. A window of its own takes
// the marker: the port delivers in order, so its copy is posted behind every copy of what the
// receiver sent before the marker, and once it was handled on this thread, so were those.

#include <string>

#include "tests/simreceiver/SimReceiver.h"

// Everything the receiver sent, or was given to send (CSimReceiver::Send), before the call has
// been handled here: the receiver sends the marker behind it. Commands still on their way to the
// receiver are not covered (PumpAnswered is).
bool PumpSent(CSimReceiver& sim);

// Everything posted here before the call has been handled, then everything the program wrote to
// the receiver port by then has reached the receiver, and its answers to it have been handled
// here: a marker command goes out behind those writes and the receiver, whatever command handler
// the test gave it, sends it back behind its answers. The marker line stays in what the receiver
// received; WithoutMarkers takes it out.
bool PumpAnswered(CSimReceiver& sim);
std::string WithoutMarkers(std::string received);
