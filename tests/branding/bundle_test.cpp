/*
 * Checks the branding bundle, a ZIP archive of stored entries that holds the names as
 * branding.json and the picture as logo.png. Files go through a path in a temporary folder: the
 * writer's output is compared at fixed offsets, handed to unzip and Python, and read back, while
 * the reader also gets archives from other tools and hand-built entries with chosen faults. A
 * second fixture runs the name search over a table of JSON texts. The last tests damage files and
 * texts with fixed random seeds and accept either names within the limits or a refusal with a
 * message.
 */
#include "branding/bundle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bundle_entries.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bundletest::Entry;
using bundletest::localEntries;
using testsupport::readFileBytes;
using testsupport::shellQuote;
using testsupport::writeFileBytes;

// Given alike for an archive without one of the two entries, for JSON without three usable names,
// and for a file in which no entry is found.
constexpr const char* kMissingNames = "Branding config is missing valid names or a logo.";
// Covers compression and data descriptors, and also entry sizes that disagree with each other or
// run past the end of the file.
constexpr const char* kUnsupported = "Only standard uncompressed branding.config files are supported.";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Bytes 3, 10, 17 and so on, modulo 256. As 7 is odd, all 256 values come up before the sequence
// repeats. The result is no picture, which does not matter here because neither the writer nor the
// reader decodes the logo.
Bytes pattern(std::size_t size) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return out;
}

branding::Bundle bundleOf(const std::string& app, const std::string& singular, const std::string& plural,
                          Bytes logo) {
    branding::Bundle bundle;
    bundle.app = app;
    bundle.singular = singular;
    bundle.plural = plural;
    bundle.logo = std::move(logo);
    return bundle;
}

// What the reader promises of the names it hands out: the lengths of the limits (the characters
// are for the importer's name rule).
bool withinLimits(const branding::Bundle& read) {
    return !read.app.empty() && read.app.size() <= 40 && !read.singular.empty() && read.singular.size() <= 24 &&
           !read.plural.empty() && read.plural.size() <= 24;
}

// Reads a little-endian 32-bit value; at + 3 has to lie inside b, so the caller checks the file
// size first. The top byte is widened before the shift because a byte of 128 or more, promoted to
// int and shifted by 24, would not fit.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

class BundleFile : public testing::Test {
protected:
    // The path is built from folder, so folder has to stay declared first. Each test gets its own
    // fixture and with it its own folder.
    testsupport::TempFolder folder;
    std::string path = folder.file("branding.config");

    bool readBytes(const Bytes& file, branding::Bundle& bundle, std::string& error) {
        writeFileBytes(path, file);
        return branding::readConfig(path, bundle, error);
    }

    // The reader's message for a file, empty on success.
    std::string readError(const Bytes& file) {
        branding::Bundle bundle;
        std::string error;
        return readBytes(file, bundle, error) ? std::string() : error;
    }

