// The branding portal's page in a real browser (Debian's chromium, driven by playwright-core).
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "branding/bundle.h"
#include "branding/portal_server.h"
#include "support/file_bytes.h"
#include "support/loopback_client.h"
#include "support/peer_driver.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

using testsupport::shellQuote;

// The server is started with this code and the driver gets it on its command line, so the two
// agree. It goes into the shell command unquoted, which works because it holds only digits and a
// hyphen. One expectation below repeats the text and has to change with it.
constexpr const char* kCode = "527-306";

// Reads the raw bytes, so a comparison with a string literal also covers line ends and a final
// newline.
std::string fileText(const std::string& path) {
    const auto bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets its own server, address and pair of folders. The server keeps its files in data,
// while work holds the pictures made for the test and whatever the driver writes. The server is
// declared last and so destroyed first, before the folders are.
class PortalBrowser : public testing::Test {
protected:
    testsupport::TempFolder data;
    testsupport::TempFolder work;
    std::string address = loopback::randomAddress();
    BrandingConfigServer server;

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without the
        // package gets this one message instead of a failed browser run.
        if (!std::filesystem::exists(std::string(PEER_DIR) + "/node_modules/playwright-core")) {
            GTEST_FAIL() << "playwright-core is missing: run scripts/setup test";
        }
        std::string error;
        // The three names carry quotes, an apostrophe, tags and an entity. A page that put them in
        // as markup would change them, for example by turning &amp; into a bare ampersand, and the
        // expectations on the reported names would fail.
        ASSERT_TRUE(server.start(address, data.path().string(), ASSET_SOURCE_DIR, kCode, error,
                                 "Say \"hi\" <b>&amp;</b>", "It's <i>", "\"Q\"s"))
            << error;
        // Puts the input pictures in the work folder. The GIF has three frames of 200 x 100 in
        // red, green and blue. The WebP has eight frames of 100 x 100, where frame i shows a
        // 20-pixel square from x = 10 * i; it is lossless so that its colours can be checked
        // closely. The archive for the import is stored without compression.
        python("import sys, io, zipfile\n"
               "from PIL import Image\n"
               "work = sys.argv[1]\n"
               "Image.new('RGBA', (40, 30), (20, 120, 220, 255)).save(work + '/logo.png')\n"
               "frames = [Image.new('RGB', (200, 100), c) for c in ((255, 0, 0), (0, 255, 0), (0, 0, 255))]\n"
               "frames[0].save(work + '/loading.gif', save_all=True, append_images=frames[1:], duration=100, loop=0)\n"
               "Image.new('RGB', (100, 100), (250, 200, 10)).save(work + '/still.gif')\n"
               "colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255),\n"
               "           (255, 255, 255), (128, 128, 128)]\n"
               "moving = []\n"
               "for i, c in enumerate(colours):\n"
               "    frame = Image.new('RGBA', (100, 100), (0, 0, 0, 0))\n"
               "    frame.paste(c + (255,), (10 * i, 40, 10 * i + 20, 60))\n"
               "    moving.append(frame)\n"
               "moving[0].save(work + '/loading.webp', save_all=True, append_images=moving[1:], duration=[80, 120] * 4,\n"
               "               loop=0, lossless=True)\n"
               "logo = io.BytesIO()\n"
               "Image.new('RGB', (16, 16), (9, 9, 9)).save(logo, 'PNG')\n"
               "with zipfile.ZipFile(work + '/import.config', 'w', zipfile.ZIP_STORED) as z:\n"
               "    z.writestr('branding.json', '{\"app\": \"Py App\", \"singular\": \"Py\", \"plural\": \"Pys\"}')\n"
               "    z.writestr('logo.png', logo.getvalue())\n");
    }

    // Runs a script with the work folder as sys.argv[1]. The extra text goes into the command as
    // it is, so callers quote it themselves; its first word becomes sys.argv[2]. Standard error is
    // joined to the output, so a Python warning would also show up in a comparison. A failed
    // script marks the test as failed but still returns what it printed.
    std::string python(const std::string& script, const std::string& extra = "") {
        std::string output;
        const int status = testsupport::runCommand(std::string(TEST_PYTHON) + " -c " + shellQuote(script) + " " +
                                                       shellQuote(work.path().string()) + " " + extra + " 2>&1",
                                                   output);
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    // Runs one scenario to its end before anything is checked, so files on disk are seen as the
    // whole scenario left them. Values stay in JSON form, which is why expected texts carry an
    // inner pair of quotes. A key that was not reported reads as an empty string through
    // operator[], and the comparison then fails.
    std::map<std::string, std::string> drive(const std::string& scenario) {
        const std::string url = "http://" + address + ":" + std::to_string(BrandingConfigServer::kPort) + "/";
        std::string output;
        // A browser that hangs is ended after 240 seconds, and timeout then gives a nonzero
        // status.
        const int status = testsupport::runCommand(
            "timeout 240 " + std::string(NODE_PROGRAM) + " " + shellQuote(std::string(PEER_DIR) + "/branding_portal.mjs") +
                " " + scenario + " " + shellQuote(url) + " " + kCode + " " + shellQuote(work.path().string()) + " 2>&1",
            output);
        EXPECT_EQ(status, 0) << output;
        return testsupport::parseDriverReport(output);
    }

    // A path in the folder the server was started with, for checking what it stored there.
    std::string dataFile(const std::string& name) const { return data.file(name); }

    // Runs body (Python, indented by four spaces) for each stored frame i, opened as im, after setup.
    std::string eachFrame(const std::string& setup, const std::string& body) {
        // The data folder is sys.argv[2] here because python() always puts the work folder first.
        // The body lands inside the loop, hence its four spaces. A missing frame makes Image.open
        // raise, so the status check in python() fails.
        return python("import sys\n"
                      "from PIL import Image\n" +
                          setup +
                          "for i in range(8):\n"
                          "    im = Image.open(sys.argv[2] + '/branding-loading%d.pending' % i)\n" +
                          body,
                      shellQuote(data.path().string()));
    }
};

// Checks the page's side first, from the report, and then the files the server was left with.
TEST_F(PortalBrowser, PairsAndSavesNamesLogoAndLoadingFrames) {
    auto report = drive("save");
    // The quotes are escaped once for JSON and once more for C++. The entity is still spelled out,
    // so the name was shown as text.
    EXPECT_EQ(report["initialNames"], "[\"Say \\\"hi\\\" <b>&amp;</b>\",\"It's <i>\",\"\\\"Q\\\"s\"]");
    EXPECT_EQ(report["wrongCode"], "\"Incorrect code.\"");
    EXPECT_EQ(report["codeField"], "\"527-306\"");
    // The banner names the app as it is configured (here the names given to the portal).
    EXPECT_EQ(report["banner"], "\"Connected to Say \\\"hi\\\" <b>&amp;</b>\"");
    EXPECT_EQ(report["namesRefused"],
              "\"App name may use only letters, numbers, spaces, hyphens, underscores and periods.\"");
    EXPECT_EQ(report["pngAnimationSent"], "[]");
    EXPECT_EQ(report["saveStatus"], "\"Branding saved.\"");
    // While it saves the page says what it is doing, never "Ready.".
    const std::string during = report["statusWhileSaving"];
    // The three escaped bytes are the UTF-8 form of the ellipsis. Each text is searched for with
    // its JSON quotes, so it has to be a whole status and not part of a longer one. Of the eight
    // sending steps only the first and the last are looked for, and their order is not checked.
    for (const char* step : {"\"Reading the loading animation\xE2\x80\xA6\"", "\"Sending the loading animation (1 of 8)\xE2\x80\xA6\"",
                             "\"Sending the loading animation (8 of 8)\xE2\x80\xA6\"", "\"Sending the title logo\xE2\x80\xA6\"",
                             "\"Saving the names\xE2\x80\xA6\""}) {
        EXPECT_NE(during.find(step), std::string::npos) << step << " in " << during;
    }
    EXPECT_EQ(during.find("Ready."), std::string::npos) << during;
    // One request in the list means that no picture was sent along with it.
    EXPECT_EQ(report["namesOnlySent"], "[\"POST /api/config\"]");
    EXPECT_EQ(report["namesOnlyStatus"], "\"Branding saved.\"");

    // One name a line: app, singular, plural.
    EXPECT_EQ(fileText(dataFile("branding.ini")), "My App\nClip\nClips\n");
    // Byte equality shows that the logo is kept as it was chosen, without being encoded again.
    EXPECT_EQ(testsupport::readFileBytes(dataFile("branding-logo.pending")),
              testsupport::readFileBytes(work.file("logo.png")));
    EXPECT_TRUE(server.takeConfigUpdate());
    // Eight 64 x 64 PNG frames; the 2:1 picture fills the middle 64 x 32, with clear bands above and below.
    const std::string frames = eachFrame("",
                                         "    rgba = im.convert('RGBA')\n"
                                         "    print(im.format, im.size[0], im.size[1], rgba.getpixel((32, 2))[3],\n"
                                         "          rgba.getpixel((32, 32))[3], rgba.getpixel((32, 61))[3])\n");
    // The 200 x 100 picture shrinks by 0.32 to 64 x 32 and covers rows 16 to 47. Rows 2 and 61
    // therefore lie in the clear bands with alpha 0, and row 32 lies in the picture with alpha
    // 255.
    std::string expected;
    for (int i = 0; i < 8; ++i) expected += "PNG 64 64 0 255 0\n";
    EXPECT_EQ(frames, expected);
    // Eight moments spread over one loop of three 100 ms frames: at 0, 37.5, 75, ... 262.5 ms.
    EXPECT_EQ(eachFrame("names = {(255, 0, 0): 'red', (0, 255, 0): 'green', (0, 0, 255): 'blue'}\n",
                        "    print(names.get(im.convert('RGB').getpixel((32, 32)), '?'), end=' ')\n"),
              "red red red green green green blue blue ");
}

TEST_F(PortalBrowser, AStillPictureGivesEightEqualFramesAndABrowserWithoutTheDecoderSaysSo) {
    auto report = drive("still");
    // A browser that cannot decode pictures for the page at all.
    EXPECT_EQ(report["withoutDecoder"],
              "\"This browser cannot read the frames of an animation. Open this page in another browser to change "
              "the loading animation.\"");
    EXPECT_EQ(report["withoutDecoderSent"], "[]");
    EXPECT_EQ(report["stillStatus"], "\"Branding saved.\"");
    // Eight empty files would be equal too, so the first one has to hold something before it
    // serves as the reference.
    const auto first = testsupport::readFileBytes(dataFile("branding-loading0.pending"));
    ASSERT_FALSE(first.empty());
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(testsupport::readFileBytes(dataFile("branding-loading" + std::to_string(i) + ".pending")), first) << i;
    }
}

