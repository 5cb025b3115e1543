#pragma once
#include <cstdint>

// Window messages as the engine speaks them: a numeric id with two
// parameters. The ids and the packing of the parameters are the classic
// desktop ones, so handlers can be written against the familiar numbers.

using UINT = uint32_t;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;

// Message ids.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_APP = 0x8000;

// Further messages and parameters the engine handles.
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_POWER = 0x0048;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_IME_NOTIFY = 0x0282;

constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_SCREENSAVE = 0xF140;
constexpr UINT SC_MONITORPOWER = 0xF170;

constexpr WPARAM PWR_SUSPENDREQUEST = 1;
constexpr WPARAM PBT_APMQUERYSUSPEND = 0;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;
constexpr WPARAM IMN_OPENSTATUSWINDOW = 2;

// WM_SIZING, wParam: the edge being dragged.
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                 WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// Virtual-key codes with a meaning of their own to the window layer and the
// engine (key messages carry them in wParam).
constexpr WPARAM VK_RETURN = 0x0D;
constexpr int32_t VK_MENU = 0x12; // Alt
constexpr int32_t VK_F4 = 0x73;
constexpr int32_t VK_F10 = 0x79;

// WM_ACTIVATE, low word of wParam.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;

// WM_SIZE, wParam.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// Mouse messages, wParam: buttons and modifier keys held.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

// WM_SYSCOMMAND, wParam & 0xFFF0.
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_KEYMENU = 0xF100;

// Window styles the layer understands.
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;

// WM_WINDOWPOSCHANGING, lParam: the placement about to be made; a listener
// may change it before the window takes it. Positions are the outer
// top-left corner, sizes the window layer's client size.
struct CWindowPos {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};

// WM_GETMINMAXINFO, lParam: where a maximized window goes and how large it
// becomes. Filled with the desktop's choice (the usable area of the
// window's monitor) before the window's listeners see it.
struct CMinMaxInfo {
    int32_t maxX = 0, maxY = 0;
    int32_t maxWidth = 0, maxHeight = 0;
};

// WM_MOVING and WM_SIZING, lParam: the proposed outer rectangle, changed
// in place by the listener. Right and bottom lie just outside it.
struct CWindowEdges {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Class style: double clicks become the *DBLCLK messages.
constexpr uint32_t CS_DBLCLKS = 0x0008;

// WM_CLOSE with this wParam is the close asked by the system (a termination
// signal): it must end the run without asking the user, like a confirmed
// close. An ordinary close request carries 0.
constexpr WPARAM kCloseWithoutAsking = 1;

constexpr uint16_t LowWord(uint64_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t HighWord(uint64_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }

// Two 16-bit coordinates packed as x in the low word and y in the high word.
constexpr LPARAM MakePointLParam(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                               static_cast<uint16_t>(x));
}
constexpr int PointX(LPARAM lParam) { return static_cast<int16_t>(LowWord(static_cast<uint64_t>(lParam))); }
constexpr int PointY(LPARAM lParam) { return static_cast<int16_t>(HighWord(static_cast<uint64_t>(lParam))); }
