// The installation's device-bound identity: the identity files "identity-v2-<salt>.bin" in the data
// folder, whose secret half only this machine and account can open, the legacy "identity.bin" key,
// and the display name of "profile.txt". Needs no App: start-up passes the data folder and applies
// the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "note/model.h"

// The device material (label, a 6, the secret's length, the device secret of the folder). False when
// the device secret cannot be had; the vector then holds only the label.
bool getDeviceMaterial(const std::string& folder, base::SecretBytes& material);
// The same for the data folder of desktop::dataDirectory.
bool getDeviceMaterial(base::SecretBytes& material);

// Opens one identity file with the material. False when it is absent, malformed, made for another
// device or account, or damaged; the identity may then be partly overwritten.
bool loadEncryptedIdentity(const std::string& path, const base::SecretBytes& material,
                           dulk::SigningIdentity& identity);

struct LoadedIdentity {
    dulk::SigningIdentity identity{};
    std::string wkid;
    bool nicknameRead = false;  // "profile.txt" opened: nickname replaces the start-up default
    std::string nickname;
};

// The start-up step: opens the first identity file of this device (by name order) or creates one,
// takes over the legacy key, and reads "profile.txt". On failure, logLine holds the start-up log
// line and result is untouched.
bool loadIdentityFiles(const std::string& folder, LoadedIdentity& result, std::string& logLine);
