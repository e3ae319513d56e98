/*
 * Replaces the message-box handler for the object's lifetime and answers each call from a queue.
 * Show takes the next scripted answer, or the default, and records the box with it. One mutex
 * guards script and record, so Show may run on another thread than the test's calls.
 */
#include "tests/common/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

ScriptedMessageBoxes::ScriptedMessageBoxes() {
  m_previous = SetMessageBoxHandler([this](HWND owner, const std::string& text, const std::string& caption,
                                           UINT type) { return Show(owner, text, caption, type); });
}

// Objects whose lives overlap must go in reverse order of creation, since each puts back the
// handler it found.
ScriptedMessageBoxes::~ScriptedMessageBoxes() { SetMessageBoxHandler(std::move(m_previous)); }

void ScriptedMessageBoxes::Answer(int button) {
  std::lock_guard lock(m_mutex);
  m_script.push_back(button);
}

int ScriptedMessageBoxes::Show(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  std::lock_guard lock(m_mutex);
  int answer = DefaultMessageBoxButton(type);
  if (!m_script.empty()) {
    answer = m_script.front();
    m_script.pop_front();
  }
  m_boxes.push_back({owner, text, caption, type, answer});
  return answer;
}

std::vector<ScriptedMessageBoxes::Box> ScriptedMessageBoxes::Boxes() const {
  std::lock_guard lock(m_mutex);
  return m_boxes;
}

std::size_t ScriptedMessageBoxes::Count() const {
  std::lock_guard lock(m_mutex);
  return m_boxes.size();
}

ScriptedMessageBoxes::Box ScriptedMessageBoxes::Last() const {
  std::lock_guard lock(m_mutex);
  EXPECT_FALSE(m_boxes.empty()) << "no message box was shown";
  // The failed check does not stop the test, hence the blank Box for an empty record.
  return m_boxes.empty() ? Box{} : m_boxes.back();
}

void ScriptedMessageBoxes::Clear() {
  std::lock_guard lock(m_mutex);
  m_boxes.clear();
  m_script.clear();
}
