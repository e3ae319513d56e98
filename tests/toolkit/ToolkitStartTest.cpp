// The toolkit's start leaves the application the desktop's font and size: the windows are laid out
// in it. Every test program's desktop font is one and the same (TestDesktopFont.h), so a start that
// pinned that font would pass unseen: here the desktop's font is another face and size each time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <utility>

#include "toolkit/Toolkit.h"

namespace {

TEST(ToolkitStart, TheApplicationKeepsTheDesktopsFontAndSize) {
  const QFont before = QApplication::font();
  for (const auto& [face, pixels] : {std::pair{"DejaVu Serif", 17}, std::pair{"Liberation Mono", 9}}) {
    QFont desktop(face);
    desktop.setPixelSize(pixels);
    QApplication::setFont(desktop);
    toolkit::Initialize();
    EXPECT_EQ(QApplication::font().toString().toStdString(), desktop.toString().toStdString());
  }
  QApplication::setFont(before);
}

}  // namespace
