#pragma once
// Identifiers of the shell's resources, commands, panes and window messages. The numbers are the
// ones every other folder uses to reach the frame's views, dialogs and panes, so they never change.

#include "platform/Window.h"

// Program icon, main menu, accelerator table.
inline constexpr int IDR_MAINFRAME_ICON = 334;
inline constexpr int IDR_MAINFRAME_ADVANCED = 335;
inline constexpr int IDR_ACCELERATORS = 334;
inline constexpr int IDI_FRAME_CLASS_ICON = 192;
inline constexpr int IDI_TOOLBAR_BUTTON = 147;

// Strings.
inline constexpr int IDS_SOCKETS_INIT_FAILED = 104;
inline constexpr int IDS_TITLE_ADVANCED = 52187;
inline constexpr int IDS_VIEW_BASE_NOT_DEFINED = 61230;

// Dialog templates of the shell.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_EULA = 228;
inline constexpr int IDC_EULA_TEXT = 1480;

// About box controls.
inline constexpr int IDC_ABOUT_VERSION = 1207;
inline constexpr int IDC_ABOUT_PICTURE = 1208;
inline constexpr int IDC_ABOUT_CLOSE = 15221;
inline constexpr int IDC_LINK_HEADQUARTERS = 1456;
inline constexpr int IDC_LINK_SUPPORT = 1458;
inline constexpr int IDC_LINK_MANUALS = 1459;
inline constexpr int IDC_LINK_TROUBLESHOOTING = 1461;
inline constexpr int IDC_LINK_RELEASES = 1463;
inline constexpr int IDC_LINK_ANTENNA_CALIBRATION = 1465;
inline constexpr int IDC_LINK_GPS_PREDICTION = 1468;
inline constexpr int IDC_LINK_LOOK_ANGLE = 1469;

// Views: each id is also the string whose text is "tool tip\ntab title".
inline constexpr int IDS_VIEW_DASHBOARD = 50008;
inline constexpr int IDS_VIEW_PVT = 50112;
inline constexpr int IDS_VIEW_CORVANTA = 50133;
inline constexpr int IDS_VIEW_CHANNEL_STATUS = 50109;
inline constexpr int IDS_VIEW_MEAS1B = 50108;
inline constexpr int IDS_VIEW_RECEIVER_OPTIONS = 50134;
inline constexpr int IDS_VIEW_SKYPLOT = 50135;
inline constexpr int IDS_VIEW_NMEA = 50115;
inline constexpr int IDS_VIEW_RAW_DATA = 50136;

// Tool dialogs: each id is also the string of the dialog's title.
inline constexpr int IDS_TOOL_DATA_PARSING = 51010;
inline constexpr int IDS_TOOL_SIMULATION = 51008;
inline constexpr int IDS_TOOL_RINEX = 51009;
inline constexpr int IDS_TOOL_QUICKSTART = 51011;
inline constexpr int IDS_TOOL_NAV_MODES = 51012;
inline constexpr int IDS_TOOL_RADIO = 51013;
inline constexpr int IDS_TOOL_BATTERIES = 51014;

// Status bar and its panes.
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_INDICATOR_CONTROL_PORT = 173;
inline constexpr int ID_INDICATOR_LOG_FILE = 119;
inline constexpr int ID_INDICATOR_BATTERY1 = 171;
inline constexpr int ID_INDICATOR_BATTERY2 = 172;
inline constexpr int ID_INDICATOR_LOCAL_TIME = 129;
inline constexpr int IDB_STATUS_ICONS = 7503;

// Docking panes and the views navigator.
inline constexpr int IDR_PANE_COMMUNICATION = 22213;
inline constexpr int IDR_PANE_INPUT_TERMINAL = 22214;
inline constexpr int IDR_PANE_VIEWS = 22215;
inline constexpr int IDC_COMMUNICATION_WND = 114;
inline constexpr int IDC_TERMINAL_WND = 116;
inline constexpr int ID_SHORTCUT_TASKPANEL = 7500;
inline constexpr int IDB_NAVIGATOR_ICONS = 7501;
inline constexpr int ID_TASKGROUP_DETAILED_VIEWS = 7610;
inline constexpr int ID_TASKGROUP_POST_PROCESSING = 7611;
inline constexpr int ID_TASKGROUP_RECEIVER_SETUP = 7599;
inline constexpr int ID_TASKITEM_PVT = 7612;
inline constexpr int ID_TASKITEM_CORVANTA = 7613;
inline constexpr int ID_TASKITEM_CHANNEL_STATUS = 7614;
inline constexpr int ID_TASKITEM_MEASUREMENTS = 7615;
inline constexpr int ID_TASKITEM_RECEIVER_OPTIONS = 7616;
inline constexpr int ID_TASKITEM_SKYPLOT = 7617;
inline constexpr int ID_TASKITEM_NMEA = 7618;
inline constexpr int ID_TASKITEM_RAW_DATA = 7619;
inline constexpr int ID_TASKITEM_DATA_PARSING = 7620;
inline constexpr int ID_TASKITEM_SIMULATION = 7621;
inline constexpr int ID_TASKITEM_RINEX = 7622;
inline constexpr int ID_TASKITEM_QUICKSTART = 7623;
inline constexpr int ID_TASKITEM_NAV_MODES = 7631;
inline constexpr int ID_TASKITEM_RADIO = 7632;
inline constexpr int ID_TASKITEM_BATTERIES = 7633;

