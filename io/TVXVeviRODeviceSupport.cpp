#include "io/TVXVeviRODeviceSupport.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "io/VeviROStatus.h"

int LeadingNumber(const std::string& text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

SSerialPortSettings ReadSerialPortSettings(const std::vector<CTVXVeviRODataBlock>& fields) {
  SSerialPortSettings settings;
  if (fields.size() != 6) return settings;
  settings.strPortName = fields[0].GetText();
  settings.nBaudRate = LeadingNumber(fields[1].GetText());
  if (!fields[2].GetText().empty()) settings.cParity = fields[2].GetText()[0];
  settings.nParserIndex = fields[3].GetText().empty() ? -1 : GetParserIndex(fields[3].GetText());
  settings.bDtr = LeadingNumber(fields[4].GetText()) == 1;
  settings.bRts = LeadingNumber(fields[5].GetText()) == 1;
  return settings;
}

int CopySettingsText(const std::string& saved, char* buffer, unsigned size, int status) {
  if (buffer == nullptr) return VEVIRO_ERROR;
  if (saved.size() + 1 <= size) {
    std::memcpy(buffer, saved.c_str(), saved.size() + 1);
    return status;
  }
  if (size > 0) buffer[0] = '\0';
  return VEVIRO_ERROR;
}

void QueueRawPieces(std::deque<CTVXVeviROPacket>& queue, const char* bytes, std::size_t count, int source) {
  for (std::size_t offset = 0; offset < count; offset += VEVIRO_PACKET_SIZE) {
    queue.emplace_back(bytes + offset, std::min(count - offset, VEVIRO_PACKET_SIZE), PACKET_KIND_RAW, source);
  }
}
