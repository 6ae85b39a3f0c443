// Interface sound cues on their fixed mixer channels.
#include "app/cues.h"

#include <utility>

#include "app/app.h"
#include "app/util.h"
#include "base/paths.h"

namespace {

// Turns interface events into sound. loadCues fills the cues map from WAV files; playEvent then
// asks cueForEvent for a cue name, finds its chunk and plays it on the channel from cueChannel. A
// cue that is unknown or did not load stays silent, and nothing plays while audioOpen is false.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

constexpr std::pair<const char*, const char*> kFrameEvents[] = {
    {"frame_previous", "page_backward"}, {"frame_next", "page_forward"},    {"frame_first", "page_first"},
    {"frame_last", "page_end"},          {"frame_copy", "edit_page_copy"}, {"frame_paste", "edit_page_paste"},
    {"frame_erase", "edit_page_remove"}, {"tool_color", "popup_select"},
};

}  // namespace

std::string cueForEvent(const std::string& event, const std::string& cue) {
    // Both ends must match: "button_ok_down" gives "button_on", while "button_ok" falls through to
    // the given cue.
    if (event == "ui_button_down" || (startsWith(event, "button_") && endsWith(event, "_down"))) return "button_on";
    if (event == "ui_button_up" || (startsWith(event, "button_") && endsWith(event, "_up"))) return "button_off";
    for (const auto& [name, fixed] : kFrameEvents) {
        if (event == name) return fixed;
    }
    return cue;
}

int cueChannel(const std::string& cue) {
    if (cue == "button_on") return 50;
    if (cue == "button_off") return 51;
    return 15;
}

void App::loadCues() {
    int loaded = 0;
    for (const CueFile& row : kCueTable) {
        const std::string path = base::join(assetDir, std::string("sfx/") + row.file + ".wav");
        SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
        // A file that can't be opened leaves no map entry, one that can't be decoded leaves a null
        // one; playEvent treats both as silence.
        if (file == nullptr) continue;
        // The stream is closed here: the mixer leaks it when a file does not decode.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 0);
        SDL_RWclose(file);
        cues[row.key] = chunk;
        if (chunk == nullptr) {
            logStartup("audio cue load failed: " + path + " :: " + SDL_GetError());
        } else {
            ++loaded;
        }
    }
    logStartup("audio ready: " + std::to_string(loaded) + "/" + std::to_string(kCueTable.size()) + " cues loaded");
}

void App::playEvent(const std::string& event, const std::string& cue) {
    const std::string chosen = cueForEvent(event, cue);
    if (chosen.empty() || chosen == "none" || !audioOpen) return;
    const auto found = cues.find(chosen);
    if (found == cues.end() || found->second == nullptr) return;
    const int channel = cueChannel(chosen);
    // Halting first makes a repeated cue restart at once. Button edges have channels of their own,
    // so they don't cut off a cue on channel 15.
    Mix_HaltChannel(channel);
    Mix_PlayChannel(channel, found->second, 0);
    if (seams.cuePlayed) seams.cuePlayed(chosen, channel);
}

// "ui_action" matches no fixed event, so the cue passes through unchanged.
void App::playCue(const std::string& cue) { playEvent("ui_action", cue); }
