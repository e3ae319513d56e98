#pragma once
// The window inside the "Input Terminal" docking pane. The operator types receiver commands into
// a one-line command edit and sends them with Enter or the Send button; every command sent and
// every reply received is listed as a line in the output list, the newest in view. The terminal
// keeps the 25 most recent distinct commands for recall with the arrow keys, sends command
// scripts picked in the "Input By File" dialog, and can pause and clear its output.
//
// Commands leave through the connection manager to the receiver port and the Ethernet link,
// whichever are open. Replies arrive through the terminal's subscriptions: the generic replies
// "[OK]" and "[??]", the receiver's profile keywords, and the bracketed name of every command typed.
// A generic reply is shown only as the answer to a command the terminal sent that awaits one (the
// command its text names, or the oldest awaiting): the acknowledgements of what the dialogs send
// (such as the port dialog's release of an Ethernet link) are theirs.
// A command that could not go out (no link open, or a failed write) is listed as not sent.
// Scripts run from a timer, so their delays never stop the window from handling messages.

#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandScript.h"
#include "shell/ReceiverCommands.h"
#include "controls/ImageListEx.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialog.h"
#include "toolkit/Wnd.h"

class QObject;

inline constexpr UINT IDC_TERMINAL_OUTPUT = 118;
inline constexpr UINT IDC_TERMINAL_COMMAND = 122;
inline constexpr UINT IDC_TERMINAL_CLEAR = 125;
inline constexpr UINT IDC_TERMINAL_FROM_FILE = 131;
inline constexpr UINT IDC_TERMINAL_SEND = 132;
inline constexpr UINT IDC_TERMINAL_PAUSE = 134;
inline constexpr UINT IDD_INPUT_BY_FILE = 203;
inline constexpr UINT IDC_INPUT_FILE = 1006;

// The terminal keeps this many lines beyond which each new one first drops the oldest.
inline constexpr int TERMINAL_MAX_LINES = 500;
inline constexpr int TERMINAL_MAX_HISTORY = 25;

// The path the "Input By File" dialog confirmed last.
extern QString g_strInputFilePath;

// The reply tag a typed command subscribes: the upper-cased text between its first "[" and its
// first "]" without blanks, in brackets, when at least two characters stand between them and the
// name does not end in "B" (binary messages answer with their own frames); empty otherwise.
QString ResponseTagOf(const QString& command);

// The commands the terminal sent that await an answer, each by its keyword (the upper-cased name
// between its brackets, without blanks): a generic reply ("[OK]", "[??]") answers the one its text
// names ("[OK]PROFILE"), or the oldest when it names none; a reply under the command's own keyword
// answers it too. A command unanswered for AWAIT_LIMIT_MS of the state clock awaits no more.
class CAwaitedReplies {
 public:
  static constexpr std::int64_t AWAIT_LIMIT_MS = 10000;
  static constexpr std::size_t MAX_AWAITED = 100;

  void Sent(const QString& command, std::int64_t nowMs);
  // Whether the reply (its name and text) answers an awaited command, which then awaits no more.
  // A generic reply that answers none is not the terminal's.
  bool Answers(const std::string& name, const std::string& text, std::int64_t nowMs);

 private:
  struct SAwaited {
    std::string keyword;
    std::int64_t sentMs;
  };
  std::vector<SAwaited> m_awaited;
};

// The recall history: the newest last, no two equal, at most TERMINAL_MAX_HISTORY entries.
void RememberCommand(std::vector<QString>& history, const QString& command);
// Down arrow: older entries, wrapping from the oldest to the newest; Up arrow: newer entries,
// wrapping from the newest to the oldest. Each moves position and answers the entry to show, or
// nothing.
std::optional<QString> RecallOlder(const std::vector<QString>& history, int& position);
std::optional<QString> RecallNewer(const std::vector<QString>& history, int& position);

class CInputByFile : public CDialog {
 public:
  explicit CInputByFile(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CBrowseEdit* m_editFile = nullptr;
};

class CTerminalWnd : public CWnd {
 public:
  enum class LineKind { Received, Sent, NotSent };
  enum class SendResult { Sent, NoLink, Failed };

  CTerminalWnd();
  ~CTerminalWnd() override;

  // Adds one line (carriage returns and line feeds removed) unless output is paused.
  BOOL AddOutputLine(QString line, bool received);
  // Sends a complete command text (ending in "\r\n") to the receiver port and the Ethernet link,
  // whichever are open.
  SendResult SendText(const std::string& text);
  void SubscribeResponseTag(const QString& tag);
  void FocusCommandEdit();

  void OnSend();
  void OnClear();
  void OnPauseMonitor();
  void OnFromFile();
  // Reads and starts the script of a file (what From file does after the picker). FALSE when the
  // file could not be used (a message box said why) or a script is already running.
  BOOL RunScriptFile(const QString& path);
  bool IsScriptRunning() const { return m_script.has_value(); }
  void StopScript();

  // The output list's lines, oldest first, and what each one is.
  int GetLineCount() const;
  QString GetLine(int index) const;
  LineKind GetLineKind(int index) const;
  CEdit& GetCommandEdit() { return m_editCommand; }
  CTreeCtrl& GetOutputList() { return m_treeOutput; }
  CButton& GetPauseButton() { return m_btnPause; }
  const std::vector<QString>& GetHistory() const { return m_arrHistory; }
  const std::vector<QString>& GetResponseTags() const { return m_arrResponseTags; }
  bool IsOutputOn() const { return m_bOutputOn; }

  // Keyboard handling of the command edit and the output list; answers true when the key was
  // used up.
  bool PreTranslateKey(QObject* target, int key, bool pressed, bool control, bool autoRepeat);
  // Keys the terminal takes before any shortcut of the frame (Ctrl+C in the output list).
  bool WantsKey(QObject* target, int key, bool control) const;

 private:
  LRESULT OnCreate();
  void OnSize();
  // The Send button's size, whose height the command row takes.
  QSize SendButtonSize() const;
  LRESULT OnRxMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam);
  void OnScriptTimer();
  void AddLine(QString line, LineKind kind);
  // Lists a command by what became of it.
  void ListCommand(const QString& text, SendResult result);
  void SubscribeKeywords(bool port, bool ethernet);
  void UnsubscribeReplies(int device);
  void ShowPauseState();

  CImageListEx m_imageList;
  QFont m_fontCommand;
  CTreeCtrl m_treeOutput;
  CEdit m_editCommand;
  CStatic m_stcButtonColumn;
  CButton m_btnClear;
  CButton m_btnFromFile;
  CButton m_btnPause;
  CButton m_btnSend;
  std::vector<QString> m_arrHistory;
  int m_nHistoryPos = 0;
  std::vector<QString> m_arrResponseTags;
  CAwaitedReplies m_awaited;
  bool m_bOutputOn = true;
  std::optional<ScriptRunner> m_script;
  std::unique_ptr<QObject> m_keyFilter;
};
