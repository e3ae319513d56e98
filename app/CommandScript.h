#pragma once
// Terminal command scripts: text files of receiver commands, one a line, with three markers that
// may stand anywhere in a line and mark the whole line: "%" a comment, "$" a delay (the line's
// number is a wait in milliseconds), "#" a repeat (the line's number is how many times the whole
// file runs; only the first repeat line with a count above 0 counts). When a line carries several
// markers, comment beats delay and delay beats repeat. Carriage returns are ignored; the last line
// need not end with a line feed. Every other non-empty line is a command.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The longest line (markers and carriage returns not counted) a script may hold: a command must
// fit one receiver packet with its "\r\n".
inline constexpr std::size_t SCRIPT_LINE_LIMIT = 2046;
// The longest file a script may be: thousands of commands, far beyond what anyone types, and a
// bound on what is read of a file picked by mistake.
inline constexpr std::size_t SCRIPT_FILE_LIMIT = 4u << 20;

struct ScriptLine {
  enum class Kind { Command, Delay, Repeat, Comment, Empty };
  Kind kind = Kind::Empty;
  std::string text;  // the line without its markers (bytes as in the file)
  int value = 0;     // the number of a delay or repeat line
  int number = 0;    // 1-based line number in the file
};

struct CommandScript {
  std::vector<ScriptLine> lines;
  // Times the whole file runs: the first repeat count above 0, else 1.
  int runs = 1;
  // The first line longer than SCRIPT_LINE_LIMIT (1-based), if any: such a script is refused as a
  // whole, since sending it in pieces would send commands nobody wrote.
  std::optional<int> tooLongLine;
};

CommandScript ReadCommandScript(std::string_view bytes);

// The decimal number at the start of a text: leading blanks skipped, an optional sign, digits up
// to the first non-digit; 0 without digits; limited to the range of int.
int ReadScriptNumber(std::string_view text);

// Walks a script run by run: the commands to send and the waits between them, in order.
class ScriptRunner {
 public:
  struct Step {
    enum class Kind { Send, Wait, End };
    Kind kind = Kind::End;
    std::string text;  // Send: the command without its "\r\n"
    int waitMs = 0;    // Wait: milliseconds
  };

  explicit ScriptRunner(CommandScript script);

  // The next command or wait; End once every run is through. Comments, empty lines, repeat lines
  // and delays of 0 or less give no step.
  Step Next();
  bool AtEnd() const { return m_run >= m_script.runs; }
  const CommandScript& Script() const { return m_script; }

 private:
  CommandScript m_script;
  bool m_hasSteps = false;
  int m_run = 0;
  std::size_t m_line = 0;
};
