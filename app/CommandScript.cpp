/*
 * Parses a terminal script into typed lines, then plays them back as steps. ReadCommandScript
 * makes one pass over the bytes and closes a line at each line feed. ScriptRunner takes over the
 * result and hands out one step for each call of Next.
 */
#include "app/CommandScript.h"

#include <climits>

int ReadScriptNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\v' || text[i] == '\f')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at once keeps the next multiplication far from overflow. A clamped negative number
    // gives -INT_MAX, not INT_MIN.
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

CommandScript ReadCommandScript(std::string_view bytes) {
  CommandScript script;
  bool repeatSeen = false;
  std::string buffer;
  bool comment = false, delay = false, repeat = false;
  int number = 1;
  auto endLine = [&] {
    ScriptLine line;
    line.number = number++;
    line.text = std::move(buffer);
    if (line.text.size() > SCRIPT_LINE_LIMIT && !script.tooLongLine) script.tooLongLine = line.number;
    // Text is tested before the delay and repeat markers, so a lone "$" counts as an empty line.
    if (line.text.empty()) {
      line.kind = comment ? ScriptLine::Kind::Comment : ScriptLine::Kind::Empty;
    } else if (comment) {
      line.kind = ScriptLine::Kind::Comment;
    } else if (delay) {
      line.kind = ScriptLine::Kind::Delay;
      line.value = ReadScriptNumber(line.text);
    } else if (repeat) {
      line.kind = ScriptLine::Kind::Repeat;
      line.value = ReadScriptNumber(line.text);
      if (line.value > 0 && !repeatSeen) {
        repeatSeen = true;
        script.runs = line.value;
      }
    } else {
      line.kind = ScriptLine::Kind::Command;
    }
    script.lines.push_back(std::move(line));
    buffer.clear();
    comment = delay = repeat = false;
  };
  // Markers are dropped wherever they stand: "1$00" becomes a delay with the text "100".
  for (const char c : bytes) {
    switch (c) {
      case '%': comment = true; break;
      case '$': delay = true; break;
      case '#': repeat = true; break;
      case '\r': break;
      case '\n': endLine(); break;
      default: buffer.push_back(c); break;
    }
  }
  // The end of the file ends the last line; a file that ends with a line feed has no line after it.
  if (!buffer.empty() || comment || delay || repeat) endLine();
  return script;
}

ScriptRunner::ScriptRunner(CommandScript script) : m_script(std::move(script)) {
  for (const ScriptLine& line : m_script.lines) {
    if (line.kind == ScriptLine::Kind::Command || (line.kind == ScriptLine::Kind::Delay && line.value > 0)) m_hasSteps = true;
  }
  // A script with nothing to send or wait for ends at once, however many runs it asks for.
  if (!m_hasSteps) m_run = m_script.runs;
}

// The run count rises only when a call finds the lines used up, so AtEnd() is still false after
// the last step and turns true with the call that returns End.
ScriptRunner::Step ScriptRunner::Next() {
  while (m_run < m_script.runs) {
    if (m_line >= m_script.lines.size()) {
      m_line = 0;
      ++m_run;
      continue;
    }
    const ScriptLine& line = m_script.lines[m_line++];
    if (line.kind == ScriptLine::Kind::Command) return Step{Step::Kind::Send, line.text, 0};
    if (line.kind == ScriptLine::Kind::Delay && line.value > 0) return Step{Step::Kind::Wait, {}, line.value};
  }
  return Step{};
}