// An animated WebP of a square moving over a clear background, with frames of 80 and 120 ms: the
// eight moments, 100 ms apart, are the eight frames, each with the clear background around its square.
TEST_F(PortalBrowser, AnAnimatedWebpGivesItsEightFrames) {
    auto report = drive("webp");
    // The loop lasts 4 * (80 + 120) = 800 ms, and its frames begin at 0, 80, 200, 280 ms and so
    // on. The moment at 100 ms falls in frame 1, the one at 200 ms starts frame 2, and 300 ms
    // falls in frame 3.
    EXPECT_EQ(report["webpStatus"], "\"Branding saved.\"");
    // Positions are scaled by 0.64, from 100 pixels to 64. The first sample is the centre of the
    // square, at 51 for i = 7. The second lies 5 source pixels left of it, where the previous
    // frame's square was, so an alpha of 0 shows that nothing of that frame was left behind. Frame
    // 0 has no previous square and prints 0.
    EXPECT_EQ(eachFrame("colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255),\n"
                        "           (255, 0, 255), (255, 255, 255), (128, 128, 128)]\n",
                        "    rgba = im.convert('RGBA')\n"
                        "    square = rgba.getpixel((round(0.64 * (10 * i + 10)), 32))\n"
                        "    before = rgba.getpixel((round(0.64 * (10 * i - 5)), 32))[3] if i else 0\n"
                        "    print(i, max(abs(a - b) for a, b in zip(square, colours[i] + (255,))) <= 3, before)\n"),
              "0 True 0\n1 True 0\n2 True 0\n3 True 0\n4 True 0\n5 True 0\n6 True 0\n7 True 0\n");
}

