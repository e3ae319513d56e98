/*
 * Wraps payloads in a checked byte frame and unwraps them again, leaving the payload's meaning to
 * the handler found under the frame's two-digit identifier. Both directions share one layout:
 * three fixed bytes, identifier, two length bytes, payload, check byte, end byte. The length field
 * counts the payload plus 4, and the check byte covers the identifier through the payload.
 * Register a handler before using its identifier, because an unknown one ends the call with 1.
 */
#include "io/TVXVeviROCodec.h"

#include <algorithm>
#include <cstdio>

void CTVXVeviROCodec::RegisterHandler(const std::string& key, std::unique_ptr<CTVXVeviROCodecHandler> handler) {
  // A null handler is ignored, so a found map entry can be called without a null test.
  if (handler) m_mapHandlers[key] = std::move(handler);
}

std::uint8_t CTVXVeviROCodec::ComputeXor(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t x = 0;
  if (!bytes) return 0;
  for (std::size_t i = 0; i < count; ++i) x ^= bytes[i];
  return x;
}

bool CTVXVeviROCodec::CheckXor(const std::uint8_t* bytes, std::size_t count, std::uint8_t expected) {
  return bytes && ComputeXor(bytes, count) == expected;
}

int CTVXVeviROCodec::HexCharValue(int c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

int CTVXVeviROCodec::Decode(const std::uint8_t* frame, std::size_t frameLength, void* output,
                            std::uint16_t value) const {
  // The smallest frame (no payload) is 8 bytes: STX, sync, identifier, L, check byte, ETX.
  if (!frame || frameLength < 8) return 2;
  // Low byte first: 0A 00 gives 10, which means a payload of 6 bytes.
  const std::size_t field = frame[4] | (frame[5] << 8);
  // Capping by the received length keeps the check byte's index, n + 2, inside a frame whose
  // length field claims too much.
  const std::size_t n = std::min(frameLength - 4, field);
  if (n < 4) return 2;
  if (!CheckXor(frame + 3, n - 1, frame[n + 2])) return 2;
  char key[3];
  // The key is built with uppercase digits, so a handler registered as "a1" is not found here for
  // byte 0xA1.
  std::snprintf(key, sizeof key, "%02X", frame[3]);
  const auto it = m_mapHandlers.find(key);
  if (it == m_mapHandlers.end()) return 1;
  return it->second->Decode(frame + 6, static_cast<std::uint16_t>(n - 4), output, value);
}

int CTVXVeviROCodec::DecodePacket(const CTVXVeviROPacket& packet, void* output, std::uint16_t value) const {
  return Decode(packet.GetDataPtr(), packet.GetLength(), output, value);
}

int CTVXVeviROCodec::Encode(const char* command, std::uint16_t length, std::uint8_t* frame, std::uint16_t bufferSize,
                            int* frameLength) const {
  if (!command || length < 2) return 1;
  const auto it = m_mapHandlers.find(std::string(command, 2));
  if (it == m_mapHandlers.end()) return 1;
  // Six header bytes before the payload, check byte and ETX after it.
  if (!frame || bufferSize < 8) return 2;
  std::uint16_t payloadLength = length;
  const int result = it->second->Encode(command, payloadLength, frame + 6, static_cast<std::uint16_t>(bufferSize - 8));
  if (result != 0) return result;
  // Caps the length the handler reported, so the check byte and end byte still fit in the buffer.
  payloadLength = std::min<std::uint16_t>(payloadLength, static_cast<std::uint16_t>(bufferSize - 8));
  const std::uint16_t field = static_cast<std::uint16_t>(payloadLength + 4);
  frame[0] = 0x02;
  frame[1] = 0x99;
  frame[2] = 0x66;
  // "A1" becomes 16 * 10 + 1 = 161, the byte 0xA1.
  frame[3] = static_cast<std::uint8_t>(16 * HexCharValue(command[0]) + HexCharValue(command[1]));
  frame[4] = static_cast<std::uint8_t>(field & 0xFF);
  frame[5] = static_cast<std::uint8_t>(field >> 8);
  frame[6 + payloadLength] = ComputeXor(frame + 3, payloadLength + 3u);
  frame[7 + payloadLength] = 0x03;
  if (frameLength) *frameLength = payloadLength + 8;
  return 0;
}

int CTVXVeviROCodec::EncodeToPacket(const char* command, std::uint16_t length, CTVXVeviROPacket& packet) const {
  std::uint8_t frame[VEVIRO_PACKET_SIZE];
  int frameLength = 0;
  const int result = Encode(command, length, frame, static_cast<std::uint16_t>(sizeof frame), &frameLength);
  // On failure the packet keeps what it held.
  if (result == 0) packet.SetData(frame, static_cast<std::size_t>(frameLength), PACKET_KIND_ENCODED);
  return result;
}
