#pragma once
// The multi-line log edit of the receiver dialogs and the loaders: text is appended line by line,
// the oldest lines beyond the maximum are dropped, and the end stays in view.

#include <QFont>
#include <QString>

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

  int m_bHorzScrollBar = 1;
  int m_bVertScrollBar = 1;
  int m_nMaxLines = 100;
  int m_nAuxLimit = 1024;
  QFont m_font;
};
