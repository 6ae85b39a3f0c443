/*
 * Checks Ed25519 identities, message signing and the sealing of an identity's secret keys against
 * outside references: published vectors, libsodium's own verifier and a Python NaCl process. Tests
 * that need known bytes build their keys from fixed seeds, while those on creation get fresh
 * random keys and compare properties instead. The sealing tests share a fixture whose SetUp seals
 * one identity, and a fatal failure there skips the test body. Outputs are often filled with
 * marker values first, which shows whether a call cleared the error or left its target alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sodium.h>

#include "base/text.h"
#include "note/ids.h"
#include "note/signing.h"
#include "support/run_command.h"

namespace {

// Reads two digits per byte, so "af82" gives 0xAF, 0x82 and an empty text gives an empty vector.
// The division drops an odd last digit, and std::stoi throws when a pair holds no number.
std::vector<std::uint8_t> fromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

std::string hex(const void* bytes, std::size_t length) {
    return base::hexText(static_cast<const std::uint8_t*>(bytes), length, false);
}

// An identity whose key pair comes from a fixed seed.
dulk::SigningIdentity identityFromSeed(const std::vector<std::uint8_t>& seed) {
    dulk::SigningIdentity id;
    // sodium_init returns 0 the first time and 1 when the library is already set up, so repeated
    // calls from several tests pass.
    EXPECT_EQ(sodium_init() >= 0, true);
    // Reads 32 seed bytes and writes a 64-byte secret key, which libsodium lays out as the seed
    // followed by the public key.
    crypto_sign_seed_keypair(id.publicIdentity.publicKey.data(), id.secretKey.data(), seed.data());
    id.publicIdentity.deviceTag.fill(0x11);
    id.fileKey.fill(0x22);
    return id;
}

struct RfcCase {
    const char* seed;
    const char* publicKey;
    const char* message;
    const char* signature;
};

// RFC 8032, section 7.1, tests 1 to 3.
class Rfc8032 : public testing::TestWithParam<RfcCase> {};

TEST_P(Rfc8032, SignMessageGivesThePublishedSignature) {
    const RfcCase& c = GetParam();
    const dulk::SigningIdentity id = identityFromSeed(fromHex(c.seed));
    EXPECT_EQ(hex(id.publicIdentity.publicKey.data(), 32), c.publicKey);
    const std::vector<std::uint8_t> message = fromHex(c.message);
    dulk::Signature signature{};
    std::string error = "stale";
    // The empty message of the first vector goes in as a null pointer with length 0, which must be
    // accepted; a null pointer with length 1 is refused in a later test.
    ASSERT_TRUE(dulk::signMessage(id, message.empty() ? nullptr : message.data(), message.size(), signature, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(hex(signature.data(), 64), c.signature);
    // Asks libsodium directly, so this check does not rest on the code under test.
    EXPECT_EQ(crypto_sign_verify_detached(signature.data(), message.data(), message.size(), id.publicIdentity.publicKey.data()), 0);
}

INSTANTIATE_TEST_SUITE_P(Section71, Rfc8032, testing::Values(
    RfcCase{"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    RfcCase{"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
            "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
            "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    RfcCase{"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
            "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
            "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"}));

TEST(SigningIdentity, CreateBindsAFreshKeyPairToTheTag) {
    dulk::DeviceTag tag{};
    tag[15] = 1;  // one non-zero byte is enough
    dulk::SigningIdentity a;
    dulk::SigningIdentity b;
    a.fileKey.fill(7);
    std::string error = "stale";
    ASSERT_TRUE(dulk::createSigningIdentity(tag, a, error));
    EXPECT_EQ(error, "");
    ASSERT_TRUE(dulk::createSigningIdentity(tag, b, error));
    EXPECT_NE(a.publicIdentity.publicKey, b.publicIdentity.publicKey);
    for (const auto* id : {&a, &b}) {
        EXPECT_EQ(id->publicIdentity.deviceTag, tag);
        // The second half of the secret key is libsodium's copy of the public key. signMessage
        // refuses an identity in which the two disagree, so creation has to keep them in step.
        EXPECT_EQ(std::memcmp(id->publicIdentity.publicKey.data(), id->secretKey.data() + 32, 32), 0);
    }
    EXPECT_EQ(a.fileKey[0], 7);  // the caller's file key is left alone
}

TEST(SigningIdentity, CreateRefusesAnAllZeroTagAndLeavesTheIdentity) {
    dulk::SigningIdentity id;
    // Marks the secret key; with the still-zero public key below it shows that the refusal came
    // before any key was written.
    id.secretKey.fill(3);
    std::string error;
    EXPECT_FALSE(dulk::createSigningIdentity(dulk::DeviceTag{}, id, error));
    EXPECT_EQ(error, "could not create Ed25519 signing identity");
    EXPECT_EQ(id.secretKey[10], 3);
    EXPECT_EQ(id.publicIdentity.publicKey, (std::array<std::uint8_t, 32>{}));
}

// Seals one fixed identity with a fixed key and nonce, so the block can be compared byte for byte.
// Inside this class the bare name SealedSecret means the fixture, so the block type needs its
// dulk:: prefix.
class SealedSecret : public testing::Test {
protected:
    void SetUp() override {
        id = identityFromSeed(fromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb"));
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
        for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(i * 3);
        std::string error;
        ASSERT_TRUE(dulk::sealSigningSecret(id, key, nonce, sealed, error));
        EXPECT_EQ(error, "");
    }
    dulk::SigningIdentity id;
    dulk::SealKey key{};
    dulk::SealNonce nonce{};
    dulk::SealedSecret sealed{};
};

TEST_F(SealedSecret, MatchesPythonNaclSecretBox) {
    // The plaintext is the 64-byte secret key followed by the 32-byte file key, 96 bytes in all.
    // SecretBox puts a 16-byte authenticator in front, giving 112.
    std::string plain = hex(id.secretKey.data(), 64) + hex(id.fileKey.data(), 32);
    const std::string command = std::string(TEST_PYTHON) +
        " -c 'import sys, nacl.secret; k, n, p = (bytes.fromhex(a) for a in sys.argv[1:]);"
        " print(nacl.secret.SecretBox(k).encrypt(p, n).ciphertext.hex())' " +
        hex(key.data(), 32) + " " + hex(nonce.data(), 24) + " " + plain;
    std::string output;
    ASSERT_EQ(testsupport::runCommand(command, output), 0);
    // The block is 128 bytes: 16 zero bytes, then the 112 that NaCl yields. Python's print ends
    // with a newline, hence the one appended to the hex text.
    EXPECT_EQ(hex(sealed.data(), 16), std::string(32, '0'));
    EXPECT_EQ(hex(sealed.data() + 16, 112) + "\n", output);
}

TEST_F(SealedSecret, UnsealRestoresBothKeysAndLeavesThePublicIdentity) {
    dulk::SigningIdentity restored;
    restored.publicIdentity.deviceTag.fill(9);
    std::string error = "stale";
    ASSERT_TRUE(dulk::unsealSigningSecret(sealed, key, nonce, restored, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(restored.secretKey, id.secretKey);
    EXPECT_EQ(restored.fileKey, id.fileKey);
    EXPECT_EQ(restored.publicIdentity.deviceTag[0], 9);
    EXPECT_EQ(restored.publicIdentity.publicKey, (std::array<std::uint8_t, 32>{}));
}

TEST_F(SealedSecret, ZeroPrefixBytesAreNotExamined) {
    // The authenticator does not cover the prefix, so overwriting it changes nothing.
    for (int i = 0; i < 16; ++i) sealed[i] = 0xEE;
    dulk::SigningIdentity restored;
    std::string error;
    EXPECT_TRUE(dulk::unsealSigningSecret(sealed, key, nonce, restored, error));
    EXPECT_EQ(restored.secretKey, id.secretKey);
}

TEST_F(SealedSecret, WrongKeyNonceOrAnyChangedByteIsRefused) {
    std::vector<std::pair<dulk::SealKey, dulk::SealNonce>> wrong;
    dulk::SealKey otherKey = key;
    otherKey[31] ^= 1;
    dulk::SealNonce otherNonce = nonce;
    otherNonce[0] ^= 1;
    std::vector<dulk::SealedSecret> blocks;
    // Bytes 16 and 31 are the ends of the authenticator, 32 and 95 those of the encrypted secret
    // key, and 127 is the last byte of the file key.
    for (int at : {16, 31, 32, 95, 127}) {
        blocks.push_back(sealed);
        blocks.back()[at] ^= 0x40;
    }
    const auto refused = [&](const dulk::SealedSecret& block, const dulk::SealKey& k, const dulk::SealNonce& n) {
        dulk::SigningIdentity target;
        target.fileKey.fill(5);
        std::string error;
        const bool ok = dulk::unsealSigningSecret(block, k, n, target, error);
        return !ok && error == "identity key cannot be opened on this console" && target.fileKey[0] == 5 &&
               std::all_of(target.secretKey.begin(), target.secretKey.end(), [](std::uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(refused(sealed, otherKey, nonce));
    EXPECT_TRUE(refused(sealed, key, otherNonce));
    for (const auto& block : blocks) EXPECT_TRUE(refused(block, key, nonce));
}

TEST(SignMessage, RefusesBrokenIdentitiesAndMessagesBeforeSigning) {
    const dulk::SigningIdentity good = identityFromSeed(fromHex("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7"));
    dulk::SigningIdentity noTag = good;
    noTag.publicIdentity.deviceTag.fill(0);
    dulk::SigningIdentity noKey = good;
    noKey.publicIdentity.publicKey.fill(0);
    dulk::SigningIdentity mismatched = good;
    // One flipped bit makes the public key differ from the copy in the secret key's second half.
    mismatched.publicIdentity.publicKey[0] ^= 1;
    const std::uint8_t byte = 1;
    struct Case { const dulk::SigningIdentity* id; const void* message; std::uint64_t length; };
    // The last length is 2^64 - 11, so adding the 64 signature bytes would wrap round to 53. The
    // pointer covers a single byte, so the call has to refuse before it reads the message.
    for (const Case& c : {Case{&noTag, &byte, 1}, Case{&noKey, &byte, 1}, Case{&mismatched, &byte, 1},
                          Case{&good, nullptr, 1}, Case{&good, &byte, ~std::uint64_t{0} - 10}}) {
        dulk::Signature signature;
        signature.fill(0x5A);
        std::string error;
        EXPECT_FALSE(dulk::signMessage(*c.id, c.message, c.length, signature, error));
        EXPECT_EQ(error, "invalid signing identity or request message");
        EXPECT_EQ(signature[63], 0x5A);
    }
}

TEST(SignMessage, IsDeterministicAndVerifies) {
    dulk::DeviceTag tag{};
    tag.fill(4);
    dulk::SigningIdentity id;
    std::string error;
    ASSERT_TRUE(dulk::createSigningIdentity(tag, id, error));
    const std::string message = "a gallery request";
    dulk::Signature first;
    dulk::Signature second;
    ASSERT_TRUE(dulk::signMessage(id, message.data(), message.size(), first, error));
    ASSERT_TRUE(dulk::signMessage(id, message.data(), message.size(), second, error));
    // Ed25519 derives its per-signature nonce from the secret key and the message instead of
    // drawing it at random, so equal input gives equal bytes.
    EXPECT_EQ(first, second);
    EXPECT_EQ(crypto_sign_verify_detached(first.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                          message.size(), id.publicIdentity.publicKey.data()), 0);
}

}  // namespace
