#include "dialogs/ProfileFile.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "dialogs/ReplyText.h"
#include "messages/ByteCodec.h"
#include "platform/RegularFile.h"

namespace {

// Pause after the command that precedes every 50th '[' when the link is the network, which
// forwards in bursts and drops what overflows.
constexpr int kPauseBracketCount = 50;
constexpr int kNetworkPauseMs = 500;
// Before the PC's port follows a "[PORT]" line: six times 100 ms, so the receiver's answer at
// the old rate has left the line.
constexpr int kPortFollowSteps = 6;
constexpr int kPortFollowStepMs = 100;

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The first character of text after its first `skip` characters, blanks trimmed; 0 when none.
char IdentifierAfter(std::string_view text, std::size_t skip) {
  if (text.size() <= skip) return 0;
  const std::string_view rest = Trim(text.substr(skip));
  return rest.empty() ? 0 : rest.front();
}

// The first character after the first ']', blanks trimmed; 0 when none.
char IdentifierAfterBracket(std::string_view text) {
  const auto close = text.find(']');
  return close == std::string_view::npos ? 0 : IdentifierAfter(text, close + 1);
}

}  // namespace

bool IsProfileListingLine(std::string_view name, std::string_view text) {
  const std::string upperName = CompactReplyText(name);
  if (upperName.size() < 3 || upperName.front() != '[' || upperName.back() != ']') return false;
  if (upperName[upperName.size() - 2] == 'B') return false;  // a binary message
  const std::string_view keyword = std::string_view(upperName).substr(1, upperName.size() - 2);
  if (!std::all_of(keyword.begin(), keyword.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
    return false;  // "[??]" and anything else that is no keyword
  static constexpr std::string_view kReplies[] = {"OK", "PING", "PIOPING"};
  if (std::find(std::begin(kReplies), std::end(kReplies), keyword) != std::end(kReplies)) return false;
  return text.substr(0, upperName.size()) == upperName;
}

bool IsValidProfileName(std::string_view name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return c == '"' || c == ',' || c == '[' || code < 0x20 || code == 0x7F;
  });
}

std::string BuildSaveAsCommand(std::string_view name) {
  return "[PROFILE]SAVEAS,\"" + std::string(name) + "\"\r\n";
}

std::string RefusedKeyword(std::string_view text) {
  if (!text.starts_with("[??]")) return {};
  text.remove_prefix(4);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

bool CProfileFileWriter::Open(const std::string& path) {
  m_nLines = 0;
  m_strPath = path;
  return m_file.Open(path);
}

bool CProfileFileWriter::WriteLine(std::string_view text, bool removeCrc) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0')) text.remove_suffix(1);
  if (removeCrc) {
    const auto star = text.rfind('*');
    if (star != std::string_view::npos) text = text.substr(0, star);
  }
  std::string line(text);
  line.push_back('\n');
  if (!m_file.Write(line.data(), line.size())) return false;
  ++m_nLines;
  return true;
}

std::vector<SProfileCommand> SplitProfileCommands(std::string_view bytes, EProfileLineRule rule) {
  std::vector<SProfileCommand> commands;
  std::string current;
  int brackets = 0;
  const auto dispatch = [&] {
    if (!current.empty()) commands.push_back({std::move(current), false});
    current.clear();
  };
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) == 0xFF) break;  // ends the file as its end does
    if (c == '\r' || c == ' ') continue;
    if (rule == EProfileLineRule::Lines) {
      if (c == '\n')
        dispatch();
      else
        current.push_back(c);
      continue;
    }
    if (c == '\n') continue;
    if (c == '[') {
      bool pause = false;
      if (++brackets == kPauseBracketCount) {
        pause = true;
        brackets = 0;
      }
      dispatch();
      if (pause && !commands.empty()) commands.back().bPauseAfter = true;
    }
    current.push_back(c);
  }
  dispatch();
  return commands;
}

