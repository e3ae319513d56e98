// The program's data views and tool dialogs, one row each. To add one: its class in views/ or
// dialogs/, its ids in shell/ShellIds.h, its strings and template in res/, and its row here,
// where it belongs in the menu and navigator order (app/README.md has the steps).

#include "app/Catalogue.h"

#include "shell/ShellIds.h"
#include "dialogs/ConfigureAlm1BDlg.h"
#include "dialogs/ConfigureNavModeDlg.h"
#include "dialogs/ConfigurePentrelBattery.h"
#include "dialogs/ConfigurePentrelRadio.h"
#include "dialogs/ConfigureQRXQuickStartDlg.h"
#include "dialogs/ConfigureRinexConvDlg.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "dialogs/DumpKivo.h"
#include "views/MessageViewDashBoard.h"
#include "views/MessageViewRawData.h"
#include "views/NewMessageViewChannelStatus.h"
#include "views/NewMessageViewCorvanta.h"
#include "views/NewMessageViewMeas1b.h"
#include "views/NewMessageViewNmea.h"
#include "views/NewMessageViewPvt1b.h"
#include "views/NewMessageViewRTK.h"
#include "views/NewMessageViewReceiverOptions.h"
#include "views/NewMessageViewWizard.h"
#include "views/NewMessageViewSkyPlot.h"

