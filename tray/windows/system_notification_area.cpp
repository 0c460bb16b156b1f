#include "tray/system_notification_area.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <iterator>
#include <map>

#include "platform/debug_output.h"
#include "res/icons.h"

// After our resource ids: windows.h has macros of the same names (IDI_ERROR).
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

// The shell's notification area, spoken to directly from a hidden window of our own. Qt's
// tray would hide the shell's answer to an add, and the icon must be added again, on the
// next ticks, whenever the shell refuses it or restarts without it.
namespace korvalen {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvalenTray";

// Copies as much of the text as the shell's field holds with its terminator, never half
// of a surrogate pair.
template <size_t N>
void CopyCut(const QString& text, wchar_t (&field)[N]) {
  QString cut = text.left(static_cast<qsizetype>(N) - 1);
  if (cut.size() < text.size() && !cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
  field[cut.toWCharArray(field)] = L'\0';
}

class ShellNotificationArea : public NotificationArea {
 public:
  ShellNotificationArea() : taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {}
  ~ShellNotificationArea() override;
  ShellNotificationArea(const ShellNotificationArea&) = delete;
  ShellNotificationArea& operator=(const ShellNotificationArea&) = delete;

  bool Add(const TrayIconRecord& record) override;
  bool Modify(const TrayIconRecord& record) override;
  bool Delete(const TrayIconRecord& record) override;
  bool ShowMessage(const TrayIconRecord& record, const QString& title, const QString& text) override;
  // The tray opens the menu itself when the shell reports a right click.
  void SetMenu(QMenu*) override {}
  bool ShowsMenuItself() const override { return false; }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM first, LPARAM second);
  LRESULT OnMessage(HWND window, UINT message, WPARAM first, LPARAM second);
  bool MakeWindow();
  NOTIFYICONDATAW Data(const TrayIconRecord& record);
  HICON Picture(uint32_t id);
  QSize SmallIconSize() const;
  void DropPictures();
  void SayRefused(const QString& why);

  const UINT taskbarCreated_;
  HWND window_ = nullptr;
  TrayMessageSink* sink_ = nullptr;
  uint32_t callbackMessage_ = 0;
  std::map<uint32_t, HICON> pictures_;
  QSize picturesSize_;  // the size the pictures were drawn at
  QString refusal_;     // why the last add failed; empty after one that did not
};

ShellNotificationArea::~ShellNotificationArea() {
  if (window_ != nullptr) DestroyWindow(window_);
  DropPictures();
}

bool ShellNotificationArea::Add(const TrayIconRecord& record) {
  sink_ = record.Window;
  if ((record.Flags & kTrayFlagMessage) != 0) callbackMessage_ = record.CallbackMessage;
  if (!MakeWindow()) {
    SayRefused(QStringLiteral("no window for the icon (error %1)").arg(GetLastError()));
    return false;
  }
  NOTIFYICONDATAW data = Data(record);
  if (Shell_NotifyIconW(NIM_ADD, &data)) {
    refusal_.clear();
    return true;
  }
  // The shell announces itself anew not only after a restart but also after a change of
  // the display's scaling or a remote desktop's reconnect, when it still holds the icon
  // and refuses to add it twice. The icon of our window and id is ours: shown anew, it
  // is in the tray.
  if (Shell_NotifyIconW(NIM_MODIFY, &data)) {
    DebugOutput(QStringLiteral("Korvalen::AddToTray - the notification area still held the icon\n"));
    refusal_.clear();
    return true;
  }
  SayRefused(QStringLiteral("the notification area refused the icon"));
  return false;
}

bool ShellNotificationArea::Modify(const TrayIconRecord& record) {
  if (window_ == nullptr) return false;
  NOTIFYICONDATAW data = Data(record);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool ShellNotificationArea::Delete(const TrayIconRecord& record) {
  if (window_ == nullptr) return false;
  NOTIFYICONDATAW data = Data(record);
  data.uFlags = 0;
  return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

bool ShellNotificationArea::ShowMessage(const TrayIconRecord& record, const QString& title, const QString& text) {
  if (window_ == nullptr) return false;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = record.IconId;
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  data.uTimeout = kTrayMessageShowMs;
  CopyCut(title, data.szInfoTitle);
  CopyCut(text, data.szInfo);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Once for each reason: a shell that keeps refusing is asked again every second.
void ShellNotificationArea::SayRefused(const QString& why) {
  if (why == refusal_) return;
  refusal_ = why;
  DebugOutput(QStringLiteral("Korvalen::AddToTray - %1\n").arg(why));
}

// A top-level window, never shown: the shell's restart message goes to top-level windows
// only. Made again on a later add when the system refused it.
bool ShellNotificationArea::MakeWindow() {
  if (window_ != nullptr) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  window_ = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, this);
  return window_ != nullptr;
}

NOTIFYICONDATAW ShellNotificationArea::Data(const TrayIconRecord& record) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = record.IconId;
  if ((record.Flags & kTrayFlagMessage) != 0) {
    data.uFlags |= NIF_MESSAGE;
    data.uCallbackMessage = record.CallbackMessage;
  }
  if ((record.Flags & kTrayFlagIcon) != 0) {
    data.uFlags |= NIF_ICON;
    data.hIcon = Picture(record.PictureId);
  }
  if ((record.Flags & kTrayFlagTip) != 0) {
    data.uFlags |= NIF_TIP;
    const QString tip = record.Tip.left(static_cast<qsizetype>(std::size(data.szTip)) - 1);
    data.szTip[tip.toWCharArray(data.szTip)] = L'\0';
  }
  return data;
}

// Each state's picture is drawn once for the size the shell shows small icons in, and
// drawn anew when that size changed with the display's scaling.
HICON ShellNotificationArea::Picture(uint32_t id) {
  const QSize size = SmallIconSize();
  if (size != picturesSize_) {
    DropPictures();
    picturesSize_ = size;
  }
  const auto known = pictures_.find(id);
  if (known != pictures_.end()) return known->second;
  const QIcon icon = LoadIconResource(id);
  const HICON picture = icon.isNull() ? nullptr : icon.pixmap(size).toImage().toHICON();
  pictures_.emplace(id, picture);
  return picture;
}

// For the scaling the window is shown at now: the system's metrics keep the scaling of
// the program's start.
QSize ShellNotificationArea::SmallIconSize() const {
  const UINT dpi = window_ != nullptr ? GetDpiForWindow(window_) : 0;
  if (dpi == 0) return {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)};
  return {GetSystemMetricsForDpi(SM_CXSMICON, dpi), GetSystemMetricsForDpi(SM_CYSMICON, dpi)};
}

// The shell keeps copies of what it was given.
void ShellNotificationArea::DropPictures() {
  for (const auto& [id, picture] : pictures_) {
    if (picture != nullptr) DestroyIcon(picture);
  }
  pictures_.clear();
}

LRESULT CALLBACK ShellNotificationArea::WindowProcedure(HWND window, UINT message, WPARAM first, LPARAM second) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(second);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* area = reinterpret_cast<ShellNotificationArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (area == nullptr) return DefWindowProcW(window, message, first, second);
  return area->OnMessage(window, message, first, second);
}

LRESULT ShellNotificationArea::OnMessage(HWND window, UINT message, WPARAM first, LPARAM second) {
  if (message == callbackMessage_ && callbackMessage_ != 0 && sink_ != nullptr) {
    // Without the foreground the menu about to open would stay open after a click
    // elsewhere on the desktop.
    if (LOWORD(second) == WM_RBUTTONUP) SetForegroundWindow(window);
    return sink_->WindowProc(message, first, second);
  }
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    if (sink_ != nullptr) sink_->AreaRecreated();
    return 0;
  }
  switch (message) {
    case WM_CLOSE:
      // A quit request (taskkill) is the program's quit window's to take; this window
      // stays until the tray lets it go.
      return 0;
    case WM_DESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return 0;
    default:
      return DefWindowProcW(window, message, first, second);
  }
}

}  // namespace

std::unique_ptr<NotificationArea> MakeSystemNotificationArea() { return std::make_unique<ShellNotificationArea>(); }

}  // namespace korvalen