TEST_F(PortalBrowser, ExportsImportsAndLosesTheSessionToASecondBrowser) {
    auto report = drive("bundle");
    EXPECT_EQ(report["downloadName"], "\"branding.config\"");
    // The export was taken before the import, so this file holds the old names although
    // branding.ini already has the new ones.
    const std::string downloaded = work.file("downloaded.config");
    branding::Bundle bundle;
    std::string error;
    ASSERT_TRUE(branding::readConfig(downloaded, bundle, error)) << error;
    // Nothing was saved yet: the names given to the portal and the built-in logo.
    EXPECT_EQ(bundle.app, "Say \"hi\" <b>&amp;</b>");
    EXPECT_EQ(std::string(bundle.logo.begin(), bundle.logo.end()),
              fileText(std::string(ASSET_SOURCE_DIR) + "/art/tamberlinodefault.png"));
    std::string output;
    // The archive is also opened by unzip and by Python's zipfile, so its format does not rest on
    // the program's own reader alone.
    EXPECT_EQ(testsupport::runCommand("unzip -tq " + shellQuote(downloaded), output), 0) << output;
    // The expected size is added up from a fixed part and the three escaped names, so it follows
    // the names if they change.
    const std::size_t jsonBytes = 30 + branding::jsonEscape(bundle.app).size() +
                                  branding::jsonEscape(bundle.singular).size() + branding::jsonEscape(bundle.plural).size();
    EXPECT_EQ(python("import sys, zipfile, zlib\n"
                     "z = zipfile.ZipFile(sys.argv[1] + '/downloaded.config')\n"
                     "for i in z.infolist():\n"
                     "    data = z.read(i)\n"
                     "    assert i.compress_type == zipfile.ZIP_STORED and zlib.crc32(data) == i.CRC\n"
                     "    print(i.filename, len(data))\n"),
              "branding.json " + std::to_string(jsonBytes) + "\nlogo.png " +
                  std::to_string(bundle.logo.size()) + "\n");

    EXPECT_EQ(report["importStatus"], "\"Branding imported. Restart the app for changes to apply.\"");
    EXPECT_EQ(report["importedNames"], "[\"Py App\",\"Py\",\"Pys\"]");
    // The names come from the branding.json in the archive made by SetUp, and they replace all
    // three lines.
    EXPECT_EQ(fileText(dataFile("branding.ini")), "Py App\nPy\nPys\n");
    EXPECT_TRUE(server.takeConfigUpdate());

    // The page polls every 2 s, and the first poll after the takeover already shows the notice: it
    // says what happened (the code did not change), offers the code field again, and the same code
    // takes the session back.
    EXPECT_EQ(report["refusedPollsAtNotice"], "1");
    EXPECT_EQ(report["notice"],
              "\"Another device connected to Say \\\"hi\\\" <b>&amp;</b> with the code, so this page was disconnected.\"");
    EXPECT_EQ(report["pairShownAgain"], "true");
    EXPECT_EQ(report["pairStatusAgain"], "\"Enter the code shown in Say \\\"hi\\\" <b>&amp;</b> to connect again.\"");
    EXPECT_EQ(report["bannerRetaken"], "\"Connected to Say \\\"hi\\\" <b>&amp;</b>\"");
    // The delay is only printed, since it depends on the machine; the count of refused polls above
    // is what is checked.
    std::cout << "disconnected notice " << report["noticeAfterMs"] << " ms after the second pairing\n";
}

}  // namespace
