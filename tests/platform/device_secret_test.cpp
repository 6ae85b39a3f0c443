/*
 * Runs deviceSecret against a real temporary folder. The first call there writes a sealed file,
 * later calls get the same secret back from it, and a file that does not open to exactly 32 bytes
 * is refused and left unchanged. The fixture gives each test its own folder, a sealing key for the
 * current machine and user, and a helper that plants a file and checks the refusal. Tests seal
 * their own blobs, so they can vary the key, the length or a single bit separately.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/native.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using desktop::native::deviceSecret;

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

class DeviceSecret : public testing::Test {
protected:
    std::string file() const { return temp_.file("windows-device.dat"); }
    // Must match the key deviceSecret derives for itself, or the valid 32-byte blob in the length
    // test would not open.
    std::array<std::uint8_t, 32> ownKey() const {
        return desktop::native::deviceSealKey(desktop::native::machineId(), static_cast<unsigned>(getuid()));
    }
    // A file that stays exactly as it was after a refused call.
    void expectRefusedAndKept(const std::vector<std::uint8_t>& content) {
        ASSERT_TRUE(writeFileBytes(file(), content));
        base::SecretBytes secret;
        EXPECT_FALSE(deviceSecret(temp_.path().string(), secret));
        EXPECT_TRUE(secret.empty());
        EXPECT_EQ(readFileBytes(file()), content);
    }
    testsupport::TempFolder temp_;
};

TEST_F(DeviceSecret, FirstCallCreatesAPrivateFileAndLaterCallsReadTheSameSecret) {
    base::SecretBytes first, second;
    ASSERT_TRUE(deviceSecret(temp_.path().string(), first));
    ASSERT_EQ(first.size(), 32u);
    struct stat info {};
    ASSERT_EQ(stat(file().c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::vector<std::uint8_t> stored = readFileBytes(file());
    EXPECT_EQ(std::search(stored.begin(), stored.end(), first.begin(), first.end()), stored.end())
        << "the secret is stored sealed, not in the clear";
    ASSERT_TRUE(deviceSecret(temp_.path().string(), second));
    EXPECT_EQ(first, second);
    // Also catches a second call that seals the same secret again, since that could change the
    // bytes.
    EXPECT_EQ(readFileBytes(file()), stored);
}

TEST_F(DeviceSecret, AFileSealedForAnotherMachineIsRefusedAndLeftAlone) {
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(desktop::native::sealDeviceBlob(
        desktop::native::deviceSealKey("0123456789abcdef0123456789abcdef", static_cast<unsigned>(getuid())),
        std::vector<std::uint8_t>(32, 9), blob));
    expectRefusedAndKept(blob);
    // Right machine, but a user id one higher: both parts of the key have to match.
    ASSERT_TRUE(desktop::native::sealDeviceBlob(
        desktop::native::deviceSealKey(desktop::native::machineId(), static_cast<unsigned>(getuid()) + 1),
        std::vector<std::uint8_t>(32, 9), blob));
    expectRefusedAndKept(blob);
}

TEST_F(DeviceSecret, OnlyExactly32SealedBytesAreAccepted) {
    // The key is right for each size, so only the length can cause the refusal; 0 is a sealed but
    // empty payload.
    for (const std::size_t size : {31u, 33u, 0u}) {
        std::vector<std::uint8_t> blob;
        ASSERT_TRUE(desktop::native::sealDeviceBlob(ownKey(), std::vector<std::uint8_t>(size, 5), blob));
        expectRefusedAndKept(blob);
    }
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(desktop::native::sealDeviceBlob(ownKey(), std::vector<std::uint8_t>(32, 5), blob));
    ASSERT_TRUE(writeFileBytes(file(), blob));
    base::SecretBytes secret;
    ASSERT_TRUE(deviceSecret(temp_.path().string(), secret));
    EXPECT_EQ(secret, base::SecretBytes(32, 5));
    // One flipped bit in a blob that was accepted a moment ago must lead to refusal, not to a
    // changed secret.
    blob[blob.size() - 1] ^= 1;
    expectRefusedAndKept(blob);
}

TEST_F(DeviceSecret, EmptyAndOversizedFilesAreRefusedAndKept) {
    expectRefusedAndKept({});
    expectRefusedAndKept(std::vector<std::uint8_t>(4097, 1));
}

TEST_F(DeviceSecret, AMissingFolderGivesFalseAndLeavesNothing) {
    base::SecretBytes secret;
    EXPECT_FALSE(deviceSecret(temp_.file("absent"), secret));
    EXPECT_TRUE(secret.empty());
    EXPECT_FALSE(std::filesystem::exists(temp_.file("absent")));
    // A path whose status cannot be told (a file where a folder should be) is refused too.
    std::ofstream(temp_.file("plain")) << "x";
    EXPECT_FALSE(deviceSecret(temp_.file("plain"), secret));
}

}  // namespace
