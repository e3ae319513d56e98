#pragma once
// Status codes that every device and every operation of the receiver I/O library answers with.

// Device status values and operation results.
inline constexpr int VEVIRO_EOF = -7;           // the end of a playback file was reached
inline constexpr int VEVIRO_REJECTED = -6;      // a thread subscription asked for synchronous delivery
inline constexpr int VEVIRO_NO_DEVICE = -5;     // no device or stream has that handle
inline constexpr int VEVIRO_ERROR = -4;         // I/O error, unsupported operation, duplicate, nothing written
inline constexpr int VEVIRO_CLOSED = -3;        // closed; a new device starts here
inline constexpr int VEVIRO_CLOSING = -2;       // a stop was requested or the device is being destroyed
inline constexpr int VEVIRO_BAD_SETTINGS = -1;  // the settings text was rejected
inline constexpr int VEVIRO_CONFIGURED = 0;     // settings accepted, not open
inline constexpr int VEVIRO_OPENING = 1;
inline constexpr int VEVIRO_OPEN = 2;
inline constexpr int VEVIRO_OK = 3;             // the operation was accepted or done

// What a stream processor's Feed answers when the bytes it was given completed at least one
// packet (else 0). A result only, never a device status.
inline constexpr int VEVIRO_PACKETS_READY = 50;
