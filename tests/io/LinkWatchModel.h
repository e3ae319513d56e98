#pragma once
// The link watch judged against a model of the receiver. A scenario is played into a CLinkWatch as
// the console would meet it (the receiver's packets noted as the receive road notes them, the lines
// the console writes noted before they go, profiles, the link lost and back, updates at the ticks
// of the scenario), beside a model that knows the truth at every moment: for each message whether
// the receiver streams it and at what period, has paused it, sends it only when asked, or not at
// all. At every update two things hold of every message the receiver streams at a pace of its own:
//
//  - never old as current: it counts as current only within max(3 s, three of the periods at
//    which the receiver is still sending it; 30 s for the Corvanta list) of its last coming, plus
//    the tick that took it in, and the periods as the updates can measure them (each coming known
//    to within the step of the update that took it). Allowed beyond that: three or more comings
//    the receiver sent unasked whose gaps agree (within a quarter of the shorter and what the
//    updates' steps blur), with no change of its output asked between, may be taken for a slow
//    stream; a stream whose rate changed unseen (a profile put in use) keeps its old pace until
//    it comes again; the Corvanta list that only ever came as an answer stays current while the
//    link lives. While the link is quiet, and for what came before it fell quiet, the frame shows
//    nothing of the receiver (it clears every view), so nothing is judged there.
//  - live stays live: a message the receiver streams at 3 s or faster is current at every update
//    from its first coming until it stops; a slower one from its third coming since it last
//    started anew (a request for its output, a profile, a pause, a silence of the link, a coming
//    taken for an answer), two comings later after a stray coming of it, which may teach a pace
//    of its own, and not after a change of its rate the console could not see until one it can.
//    A name between two of whose comings more than half the names kept came new may have been
//    dropped to make room: its stream starts anew then too.

#include <cstdint>
#include <optional>
#include <string>

#include "tests/io/LinkWatchScenario.h"

namespace link_model {

struct Violation {
  std::int64_t atMs = 0;
  std::string name;
  // What was wrong, in words: "held 21.0 s after its last coming, allowed 4.5 s", "not current".
  std::string what;
};

// The first violation of the scenario, if any.
std::optional<Violation> Play(const Scenario& scenario);

}  // namespace link_model
