#pragma once
// Each test starts on the application as the program's main() left it: its loop able to run, and
// its look (style, style sheet, palette, fonts) as it was before the first test.
//
// Closing the main frame ends the application, as closing the program does: Qt then starts no
// event loop (each returns at once) until the application's exec() begins anew. In a test program
// one test may close a frame and the next wait on Qt's loop, which would then spin without end.
// The main frame also gives the application the program's look (its style, its skin's style
// sheet, the tool tips' font), which outlives the frame: a later test would lay out and draw its
// windows in that look rather than the test machine's.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

// Whether the application's loop was ended (a main frame closed): every loop then returns at once.
inline bool ApplicationEnded() {
  QEventLoop probe;
  QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
  return probe.exec() == -1;
}

// Begins the application's loop anew when it was ended, so that loops run again. The
// application's own loop clears the ended state as it begins and as it ends; it is ended again as
// soon as it runs.
inline void StartEndedApplicationAnew() {
  if (!ApplicationEnded()) return;
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// What of the application's look a test may change, as a frame changes it.
struct SApplicationLook {
  QString styleName;
  QString styleSheet;
  QPalette palette;
  QFont font;
  QFont toolTipFont;
  QPalette toolTipPalette;

  static SApplicationLook Now() {
    return {QApplication::style()->name(), qApp->styleSheet(), QApplication::palette(), QApplication::font(), QToolTip::font(),
            QToolTip::palette()};
  }
  friend bool operator==(const SApplicationLook&, const SApplicationLook&) = default;
};

class CFreshApplication : public testing::EmptyTestEventListener {
 public:
  // Made once the application has the look the tests draw in.
  CFreshApplication() : m_look(SApplicationLook::Now()), m_style(QApplication::style()) { Instance() = this; }
  ~CFreshApplication() override { Instance() = nullptr; }
  CFreshApplication(const CFreshApplication&) = delete;
  CFreshApplication& operator=(const CFreshApplication&) = delete;

  void OnTestStart(const testing::TestInfo&) override {
    StartEndedApplicationAnew();
    GiveBackTheLook();
  }

  // The look every test starts in.
  static const SApplicationLook& StartingLook() { return Instance()->m_look; }

 private:
  static CFreshApplication*& Instance() {
    static CFreshApplication* instance = nullptr;
    return instance;
  }

  // Each only where it changed: each change is handed to every window there is.
  void GiveBackTheLook() {
    // First the style sheet: while there is one, the application's style is the sheet's own.
    if (qApp->styleSheet() != m_look.styleSheet) qApp->setStyleSheet(m_look.styleSheet);
    if (QApplication::style() != m_style) {
      QApplication::setStyle(m_look.styleName);
      m_style = QApplication::style();
    }
    if (QApplication::palette() != m_look.palette) QApplication::setPalette(m_look.palette);
    if (QApplication::font() != m_look.font) QApplication::setFont(m_look.font);
    if (QToolTip::font() != m_look.toolTipFont) QToolTip::setFont(m_look.toolTipFont);
    if (QToolTip::palette() != m_look.toolTipPalette) QToolTip::setPalette(m_look.toolTipPalette);
  }

  const SApplicationLook m_look;
  QPointer<QStyle> m_style;
};
