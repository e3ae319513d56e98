#pragma once
// The receiver's setting keywords as its profile listing names them, between "[PROFILE_BEGIN]" and
// "[PROFILE_END]" in listing order. The input terminal subscribes them when a connection opens;
// the wizard profile dialog takes the keywords between the two markers as its reply tags.
// "[OUTPUT]" and "[PORT]" stand twice; the registry refuses the second subscription of each.

#include <array>

extern const std::array<const char*, 60> g_pszReceiverCommands;