    std::string python(const std::string& script) {
        std::string output;
        const int status = testsupport::runCommand(
            std::string(TEST_PYTHON) + " -c " + shellQuote(script) + " " + shellQuote(path), output);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
};

TEST_F(BundleFile, WritesTheStoredLayout) {
    // Starts non-empty to show that a successful write clears the message.
    std::string error = "stale";
    ASSERT_TRUE(branding::writeConfig(path, bundleOf("A", "B", "C", pattern(100)), error));
    EXPECT_EQ(error, "");
    const Bytes file = readFileBytes(path);
    // Two local entries of 30 + 13 + 39 and 30 + 8 + 100 bytes end at 220, the central directory
    // adds 46 + 13 and 46 + 8 to reach 333, and the end record's 22 bytes make 355. The offsets
    // below all follow from these sums.
    ASSERT_EQ(file.size(), 355u);
    const std::string json = "{\"app\":\"A\",\"singular\":\"B\",\"plural\":\"C\"}";
    EXPECT_EQ(std::string(file.begin() + 43, file.begin() + 82), json);
    EXPECT_EQ(le32(file, 0), 0x04034B50u);
    EXPECT_EQ(le32(file, 82), 0x04034B50u);
    EXPECT_EQ(std::string(file.begin() + 112, file.begin() + 120), "logo.png");
    EXPECT_EQ(Bytes(file.begin() + 120, file.begin() + 220), pattern(100));
    EXPECT_EQ(le32(file, 220), 0x02014B50u);
    // Offset 42 of a central record holds the position of its local header: 0 for the JSON and 82
    // for the logo, whose record starts 59 bytes after the first.
    EXPECT_EQ(le32(file, 220 + 42), 0u);
    EXPECT_EQ(le32(file, 220 + 59 + 42), 82u);
    EXPECT_EQ(le32(file, 333), 0x06054B50u);
    EXPECT_EQ(le32(file, 333 + 12), 113u);
    EXPECT_EQ(le32(file, 333 + 16), 220u);
    // Version 20, no flags, stored, no time or date in the first local header.
    EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 14), (Bytes{20, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(le32(file, 14), dulk::crc32(json.data(), json.size()));
}

TEST_F(BundleFile, StandardToolsAcceptWhatIsWritten) {
    std::string error;
    const Bytes logo = pattern(5000);
    ASSERT_TRUE(branding::writeConfig(path, bundleOf("Acme \xC3\xA9", "Clip", "Clips", logo), error));
    std::string output;
    EXPECT_EQ(testsupport::runCommand("unzip -t " + shellQuote(path) + " 2>&1", output), 0) << output;
    EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;

    // Contents are printed as hex so that arbitrary logo bytes and the accented name come through
    // the text output unchanged. The order of the lines also fixes the order of the entries.
    const std::string listing = python(
        "import sys, zipfile, zlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist():\n"
        "    data = z.read(i)\n"
        "    assert i.compress_type == zipfile.ZIP_STORED and zlib.crc32(data) == i.CRC\n"
        "    print(i.filename, data.hex())\n");
    const auto hex = [](const Bytes& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (const std::uint8_t b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    };
    const Bytes json = bytesOf("{\"app\":\"Acme \xC3\xA9\",\"singular\":\"Clip\",\"plural\":\"Clips\"}");
    EXPECT_EQ(listing, "branding.json " + hex(json) + "\nlogo.png " + hex(logo) + "\n");
}

TEST_F(BundleFile, RoundTripsNamesAndLogo) {
    std::string error;
    const branding::Bundle written = bundleOf("Say \"hi\" \\ now", "\xC3\xA9t\xC3\xA9", "Plural", pattern(321));
    ASSERT_TRUE(branding::writeConfig(path, written, error));
    branding::Bundle read;
    ASSERT_TRUE(branding::readConfig(path, read, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(read.app, written.app);
    EXPECT_EQ(read.singular, written.singular);
    EXPECT_EQ(read.plural, written.plural);
    EXPECT_EQ(read.logo, written.logo);
}

TEST_F(BundleFile, EscapesControlBytesAndReadsThemBackForTheImporterToJudge) {
    std::string error;
    ASSERT_TRUE(branding::writeConfig(path, bundleOf("a\"b\\c\nd", "x\x01", "y\x7F", pattern(10)), error));
    const Bytes file = readFileBytes(path);
    const std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("{\"app\":\"a\\\"b\\\\c\\u000ad\",\"singular\":\"x\\u0001\",\"plural\":\"y\x7F\"}"),
              std::string::npos);
    // The names come back as written; a line feed would break the one-name-a-line settings file, so
    // the importers refuse it by the name rule, saying which name it is.
    branding::Bundle read;
    ASSERT_TRUE(branding::readConfig(path, read, error)) << error;
    EXPECT_EQ(read.app, "a\"b\\c\nd");
    EXPECT_EQ(read.singular, "x\x01");
    EXPECT_EQ(read.plural, "y\x7F");
    // All three names break the rule, and the refusal speaks of the app name, which comes first in
    // the list.
    EXPECT_EQ(branding::namesRefusal({read.app, read.singular, read.plural}, branding::kBundleLabels),
              "The branding file's app name may use only letters, numbers, spaces, hyphens, underscores and periods.");
}

TEST_F(BundleFile, WriterEnforcesTheLimits) {
    struct Case {
        std::size_t app, singular, plural, logo;
        bool written;
    };
    // The first case has every value at its maximum; each of the others puts one value outside its
    // limit, by one byte too many or by being empty.
    for (const Case& c : {Case{40, 24, 24, 8388608, true}, Case{41, 1, 1, 1, false}, Case{1, 25, 1, 1, false},
                          Case{1, 1, 0, 1, false}, Case{0, 1, 1, 1, false}, Case{1, 1, 1, 0, false},
                          Case{1, 1, 1, 8388609, false}}) {
        // Without this, the bundle from an earlier case would still be there and the check that a
        // refusal writes nothing would fail.
        std::remove(path.c_str());
        std::string error;
        const bool ok = branding::writeConfig(
            path, bundleOf(std::string(c.app, 'a'), std::string(c.singular, 's'), std::string(c.plural, 'p'),
                           Bytes(c.logo, 0x55)),
            error);
        EXPECT_EQ(ok, c.written) << c.app << " " << c.singular << " " << c.plural << " " << c.logo;
        if (!c.written) {
            EXPECT_EQ(error, "Branding values or logo are outside supported limits.");
            EXPECT_TRUE(readFileBytes(path).empty());
        }
    }
    branding::Bundle read;
    std::string error;
    // Around the logo, one-letter names take 255 bytes in all, so this file has 8388863, below the
    // 9437185 that the reader refuses.
    ASSERT_TRUE(branding::writeConfig(path, bundleOf("a", "b", "c", Bytes(8388608, 0x55)), error));
    ASSERT_TRUE(branding::readConfig(path, read, error)) << error;
    EXPECT_EQ(read.logo.size(), 8388608u);
}

TEST_F(BundleFile, FailedWritesLeaveTheOldFileAndSayWhy) {
    std::string error;
    ASSERT_TRUE(branding::writeConfig(path, bundleOf("Old", "b", "c", pattern(50)), error));
    const Bytes before = readFileBytes(path);
    {
        // The old bundle of 307 bytes would fit the limit but the new one, at 5257, does not. The
        // block lifts the limit again before the next write.
        testsupport::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(branding::writeConfig(path, bundleOf("New", "b", "c", pattern(5000)), error));
    }
    EXPECT_EQ(error, "Could not write branding.config.");
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"branding.config"});

    EXPECT_FALSE(branding::writeConfig(folder.file("missing/branding.config"), bundleOf("a", "b", "c", {1}), error));
    EXPECT_EQ(error, "Could not create branding.config.");
}

TEST_F(BundleFile, ReadsBundlesOfOtherWriters) {
    // Python's own stored archive, entries in the other order, with an extra entry and a comment.
    python("import sys, zipfile\n"
           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
           "    z.writestr('logo.png', bytes(range(256)) * 4)\n"
           "    z.writestr('readme.txt', 'hello')\n"
           "    z.writestr('branding.json', '{\"plural\": \"Cs\", \"app\": \"Py App\", \"singular\": \"C\"}')\n"
           "    z.comment = b'made elsewhere'\n");
    branding::Bundle read;
    std::string error;
    ASSERT_TRUE(branding::readConfig(path, read, error)) << error;
    EXPECT_EQ(read.app, "Py App");
    EXPECT_EQ(read.singular, "C");
    EXPECT_EQ(read.plural, "Cs");
    EXPECT_EQ(read.logo.size(), 1024u);

    // Info-ZIP's zip -0 adds extra fields to its local headers.
    const std::string dir = folder.file("zipped");
    std::string output;
    // The zip command runs inside the folder so that the entries get bare names; with a folder in
    // front they would be refused as unsafe paths. The logo is random, so it is compared with the
    // file on disk.
    ASSERT_EQ(testsupport::runCommand("mkdir " + shellQuote(dir) + " && cd " + shellQuote(dir) +
                                          " && printf '%s' '{\"app\":\"Zip\",\"singular\":\"z\",\"plural\":\"zs\"}'"
                                          " > branding.json && head -c 777 /dev/urandom > logo.png && zip -q -0 " +
                                          shellQuote(folder.file("zipped.config")) + " branding.json logo.png",
                                      output),
              0);
    ASSERT_TRUE(branding::readConfig(folder.file("zipped.config"), read, error)) << error;
    EXPECT_EQ(read.app, "Zip");
    EXPECT_EQ(read.logo, readFileBytes(dir + "/logo.png"));
}

TEST_F(BundleFile, RefusesCompressionAndDataDescriptors) {
    python("import sys, zipfile\n"
           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    z.writestr('branding.json', '{\"app\":\"A\",\"singular\":\"B\",\"plural\":\"C\"}')\n"
           "    z.writestr('logo.png', b'x' * 100)\n");
    EXPECT_EQ(readError(readFileBytes(path)), kUnsupported);

    // Written to a stream that cannot seek, Python's stored entries carry data descriptors.
    python("import sys, zipfile\n"
           "class Stream:\n"
           "    def __init__(self, f): self.f = f\n"
           "    def write(self, b): return self.f.write(b)\n"
           "    def flush(self): self.f.flush()\n"
           "with open(sys.argv[1], 'wb') as f:\n"
           "    with zipfile.ZipFile(Stream(f), 'w', zipfile.ZIP_STORED) as z:\n"
           "        with z.open('branding.json', 'w') as e: e.write(b'{\"app\":\"A\",\"singular\":\"B\",\"plural\":\"C\"}')\n"
           "        with z.open('logo.png', 'w') as e: e.write(b'x' * 100)\n");
    const Bytes streamed = readFileBytes(path);
    ASSERT_GE(streamed.size(), 8u);
    // Byte 6 is the low byte of the flags, and bit 3 (value 8) announces a data descriptor.
    // Checking it first shows that the file really has the trait the refusal is about.
    EXPECT_EQ(streamed[6] & 8, 8);
    EXPECT_EQ(readError(streamed), kUnsupported);
}

TEST_F(BundleFile, EntryNames) {
    const Bytes json = bytesOf("{\"app\":\"A\",\"singular\":\"B\",\"plural\":\"C\"}");
    const Bytes logo = pattern(20);
    struct Case {
        const char* extra;
        const char* error;
    };
    // A slash, a backslash or the whole name .. is refused, while two dots inside a longer name
    // pass. The odd entry stands between the two that are needed, so its name is judged even
    // though the bundle has no use for it.
    for (const Case& c : {Case{"readme.txt", ""}, Case{"a..b", ""}, Case{"images/logo.png", "Branding config contains an unsafe file path."},
                          Case{"..", "Branding config contains an unsafe file path."},
                          Case{"a\\b", "Branding config contains an unsafe file path."},
                          Case{"Logo.png", ""}}) {
        EXPECT_EQ(readError(localEntries({{"branding.json", json}, {c.extra, bytesOf("x")}, {"logo.png", logo}})),
                  c.error)
            << c.extra;
    }
    // A later entry of the same name wins.
    branding::Bundle bundle;
    std::string error;
    ASSERT_TRUE(readBytes(localEntries({{"logo.png", logo}, {"branding.json", json}, {"logo.png", pattern(3)}}),
                          bundle, error));
    EXPECT_EQ(bundle.logo, pattern(3));
}

TEST_F(BundleFile, ArchiveChecksInOrder) {
    const Bytes json = bytesOf("{\"app\":\"A\",\"singular\":\"B\",\"plural\":\"C\"}");
    const Bytes good = localEntries({{"branding.json", json}, {"logo.png", pattern(20)}});
    EXPECT_EQ(readError(good), "");

    Bytes badCrc = localEntries({{"branding.json", json}, {"notes.txt", bytesOf("abc")}, {"logo.png", pattern(20)}});
    // With 39 bytes of JSON this is offset 121: the second entry starts at 82, and its data
    // follows 30 bytes of header and 9 of name. Checksums thus count even for entries the bundle
    // does not need.
    badCrc[30 + 13 + json.size() + 30 + 9] ^= 1;  // a data byte of the unknown entry
    EXPECT_EQ(readError(badCrc), "Branding config file checksum failed.");

    Bytes uneven = good;
    uneven[22] ^= 1;  // uncompressed size differs from the compressed one
    EXPECT_EQ(readError(uneven), kUnsupported);

    Bytes pastEnd = localEntries({{"branding.json", json}});
    // Both sizes become 240 in a file of 104 bytes. They are kept equal so that the check for
    // differing sizes is not the one that refuses.
    pastEnd[18] = 0xF0;  // sizes far beyond the file
    pastEnd[22] = 0xF0;
    EXPECT_EQ(readError(pastEnd), kUnsupported);

    Bytes truncated = good;
    // Takes off the 22-byte end record and puts a local header signature with four more bytes
    // there, far short of the 30 a header needs.
    truncated.resize(good.size() - 22);
    truncated.insert(truncated.end(), {0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0});
    EXPECT_EQ(readError(truncated), "Branding config archive is truncated.");

    Bytes notZip = good;
    // Without a signature at the start no entry is found, so the message is about missing names
    // and not about the format.
    notZip[0] = 'Q';
    EXPECT_EQ(readError(notZip), kMissingNames);
    EXPECT_EQ(readError(localEntries({{"branding.json", json}})), kMissingNames);
    EXPECT_EQ(readError(localEntries({{"logo.png", pattern(5)}})), kMissingNames);
}

TEST_F(BundleFile, FileSizeAndPresence) {
    // A bare ZIP end record is 22 bytes long, and one byte less is refused by size; 9437185 is one
    // more than 9 MiB. Twenty-two zero bytes pass the size check and fail only for want of
    // entries.
    EXPECT_EQ(readError(Bytes(21, 0)), "Branding config size is invalid.");
    EXPECT_EQ(readError(Bytes(9437185, 0)), "Branding config size is invalid.");
    EXPECT_EQ(readError(Bytes(22, 0)), kMissingNames);
    branding::Bundle bundle;
    std::string error;
    EXPECT_FALSE(branding::readConfig(folder.file("absent.config"), bundle, error));
    EXPECT_EQ(error, "Copy a .config file to the Tamberlino folder first.");
}

// One JSON text and what has to come out of it; when app is nullptr the other two are not looked
// at.
struct JsonCase {
    const char* json;
    const char* app;  // nullptr: refused
    const char* singular;
    const char* plural;
};

class BundleJson : public BundleFile, public testing::WithParamInterface<JsonCase> {};

TEST_P(BundleJson, FindsTopLevelStrings) {
    const JsonCase& c = GetParam();
    branding::Bundle bundle;
    std::string error;
    const bool ok = readBytes(localEntries({{"branding.json", bytesOf(c.json)}, {"logo.png", pattern(9)}}), bundle, error);
    // Returns before the comparisons below, since the expected strings are nullptr and comparing a
    // std::string with that is undefined.
    if (c.app == nullptr) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, kMissingNames);
        return;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(bundle.app, c.app);
    EXPECT_EQ(bundle.singular, c.singular);
    EXPECT_EQ(bundle.plural, c.plural);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BundleJson,
    testing::Values(
        JsonCase{"{\"app\":\"A\",\"singular\":\"B\",\"plural\":\"C\"}", "A", "B", "C"},
        JsonCase{"{\"plural\":\"C\", \"app\":\"A\" , \"singular\" : \"B\"}", "A", "B", "C"},
        JsonCase{" \r\n{\t\"app\":\n\"A\",\"singular\":\"B\",\"plural\":\"C\"}", "A", "B", "C"},
        // A value or a nested key that reads like a key is never taken for one.
        JsonCase{"{\"plural\":\"app\",\"singular\":\"B\",\"app\":\"A\"}", "A", "B", "app"},
        JsonCase{"{\"app\":\"plural\",\"singular\":\"singular\",\"plural\":\"app\"}", "plural", "singular", "app"},
        JsonCase{"{\"x\":{\"app\":\"no\",\"s\":[1,\"}\"]},\"n\":-1.5e3,\"t\":true,\"app\":\"A\",\"singular\":\"B\","
                 "\"plural\":\"C\"}",
                 "A", "B", "C"},
        JsonCase{"{\"app\":\"A\",\"app\":\"Z\",\"singular\":\"B\",\"plural\":\"C\"}", "A", "B", "C"},
        JsonCase{"{\"app\":\"\\u00e9\\u00C9\",\"singular\":\"\\ud83d\",\"plural\":\"\\\"\\/\\\\\"}",
                 "\xC3\xA9\xC3\x89", "\xED\xA0\xBD", "\"/\\"},
        JsonCase{"{\"app\":\"\\u0041\\u07ff\",\"singular\":\"B\",\"plural\":\"C\"}", "A\xDF\xBF", "B", "C"},
        JsonCase{"{\"app\":\"\\x\",\"singular\":\"B\",\"plural\":\"C\"}", nullptr, nullptr, nullptr},
        JsonCase{"{\"app\":\"\\u00g0\",\"singular\":\"B\",\"plural\":\"C\"}", nullptr, nullptr, nullptr},
        JsonCase{"{\"singular\":\"B\",\"plural\":\"C\",\"app\":\"A", nullptr, nullptr, nullptr},
        JsonCase{"{\"singular\":\"B\",\"plural\":\"C\",\"app\":\"\\u00", nullptr, nullptr, nullptr},
        JsonCase{"{\"app\":7,\"singular\":\"B\",\"plural\":\"C\"}", nullptr, nullptr, nullptr},
        JsonCase{"{\"singular\":\"B\",\"plural\":\"C\"}", nullptr, nullptr, nullptr},
        JsonCase{"[\"app\",\"A\"]", nullptr, nullptr, nullptr},
        JsonCase{"{\"app\":\"\",\"singular\":\"B\",\"plural\":\"C\"}", nullptr, nullptr, nullptr},
        // A control character reads back: the importers' name rule refuses it, naming the field.
        JsonCase{"{\"app\":\"A\\tB\",\"singular\":\"B\",\"plural\":\"C\"}", "A\tB", "B", "C"},
        JsonCase{"{\"app\":\"0123456789012345678901234567890123456789\",\"singular\":\"012345678901234567890123\","
                 "\"plural\":\"C\"}",
                 "0123456789012345678901234567890123456789", "012345678901234567890123", "C"},
        JsonCase{"{\"app\":\"A\",\"singular\":\"0123456789012345678901234\",\"plural\":\"C\"}", nullptr, nullptr,
                 nullptr}),
    [](const testing::TestParamInfo<JsonCase>& param) { return "Case" + std::to_string(param.index); });

// Each value is the name of another key, so a search that took the first matching word, without
// telling keys from values, would hand out the wrong text.
TEST_F(BundleFile, WrittenNamesThatLookLikeKeysReadBack) {
    std::string error;
    ASSERT_TRUE(branding::writeConfig(path, bundleOf("plural", "app", "singular", pattern(12)), error));
    branding::Bundle read;
    ASSERT_TRUE(branding::readConfig(path, read, error)) << error;
    EXPECT_EQ(read.app, "plural");
    EXPECT_EQ(read.singular, "app");
    EXPECT_EQ(read.plural, "singular");
}

// The seed is fixed, so a failing round comes back on the next run. Damage may hit a byte the
// reader does not depend on, so both outcomes are allowed.
TEST_F(BundleFile, SurvivesRandomDamage) {
    std::string error;
    ASSERT_TRUE(branding::writeConfig(path, bundleOf("Name", "One", "Many", pattern(64)), error));
    const Bytes original = readFileBytes(path);
    std::mt19937 random(20240611);
    for (int round = 0; round < 800; ++round) {
        Bytes damaged = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % damaged.size();
            switch (random() % 3) {
                case 0: damaged[at] = static_cast<std::uint8_t>(random()); break;
                case 1: damaged[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
                default:
                    // Cuts 1 to 20 bytes. From 24 bytes at least 4 remain, so the modulo by the
                    // size stays defined for the next edit.
                    if (damaged.size() > 23) damaged.resize(damaged.size() - 1 - random() % 20);
            }
        }
        branding::Bundle read;
        if (readBytes(damaged, read, error)) {
            EXPECT_TRUE(withinLimits(read));
            EXPECT_FALSE(read.logo.empty());
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(BundleFile, SurvivesRandomlyDamagedNamesWithValidChecksums) {
    // The checksums are made after the damage, so every damaged text reaches the name search.
    const std::string original =
        "{\"x\":{\"app\":[1,\"}\"]},\"app\":\"A\\u00e9\\\"\",\"singular\":\"B\",\"plural\":\"C\"}";
    // Characters with a meaning in JSON or its escapes, which upset the parsing more often than
    // random bytes would.
    const std::string tricky = "\"\\{}[]:,u0 ";
    std::mt19937 random(977);
    for (int round = 0; round < 600; ++round) {
        std::string json = original;
        const int edits = 1 + static_cast<int>(random() % 3);
        // Edits can empty the text, and the position is taken modulo its size, so the loop has to
        // stop there.
        for (int e = 0; e < edits && !json.empty(); ++e) {
            const std::size_t at = random() % json.size();
            switch (random() % 4) {
                case 0: json[at] = tricky[random() % tricky.size()]; break;
                case 1: json[at] = static_cast<char>(random()); break;
                case 2: json.erase(at, 1 + random() % 4); break;
                default: json.resize(at); break;
            }
        }
        branding::Bundle read;
        std::string error;
        if (readBytes(localEntries({{"branding.json", bytesOf(json)}, {"logo.png", pattern(9)}}), read, error)) {
            EXPECT_TRUE(withinLimits(read))
                << json;
        } else {
            // The archive around the text is sound in every round, so only the names can be at
            // fault and no other message is accepted.
            EXPECT_EQ(error, kMissingNames) << json;
        }
    }
}

}  // namespace
