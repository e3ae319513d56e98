#pragma once
// Little helpers of the simulated receiver's binary frames: little-endian fields and the
// bracketed trailer ("*", four lower-case hexadecimal digits of the CRC-16 of the length field and
// the body, CR LF).

#include <cstdint>
#include <cstdio>
#include <string>

#include "messages/ByteCodec.h"

namespace sim_frames {

inline std::uint16_t Le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

inline std::uint32_t Le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(s, at)) | static_cast<std::uint32_t>(Le16(s, at + 2)) << 16;
}

inline void PutLe16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

inline void PutLe32(std::string& s, std::uint32_t v) {
  PutLe16(s, v & 0xFFFF);
  PutLe16(s, v >> 16);
}

inline std::string Trailer(const std::string& lengthAndBody) {
  char trailer[8];
  std::snprintf(trailer, sizeof trailer, "*%04x\r\n",
                ComputeCrc16(reinterpret_cast<const std::uint8_t*>(lengthAndBody.data()), lengthAndBody.size()));
  return trailer;
}

// The name, a length field counting itself and the body, the body and the trailer.
inline std::string Frame(const std::string& name, const std::string& body) {
  std::string framed;
  PutLe16(framed, static_cast<std::uint32_t>(2 + body.size()));
  framed += body;
  return name + framed + Trailer(framed);
}

// A whole frame of the name whose length field matches its size and whose trailer is right.
inline bool FrameIsSound(const std::string& frame, std::size_t nameSize) {
  if (frame.size() < nameSize + 2 + 7) return false;
  const std::uint16_t length = Le16(frame, nameSize);
  if (length < 2 || frame.size() != nameSize + length + 7) return false;
  return frame.compare(nameSize + length, 7, Trailer(frame.substr(nameSize, length))) == 0;
}

}  // namespace sim_frames
