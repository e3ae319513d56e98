#pragma once
// Identifiers of the shell's own resources, commands, panes and window messages. What the shell
// shares with the dialogs and views (view and tool ids, status panes, window messages, view flags)
// is in shell/ShellIds.h.
//
// These numbers sit between the shared ones (the tool strip's 7624 to 7629 among the navigator
// items, the shell's menu commands among the views' and tools'), so the number after the last of
// a block is not always free: app/README.md lists the free ranges a new view or tool takes from.

#include "shell/ShellIds.h"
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

// Status bar and its panes.
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int IDB_STATUS_ICONS = 7503;

// Docking panes and the views navigator.
inline constexpr int IDR_PANE_COMMUNICATION = 22213;
inline constexpr int IDR_PANE_INPUT_TERMINAL = 22214;
inline constexpr int IDR_PANE_VIEWS = 22215;
inline constexpr int IDC_COMMUNICATION_WND = 114;
inline constexpr int IDC_TERMINAL_WND = 116;
inline constexpr int ID_SHORTCUT_TASKPANEL = 7500;
inline constexpr int IDB_NAVIGATOR_ICONS = 7501;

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
inline constexpr int ID_TAB_FLOAT = 32781;

// Frame constants.
inline constexpr UINT_PTR TIMER_FRAME_CLOCK = 4000;
inline constexpr UINT FRAME_CLOCK_PERIOD_MS = 1000;
inline constexpr int FRAME_SPLASH_TICKS = 3;
inline constexpr int FRAME_WIDTH = 1100;
inline constexpr int FRAME_HEIGHT = 830;
inline constexpr int FRAME_MIN_WIDTH = 600;
inline constexpr int FRAME_MIN_HEIGHT = 450;
