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

}  // namespace korvalen
