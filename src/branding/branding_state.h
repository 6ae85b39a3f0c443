// Branding's field groups of App: the active names and title logo, and the branding portal.
#pragma once

#include <string>

#include "branding/portal_server.h"

struct SDL_Texture;

struct BrandingState {
    std::string appName = "Tamberlino Studio";  // 1 to 40 bytes
    std::string noteWord = "Tamberlino";        // 1 to 24 bytes
    std::string notesWord = "Tamberlinos";      // 1 to 24 bytes
    std::string logoPath;                       // the installed custom logo; empty for the default
    SDL_Texture* titleLogo = nullptr;
};

struct PortalState {
    BrandingConfigServer server;
    std::string address;
    std::string code;
    std::string status;
};
