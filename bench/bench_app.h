// A headless App for benchmarks: SDL's dummy drivers, the software renderer, a fresh data folder
// and a LAN address the benchmark chooses (a loopback one).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "platform/services.h"

namespace benchapp {

inline std::string& dataDir() {
    static std::string folder;
    return folder;
}

// What the platform reports as the LAN address; empty (none) unless a benchmark sets it.
inline std::string& lanAddress() {
    static std::string address;
    return address;
}

struct Environment {
    Environment() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string pattern = (std::filesystem::temp_directory_path() / "tamberlino-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dataDir() = pattern;
        desktop::Services table{};
        table.dataDirectory = []() { return dataDir(); };
        table.lanAddress = []() { return lanAddress(); };
        desktop::replaceServices(table);
    }
    ~Environment() {
        std::error_code error;
        std::filesystem::remove_all(dataDir(), error);
    }
};

// A new, not yet started App in the benchmark environment.
inline std::unique_ptr<App> makeApp() {
    static Environment environment;
    auto app = std::make_unique<App>();
    app->seams.assetDir = ASSET_SOURCE_DIR;
    app->seams.softwareRenderer = true;
    return app;
}

}  // namespace benchapp
