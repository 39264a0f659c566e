// Message numbers, window styles, show commands and key-state bits.
//
// The numbers are those the program's window procedures were written
// against, so key tables and script variables holding them keep their
// meaning. They are our own constants, not a system header.
#pragma once

#include <cstdint>

// Messages.
inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_MOVE = 0x0003;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_ACTIVATE = 0x0006;
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_ENABLE = 0x000A;
inline constexpr unsigned WM_SETTEXT = 0x000C;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned WM_STYLECHANGED = 0x007D;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
// The wparam is a character, as Win_Key_Char computes it, and not a virtual-key code as in
// WM_KEYDOWN.
inline constexpr unsigned WM_CHAR = 0x0102;
// By Windows convention the SYS forms report keys pressed with Alt held. Each is its plain
// counterpart plus 4: WM_KEYDOWN 0x0100 becomes 0x0104.
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104;
inline constexpr unsigned WM_SYSKEYUP = 0x0105;
inline constexpr unsigned WM_SYSCHAR = 0x0106;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
// Each button has three numbers in the order down, up, double click, and the buttons follow as
// left, right, middle. With Win_Input_Mouse_Button's numbering (0 L, 1 R, 2 M), right up is 0x0201
// + 3 * 1 + 1 = 0x0205.
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_RBUTTONDBLCLK = 0x0206;
inline constexpr unsigned WM_MBUTTONDOWN = 0x0207;
inline constexpr unsigned WM_MBUTTONUP = 0x0208;
inline constexpr unsigned WM_MBUTTONDBLCLK = 0x0209;
inline constexpr unsigned WM_MOUSEWHEEL = 0x020A;
inline constexpr unsigned WM_DROPFILES = 0x0233;
// Private messages are offsets from here, above the other numbers in this list, so they cannot
// collide with them.
inline constexpr unsigned WM_USER = 0x0400;

inline constexpr unsigned WM_KEYFIRST = WM_KEYDOWN;
// An inclusive bound, a little above the last key message defined here (WM_SYSCHAR, 0x0106). The
// range takes in character messages as well as key presses, but not WM_TIMER.
inline constexpr unsigned WM_KEYLAST = 0x0109;
inline constexpr unsigned WM_MOUSEFIRST = WM_MOUSEMOVE;
// Inclusive: movement, the buttons and the wheel fill 0x0200 to 0x020A without a gap. WM_DROPFILES
// lies outside, so a mouse filter does not pick it up.
inline constexpr unsigned WM_MOUSELAST = WM_MOUSEWHEEL;

// Private messages of the main window.
inline constexpr unsigned WM_VORLAN_LOG = WM_USER + 1;
inline constexpr unsigned WM_VORLAN_UPDATE = WM_USER + 2;
inline constexpr unsigned WM_VORLAN_REDRAW = WM_USER + 3;
inline constexpr unsigned WM_VORLAN_FLOAT = WM_USER + 4;
inline constexpr unsigned WM_VORLAN_CRASH = WM_USER + 5;
inline constexpr unsigned WM_VORLAN_STARTUP = WM_USER + 6;

// Private messages of the progress window.
inline constexpr unsigned WM_PROGRESS_VALUE = WM_USER + 20;
// The progress window's offsets start at 20 and the main window's end at 6, so no number means one
// thing to one window and another to the other.
inline constexpr unsigned WM_PROGRESS_END = WM_USER + 21;
inline constexpr unsigned WM_PROGRESS_HIGHLIGHT = WM_USER + 22;
inline constexpr unsigned WM_PROGRESS_TITLE = WM_USER + 23;
inline constexpr unsigned WM_PROGRESS_TOTAL = WM_USER + 24;
inline constexpr unsigned WM_PROGRESS_WRITE = WM_USER + 25;

// WM_SIZE wparam.
inline constexpr unsigned SIZE_RESTORED = 0;
inline constexpr unsigned SIZE_MINIMIZED = 1;
inline constexpr unsigned SIZE_MAXIMIZED = 2;

