/*
 * Checks how the device-bound signing identity in a folder is created, found again and refused.
 * The tests plant, damage, rename or remove files in a temp folder, call loadIdentityFiles, then
 * compare the loaded identity with the files left behind. Where a test must know which file was
 * read or why one was refused, it gets the device material first and opens that single file with
 * loadEncryptedIdentity. Two tests change the surroundings instead: one makes random bytes fail,
 * the other crashes a forked child and searches its core for secrets.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sodium.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <regex>

#include "gallery/identity_file.h"
#include "note/ids.h"
#include "note/signing.h"
#include "platform/native.h"
#include "platform/services.h"
#include "support/file_bytes.h"
#include "support/memory_map.h"
#include "support/temp_folder.h"

namespace {

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

// GoogleTest builds a new fixture object for each test, so no identity carries over through temp_.
// Within one test, repeated start() calls on the same folder act as restarts of the program.
class IdentityFiles : public testing::Test {
protected:
    std::string folder() const { return temp_.path().string(); }

    LoadedIdentity start(const std::string& where) {
        LoadedIdentity loaded;
        std::string line;
        // EXPECT_TRUE, because the ASSERT form returns without a value and does not compile in a
        // function that returns LoadedIdentity. After a failure the caller goes on with whatever
        // loaded holds.
        EXPECT_TRUE(loadIdentityFiles(where, loaded, line)) << line;
        return loaded;
    }
    LoadedIdentity start() { return start(folder()); }

    std::vector<std::string> identityFiles(const std::string& where) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(where)) {
            const std::string name = entry.path().filename().string();
            // With position 0, rfind can match only at the start, so this is a prefix test. Names
            // such as identity.bin, windows-device.dat or "aside" are not counted.
            if (name.rfind("identity-v2-", 0) == 0) names.push_back(name);
        }
        // The directory iterator gives entries in no specified order. Sorting makes index 0 the
        // first by name, which the test with two files of one device depends on.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> identityFiles() const { return identityFiles(folder()); }

    testsupport::TempFolder temp_;
};

TEST_F(IdentityFiles, FirstStartWritesOnePrivateFileAndARestartGivesTheSameIdentity) {
    const LoadedIdentity first = start();
    const auto names = identityFiles();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("identity-v2-[0-9A-F]{32}\\.bin")));
    const std::vector<std::uint8_t> file = readFileBytes(temp_.file(names[0]));
    ASSERT_EQ(file.size(), 220u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "WMI2");
    // These offsets pin the layout: public key from byte 44, device tag from 76, zeros in 92 to
    // 107. The damage test flips bits at 50 and 80 on the strength of the same offsets, so a
    // layout change must move both.
    EXPECT_TRUE(std::equal(first.identity.publicIdentity.publicKey.begin(),
                           first.identity.publicIdentity.publicKey.end(), file.begin() + 44));
    EXPECT_TRUE(std::equal(first.identity.publicIdentity.deviceTag.begin(),
                           first.identity.publicIdentity.deviceTag.end(), file.begin() + 76));
    EXPECT_TRUE(std::all_of(file.begin() + 92, file.begin() + 108, [](std::uint8_t b) { return b == 0; }));
    struct stat info {};
    ASSERT_EQ(stat(temp_.file(names[0]).c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(std::regex_match(first.wkid, std::regex("[0-9A-F]{16}")));
    EXPECT_EQ(first.wkid, dulk::deriveWkid(first.identity.publicIdentity));
    EXPECT_FALSE(first.nicknameRead);

    const LoadedIdentity second = start();
    EXPECT_EQ(second.wkid, first.wkid);
    EXPECT_EQ(second.identity.secretKey, first.identity.secretKey);
    EXPECT_EQ(identityFiles().size(), 1u);
}

// The device secret belongs to a folder, so two temp folders act as two devices. The count of 2 is
// the copied file, left where it is, plus the one made here.
TEST_F(IdentityFiles, AFileCopiedFromAnotherDeviceIsPassedOverAndANewOneMade) {
    testsupport::TempFolder other;
    const LoadedIdentity elsewhere = start(other.path().string());
    const std::string name = identityFiles(other.path().string())[0];
    std::filesystem::copy_file(other.file(name), temp_.file(name));

    const LoadedIdentity here = start();
    EXPECT_NE(here.wkid, elsewhere.wkid);
    EXPECT_EQ(identityFiles().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(temp_.file(name)));
}

// The blob is properly sealed, but under a key for another machine name. Start-up has to fail
// rather than write a new secret over it, so the test checks that the output, the blob's bytes and
// the absence of identity files are all unchanged.
TEST_F(IdentityFiles, ADeviceSecretSealedForAnotherMachineStopsStartUpAndIsKept) {
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(desktop::native::sealDeviceBlob(desktop::native::deviceSealKey("another-machine", getuid()),
                                                std::vector<std::uint8_t>(32, 1), blob));
    ASSERT_TRUE(writeFileBytes(temp_.file("windows-device.dat"), blob));
    LoadedIdentity loaded;
    loaded.wkid = "UNTOUCHED";
    std::string line;
    EXPECT_FALSE(loadIdentityFiles(folder(), loaded, line));
    EXPECT_EQ(line, "identity: no console-specific device identifier is available");
    EXPECT_EQ(loaded.wkid, "UNTOUCHED");
    EXPECT_EQ(readFileBytes(temp_.file("windows-device.dat")), blob);
    EXPECT_TRUE(identityFiles().empty());
}

// Moving the first file aside under a name without the prefix makes the second start create
// another identity for the same device. Which of the two sorts first is not known beforehand, so
// the expected wkid comes from opening names[0] directly.
TEST_F(IdentityFiles, OfTwoFilesOfThisDeviceTheFirstByNameIsUsed) {
    start();
    const std::string first = identityFiles()[0];
    std::filesystem::rename(temp_.file(first), temp_.file("aside"));
    start();
    std::filesystem::rename(temp_.file("aside"), temp_.file(first));
    const auto names = identityFiles();
    ASSERT_EQ(names.size(), 2u);

    base::SecretBytes material;
    ASSERT_TRUE(getDeviceMaterial(folder(), material));
    dulk::SigningIdentity expected{};
    ASSERT_TRUE(loadEncryptedIdentity(temp_.file(names[0]), material, expected));
    for (int run = 0; run < 3; ++run) EXPECT_EQ(start().wkid, dulk::deriveWkid(expected.publicIdentity));
}

TEST_F(IdentityFiles, DamagedFilesArePassedOverAndLeftInPlace) {
    start();
    const std::string good = identityFiles()[0];
    const std::vector<std::uint8_t> file = readFileBytes(temp_.file(good));
    base::SecretBytes material;
    ASSERT_TRUE(getDeviceMaterial(folder(), material));

    struct Damage {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Entries after "short" start as whole copies and are changed one by one below. With a good
    // file of 220 bytes, "short" has 219 and "long" 221; the others keep the length and differ in
    // one byte.
    std::vector<Damage> damaged{{"short", {file.begin(), file.end() - 1}}, {"long", file}, {"magic", file},
                                {"public key", file}, {"device tag", file}, {"sealed key", file}};
    damaged[1].bytes.push_back(0);
    damaged[2].bytes[0] = 'X';
    damaged[3].bytes[50] ^= 1;
    damaged[4].bytes[80] ^= 1;
    damaged[5].bytes[150] ^= 1;
    for (const Damage& d : damaged) {
        ASSERT_TRUE(writeFileBytes(temp_.file("probe"), d.bytes));
        dulk::SigningIdentity identity{};
        EXPECT_FALSE(loadEncryptedIdentity(temp_.file("probe"), material, identity)) << d.what;
    }
    // The intact file still opens with the same material, which shows that the refusals above came
    // from the damage and not from a wrong key.
    dulk::SigningIdentity identity{};
    EXPECT_TRUE(loadEncryptedIdentity(temp_.file(good), material, identity));
    EXPECT_FALSE(loadEncryptedIdentity(temp_.file("absent"), material, identity));

    // Only damaged files present: each is passed over and kept, and a new identity is made.
    std::filesystem::remove(temp_.file(good));
    std::filesystem::remove(temp_.file("probe"));
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        ASSERT_TRUE(writeFileBytes(temp_.file("identity-v2-0" + std::to_string(i) + ".bin"), damaged[i].bytes));
    }
    start();
    EXPECT_EQ(identityFiles().size(), damaged.size() + 1);
}

TEST_F(IdentityFiles, ALegacyKeyIsSealedIntoANewIdentityAndItsFileThenRemoved) {
    std::vector<std::uint8_t> legacy(48);
    // The bytes run from 1 to 48, all different, so a key taken from a wrong offset would show.
    // The key must equal the first 32, that is 1 to 32.
    for (std::size_t i = 0; i < legacy.size(); ++i) legacy[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_TRUE(writeFileBytes(temp_.file("identity.bin"), legacy));
    const LoadedIdentity loaded = start();
    EXPECT_TRUE(std::equal(loaded.identity.fileKey.begin(), loaded.identity.fileKey.end(), legacy.begin()));
    EXPECT_FALSE(std::filesystem::exists(temp_.file("identity.bin")));
    // The key is in the identity file: a later start still has it.
    EXPECT_EQ(start().identity.fileKey, loaded.identity.fileKey);
    // The same legacy file turning up again matches the stored key and is removed again.
    ASSERT_TRUE(writeFileBytes(temp_.file("identity.bin"), legacy));
    start();
    EXPECT_FALSE(std::filesystem::exists(temp_.file("identity.bin")));
}

// Unlike the test above, the identity was made before the legacy file appeared. The loaded
// identity takes its key from that file while the wkid stays the same, and the file must remain.
TEST_F(IdentityFiles, ALegacyKeyBesideAnIdentityWithoutOneIsUsedButKept) {
    const LoadedIdentity plain = start();
    ASSERT_EQ(plain.identity.fileKey, (std::array<std::uint8_t, 32>{}));
    const std::vector<std::uint8_t> legacy(48, 7);
    ASSERT_TRUE(writeFileBytes(temp_.file("identity.bin"), legacy));
    const LoadedIdentity loaded = start();
    EXPECT_EQ(loaded.wkid, plain.wkid);
    EXPECT_EQ(loaded.identity.fileKey, (std::array<std::uint8_t, 32>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                                                      7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_TRUE(std::filesystem::exists(temp_.file("identity.bin")));
}

// 47 bytes would be enough for a 32-byte key, yet the file is ignored: only the exact length of 48
// counts as legacy. Start-up still succeeds.
TEST_F(IdentityFiles, ALegacyFileOfAnotherLengthIsNeitherUsedNorRemoved) {
    ASSERT_TRUE(writeFileBytes(temp_.file("identity.bin"), std::vector<std::uint8_t>(47, 9)));
    const LoadedIdentity loaded = start();
    EXPECT_EQ(loaded.identity.fileKey, (std::array<std::uint8_t, 32>{}));
    EXPECT_TRUE(std::filesystem::exists(temp_.file("identity.bin")));
}

struct ProfileCase {
    const char* content;
    const char* name;
};
// WithParamInterface adds the parameter to the existing fixture, so these cases keep temp_ and
// start().
class ProfileName : public IdentityFiles, public testing::WithParamInterface<ProfileCase> {};
TEST_P(ProfileName, FirstLineBecomesTheDisplayName) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before start() reads it. An empty content still creates the file.
    std::ofstream(temp_.file("profile.txt"), std::ios::binary) << GetParam().content;
    const LoadedIdentity loaded = start();
    EXPECT_TRUE(loaded.nicknameRead);
    EXPECT_EQ(loaded.nickname, GetParam().name);
}
// A name of 48 bytes is kept and one of 49 gives the default. An empty first line also gives the
// default instead of moving on to the next line, as does a byte that is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProfileName,
    testing::Values(ProfileCase{"Ann\nsecond line\n", "Ann"}, ProfileCase{"Ann\r\n", "Ann"},
                    ProfileCase{"Zo\xC3\xAB", "Zo\xC3\xAB"},
                    ProfileCase{"123456789012345678901234567890123456789012345678\n",
                                "123456789012345678901234567890123456789012345678"},
                    ProfileCase{"1234567890123456789012345678901234567890123456789\n", "Tamberlino User"},
                    ProfileCase{"\nAnn\n", "Tamberlino User"}, ProfileCase{"", "Tamberlino User"},
                    ProfileCase{"\r\n", "Tamberlino User"}, ProfileCase{"Bad\xFF\n", "Tamberlino User"}));

bool refuseRandom(void*, std::uint64_t) {
    return false;
}

TEST_F(IdentityFiles, WithoutRandomBytesNoIdentityIsMade) {
    base::SecretBytes material;
    ASSERT_TRUE(getDeviceMaterial(folder(), material));  // the device secret exists before the failure
    desktop::Services table{};
    table.randomBytes = refuseRandom;
    desktop::ScopedServices scoped(table);
    LoadedIdentity loaded;
    std::string line;
    EXPECT_FALSE(loadIdentityFiles(folder(), loaded, line));
    // This text differs from the one for a missing device identifier, so it shows that the failure
    // came at creating the identity.
    EXPECT_EQ(line, "identity: could not create encrypted console-bound signing identity");
    EXPECT_TRUE(identityFiles().empty());
}

// The label is 33 characters plus its NUL, so 34 + 1 + 1 + 32 gives 68 bytes. The explicit length
// 34 keeps the NUL, which a plain C string conversion would drop.
TEST_F(IdentityFiles, DeviceMaterialIsTheLabelASixTheLengthAndTheSecret) {
    base::SecretBytes material;
    ASSERT_TRUE(getDeviceMaterial(folder(), material));
    ASSERT_EQ(material.size(), 68u);
    EXPECT_EQ(std::string(material.begin(), material.begin() + 34),
              std::string("tamberlino.device-material-key.v1\0", 34));
    EXPECT_EQ(material[34], 6);
    EXPECT_EQ(material[35], 32);
    base::SecretBytes secret;
    ASSERT_TRUE(desktop::native::deviceSecret(folder(), secret));
    EXPECT_TRUE(std::equal(secret.begin(), secret.end(), material.begin() + 36));
}

// A crash after the identity was opened and used to sign leaves neither the signing seed nor the
// device secret in the core, while bytes in ordinary memory are there (so the core is whole and the
// search finds what it holds).
TEST_F(IdentityFiles, TheCoreOfACrashHoldsNoSigningSeedOrDeviceSecret) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps cores off";
#endif
    // The opened key lives in memory the kernel leaves out of cores.
    {
        const LoadedIdentity opened = start();
        // "dd" is the kernel's do-not-dump flag of a memory mapping. The block ends before the
        // fork, so the child does not inherit this identity as a live object.
        const std::vector<std::string> flags = testsupport::mappingFlags(opened.identity.secretKey.data());
        EXPECT_NE(std::find(flags.begin(), flags.end(), "dd"), flags.end());
    }
    // Read before the fork, so the child also inherits this copy, and the search of the core
    // covers it too.
    base::SecretBytes deviceSecret;
    ASSERT_TRUE(desktop::native::deviceSecret(folder(), deviceSecret));
    testsupport::TempFolder cores;
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        auto* loaded = new LoadedIdentity;  // on the heap, as the program keeps it
        std::string line;
        dulk::Signature signature{};
        std::string error;
        auto* canary = new std::vector<std::uint8_t>(32);
        randombytes_buf(canary->data(), canary->size());
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        // The order matters: the identity is loaded and used for signing first, then the seed and
        // the canary go out in the order the parent reads them. The working directory changes
        // last, as a relative core pattern writes there.
        if (!loadIdentityFiles(folder(), *loaded, line) || !dulk::signMessage(loaded->identity, "m", 1, signature, error) ||
            write(channel[1], loaded->identity.secretKey.data(), 32) != 32 || write(channel[1], canary->data(), 32) != 32 ||
            setrlimit(RLIMIT_CORE, &unlimited) != 0 || chdir(cores.path().c_str()) != 0) {
            // _exit skips the exit handlers and buffered output inherited from the test process.
            _exit(2);
        }
        signal(SIGABRT, SIG_DFL);
        abort();
    }
    // Without closing its own write end, the parent would wait forever in read if the child ended
    // early. Closed, read returns 0 and told becomes false.
    close(channel[1]);
    std::vector<unsigned char> seed(32);
    std::vector<unsigned char> canary(32);
    const bool told = read(channel[0], seed.data(), 32) == 32 && read(channel[0], canary.data(), 32) == 32;
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(told && WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    const std::string core = testsupport::corePath(cores.path().string(), child);
    if (!WCOREDUMP(status) || core.empty() || !std::filesystem::exists(core)) {
        GTEST_SKIP() << "this machine writes no core files here";
    }
    // Finding the random canary proves that ordinary heap memory is in the core and that the
    // search works; only then do the two absences below mean anything.
    EXPECT_TRUE(testsupport::fileContains(core, canary));
    EXPECT_FALSE(testsupport::fileContains(core, seed));
    EXPECT_FALSE(testsupport::fileContains(core, {deviceSecret.begin(), deviceSecret.end()}));
    sodium_memzero(seed.data(), seed.size());
}

}  // namespace
