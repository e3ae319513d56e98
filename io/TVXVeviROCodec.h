#pragma once
// Registry of byte-frame codecs keyed by frame identifier (two hexadecimal digits). The I/O core
// offers it every outgoing command before sending the command as text, and the decoding delivery
// modes pass packets through it. The system registers no handler, so nothing is ever encoded or
// decoded by it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "io/TVXVeviROPacket.h"

class CTVXVeviROCodecHandler {
 public:
  virtual ~CTVXVeviROCodecHandler() = default;
  // Decodes a payload into output; 0 on success.
  virtual int Decode(const std::uint8_t* payload, std::uint16_t payloadLength, void* output, std::uint16_t value) = 0;
  // Encodes a command text into payload; length is the text's length on entry and the payload's
  // length on return. 0 on success.
  virtual int Encode(const char* command, std::uint16_t& length, std::uint8_t* payload, std::uint16_t bufferSize) = 0;
};

class CTVXVeviROCodec {
 public:
  CTVXVeviROCodec() = default;
  CTVXVeviROCodec(const CTVXVeviROCodec&) = delete;
  CTVXVeviROCodec& operator=(const CTVXVeviROCodec&) = delete;
  virtual ~CTVXVeviROCodec() = default;

  // The codec owns its handlers. A second handler for a key replaces the first.
  void RegisterHandler(const std::string& key, std::unique_ptr<CTVXVeviROCodecHandler> handler);

  // The handler's result (0 is success); 1 when no handler serves the identifier; 2 when the
  // bytes are no valid frame (too short, or a wrong check byte).
  int Decode(const std::uint8_t* frame, std::size_t frameLength, void* output, std::uint16_t value) const;
  int DecodePacket(const CTVXVeviROPacket& packet, void* output, std::uint16_t value) const;

  // 0 when the frame was written (its length in *frameLength); 1 when no handler serves the text's
  // first two characters; else the handler's failure.
  int Encode(const char* command, std::uint16_t length, std::uint8_t* frame, std::uint16_t bufferSize,
             int* frameLength) const;
  // Encode into the packet's data; on 0 the packet holds the frame with kind PACKET_KIND_ENCODED.
  int EncodeToPacket(const char* command, std::uint16_t length, CTVXVeviROPacket& packet) const;

  static std::uint8_t ComputeXor(const std::uint8_t* bytes, std::size_t count);
  static bool CheckXor(const std::uint8_t* bytes, std::size_t count, std::uint8_t expected);
  // 1..9 for "1".."9", 10..15 for "A".."F" and "a".."f", 0 for anything else.
  static int HexCharValue(int c);

 private:
  std::map<std::string, std::unique_ptr<CTVXVeviROCodecHandler>> m_mapHandlers;
};
