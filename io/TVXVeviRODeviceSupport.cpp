/*
 * Helpers for settings text that give a fixed result on bad input.
 */
#include "io/TVXVeviRODeviceSupport.h"

#include <charconv>
#include <cstring>

#include "io/VeviROStatus.h"

int LeadingNumber(const std::string& text) {
  int value = 0;
  // from_chars leaves value untouched when no number leads or it overflows int, so both answer 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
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
