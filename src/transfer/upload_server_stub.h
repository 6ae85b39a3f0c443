// Stand-in for the transfer page server until the server itself lands: always stopped.
// The transfer server replaces this header (and the include in transfer_state.h).
#pragma once

class AudioUploadServer {
public:
    AudioUploadServer() = default;
    AudioUploadServer(const AudioUploadServer&) = delete;
    AudioUploadServer& operator=(const AudioUploadServer&) = delete;
    ~AudioUploadServer() { stop(); }

    void stop() {}
    bool isRunning() const { return false; }
    bool isConnected() const { return false; }
    bool takeCompletedUpload(int& slot) {
        (void)slot;
        return false;
    }
    void finishCompletedUpload(bool imported) { (void)imported; }
};
