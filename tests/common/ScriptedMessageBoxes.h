#pragma once
// Stands in for the user in front of message boxes: records every box shown while it lives and
// answers each as scripted (the box's default button once the script runs out).

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

class ScriptedMessageBoxes {
 public:
  struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
  };

  ScriptedMessageBoxes();  // installs itself as the message-box handler
  ~ScriptedMessageBoxes();  // puts the previous handler back
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  // Queues the answer for the next box not yet answered (IDOK, IDYES, IDNO, IDCANCEL).
  void Answer(int button);

  std::vector<Box> Boxes() const;
  std::size_t Count() const;
  // The last box shown; fails the test when none was.
  Box Last() const;
  void Clear();

 private:
  int Show(HWND owner, const std::string& text, const std::string& caption, UINT type);

  mutable std::mutex m_mutex;
  std::deque<int> m_script;
  std::vector<Box> m_boxes;
  MessageBoxHandler m_previous;
};