EProfileReadError ReadProfileCommands(const std::string& path, EProfileLineRule rule,
                                      std::vector<SProfileCommand>& commands, std::string& strProblem) {
  commands.clear();
  // At most one byte more than a profile may hold: a huge file is refused without reading it all.
  std::string bytes;
  const OpenedFile read = ReadRegularFile(path, PROFILE_MAX_FILE_BYTES, bytes);
  if (read.Failed()) {
    strProblem = CannotOpenText(path, read);
    return EProfileReadError::CannotOpen;
  }
  if (bytes.size() > PROFILE_MAX_FILE_BYTES) {
    strProblem = FormatString("it is longer than a profile can be (%zu bytes)", PROFILE_MAX_FILE_BYTES);
    return EProfileReadError::NotAProfile;
  }
  // Bytes 0xFF that end the file are its end marker; every other byte must be text. A 0xFF
  // with anything after it is no end: a file saved as UTF-16 begins FF FE.
  const std::string_view text = std::string_view(bytes).substr(0, bytes.find_last_not_of('\xFF') + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c >= 0x7F) {
      strProblem = FormatString("it holds a byte 0x%02X at offset %zu, which is not text", c, i);
      return EProfileReadError::NotAProfile;
    }
  }
  std::vector<SProfileCommand> split = SplitProfileCommands(text, rule);
  // Storing a profile from nothing would store the receiver's defaults, or its current settings,
  // under the file's name.
  if (split.empty()) {
    strProblem = "it holds no profile commands";
    return EProfileReadError::NotAProfile;
  }
  for (const SProfileCommand& command : split) {
    if (command.strText.size() > PROFILE_MAX_COMMAND_LENGTH) {
      strProblem = FormatString("it holds a command of %zu characters, longer than any the receiver takes (%zu)",
                                command.strText.size(), PROFILE_MAX_COMMAND_LENGTH);
      return EProfileReadError::NotAProfile;
    }
  }
  commands = std::move(split);
  return EProfileReadError::None;
}

bool IsPortCommandForConnectedPort(std::string_view command, std::string_view pingReply) {
  constexpr std::size_t kTagLength = 6;  // "[PORT]" and "[PING]"
  if (command.find("[PORT]") == std::string_view::npos || pingReply.empty()) return false;
  const char port = IdentifierAfter(command, kTagLength);
  return port != 0 && port == IdentifierAfter(pingReply, kTagLength);
}

std::string GetPortCommandBaudText(std::string_view command) {
  // "[PORT]", the identifier and its comma: the baud starts at the ninth character.
  constexpr std::size_t kBaudStart = 8;
  if (command.size() <= kBaudStart) return {};
  std::string_view baud = command.substr(kBaudStart);
  baud = baud.substr(0, baud.find(','));
  return std::string(Trim(baud));
}

int GetPortCommandBaud(std::string_view command) {
  const std::string text = GetPortCommandBaudText(command);
  for (const int baud : g_anProfilePortBauds)
    if (text == std::to_string(baud)) return baud;
  return 0;
}

SProfileSendResult SendProfileCommands(const std::vector<SProfileCommand>& commands,
                                       const SProfileSendOptions& options, const SProfileSendHooks& hooks) {
  SProfileSendResult result;
  const auto wait = [&](int ms) {
    if (hooks.wait) hooks.wait(ms);
  };
  for (const SProfileCommand& command : commands) {
    int followBaud = 0;
    if (IsPortCommandForConnectedPort(command.strText, options.strPingReply)) {
      // A second look, by the identifier right after each tag's bracket, as the line is sent.
      const bool samePort = IdentifierAfterBracket(command.strText) == IdentifierAfterBracket(options.strPingReply);
      followBaud = samePort ? GetPortCommandBaud(command.strText) : 0;
      if (samePort && followBaud == 0) followBaud = options.nUnsupportedBaud;
      if (followBaud == 0) {
        result.astrSkippedPortLines.push_back(command.strText);
        continue;
      }
    }
    if (!hooks.send || !hooks.send(command.strText + "\r\n")) {
      result.bOk = false;
      result.strFailedCommand = command.strText;
      return result;
    }
    ++result.nSent;
    if (followBaud != 0) {
      for (int step = 0; step < kPortFollowSteps; ++step) wait(kPortFollowStepMs);
      if (hooks.reopenPortAtBaud && !hooks.reopenPortAtBaud(followBaud)) {
        result.bOk = false;
        result.nReopenFailedBaud = followBaud;
        return result;
      }
      result.nFollowedBaud = followBaud;
      if (hooks.setConnectionBaudRate) hooks.setConnectionBaudRate(followBaud);
    }
    if (command.bPauseAfter && hooks.isEthernetOpen && hooks.isEthernetOpen()) wait(kNetworkPauseMs);
  }
  return result;
}
