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
// Once a "[PORT]" line has reached the receiver, before the PC's port follows it: six times
// 100 ms, so the receiver's answer at the old rate has left the line.
constexpr int kPortFollowSteps = 6;
constexpr int kPortFollowStepMs = 100;
// Commands sent in one step at most.
constexpr int kSendsPerStep = 64;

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

CProfileSender::CProfileSender(std::vector<SProfileCommand> commands, SProfileSendOptions options)
    : m_aCommands(std::move(commands)), m_options(std::move(options)) {}

int CProfileSender::Finish(bool bOk) {
  m_result.bOk = m_result.bOk && bOk;
  m_eStage = EStage::Done;
  return kStepDone;
}

int CProfileSender::Step(const SProfileSendHooks& hooks, std::int64_t nowMs) {
  const auto backlog = [&hooks] { return hooks.backlog ? hooks.backlog() : SVeviROWriteBacklog{}; };
  for (int sent = 0;;) {
    switch (m_eStage) {
      case EStage::Sending: {
        if (m_nNext == m_aCommands.size()) {
          m_eStage = EStage::LastOnItsWay;
          break;
        }
        // The window gets its turn after every few commands, whatever room the line has.
        if (sent == kSendsPerStep) return 0;
        if (const int wait = m_pace.WaitMs(backlog(), nowMs); wait > 0) return wait;
        const SProfileCommand& command = m_aCommands[m_nNext++];
        int followBaud = 0;
        if (IsPortCommandForConnectedPort(command.strText, m_options.strPingReply)) {
          // A second look, by the identifier right after each tag's bracket, as the line is sent.
          const bool samePort =
              IdentifierAfterBracket(command.strText) == IdentifierAfterBracket(m_options.strPingReply);
          followBaud = samePort ? GetPortCommandBaud(command.strText) : 0;
          if (samePort && followBaud == 0) followBaud = m_options.nUnsupportedBaud;
          if (followBaud == 0) {
            m_result.astrSkippedPortLines.push_back(command.strText);
            break;
          }
        }
        const std::string line = command.strText + "\r\n";
        if (!hooks.send || !hooks.send(line)) {
          m_result.strFailedCommand = command.strText;
          return Finish(false);
        }
        m_pace.Sent(line.size(), backlog(), nowMs);
        ++m_result.nSent;
        ++sent;
        if (followBaud != 0) {
          m_nFollowBaud = followBaud;
          m_nFollowWaits = 0;
          m_eStage = EStage::PortLineOnItsWay;
          break;
        }
        if (command.bPauseAfter && hooks.isEthernetOpen && hooks.isEthernetOpen()) return kNetworkPauseMs;
        break;
      }
      case EStage::PortLineOnItsWay:
        // The PC's port must not change its rate under bytes still to go out at the old one.
        if (const int wait = m_pace.DrainMs(backlog(), nowMs); wait > 0) return wait;
        m_eStage = EStage::PortFollowWait;
        break;
      case EStage::PortFollowWait:
        if (m_nFollowWaits < kPortFollowSteps) {
          ++m_nFollowWaits;
          return kPortFollowStepMs;
        }
        if (hooks.reopenPortAtBaud && !hooks.reopenPortAtBaud(m_nFollowBaud)) {
          m_result.nReopenFailedBaud = m_nFollowBaud;
          return Finish(false);
        }
        m_result.nFollowedBaud = m_nFollowBaud;
        if (hooks.setConnectionBaudRate) hooks.setConnectionBaudRate(m_nFollowBaud);
        m_eStage = EStage::Sending;
        break;
      case EStage::LastOnItsWay:
        if (const int wait = m_pace.DrainMs(backlog(), nowMs); wait > 0) return wait;
        return Finish(true);
      case EStage::Done: return kStepDone;
    }
  }
}
