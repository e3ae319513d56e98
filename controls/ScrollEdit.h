#pragma once
// The multi-line log edit of the receiver dialogs and the loaders: text is appended line by line,
// the oldest lines beyond the maximum are dropped, and the end stays in view. Appends come many to
// a turn of the event loop (a line per message of a fast playback): the edit shows them together
// once the turn is over, and lays its text out once, not once a line; reading its text shows them
// first.

#include <QFont>
#include <QString>
#include <QTimer>

#include <optional>

#include "toolkit/Controls.h"

class CScrollEdit : public CEdit {
 public:
  CScrollEdit();

  // Creates the control as a multi-line edit with both scroll bars.
  BOOL Create(CWnd* parent, UINT id, const QRect& rect);

  // append: the content trimmed to the last m_nMaxLines lines plus the text; otherwise the text
  // replaces everything. Either way the end is scrolled into view.
  void AppendText(const QString& text, bool append);
  QString TrimAndAppend(const QString& text) const;
  // The text as appended so far, what the edit does not show yet included.
  QString GetWindowText() const override;
  // Replaces the text at once, and what was appended but not shown yet with it.
  void SetWindowText(const QString& text) override;

  void SetMaxLines(int lines) { m_nMaxLines = lines; }
  int GetMaxLines() const { return m_nMaxLines; }
  void SetAuxLimit(int limit) { m_nAuxLimit = limit; }
  int GetAuxLimit() const { return m_nAuxLimit; }

  // The desktop's fixed-width font at the size the desktop gives it: a log's columns line up and
  // its lines fit the width the dialog was laid out for in the desktop's other fonts.
  void SetDesktopFixedFont();
  void SetTextFont(const QString& face, int height);
  void SetTextFontFace(const QString& face);
  void SetTextFontHeight(int height);
  QString GetTextFontFace() const;
  int GetTextFontHeight() const;

  void ShowHorzScrollBar(bool show);
  void ShowVertScrollBar(bool show);
  // Shows each bar only when the text needs it in the control's present size and font.
  void UpdateScrollBars(const QString& text);
  bool IsHorzScrollBarShown() const { return m_bHorzScrollBar != 0; }
  bool IsVertScrollBarShown() const { return m_bVertScrollBar != 0; }

 private:
  void ApplyFont(const QString* face, const int* height);
  // Shows what was appended since the edit last showed its text, with its end in view.
  void ShowAppended() const;

  int m_bHorzScrollBar = 1;
  int m_bVertScrollBar = 1;
  int m_nMaxLines = 100;
  int m_nAuxLimit = 1024;
  QFont m_font;
  // The text the appends made that the edit does not show yet, and the turn's end that shows it.
  std::optional<QString> m_strAppended;
  QTimer m_showTimer;
};
