// The sound cue table and the event routing, shared by the cue layer and its tests.
#pragma once

#include <array>
#include <string>

struct CueFile {
    const char* key;
    const char* file;  // under "sfx/", without ".wav"
};

inline constexpr std::array<CueFile, 24> kCueTable = {{
    {"button_on", "BUTTON_ON"},
    {"button_off", "BUTTON_OFF"},
    {"cursor_cancel", "CURSOR_CANCEL"},
    {"undo", "UNDO"},
    {"redo", "REDO"},
    {"page_new", "EDIT_PAGE_INSERT"},
    {"movie_play", "MOVIE_PLAY"},
    {"movie_stop", "MOVIE_STOP"},
    {"draw_tool_btn_on", "DRAW_TOOL_BTN_ON"},
    {"folder_open", "FOLDER_OPEN"},
    {"pic_stamp", "PIC_STAMP"},
    {"paint", "PAINT"},
    {"page_backward", "PAGE_BACKWARD"},
    {"page_forward", "PAGE_FORWARD"},
    {"page_first", "PAGE_FIRST"},
    {"page_end", "PAGE_END"},
    {"edit_page_copy", "EDIT_PAGE_COPY"},
    {"edit_page_paste", "EDIT_PAGE_PASTE"},
    {"edit_page_remove", "EDIT_PAGE_REMOVE"},
    {"screen_swap", "SCREEN_SWAP"},
    {"popup", "POPUP"},
    {"popup_select", "POPUP_SELECT"},
    {"save_ok", "SAVE_OK"},
    {"delete_complete", "DELETE_COMPLETE"},
}};

// The cue an event plays: fixed cues for button edges and frame events, else the given cue.
std::string cueForEvent(const std::string& event, const std::string& cue);
// 50 for "button_on", 51 for "button_off", 15 for every other cue.
int cueChannel(const std::string& cue);
