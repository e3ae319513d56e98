#pragma once
// Profile files (.tpt): the receiver's own setting commands as it lists them between
// "[PROFILE_BEGIN]" and "[PROFILE_END]", one command per line, written when a profile is saved
// and sent back command by command when it is loaded. No window here: the profile dialogs give
// the sender their way of sending, waiting and following a baud change.
//
// Written lines end in LF; readers accept LF, CR LF and CR CR LF alike, because CR, LF and
// blanks are dropped while reading.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "io/TVXVeviROWritePace.h"
#include "platform/ReplacingFile.h"

// The baud rates a "[PORT]" line may set for the PC's own link, in the order they are tested.
inline constexpr std::array<int, 8> g_anProfilePortBauds{115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200};

// Whether a received message is one of the listing's own command lines and belongs in the file:
// a bracketed receiver keyword ("[NAVELEVMASK]10"), not a binary message (name ending "B]"),
// not an NMEA sentence, an acknowledgement ("[OK]", "[??]") nor the answer to a probe ("[PING]",
// "[PIOPING]"). name is the packet's message name, text its normalised text.
bool IsProfileListingLine(std::string_view name, std::string_view text);

// The keyword of a refusal ("[??]DYNAMICS\r\n" gives "DYNAMICS"); empty for another reply.
// text is the normalised reply.
std::string RefusedKeyword(std::string_view text);

// Profile names travel between double quotes in the receiver's commands: a name holding '"',
// ',', '[' or a control character (CR, LF ...) could end the field or start another command,
// so it is refused. An empty name is refused too.
bool IsValidProfileName(std::string_view name);
// "[PROFILE]SAVEAS,\"<name>\"\r\n": stores what was loaded under the name.
std::string BuildSaveAsCommand(std::string_view name);

// The profile file being written by a Save, through a CReplacingFile: the new listing takes the
// file's place only when the whole of it is in, so a Save that the receiver refuses, that is cut
// short or that cannot be written leaves the earlier file as it was. Every write and the close
// are checked: a disk that fills up is reported, never a "complete" file that is not.
class CProfileFileWriter {
 public:
  // Starts a new file for path; false when it cannot be made (CReplacingFile::Open).
  bool Open(const std::string& path);
  bool IsOpen() const { return m_file.IsOpen(); }
  // Appends one line of the listing (its CR LF replaced by LF). With removeCrc, a line holding
  // '*' is cut before its last '*'. False when no file is open or the write failed.
  bool WriteLine(std::string_view text, bool removeCrc);
  // The listing is complete: the new file takes the place of path. False when no file was open,
  // or a write, the close or the replacement failed (path then stays as it was).
  bool Close() { return m_file.Commit(); }
  // The Save ends unfinished: the new file goes, path stays as it was.
  void Discard() { m_file.Discard(); }
  // Why Open, a write or Close failed.
  const std::string& ErrorText() const { return m_file.ErrorText(); }
  // Lines written since Open.
  int LinesWritten() const { return m_nLines; }
  const std::string& Path() const { return m_strPath; }

 private:
  CReplacingFile m_file;
  std::string m_strPath;
  int m_nLines = 0;
};

// How a file is cut into commands.
enum class EProfileLineRule {
  // A command begins at each '[' (text before the first '[' is one of its own); CR, LF and
  // blanks are dropped anywhere. The user profile files.
  Brackets,
  // A command ends at each LF; CR and blanks are dropped. The wizard's stock files.
  Lines,
};

struct SProfileCommand {
  std::string strText;
  // Brackets rule: this command precedes a 50th '[', after which the sender pauses when the
  // link is the network.
  bool bPauseAfter = false;
};

// Cuts file bytes into commands; a byte 0xFF ends the text as the end of the file does.
std::vector<SProfileCommand> SplitProfileCommands(std::string_view bytes, EProfileLineRule rule);

// A profile is a short text: the receiver's setting commands, each far shorter than this. A file
// longer than PROFILE_MAX_FILE_BYTES or holding a longer command is none.
inline constexpr std::size_t PROFILE_MAX_FILE_BYTES = 1 << 20;
inline constexpr std::size_t PROFILE_MAX_COMMAND_LENGTH = 1024;

enum class EProfileReadError {
  None,
  // The file cannot be opened or read.
  CannotOpen,
  // It is no profile: longer than a profile can be, holding a byte that is not ASCII text (tab,
  // CR and LF aside, and 0xFF only as the file's last bytes), holding no command at all, or a
  // command longer than any the receiver takes.
  NotAProfile,
};
// Reads a whole file and cuts it, refusing a file that is no profile before anything could be
// sent of it. On failure commands is empty and strProblem says why (for CannotOpen the sentence
// of CannotOpenText, for NotAProfile a phrase such as "it holds a byte 0x00 at offset 12, which
// is not text").
EProfileReadError ReadProfileCommands(const std::string& path, EProfileLineRule rule,
                                      std::vector<SProfileCommand>& commands, std::string& strProblem);