// Tool strip buttons (each id is also the string of its caption).
inline constexpr int ID_TOOLBTN_USER_GUIDE = 7629;
inline constexpr int ID_TOOLBTN_INPUT_TERMINAL = 7624;
inline constexpr int ID_TOOLBTN_PROFILE = 7625;
inline constexpr int ID_TOOLBTN_DATA_LOGGING = 7626;
inline constexpr int ID_TOOLBTN_CONNECTIONS = 7627;
inline constexpr int ID_TOOLBTN_PREFERENCES = 7628;
inline constexpr int IDB_TOOLSTRIP_ICONS = 7502;
inline constexpr int AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr int AFX_IDW_TOOLBAR = 0xE800;

// Menu commands.
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_FILE_CLOSE = 57602;
inline constexpr int ID_VIEW_PVT = 32880;
inline constexpr int ID_VIEW_CORVANTA = 32881;
inline constexpr int ID_VIEW_CHANNEL_STATUS = 32873;
inline constexpr int ID_VIEW_MEASUREMENTS = 32874;
inline constexpr int ID_VIEW_RECEIVER_OPTIONS = 32866;
inline constexpr int ID_VIEW_SKYPLOT = 32876;
inline constexpr int ID_VIEW_NMEA = 32875;
inline constexpr int ID_VIEW_RAW_DATA = 32877;
inline constexpr int ID_TOOLS_DATA_PARSING = 32871;
inline constexpr int ID_TOOLS_SIMULATION = 32829;
inline constexpr int ID_TOOLS_RINEX = 32830;
inline constexpr int ID_SETUP_QUICKSTART = 32822;
inline constexpr int ID_SETUP_NAV_MODES = 32823;
inline constexpr int ID_SETUP_RADIO = 32824;
inline constexpr int ID_SETUP_BATTERIES = 32825;
inline constexpr int ID_HELP_USER_GUIDE = 32847;
inline constexpr int ID_HELP_TECH_REFERENCE = 32878;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_TOOLBAR_INPUT_TERMINAL = 32869;
inline constexpr int ID_TOOLBAR_PROFILE = 32867;
inline constexpr int ID_TOOLBAR_DATA_LOGGING = 32870;
inline constexpr int ID_TOOLBAR_CONNECTIONS = 32865;
inline constexpr int ID_TOOLBAR_PREFERENCES = 32864;
inline constexpr int ID_WINDOWS_CLOSE_ALL = 32831;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;

// Main view and message tab.
inline constexpr int IDC_MESSAGE_TAB = 137;
inline constexpr int IDB_TAB_IMAGES = 139;
inline constexpr int ID_TAB_FLOAT = 32781;

// Frame constants.
inline constexpr UINT_PTR TIMER_FRAME_CLOCK = 4000;
inline constexpr UINT FRAME_CLOCK_PERIOD_MS = 1000;
inline constexpr int FRAME_SPLASH_TICKS = 3;
inline constexpr int FRAME_WIDTH = 1100;
inline constexpr int FRAME_HEIGHT = 830;
inline constexpr int FRAME_MIN_WIDTH = 600;
inline constexpr int FRAME_MIN_HEIGHT = 450;
inline constexpr int FRAME_MODE_ADVANCED = 1;

// Window messages between the frame, the views and the information panel.
inline constexpr UINT WM_TVX_INFO_CORRECTION_TIMEOUT = WM_USER + 246;
inline constexpr UINT WM_TVX_INFO_ROVER_CORRECTIONS = WM_USER + 247;
inline constexpr UINT WM_TVX_INFO_RTK_ROLE = WM_USER + 248;
inline constexpr UINT WM_TVX_INFO_NAV_SUMMARY = WM_USER + 249;
inline constexpr UINT WM_TVX_VIEW_ACTIVATE = WM_USER + 250;
inline constexpr UINT WM_TVX_TAB_VIEW_FLOATED = WM_USER + 251;
inline constexpr UINT WM_TVX_INFO_RADIO_MODE = WM_USER + 252;
inline constexpr UINT WM_TVX_INFO_RADIO_CHANNEL = WM_USER + 253;
inline constexpr UINT WM_TVX_INFO_RADIO_NETID = WM_USER + 254;

// View flags.
inline constexpr int VIEW_FLAG_KEEP_SUBSCRIBED = 0x1;
inline constexpr int VIEW_FLAG_TOOLBAR_BUTTON = 0x2;