// WM_ACTIVATE wparam.
inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;
// Both active values are nonzero, so code that does not care how the window was activated can
// compare with WA_INACTIVE alone.
inline constexpr unsigned WA_CLICKACTIVE = 2;

// Button and modifier bits of mouse-message wparams.
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
// These bits combine, left button with Shift being 0x0005. They are not virtual-key codes: 0x0004
// is MK_SHIFT here but VK_MBUTTON there, and VK_SHIFT has the value of MK_MBUTTON.
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

// One notch of the wheel.
inline constexpr int WHEEL_DELTA = 120;

// Window styles.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000u;
// WS_OVERLAPPED is 0 and cannot be tested as a bit; a window is overlapped when it has neither
// WS_POPUP nor WS_CHILD.
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000u;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
inline constexpr std::uint32_t WS_MAXIMIZE = 0x01000000u;
// Equals WS_BORDER | WS_DLGFRAME, so a test for a caption must compare the masked value with
// WS_CAPTION. A nonzero test would also accept a plain border.
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr std::uint32_t WS_BORDER = 0x00800000u;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000u;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000u;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000u;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000u;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000u;
// Comes to 0x00CF0000. WS_VISIBLE is not part of it and has to be added where it is wanted.
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended styles.
inline constexpr std::uint32_t WS_EX_DLGMODALFRAME = 0x00000001u;
// Extended styles go in a separate word (ex_style), because their values overlap the plain ones:
// WS_EX_STATICEDGE and WS_MINIMIZEBOX are both 0x00020000.
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;
inline constexpr std::uint32_t WS_EX_ACCEPTFILES = 0x00000010u;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080u;
inline constexpr std::uint32_t WS_EX_WINDOWEDGE = 0x00000100u;
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200u;
inline constexpr std::uint32_t WS_EX_STATICEDGE = 0x00020000u;

// Class styles.
inline constexpr std::uint32_t CS_VREDRAW = 0x0001u;
inline constexpr std::uint32_t CS_HREDRAW = 0x0002u;
// On Windows, only windows whose class has this style get double-click messages; others see a
// second ordinary press.
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008u;

// Position or size left to the layer at creation.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Show commands.
inline constexpr int SW_HIDE = 0;
// Show commands are plain values and not bits: SW_SHOWNORMAL | SW_SHOWMINIMIZED would be 3, which
// is SW_SHOWMAXIMIZED.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// Message-box flags and answers.
inline constexpr unsigned MB_OK = 0x00000000u;
// The button choice is a number in the low four bits, not a set of flags: MB_YESNOCANCEL (3)
// contains the bit of MB_OKCANCEL. Mask before comparing: MB_YESNO | MB_ICONWARNING is 0x34, and
// 0x34 & 0x0F gives 4.
inline constexpr unsigned MB_OKCANCEL = 0x00000001u;
inline constexpr unsigned MB_YESNOCANCEL = 0x00000003u;
inline constexpr unsigned MB_YESNO = 0x00000004u;
inline constexpr unsigned MB_ICONERROR = 0x00000010u;
inline constexpr unsigned MB_ICONQUESTION = 0x00000020u;
// The icon is a number too, in the next four bits: 0x30 contains the bits of both MB_ICONERROR and
// MB_ICONQUESTION.
inline constexpr unsigned MB_ICONWARNING = 0x00000030u;
inline constexpr unsigned MB_ICONINFORMATION = 0x00000040u;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
// Nonzero like the other answers, so a result must be compared with IDYES or IDOK; a plain truth
// test would take No for consent.
inline constexpr int IDNO = 7;

// Peek options.
inline constexpr unsigned PM_NOREMOVE = 0x0000u;
// As on Windows, a peek without this bit leaves the message in the queue, where the next peek can
// find it again.
inline constexpr unsigned PM_REMOVE = 0x0001u;