// Whether a command is a "[PORT]" line for the receiver port the PC is connected through: the
// identifier after "[PORT]" equals the one after "[PING]" in the receiver's last probe reply
// (normalised). An empty reply matches nothing, and so does a "[PIOPING]" reply.
bool IsPortCommandForConnectedPort(std::string_view command, std::string_view pingReply);
// The baud field of a "[PORT]" line (after the identifier and its comma, up to the next comma),
// trimmed; empty when the line has none.
std::string GetPortCommandBaudText(std::string_view command);
// That baud as one of g_anProfilePortBauds, 0 when it is none of them.
int GetPortCommandBaud(std::string_view command);

// What the sender needs of its dialog. send gets each command with its CR LF and answers whether
// it went out; the others may be left empty (no pause, no line to wait for, no baud change).
struct SProfileSendHooks {
  std::function<bool(const std::string& line)> send;
  // Whether the network link is open: then the sender pauses 500 ms after each 50th command.
  std::function<bool()> isEthernetOpen;
  // What the receiver's serial port still has to put on its line (CTVXVeviROWritePace).
  std::function<SVeviROWriteBacklog()> backlog;
  // The PC's port follows a "[PORT]" line to its new rate; false when the port could not.
  std::function<bool(int baud)> reopenPortAtBaud;
  // Tells the port dialog the new rate.
  std::function<void(int baud)> setConnectionBaudRate;
};

struct SProfileSendOptions {
  // The receiver's last "[PING]" reply, normalised.
  std::string strPingReply;
  // A "[PORT]" line for the connected port whose rate is none of g_anProfilePortBauds: 0 leaves
  // it out (and reports it); any other value sends it and follows at that rate.
  int nUnsupportedBaud = 0;
};

struct SProfileSendResult {
  // Every command went out and every baud change was followed.
  bool bOk = true;
  int nSent = 0;
  // The command whose send failed; the sending stopped there.
  std::string strFailedCommand;
  // "[PORT]" lines for the connected port that were left out: a rate the PC cannot set, or an
  // identifier that did not match on the second look.
  std::vector<std::string> astrSkippedPortLines;
  // The last rate the PC's port was set to, 0 when none.
  int nFollowedBaud = 0;
  // A rate the PC's port could not be set to (the send stopped there), 0 when none.
  int nReopenFailedBaud = 0;
};

// Sends a profile's commands in order, each with "\r\n", stopping at the first failed send. A
// profile of a megabyte takes many minutes at 9600 baud, so the sender runs in steps between which
// its dialog goes on with its other work: each step sends what the line has room for, at most as
// far ahead of the line as CTVXVeviROWritePace lets it, and says how long to wait for the next. A
// "[PORT]" line for the connected port is sent; once it has reached the receiver the sender waits
// six times 100 ms and moves the PC's port to the new rate. The sending ends when every command
// has reached the receiver (its answers can be awaited from then on) or a send failed. The closing
// SAVEAS is the caller's: it must not go out after a failure. Dropping the sender stops it.
class CProfileSender {
 public:
  // Step's answer when the sending has ended; Result says how.
  static constexpr int kStepDone = -1;

  CProfileSender(std::vector<SProfileCommand> commands, SProfileSendOptions options);

  // Sends what may go out at nowMs (a steady clock in milliseconds); answers the milliseconds to
  // wait before the next step (0: at once), or kStepDone.
  int Step(const SProfileSendHooks& hooks, std::int64_t nowMs);
  const SProfileSendResult& Result() const { return m_result; }

 private:
  enum class EStage {
    Sending,
    // A "[PORT]" line went out: its bytes are still on their way to the receiver.
    PortLineOnItsWay,
    // It arrived; the sender waits before the PC's port follows.
    PortFollowWait,
    // Everything went out: its last bytes are still on their way.
    LastOnItsWay,
    Done,
  };
  // Ends the sending: a failure, or every command on its way.
  int Finish(bool bOk);

  std::vector<SProfileCommand> m_aCommands;
  SProfileSendOptions m_options;
  SProfileSendResult m_result;
  CTVXVeviROWritePace m_pace;
  EStage m_eStage = EStage::Sending;
  std::size_t m_nNext = 0;
  // The rate a "[PORT]" line on its way sets, and the follow waits made so far.
  int m_nFollowBaud = 0;
  int m_nFollowWaits = 0;
};
