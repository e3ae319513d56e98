/*
 * Turns a receiver's raw reply into a compact form for matching or a trimmed form for quoting,
 * both ending at the first NUL.
 */
#include "dialogs/ReplyText.h"

#include <cctype>

std::string CompactReplyText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\0') break;
    // Only the space character is dropped, so tabs and line ends stay. The unsigned char cast
    // keeps toupper defined for bytes above 127.
    if (c != ' ') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

std::string ReplyWithoutLineEnd(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}
