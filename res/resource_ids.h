#pragma once
// Numbers by which the program addresses its icons, menu, commands and texts.

#include <cstdint>

namespace korvalen {

// One number names the program's icon, its menu, its title string and the tray icon.
inline constexpr uint32_t IDR_MAINFRAME = 128;

// Pictures of the run states.
inline constexpr uint32_t IDI_RUNNING = 310;
inline constexpr uint32_t IDI_WORKING = 311;
inline constexpr uint32_t IDI_STOPPED = 312;
inline constexpr uint32_t IDI_ERROR = 313;

// Commands of menu 128; each also numbers its prompt string.
inline constexpr uint32_t ID_START = 32771;
inline constexpr uint32_t ID_STOP = 32772;
inline constexpr uint32_t ID_SETTINGS = 32773;
inline constexpr uint32_t ID_EXIT = 32774;
inline constexpr uint32_t ID_STATUS = 32775;  // the status window
inline constexpr uint32_t ID_APP_ABOUT = 57664;

// Texts.
inline constexpr uint32_t IDP_OLE_INIT_FAILED = 100;
inline constexpr uint32_t IDS_APP_NAME = 57344;
inline constexpr uint32_t IDS_STATE_UNKNOWN = 501;
inline constexpr uint32_t IDS_STATE_ERROR = 502;
inline constexpr uint32_t IDS_STATE_STOPPED = 503;
inline constexpr uint32_t IDS_STATE_RUNNING = 504;
inline constexpr uint32_t IDS_STATE_WORKING = 505;
inline constexpr uint32_t IDS_RESTART_NEEDED = 506;
inline constexpr uint32_t IDS_CONFIRM_EXIT = 507;

// The status window: what is on air, at a glance.
inline constexpr uint32_t IDS_STATUS_TITLE = 508;
inline constexpr uint32_t IDS_STATUS_COLUMN_CITY = 509;
inline constexpr uint32_t IDS_STATUS_COLUMN_LEVEL = 510;
inline constexpr uint32_t IDS_STATUS_COLUMN_PUBLISHED = 511;
inline constexpr uint32_t IDS_STATUS_COLUMN_STATE = 512;
inline constexpr uint32_t IDS_STATUS_CITIES = 513;
inline constexpr uint32_t IDS_STATUS_FILE_ON_AIR = 514;
inline constexpr uint32_t IDS_STATUS_CHART = 515;
inline constexpr uint32_t IDS_STATUS_LOG = 516;
inline constexpr uint32_t IDS_STATUS_ON_AIR = 517;
inline constexpr uint32_t IDS_STATUS_NOT_UPDATED = 518;  // followed by the reason
inline constexpr uint32_t IDS_STATUS_STALE = 519;        // followed by the reason
inline constexpr uint32_t IDS_STATUS_NOT_IN_FEED = 520;
inline constexpr uint32_t IDS_STATUS_FILE_BUSY = 521;  // followed by the system's reason
inline constexpr uint32_t IDS_ALERT_STALE = 522;       // followed by the cities and reasons
inline constexpr uint32_t IDS_ALERT_FRESH = 523;
inline constexpr uint32_t IDS_STATUS_STATE_LINE = 524;  // %1: the run state
inline constexpr uint32_t IDS_STATUS_LAST_LINE = 525;   // %1 time, %2 seconds, %3 outcome
inline constexpr uint32_t IDS_STATUS_SUCCESS = 526;
inline constexpr uint32_t IDS_STATUS_FAILURE = 527;  // followed by the error's text
inline constexpr uint32_t IDS_STATUS_NO_ACQUISITION = 528;
inline constexpr uint32_t IDS_STATUS_NEXT_LINE = 529;  // %1: when
inline constexpr uint32_t IDS_STATUS_NEXT_NONE = 530;
inline constexpr uint32_t IDS_STATUS_NEXT_NOW = 531;
inline constexpr uint32_t IDS_STATUS_COPY_LOG = 532;
inline constexpr uint32_t IDS_STATUS_WAITING = 533;  // configured, not yet published in this run
inline constexpr uint32_t IDS_STATUS_NO_FILE = 534;  // the city file is not on disk
inline constexpr uint32_t IDS_STATUS_NO_HISTORY = 535;
inline constexpr uint32_t IDS_STATUS_NEVER = 536;            // no publication time to show
inline constexpr uint32_t IDS_STATUS_NOT_PUBLISHED = 537;    // the reason of a stale city that has none
inline constexpr uint32_t IDS_ALERT_MORE = 538;              // %1: how many more cities an alert does not name
inline constexpr uint32_t IDS_STATUS_HOURLY = 539;           // the chart's hourly series
inline constexpr uint32_t IDS_STATUS_DAILY = 540;            // the chart's daily series
inline constexpr uint32_t IDS_STATUS_FILE_UNREADABLE = 541;  // %1: the system's reason
inline constexpr uint32_t IDS_STATUS_FILE_NOT_UTF16 = 542;

// What a screen reader says for the proxy's port, whose label is a colon.
inline constexpr uint32_t IDS_PROXY_PORT_NAME = 543;

}  // namespace korvalen
