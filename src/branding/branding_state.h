// Branding's field groups of App: the active names and title logo, and the branding portal.
#pragma once

#include <string>

#include "branding/name_rule.h"
#include "branding/portal_server.h"

struct SDL_Texture;

struct BrandingState {
    std::string appName = "Tamberlino Studio";  // 1 to 40 bytes
    std::string noteWord = "Tamberlino";        // 1 to 24 bytes
    std::string notesWord = "Tamberlinos";      // 1 to 24 bytes
    std::string logoPath;                       // the installed custom logo; empty for the default
    // The names "branding.ini" holds, which the next start shows. They differ from the three above
    // once a portal save or Import Branding was taken up (those apply at the next start): the
    // dialog shows these, and every in-app change and export starts from them, so that nothing
    // saved meanwhile is written over with the names of the running app.
    branding::Names saved;
    SDL_Texture* titleLogo = nullptr;
};

struct PortalState {
    BrandingConfigServer server;
    std::string address;
    std::string code;
    std::string status;
};
