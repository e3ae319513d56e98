#pragma once
// How long a test waits for something that must happen (a delivery, a reply, a layout, a thread's
// end): long enough that a loaded machine running a sanitizer build is never taken for a fault. A
// wait returns as soon as its event came, so a passing test never waits this long; a test that
// means "nothing came" passes a time of its own.
inline constexpr int kEventWaitMs = 30000;
