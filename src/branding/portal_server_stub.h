// Stand-in for the branding portal until the portal itself lands: always stopped.
// The portal replaces this header (and the include in branding_state.h).
#pragma once

class BrandingConfigServer {
public:
    BrandingConfigServer() = default;
    BrandingConfigServer(const BrandingConfigServer&) = delete;
    BrandingConfigServer& operator=(const BrandingConfigServer&) = delete;
    ~BrandingConfigServer() { stop(); }

    void stop() {}
    bool isRunning() const { return false; }
    bool takeConfigUpdate() { return false; }
};
