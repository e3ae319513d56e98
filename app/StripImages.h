#pragma once
// Where each image sits in the image strip of the communication and terminal windows.

inline constexpr int IMAGE_RECEIVED_SELECTED = 0;
inline constexpr int IMAGE_SENT_SELECTED = 1;
inline constexpr int IMAGE_RECEIVED = 2;
inline constexpr int IMAGE_SENT = 3;
inline constexpr int IMAGE_FROM_FILE = 6;
inline constexpr int IMAGE_CLEAR = 10;
inline constexpr int IMAGE_NOT_SENT = 14;
inline constexpr int IMAGE_PAUSE = 15;
inline constexpr int IMAGE_PLAY = 16;
