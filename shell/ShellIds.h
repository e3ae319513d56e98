#pragma once
// The ids the shell shares with the dialogs, views, loaders and converters: frame modes, status
// panes, window messages, view flags, and the ids of every catalogued view and tool dialog (its
// string, its menu command, its navigator item). The numbers never change: stored layouts, the
// string table, the menus and the navigator's image strip use them.
//
// A new view or tool dialog adds its ids to the blocks below (string id, menu command, navigator
// item), then its one row in app/Catalogue.cpp.

#include "platform/Window.h"

// The caption of the program's message boxes.
inline constexpr const char* MESSAGE_BOX_CAPTION = "Zelvior";

// Frame modes, as the frame's GetMode answers.
inline constexpr int FRAME_MODE_ADVANCED = 1;
// The RTK set-up mode: the frame adds the wizard port dialog, the RTK view and the RTK wizard view.
inline constexpr int FRAME_MODE_RTK_WIZARD = 3;

// Status bar panes the dialogs and views write through the frame.
inline constexpr int ID_INDICATOR_CONTROL_PORT = 173;
inline constexpr int ID_INDICATOR_LOG_FILE = 119;
inline constexpr int ID_INDICATOR_BATTERY1 = 171;
inline constexpr int ID_INDICATOR_BATTERY2 = 172;
inline constexpr int ID_INDICATOR_LOCAL_TIME = 129;

// Window messages between the frame, the views and the information panel.
inline constexpr UINT WM_TVX_INFO_CORRECTION_TIMEOUT = WM_USER + 246;
inline constexpr UINT WM_TVX_INFO_ROVER_CORRECTIONS = WM_USER + 247;
inline constexpr UINT WM_TVX_INFO_RTK_ROLE = WM_USER + 248;
inline constexpr UINT WM_TVX_INFO_NAV_SUMMARY = WM_USER + 249;
// To a view: lParam 1 activates it (subscribed, its tab shown and selected), 0 deactivates it.
inline constexpr UINT WM_TVX_VIEW_ACTIVATE = WM_USER + 250;
inline constexpr UINT WM_TVX_TAB_VIEW_FLOATED = WM_USER + 251;
inline constexpr UINT WM_TVX_INFO_RADIO_MODE = WM_USER + 252;
inline constexpr UINT WM_TVX_INFO_RADIO_CHANNEL = WM_USER + 253;
inline constexpr UINT WM_TVX_INFO_RADIO_NETID = WM_USER + 254;

// View flags.
inline constexpr int VIEW_FLAG_KEEP_SUBSCRIBED = 0x1;
inline constexpr int VIEW_FLAG_TOOLBAR_BUTTON = 0x2;

// The message tab's image strip.
inline constexpr int IDB_TAB_IMAGES = 139;

// Views: each id is also the string whose text is "tool tip\ntab title".
inline constexpr int IDS_VIEW_BASE_NOT_DEFINED = 61230;
inline constexpr int IDS_VIEW_DASHBOARD = 50008;
inline constexpr int IDS_VIEW_PVT = 50112;
inline constexpr int IDS_VIEW_CORVANTA = 50133;
inline constexpr int IDS_VIEW_CHANNEL_STATUS = 50109;
inline constexpr int IDS_VIEW_MEAS1B = 50108;
inline constexpr int IDS_VIEW_RECEIVER_OPTIONS = 50134;
inline constexpr int IDS_VIEW_SKYPLOT = 50135;
inline constexpr int IDS_VIEW_NMEA = 50115;
inline constexpr int IDS_VIEW_RAW_DATA = 50136;
// Views of the RTK wizard mode only.
inline constexpr int IDS_VIEW_WIZARD = 4016;
inline constexpr int IDS_VIEW_RTK = 4017;

// Tool dialogs: each id is also the string of the dialog's title.
inline constexpr int IDS_TOOL_DATA_PARSING = 51010;
inline constexpr int IDS_TOOL_SIMULATION = 51008;
inline constexpr int IDS_TOOL_RINEX = 51009;
inline constexpr int IDS_TOOL_QUICKSTART = 51011;
inline constexpr int IDS_TOOL_NAV_MODES = 51012;
inline constexpr int IDS_TOOL_RADIO = 51013;
inline constexpr int IDS_TOOL_BATTERIES = 51014;
inline constexpr int IDS_TOOL_ALMANAC = 51015;

// Menu commands that show a view or a tool dialog.
inline constexpr UINT ID_VIEW_PVT = 32880;
inline constexpr UINT ID_VIEW_CORVANTA = 32881;
inline constexpr UINT ID_VIEW_CHANNEL_STATUS = 32873;
inline constexpr UINT ID_VIEW_MEASUREMENTS = 32874;
inline constexpr UINT ID_VIEW_RECEIVER_OPTIONS = 32866;
inline constexpr UINT ID_VIEW_SKYPLOT = 32876;
inline constexpr UINT ID_VIEW_NMEA = 32875;
inline constexpr UINT ID_VIEW_RAW_DATA = 32877;
inline constexpr UINT ID_TOOLS_DATA_PARSING = 32871;
inline constexpr UINT ID_TOOLS_SIMULATION = 32829;
inline constexpr UINT ID_TOOLS_RINEX = 32830;
inline constexpr UINT ID_SETUP_QUICKSTART = 32822;
inline constexpr UINT ID_SETUP_NAV_MODES = 32823;
inline constexpr UINT ID_SETUP_RADIO = 32824;
inline constexpr UINT ID_SETUP_BATTERIES = 32825;
inline constexpr UINT ID_SETUP_ALMANAC = 32826;

// The views navigator: its groups (each also a menu popup of the same caption) and items (each
// id is also the string of the item's caption, which its menu command shows too).
inline constexpr UINT ID_TASKGROUP_DETAILED_VIEWS = 7610;
inline constexpr UINT ID_TASKGROUP_POST_PROCESSING = 7611;
inline constexpr UINT ID_TASKGROUP_RECEIVER_SETUP = 7599;
inline constexpr UINT ID_TASKITEM_PVT = 7612;
inline constexpr UINT ID_TASKITEM_CORVANTA = 7613;
inline constexpr UINT ID_TASKITEM_CHANNEL_STATUS = 7614;
inline constexpr UINT ID_TASKITEM_MEASUREMENTS = 7615;
inline constexpr UINT ID_TASKITEM_RECEIVER_OPTIONS = 7616;
inline constexpr UINT ID_TASKITEM_SKYPLOT = 7617;
inline constexpr UINT ID_TASKITEM_NMEA = 7618;
inline constexpr UINT ID_TASKITEM_RAW_DATA = 7619;
inline constexpr UINT ID_TASKITEM_DATA_PARSING = 7620;
inline constexpr UINT ID_TASKITEM_SIMULATION = 7621;
inline constexpr UINT ID_TASKITEM_RINEX = 7622;
inline constexpr UINT ID_TASKITEM_QUICKSTART = 7623;
inline constexpr UINT ID_TASKITEM_NAV_MODES = 7631;
inline constexpr UINT ID_TASKITEM_RADIO = 7632;
inline constexpr UINT ID_TASKITEM_BATTERIES = 7633;
inline constexpr UINT ID_TASKITEM_ALMANAC = 7634;
