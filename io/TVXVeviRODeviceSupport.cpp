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

void DeliverBytes(CTVXVeviRODevice& device, CTVXVeviROStreamProc& processor, const void* bytes, std::size_t count,
                  bool skipRaw) {
  if (processor.Feed(bytes, count) != VEVIRO_PACKETS_READY) return;
  // Per device thread, so that its buffers keep their capacity from one read to the next.
  thread_local CTVXVeviROPacketBatch batch;
  batch.Clear();
  processor.TakePackets(batch);
  if (skipRaw) {
    CTVXVeviROPacketBatch framed;
    for (std::size_t i = 0; i < batch.Size(); ++i) {
      if (batch[i].kind != PACKET_KIND_RAW) framed.Append(batch, i, 1);
    }
    batch.Swap(framed);
  }
  const int handle = device.GetDeviceHandle();
  batch.SetSource(handle);
  if (VeviROReceiveCallback callback = device.GetReceiveCallback()) callback(handle, batch);
}

void QueueRawPieces(std::deque<CTVXVeviROPacket>& queue, const char* bytes, std::size_t count, int source) {
  for (std::size_t offset = 0; offset < count; offset += VEVIRO_PACKET_SIZE) {
    queue.emplace_back(bytes + offset, std::min(count - offset, VEVIRO_PACKET_SIZE), PACKET_KIND_RAW, source);
  }
}