// The table is built on the first call and lives until the program ends, so callers share one set
// of rows and may keep pointers into it. Each row starts from designated initializers, and a field
// left out keeps its default from CatalogueRow: 0 for command, group and item, -1 for the images.
// ViewRow or ToolRow then adds the template id and one of the two factories. The designators must
// stand in the order in which CatalogueRow declares its fields, or the row does not compile.
const std::vector<CatalogueRow>& Catalogue() {
  // These short names stand for the same three ids that CatalogueGroups returns. A row put in a
  // new group needs that group added there as well, since the navigator's groups come from that
  // list.
  constexpr UINT kViews = ID_TASKGROUP_DETAILED_VIEWS;
  constexpr UINT kPost = ID_TASKGROUP_POST_PROCESSING;
  constexpr UINT kSetup = ID_TASKGROUP_RECEIVER_SETUP;
  // Row order is creation and display order, but the image numbers are written out and do not
  // follow it: the RINEX row has image 12 and the quick start row after it has 10. Moving a row
  // therefore keeps its picture. As an example, the PVT row ends up with the IDD of
  // CNewMessageViewPvt1b, createView set, createTool null and flags 0, so IsView() is true and
  // InMode() holds for every mode. The braced list copies its elements into the vector, so
  // CatalogueRow has to stay copyable; a move-only member would break this table.
  static const std::vector<CatalogueRow> rows = {
      // Views.
      ViewRow<CMessageViewDashBoard>({.id = IDS_VIEW_DASHBOARD,
                                      .flags = CATALOGUE_ACTIVATE_AT_START,
                                      .controls = {CMessageViewDashBoard::IDC_ALERT_LIST}}),
      ViewRow<CNewMessageViewPvt1b>(
          {.id = IDS_VIEW_PVT, .command = ID_VIEW_PVT, .group = kViews, .item = ID_TASKITEM_PVT, .image = 0}),
      ViewRow<CNewMessageViewCorvanta>({.id = IDS_VIEW_CORVANTA, .command = ID_VIEW_CORVANTA, .group = kViews,
                                        .item = ID_TASKITEM_CORVANTA, .image = 1}),
      ViewRow<CNewMessageViewChannelStatus>({.id = IDS_VIEW_CHANNEL_STATUS, .command = ID_VIEW_CHANNEL_STATUS,
                                             .group = kViews, .item = ID_TASKITEM_CHANNEL_STATUS, .image = 2,
                                             .controls = {CNewMessageViewChannelStatus::IDC_GPS_LIST,
                                                          CNewMessageViewChannelStatus::IDC_GLONASS_LIST,
                                                          CNewMessageViewChannelStatus::IDC_SBAS_LIST}}),
      ViewRow<CNewMessageViewMeas1b>({.id = IDS_VIEW_MEAS1B, .command = ID_VIEW_MEASUREMENTS, .group = kViews,
                                      .item = ID_TASKITEM_MEASUREMENTS, .image = 3,
                                      .controls = {CNewMessageViewMeas1b::IDC_GPS_LIST,
                                                   CNewMessageViewMeas1b::IDC_GLONASS_LIST,
                                                   CNewMessageViewMeas1b::IDC_SBAS_LIST}}),
      ViewRow<CNewMessageViewReceiverOptions>({.id = IDS_VIEW_RECEIVER_OPTIONS, .command = ID_VIEW_RECEIVER_OPTIONS,
                                               .group = kViews, .item = ID_TASKITEM_RECEIVER_OPTIONS, .image = 4}),
      ViewRow<CNewMessageViewSkyPlot>({.id = IDS_VIEW_SKYPLOT, .command = ID_VIEW_SKYPLOT, .group = kViews,
                                       .item = ID_TASKITEM_SKYPLOT, .image = 5}),
      ViewRow<CNewMessageViewNmea>(
          {.id = IDS_VIEW_NMEA, .command = ID_VIEW_NMEA, .group = kViews, .item = ID_TASKITEM_NMEA, .image = 6}),
      ViewRow<MessageViewRawData>({.id = IDS_VIEW_RAW_DATA, .command = ID_VIEW_RAW_DATA, .group = kViews,
                                   .item = ID_TASKITEM_RAW_DATA, .image = 7}),
      // The RTK wizard mode's views: reached through their tabs, which are open from the start,
      // the wizard's in front.
      ViewRow<CNewMessageViewRTK>({.id = IDS_VIEW_RTK,
                                   .flags = CATALOGUE_WIZARD_MODE_ONLY | CATALOGUE_ACTIVATE_AT_START}),
      ViewRow<CNewMessageViewWizard>({.id = IDS_VIEW_WIZARD,
                                      .flags = CATALOGUE_WIZARD_MODE_ONLY | CATALOGUE_ACTIVATE_AT_START}),
      // Tool dialogs.
      ToolRow<DumpKivo>({.id = IDS_TOOL_DATA_PARSING, .command = ID_TOOLS_DATA_PARSING, .group = kPost,
                         .item = ID_TASKITEM_DATA_PARSING, .image = 8, .toolImage = 214}),
      ToolRow<CConfigureSimulationDlg>({.id = IDS_TOOL_SIMULATION, .command = ID_TOOLS_SIMULATION, .group = kPost,
                                        .item = ID_TASKITEM_SIMULATION, .image = 9, .toolImage = 206}),
      ToolRow<CConfigureRinexConvDlg>({.id = IDS_TOOL_RINEX, .command = ID_TOOLS_RINEX, .group = kPost,
                                       .item = ID_TASKITEM_RINEX, .image = 12, .toolImage = 207}),
      ToolRow<CConfigureQRXQuickStartDlg>({.id = IDS_TOOL_QUICKSTART, .command = ID_SETUP_QUICKSTART, .group = kSetup,
                                           .item = ID_TASKITEM_QUICKSTART, .image = 10, .toolImage = 205}),
      ToolRow<CConfigureNavModeDlg>({.id = IDS_TOOL_NAV_MODES, .command = ID_SETUP_NAV_MODES, .group = kSetup,
                                     .item = ID_TASKITEM_NAV_MODES, .image = 11, .toolImage = 208}),
      ToolRow<CConfigurePentrelRadio>({.id = IDS_TOOL_RADIO, .command = ID_SETUP_RADIO, .group = kSetup,
                                       .item = ID_TASKITEM_RADIO, .image = 14, .toolImage = 209}),
      ToolRow<CConfigurePentrelBattery>({.id = IDS_TOOL_BATTERIES, .command = ID_SETUP_BATTERIES, .group = kSetup,
                                         .item = ID_TASKITEM_BATTERIES, .image = 13, .toolImage = 210}),
      ToolRow<CConfigureAlm1BDlg>({.id = IDS_TOOL_ALMANAC, .command = ID_SETUP_ALMANAC, .group = kSetup,
                                   .item = ID_TASKITEM_ALMANAC, .image = 17, .toolImage = 211}),
  };
  return rows;
}

// Only the wizard flag restricts a row; CATALOGUE_ACTIVATE_AT_START has no say in whether it is
// made.
bool CatalogueRow::InMode(int mode) const {
  // The inner parentheses matter, because ! binds tighter than &. The wizard row has flags 0x1 |
  // 0x2 = 0x3, and 0x3 & 0x2 is not 0, so the mode decides. The dashboard row has 0x1, and 0x1 &
  // 0x2 is 0, so it passes in any mode.
  return !(flags & CATALOGUE_WIZARD_MODE_ONLY) || mode == FRAME_MODE_RTK_WIZARD;
}

// The order here matches the order in which the groups first appear among the rows. Rows with
// group 0, namely the dashboard and the two RTK wizard mode views, belong to none of these. The
// list does not depend on the frame's mode.
const std::vector<UINT>& CatalogueGroups() {
  static const std::vector<UINT> groups = {ID_TASKGROUP_DETAILED_VIEWS, ID_TASKGROUP_POST_PROCESSING,
                                           ID_TASKGROUP_RECEIVER_SETUP};
  return groups;
}
