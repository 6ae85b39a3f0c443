// The geometry of the dialog frame and the toast, shared by the drawing and its tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/shell_types.h"

// How long a dialog's panel takes to slide in or out.
inline constexpr std::uint32_t kDialogSlideMs = 150;

struct PanelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The panel of a dialog kind `elapsed` ms into its slide (in when opening or open, out when closing).
PanelRect modalPanel(Modal kind, std::uint32_t elapsed, bool closing);
// The title drawn by the frame for a dialog kind; empty for kinds that draw their own heading.
std::string modalTitleText(Modal kind, TextEntryKind entryKind);
// Whether the frame draws its common Close button for a kind (the Import Image dialog only while
// it holds no picture).
bool modalHasFrameClose(Modal kind, bool photoLoaded);

// The toast's lines: words between white space joined by single spaces and wrapped at 1160 units
// of `width`; a word wider than that stays whole on its own line.
std::vector<std::string> toastLines(const std::string& text, const std::function<int(const std::string&)>& width);

// Where the toast shows on a screen. Near the top by default, below the top controls; near the bottom
// (its lowest edge at kToastBottom, more lines growing upwards) on the screens whose top is their
// header: the library's pills and the gallery's channel, page, room and comment headers.
enum class ToastPlace { Top, Bottom };
ToastPlace toastPlace(Screen screen);
inline constexpr int kToastTop = 82;
inline constexpr int kToastBottom = 628;

struct ToastBox {
    int x = 0;
    int y = kToastTop;
    int w = 0;
    int h = 0;
    int radius = 0;
    int lineHeight = 0;
};
ToastBox toastBox(int widestLine, int fontHeight, std::size_t lines, ToastPlace place = ToastPlace::Top);
