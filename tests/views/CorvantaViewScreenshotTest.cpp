// The Corvanta view with a receiver's status, satellite list and defined satellite, photographed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTableWidget>

#include <QImage>
#include <QSet>

#include <filesystem>
#include <vector>

#include "shell/ShellIds.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewCorvanta.h"

namespace {

bool HasColour(const QImage& image, const std::function<bool(QColor)>& wanted) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (wanted(image.pixelColor(x, y))) return true;
  return false;
}

}  // namespace

TEST(CorvantaViewScreenshot, StatusMapListAndDefinitionAsTheEyeSeesThem) {
  CFakeShell shell;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 1000, 720), true));
  CNewMessageViewCorvanta view(&host);
  view.MoveWindow(0, 0, 1000, 720);
  view.ShowWindow(SW_SHOW);
  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  // Qt's own loop lays the panes out and shows them (each then gets its window).
  const auto laidOut = [&] {
    for (UINT id : {CNewMessageViewCorvanta::IDP_CORVANTA, CNewMessageViewCorvanta::IDP_DEFINE_SATELLITE,
                    CNewMessageViewCorvanta::IDP_SATELLITE_LOCATIONS}) {
      CWnd* child = view.GetPaneManager().FindPane(id)->GetChild();
      if (!child || child->GetWidget()->width() < 150 || child->GetWidget()->height() < 100) return false;
    }
    return true;
  };
  ASSERT_TRUE(RunQtUntil(laidOut)) << "the panes never got their windows at their sizes";

  auto feed = [&](const std::string& bytes) { view.ProcRxMessage(MakePacket(bytes).get()); };
  feed(CSimCorvanta::BuildStatus(609, 70.0f));  // 17.50 on the bar
  feed(CSimCorvanta::BuildSatelliteList({{402, -98.0, 35, 0}, {609, 143.5, 22, 0}, {525, 25.0, 12, 0}, {358, -54.0, 0, 0}}));
  feed("[DEFINECVSAT]DEFINE,512,1545.5350\r\n");
  ASSERT_TRUE(RunQtPosted());  // what the messages posted

  QImage status, list;
  for (UINT id : {CNewMessageViewCorvanta::IDP_CORVANTA, CNewMessageViewCorvanta::IDP_DEFINE_SATELLITE,
                  CNewMessageViewCorvanta::IDP_SATELLITE_LOCATIONS}) {
    QWidget* content = view.GetPaneManager().FindPane(id)->GetChild()->GetWidget();
    const QImage part = content->grab().toImage();
    EXPECT_GE(part.width(), 150) << id;
    EXPECT_GE(part.height(), 100) << id;
    if (id == CNewMessageViewCorvanta::IDP_CORVANTA) status = part;
    if (id == CNewMessageViewCorvanta::IDP_SATELLITE_LOCATIONS) list = part;
  }
  const QImage shot = view.GetWidget()->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(1000, 720));
  const std::filesystem::path file = SaveScreenshot(shot, "corvanta_view.png");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), shot.size());

  // The bar's green top, its red foot, and the satellite's map, which is more than a few colours.
  EXPECT_TRUE(HasColour(status, [](QColor c) { return c == QColor(0, 255, 0); }));
  EXPECT_TRUE(HasColour(status, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }));
  const QImage map = view.GetPaneCorvanta().m_wndImage.GetWidget()->grab().toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < map.height(); y += 3)
    for (int x = 0; x < map.width(); x += 3) colours.insert(map.pixel(x, y));
  EXPECT_GE(colours.size(), 8);
  // The tracked satellite's green In-Use dot in the list.
  EXPECT_TRUE(HasColour(list, [](QColor c) { return c.green() > 140 && c.red() < 40 && c.blue() < 40; }));
  EXPECT_EQ(view.GetPaneCorvanta().m_sSatelliteId, 609);
}

// In a page of the size the main window gives it by default, the satellite list is not squeezed:
// every row (the satellites and "Auto") shows.
TEST(CorvantaViewLayout, AtTheDefaultPageSizeTheSatelliteListShowsEveryRow) {
  CFakeShell shell;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 896, 560), true));
  CNewMessageViewCorvanta view(&host);
  // As in the message tab: shown small first, then given the page's room.
  view.MoveWindow(0, 0, 150, 120);
  view.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return view.GetPaneManager().FindPane(CNewMessageViewCorvanta::IDP_SATELLITE_LOCATIONS)->GetChild() != nullptr; }))
      << "the satellite list's pane never got its window";
  for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();
  view.MoveWindow(0, 0, 600, 450);
  for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();
  view.MoveWindow(0, 0, 896, 560);
  const auto table = [&]() -> QTableWidget* {
    CDockingPane* pane = view.GetPaneManager().FindPane(CNewMessageViewCorvanta::IDP_SATELLITE_LOCATIONS);
    return pane->GetChild() ? pane->GetChild()->GetWidget()->findChild<QTableWidget*>() : nullptr;
  };
  const auto everyRowShows = [&] {
    QTableWidget* list = table();
    return list && list->rowCount() > 0 && list->viewport()->height() >= list->rowCount() * list->rowHeight(0);
  };
  EXPECT_TRUE(RunQtUntil(everyRowShows)) << (table() ? table()->viewport()->height() : -1) << " pixels for "
                                         << (table() ? table()->rowCount() : -1) << " rows";
}
