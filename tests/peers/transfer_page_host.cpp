// Runs the real transfer server on a free loopback address for the browser tests and plays the
// app's side of the hand-off on command.
// Usage: transfer_page_host <upload folder> <asset folder> <sound|photo> <note word> <code>
// Prints "READY <address>", then answers one line per command read from standard input:
//   take       -> "SLOT <n>" (-1 when nothing waits)
//   finish 1|0 -> "DONE"
//   quit       -> stops the server and exits
#include "transfer/audio_upload_server.h"

#include <iostream>
#include <random>
#include <string>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: transfer_page_host <uploads> <assets> <sound|photo> <note word> <code>\n";
        return 2;
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> octet(1, 254);
    AudioUploadServer server;
    std::string address;
    std::string error;
    bool started = false;
    for (int attempt = 0; attempt < 40 && !started; ++attempt) {
        address = "127." + std::to_string(64 + octet(random) % 64) + "." + std::to_string(octet(random)) + "." +
                  std::to_string(octet(random));
        started = server.start(address, argv[1], argv[2], argv[5], error, std::string(argv[3]) == "photo", argv[4]);
    }
    if (!started) {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout << "READY " << address << std::endl;
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "take") {
            int slot = -1;
            server.takeCompletedUpload(slot);
            std::cout << "SLOT " << slot << std::endl;
        } else if (command.rfind("finish ", 0) == 0) {
            server.finishCompletedUpload(command == "finish 1");
            std::cout << "DONE" << std::endl;
        } else if (command == "quit") {
            break;
        }
    }
    server.stop();
    return 0;
}
