/*
 * Sends raw HTTP to a running portal and compares the status line, the body and the files left in
 * the data folder; form decoding is tested by direct calls. Past the open routes, a test pairs
 * first and presents the token with each request it wants accepted. A saved form or an imported
 * bundle raises the server's update flag, while uploads, exports and refusals leave it down.
 * takeConfigUpdate() lowers the flag as it reads it, so where a test calls it decides which
 * requests the next check covers.
 */
#include "branding/portal_routes.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "branding/bundle.h"
#include "portal_fixture.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/run_command.h"

namespace {

using namespace portaltest;
using branding::portal::decode;
using branding::portal::fields;
using loopback::bodyOf;
using loopback::statusOf;

// The eight bytes that begin a PNG file, with no picture after them. The upload routes look at how
// the data starts and do not decode it, so this alone passes as an image.
const std::string kPng("\x89PNG\r\n\x1A\n", 8);

// Fills up to exactly size bytes, which lets a test hit a limit to the byte. A size smaller than
// the start text would cut it short.
std::string padded(const std::string& start, std::size_t size) {
    std::string out = start;
    out.resize(size, 'x');
    return out;
}

// Builds a bundle with the program's own writer and returns its bytes. The writer accepts names
// and logos that the import route refuses, which is how the refused bodies below are made. Each
// call overwrites the same made.config, but the returned text is a copy of its own.
std::string bundleBytes(const testsupport::TempFolder& folder, const std::string& app, const std::string& singular,
                        const std::string& plural, const std::string& logo) {
    branding::Bundle bundle{app, singular, plural, std::vector<std::uint8_t>(logo.begin(), logo.end())};
    std::string error;
    const std::string path = folder.file("made.config");
    EXPECT_TRUE(branding::writeConfig(path, bundle, error)) << error;
    return fileText(path);
}

TEST(PortalForms, Decode) {
    EXPECT_EQ(decode("My%20App+x"), "My App x");
    EXPECT_EQ(decode("%41%4a%4A"), "AJJ");
    EXPECT_EQ(decode("%C3%A9"), "\xC3\xA9");
    // An escape with fewer than two characters after the percent sign is left as it was typed.
    EXPECT_EQ(decode("%2"), "%2");
    EXPECT_EQ(decode("a%"), "a%");
    // Two characters after the percent sign are taken even if they are not hex digits, and are
    // read the way strtol reads them. "zz" has no digit and gives 0, "4z" stops after the 4, a
    // leading space is skipped, and "-1" becomes the byte 0xFF.
    EXPECT_EQ(decode("%zz"), std::string(1, '\0'));
    EXPECT_EQ(decode("%4z"), "\x04");
    EXPECT_EQ(decode("% 9"), "\x09");
    EXPECT_EQ(decode("%-1"), "\xFF");
}

TEST(PortalForms, Fields) {
    // A repeated name keeps its last value, and a pair is split at its first equals sign, so x
    // holds "1=2". A part with no equals sign is dropped, while an empty name or an empty value is
    // kept.
    const auto form = fields("app=A&app=B&plain&x=1=2&=e&y=");
    EXPECT_EQ(form.at("app"), "B");
    EXPECT_EQ(form.at("x"), "1=2");
    EXPECT_EQ(form.at(""), "e");
    EXPECT_EQ(form.at("y"), "");
    EXPECT_EQ(form.count("plain"), 0u);
    // The empty part after the last ampersand adds no field.
    EXPECT_EQ(fields("a=1&").size(), 1u);
}

using PortalRoutes = Portal;

TEST_F(PortalRoutes, OpenRoutes) {
    // The page and the font need no token: a browser has to load both before anyone can type the
    // code.
    const std::string page = send(request("GET", "/"));
    EXPECT_EQ(statusOf(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(page.find("value=\"Tamberlinos\""), std::string::npos);

    const std::string font = send(request("GET", "/assets/font"));
    EXPECT_NE(font.find("Content-Type: font/otf\r\n"), std::string::npos);
    EXPECT_EQ(bodyOf(font), fileText(assets + "/fonts/interface.otf"));

    assets = data.path().string();  // a resource folder without the font
    // The server learns the asset folder in start(), so changing the member has no effect until
    // the portal is started again.
    ASSERT_TRUE(startPortal("A", "B", "C"));
    const std::string missing = send(request("GET", "/assets/font"));
    EXPECT_EQ(statusOf(missing), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(bodyOf(missing), "Font unavailable.");
}

TEST_F(PortalRoutes, TokenRoutesNeedTheSession) {
    // The list includes an unknown path and methods that no route serves. Without a session they
    // too get 403 and not 404, because the token is checked before the route is looked up.
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET", "/api/status"}, {"GET", "/api/config"},    {"GET", "/api/bundle"},  {"PUT", "/api/logo"},
        {"PUT", "/api/loading/0"}, {"POST", "/api/bundle"}, {"POST", "/api/config"}, {"GET", "/nowhere"},
        {"HEAD", "/"},          {"OPTIONS", "/api/status"}};
    for (const auto& [method, path] : routes) {
        // A token that is present but was not issued by this server.
        const std::string reply = send(request(method, path, bearer(std::string(64, 'a'))));
        EXPECT_EQ(statusOf(reply), "HTTP/1.1 403 Forbidden") << method << " " << path;
        EXPECT_EQ(bodyOf(reply), "Connect using the code shown in Tamberlino Studio first.");
    }
    const std::string token = pair();
    // With a valid token the same unknown routes get 404. Frame numbers end at 7 and are written
    // as one digit, so both 8 and 07 are unknown. The path is compared whole, so a query string or
    // capital letters make it a different one.
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/nowhere"}, {"HEAD", "/"}, {"OPTIONS", "/api/status"}, {"PUT", "/api/loading/8"},
             {"PUT", "/api/loading/07"}, {"GET", "/api/status?x=1"}, {"GET", "/API/STATUS"}}) {
        const std::string reply = authorisedSend(token, method, path);
        EXPECT_EQ(statusOf(reply), "HTTP/1.1 404 Not Found") << method << " " << path;
        EXPECT_EQ(bodyOf(reply), "Not found.");
    }
    // The token is right, but the word before it must be spelled "Bearer" with a capital letter.
    EXPECT_EQ(statusOf(send(request("GET", "/api/status", "Authorization: bearer " + token + "\r\n"))),
              "HTTP/1.1 403 Forbidden");
}

TEST_F(PortalRoutes, ConfigShowsTheNamesInEffect) {
    // The portal is started again with names that need care in JSON, and pairing follows so that
    // the token belongs to this start. Quotes must come back escaped, while bytes outside ASCII
    // pass through as they are.
    ASSERT_TRUE(startPortal("Say \"hi\"", "\xC3\xA9t\xC3\xA9", "Many"));
    const std::string token = pair();
    EXPECT_EQ(bodyOf(authorisedSend(token, "GET", "/api/config")),
              "{\"app\":\"Say \\\"hi\\\"\",\"singular\":\"\xC3\xA9t\xC3\xA9\",\"plural\":\"Many\"}");
    // The file is read again for each request and replaces the names line by line. Its first line
    // gives the app name; the second is empty and the third is missing, so those two keep the
    // values given to start().
    testsupport::writeFileBytes(dataFile("branding.ini"), {'F', 'i', 'l', 'e', '\n', '\n'});
    EXPECT_EQ(bodyOf(authorisedSend(token, "GET", "/api/config")),
              "{\"app\":\"File\",\"singular\":\"\xC3\xA9t\xC3\xA9\",\"plural\":\"Many\"}");
}

TEST_F(PortalRoutes, SavingNames) {
    const std::string token = pair();
    // Each refusal names the field, as the page labels it.
    const std::string appLength = "App name must be 1 to 40 bytes long (a letter outside A-Z counts 2 or more).";
    const std::string singularLength =
        "Singular name must be 1 to 24 bytes long (a letter outside A-Z counts 2 or more).";
    const std::string pluralLength = "Plural name must be 1 to 24 bytes long (a letter outside A-Z counts 2 or more).";
    const std::string appCharacters = "App name may use only letters, numbers, spaces, hyphens, underscores and periods.";
    const std::string singularCharacters =
        "Singular name may use only letters, numbers, spaces, hyphens, underscores and periods.";
    struct Case {
        std::string body;
        std::string reply;
        std::string ini;
    };
    // Lengths are counted in bytes after decoding: 40 passes for the app name and 41 does not, and
    // 24 is the longest singular name. A field that is missing is refused with the same words as
    // an empty one. A line break in a name must be refused because branding.ini holds one name per
    // line, so "A%0AB" would push the other names down.
    const std::vector<Case> cases = {
        {"app=My%20App&singular=Clip&plural=Clips", "Saved.", "My App\nClip\nClips\n"},
        {"app=My+App&singular=Clip&plural=Clips", "Saved.", "My App\nClip\nClips\n"},
        {"app=A&app=B&junk&singular=s&plural=p", "Saved.", "B\ns\np\n"},
        {"app=Caf%C3%A9&singular=s&plural=p", "Saved.", "Caf\xC3\xA9\ns\np\n"},
        {"app=" + std::string(40, 'a') + "&singular=" + std::string(24, 's') + "&plural=p", "Saved.",
         std::string(40, 'a') + "\n" + std::string(24, 's') + "\np\n"},
        {"app=" + std::string(41, 'a') + "&singular=s&plural=p", appLength, ""},
        {"app=A&singular=&plural=p", singularLength, ""},
        {"app=A&singular=s", pluralLength, ""},
        {"app=A%09B&singular=s&plural=p", appCharacters, ""},
        {"app=A%7F&singular=s&plural=p", appCharacters, ""},
        {"app=A%0AB&singular=s&plural=p", appCharacters, ""},
        {"app=A/B&singular=s&plural=p", appCharacters, ""},
        {"app=A&singular=s!&plural=p", singularCharacters, ""},
    };
    for (const Case& c : cases) {
        // Without this, the file of the case before would still be there. fileText() returns an
        // empty string for a missing file, so an empty ini in a case means that the refusal wrote
        // nothing.
        std::filesystem::remove(dataFile("branding.ini"));
        const std::string reply = authorisedSend(token, "POST", "/api/config", c.body,
                                                 "Content-Type: application/x-www-form-urlencoded\r\n");
        EXPECT_EQ(bodyOf(reply), c.reply) << c.body;
        EXPECT_EQ(statusOf(reply), c.ini.empty() ? "HTTP/1.1 400 Bad Request" : "HTTP/1.1 200 OK");
        EXPECT_EQ(fileText(dataFile("branding.ini")), c.ini) << c.body;
    }
    // The last case above was refused and left no names file, so one more good save puts it there
    // for the listing below.
    EXPECT_EQ(bodyOf(authorisedSend(token, "POST", "/api/config", "app=A&singular=B&plural=C")), "Saved.");
    // Only the names file and the log: nothing temporary is left behind.
    EXPECT_EQ(data.entries(), (std::vector<std::string>{"branding-server.log", "branding.ini"}));
}

TEST_F(PortalRoutes, ContentLengthIsReadOnlyAsSpelled) {
    const std::string token = pair();
    const std::string body = "app=A&singular=B&plural=C";
    // The length header is in lower case and is not read, so the body counts as empty. The form
    // then has no fields, and app is the first one to be refused.
    const std::string reply = send("POST /api/config HTTP/1.1\r\n" + bearer(token) +
                                   "content-length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(bodyOf(reply), "App name must be 1 to 40 bytes long (a letter outside A-Z counts 2 or more).");
    EXPECT_FALSE(server.takeConfigUpdate());
}

TEST_F(PortalRoutes, ASignedOrRepeatedDifferentLengthIsRefused) {
    const std::string token = pair();
    const std::string logo = padded(kPng, 48044);
    // A signed number is refused, and so are two lengths that differ. In the third case the second
    // length is in lower case: that spelling is not used as the length, but it still counts as a
    // contradiction.
    for (const std::string lengths : {"Content-Length: +48044\r\n", "Content-Length: 12\r\nContent-Length: 48044\r\n",
                                      "Content-Length: 48044\r\ncontent-length: 12\r\n"}) {
        const std::string reply =
            send("PUT /api/logo HTTP/1.1\r\nHost: " + hostHeader() + "\r\n" + bearer(token) + lengths + "\r\n" + logo);
        EXPECT_EQ(statusOf(reply), "HTTP/1.1 400 Bad Request") << lengths;
        EXPECT_EQ(bodyOf(reply), "Invalid request.") << lengths;
    }
    EXPECT_FALSE(std::filesystem::exists(dataFile("branding-logo.pending")));
    // The same length given twice is no contradiction, so this request is accepted and its body is
    // stored whole.
    EXPECT_EQ(bodyOf(send("PUT /api/logo HTTP/1.1\r\nHost: " + hostHeader() + "\r\n" + bearer(token) +
                          "Content-Length: 48044\r\nContent-Length: 48044\r\n\r\n" + logo)),
              "Logo received.");
    EXPECT_EQ(fileText(dataFile("branding-logo.pending")), logo);
}

TEST_F(PortalRoutes, RequestLimits) {
    const std::string token = pair();
    // A head that never ends within 16 KiB.
    EXPECT_EQ(bodyOf(send("GET / HTTP/1.1\r\nX-Fill: " + std::string(20000, 'a') + "\r\n\r\n")), "Invalid request.");
    // The blank line arrives, but only after the buffer has passed 16 KiB.
    const int fd = loopback::connectTo(address, BrandingConfigServer::kPort);
    ASSERT_GE(fd, 0);
    // The first part is 16024 bytes, still under the limit of 16384. The pause gives the server
    // time to read it before 1004 more arrive with the blank line, so the end of the head is found
    // only in a buffer that is already too long.
    ASSERT_TRUE(loopback::sendAll(fd, "GET / HTTP/1.1\r\nX-Fill: " + std::string(16000, 'a')));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(loopback::sendAll(fd, std::string(1000, 'b') + "\r\n\r\n"));
    EXPECT_EQ(bodyOf(loopback::readAll(fd)), "Invalid request.");
    ::close(fd);

    // The largest body is 8404992 bytes, which is 8 MiB plus 16 KiB, and this length is one more.
    // No body follows, so the refusal has to come from the header alone.
    EXPECT_EQ(bodyOf(send("POST /api/bundle HTTP/1.1\r\n" + bearer(token) + "Content-Length: 8404993\r\n\r\n")),
              "Invalid request.");
    // This length does not fit in 32 bits; it must be refused as too large and not wrap round to a
    // smaller number.
    EXPECT_EQ(bodyOf(send("POST /api/bundle HTTP/1.1\r\n" + bearer(token) + "Content-Length: 99999999999\r\n\r\n")),
              "Invalid request.");
    // The largest body is read whole (and then refused as a bundle, not as a request).
    EXPECT_EQ(bodyOf(authorisedSend(token, "POST", "/api/bundle", std::string(8404992, 'z'))),
              "Branding config is missing valid names or a logo.");

    // A body that ends early.
    const int cut = loopback::connectTo(address, BrandingConfigServer::kPort);
    ASSERT_GE(cut, 0);
    // Of the 100 bytes promised, only the 8 of the signature are sent. Shutting down the writing
    // side then tells the server that no more will come, while the reply can still be read.
    ASSERT_TRUE(loopback::sendAll(cut, "PUT /api/logo HTTP/1.1\r\n" + bearer(token) + "Content-Length: 100\r\n\r\n" + kPng));
    ::shutdown(cut, SHUT_WR);
    EXPECT_EQ(bodyOf(loopback::readAll(cut)), "Invalid request.");
    ::close(cut);
    // Neither the oversized nor the cut-off request stored any part of a logo.
    EXPECT_FALSE(std::filesystem::exists(dataFile("branding-logo.pending")));
}

TEST_F(PortalRoutes, LogoUploads) {
    const std::string token = pair();
    struct Case {
        std::string body;
        std::string status;
        std::string reply;
    };
    const std::string jpeg = "\xFF\xD8\xFF\xE0 jpeg data";
    // A logo needs at least 8 bytes and may have up to 8388608, which is exactly 8 MiB; one of 7
    // bytes gets the same words as one that is too large. A JPEG is known by its first three
    // bytes, so the body with a zero in third place is refused. Its length is passed explicitly
    // because the zero would otherwise end the string after two bytes.
    for (const Case& c : {Case{kPng, "200 OK", "Logo received."}, Case{jpeg, "200 OK", "Logo received."},
                          Case{kPng.substr(0, 7), "400 Bad Request", "Logo must be 8 MB or smaller."},
                          Case{"GIF89a......", "415 Unsupported Media Type", "Choose a valid PNG or JPEG logo."},
                          Case{std::string("\xFF\xD8\x00\xE0 jpeg?", 11), "415 Unsupported Media Type",
                               "Choose a valid PNG or JPEG logo."},
                          Case{padded(kPng, 8388608), "200 OK", "Logo received."}}) {
        std::filesystem::remove(dataFile("branding-logo.pending"));
        // The header claims a GIF in each case and makes no difference: the bytes alone decide.
        const std::string reply = authorisedSend(token, "PUT", "/api/logo", c.body, "Content-Type: image/gif\r\n");
        EXPECT_EQ(statusOf(reply), "HTTP/1.1 " + c.status);
        EXPECT_EQ(bodyOf(reply), c.reply);
        // A refused upload must leave no pending file, for which fileText() gives an empty string.
        EXPECT_EQ(fileText(dataFile("branding-logo.pending")), c.status == "200 OK" ? c.body : "");
    }
    // Uploads only put files in place. The flag waits for the form to be saved, so that the App
    // picks up names and pictures together.
    EXPECT_FALSE(server.takeConfigUpdate());
}

TEST_F(PortalRoutes, LoadingFrameUploads) {
    const std::string token = pair();
    struct Case {
        std::string path;
        std::string body;
        std::string status;
        std::string reply;
    };
    // The limit is 131072 bytes and one more is refused. Seven bytes are too few for a signature,
    // yet the reply is the one for a large frame. The JPEG start that passes as a logo is refused
    // here, since frames must be PNG.
    for (const Case& c : {Case{"/api/loading/7", kPng, "200 OK", "Frame received."},
                          Case{"/api/loading/0", padded(kPng, 131072), "200 OK", "Frame received."},
                          Case{"/api/loading/1", padded(kPng, 131073), "400 Bad Request", "Loading frame is too large."},
                          Case{"/api/loading/2", kPng.substr(0, 7), "400 Bad Request", "Loading frame is too large."},
                          Case{"/api/loading/3", "\xFF\xD8\xFF jpeg!", "415 Unsupported Media Type",
                               "Loading frames must be PNG images."}}) {
        const std::string reply = authorisedSend(token, "PUT", c.path, c.body);
        EXPECT_EQ(statusOf(reply), "HTTP/1.1 " + c.status) << c.path;
        EXPECT_EQ(bodyOf(reply), c.reply);
        // 13 is the length of "/api/loading/", so what remains is the frame number:
        // "/api/loading/7" is stored as branding-loading7.pending.
        const std::string file = dataFile("branding-loading" + c.path.substr(13) + ".pending");
        EXPECT_EQ(fileText(file), c.status == "200 OK" ? c.body : "") << file;
    }
    EXPECT_FALSE(server.takeConfigUpdate());
}

TEST_F(PortalRoutes, ImportingABundle) {
    const std::string token = pair();
    testsupport::TempFolder scratch;
    const std::string logo = padded(kPng, 300);
    const std::string good = bundleBytes(scratch, "Imported App", "Clip", "Clips", logo);
    const std::string reply = authorisedSend(token, "POST", "/api/bundle", good);
    EXPECT_EQ(statusOf(reply), "HTTP/1.1 200 OK");
    EXPECT_EQ(bodyOf(reply), "Imported.");
    EXPECT_EQ(fileText(dataFile("branding.ini")), "Imported App\nClip\nClips\n");
    EXPECT_EQ(fileText(dataFile("branding-logo.pending")), logo);
    // An import raises the flag just as a saved form does. Taking it here lowers it again, so the
    // check at the end of the test speaks for the refused bundles alone.
    EXPECT_TRUE(server.takeConfigUpdate());
    EXPECT_FALSE(std::filesystem::exists(dataFile("branding-import.pending.config")));
    EXPECT_EQ(bodyOf(authorisedSend(token, "GET", "/api/config")),
              "{\"app\":\"Imported App\",\"singular\":\"Clip\",\"plural\":\"Clips\"}");

    struct Case {
        std::string body;
        std::string status;
        std::string reply;
    };
    // The first body has 21 bytes, one less than the end record that any zip file needs. The next
    // three are well-formed bundles with a GIF logo or a bad name, and the error says which part
    // is at fault. The last is a zip entry header whose checksum field, at byte 14, holds 1 while
    // its sizes are zero; the checksum of no data is 0, so the two disagree.
    for (const Case& c :
         {Case{good.substr(0, 21), "400 Bad Request", "Branding file size is invalid."},
          Case{bundleBytes(scratch, "A", "B", "C", "GIF89a......"), "415 Unsupported Media Type",
               "Branding config must contain a PNG or JPEG logo."},
          Case{bundleBytes(scratch, "A!", "B", "C", logo), "400 Bad Request",
               "The branding file's app name may use only letters, numbers, spaces, hyphens, underscores and "
               "periods."},
          // A control byte in a name is the names' fault, not the file's.
          Case{bundleBytes(scratch, "A", "B\nC", "C", logo), "400 Bad Request",
               "The branding file's singular name may use only letters, numbers, spaces, hyphens, underscores and "
               "periods."},
          Case{"PK\x03\x04" + std::string(10, '\0') + "\x01" + std::string(29, '\0'), "400 Bad Request",
               "Branding config file checksum failed."}}) {
        const std::string refused = authorisedSend(token, "POST", "/api/bundle", c.body);
        EXPECT_EQ(statusOf(refused), "HTTP/1.1 " + c.status);
        EXPECT_EQ(bodyOf(refused), c.reply);
        // Each refusal must leave the names from the good import as they were, and the temporary
        // copy of the bundle must be gone.
        EXPECT_EQ(fileText(dataFile("branding.ini")), "Imported App\nClip\nClips\n");
        EXPECT_FALSE(std::filesystem::exists(dataFile("branding-import.pending.config")));
    }
    EXPECT_FALSE(server.takeConfigUpdate());
}

TEST_F(PortalRoutes, ExportingTheBundle) {
    const std::string token = pair();
    // Without a custom logo the built-in one goes out.
    const std::string reply = authorisedSend(token, "GET", "/api/bundle");
    ASSERT_EQ(statusOf(reply), "HTTP/1.1 200 OK");
    EXPECT_NE(reply.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
    const std::string path = dataFile("exported.config");
    const std::string bytes = bodyOf(reply);
    // readConfig() and unzip both work on a file, so the reply body is written out first.
    testsupport::writeFileBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    branding::Bundle bundle;
    std::string error;
    ASSERT_TRUE(branding::readConfig(path, bundle, error)) << error;
    EXPECT_EQ(bundle.app, "Tamberlino Studio");
    EXPECT_EQ(bundle.plural, "Tamberlinos");
    const std::string builtIn = fileText(assets + "/art/tamberlinodefault.png");
    EXPECT_EQ(std::string(bundle.logo.begin(), bundle.logo.end()), builtIn);
    std::string output;
    // A second reader besides the program's own: the bundle has to be a zip file that other tools
    // accept as well.
    EXPECT_EQ(testsupport::runCommand("unzip -tq " + testsupport::shellQuote(path), output), 0) << output;
    EXPECT_FALSE(std::filesystem::exists(dataFile("branding-export.pending.config")));
    EXPECT_FALSE(server.takeConfigUpdate());
    // The log records the size of the bundle, which must be the number of bytes that reached the
    // client.
    EXPECT_NE(fileText(dataFile("branding-server.log")).find(" branding config exported: " + std::to_string(bytes.size()) +
                                                             " bytes\n"),
              std::string::npos);

    // A custom logo and the saved names; a logo that is neither PNG nor JPEG is refused.
    testsupport::writeFileBytes(dataFile("branding.ini"), {'N', '\n', 'o', '\n', 'p', '\n'});
    // Five bytes are enough here, because the export looks only at how the logo starts and does
    // not decode it.
    testsupport::writeFileBytes(dataFile("branding-logo.png"), {0xFF, 0xD8, 0xFF, 1, 2});
    ASSERT_EQ(statusOf(authorisedSend(token, "GET", "/api/bundle")), "HTTP/1.1 200 OK");
    // The file keeps its .png name, but its content is a GIF: the bytes decide, not the name.
    testsupport::writeFileBytes(dataFile("branding-logo.png"), {'G', 'I', 'F', '8', '9', 'a'});
    const std::string gif = authorisedSend(token, "GET", "/api/bundle");
    EXPECT_EQ(statusOf(gif), "HTTP/1.1 415 Unsupported Media Type");
    EXPECT_EQ(bodyOf(gif), "The current logo is not a supported PNG or JPEG.");

    // Now no logo is left at all: the custom one is removed and the new asset folder does not
    // exist. The portal is started again to take up that folder, and the test pairs anew before it
    // exports.
    assets = data.file("no-assets");
    std::filesystem::remove(dataFile("branding-logo.png"));
    ASSERT_TRUE(startPortal("A", "B", "C"));
    const std::string none = authorisedSend(pair(), "GET", "/api/bundle");
    EXPECT_EQ(statusOf(none), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(bodyOf(none), "No title logo is available to export.");
}

TEST_F(PortalRoutes, FailedWritesKeepTheOldFilesAndSaySo) {
    const std::string token = pair();
    ASSERT_EQ(bodyOf(authorisedSend(token, "POST", "/api/config", "app=Old&singular=B&plural=C")), "Saved.");
    // Takes the flag that the good save raised, so that the last check covers only the failures
    // that follow.
    ASSERT_TRUE(server.takeConfigUpdate());
    {
        // The disk refuses every write beyond a few bytes, as a full card would.
        testsupport::FileSizeLimit limit(4);
        // Without a working limit the writes below would succeed and the replies would be wrong
        // for another reason. The limit ends with this block, because the folder cases after it
        // need a disk that can be written.
        ASSERT_TRUE(limit.active());
        const std::string save = authorisedSend(token, "POST", "/api/config", "app=Newer&singular=B&plural=C");
        EXPECT_EQ(statusOf(save), "HTTP/1.1 500 Internal Server Error");
        EXPECT_EQ(bodyOf(save), "Could not write branding file to the SD card.");
        // Even an export needs room on the disk: the bundle is built in a file before it is sent.
        const std::string exported = authorisedSend(token, "GET", "/api/bundle");
        EXPECT_EQ(statusOf(exported), "HTTP/1.1 500 Internal Server Error");
        EXPECT_EQ(bodyOf(exported), "Could not write branding.config.");
        const std::string logo = authorisedSend(token, "PUT", "/api/logo", padded(kPng, 64));
        EXPECT_EQ(bodyOf(logo), "Could not store logo on the SD card.");
        const std::string frame = authorisedSend(token, "PUT", "/api/loading/3", padded(kPng, 64));
        EXPECT_EQ(bodyOf(frame), "Could not write loading frame.");
    }
    // A folder where a file goes: the file cannot be opened, and each route says so in its words.
    struct InTheWay {
        const char* folder;
        const char* method;
        const char* path;
        std::string body;
        const char* reply;
    };
    for (const InTheWay& c :
         {InTheWay{"branding.ini", "POST", "/api/config", "app=Newer&singular=B&plural=C",
                   "Could not open branding file on the SD card."},
          InTheWay{"branding-logo.pending", "PUT", "/api/logo", padded(kPng, 64), "Could not open logo file on the SD card."},
          InTheWay{"branding-loading3.pending", "PUT", "/api/loading/3", padded(kPng, 64), "Could not save loading frame."}}) {
        // The first case removes branding.ini to put a folder in its place. Its text is kept here
        // and written back after each case, so the names are intact for the final check.
        const std::string names = fileText(dataFile("branding.ini"));
        std::filesystem::remove(dataFile(c.folder));
        std::filesystem::create_directory(dataFile(c.folder));
        const std::string refused = authorisedSend(token, c.method, c.path, c.body);
        EXPECT_EQ(statusOf(refused), "HTTP/1.1 500 Internal Server Error") << c.folder;
        EXPECT_EQ(bodyOf(refused), c.reply) << c.folder;
        // remove() deletes a folder only when it is empty, so this also fails if a route left
        // something inside.
        std::filesystem::remove(dataFile(c.folder));
        testsupport::writeFileBytes(dataFile("branding.ini"), std::vector<std::uint8_t>(names.begin(), names.end()));
    }
    EXPECT_EQ(fileText(dataFile("branding.ini")), "Old\nB\nC\n");
    EXPECT_FALSE(server.takeConfigUpdate());
    // Of all the failed requests nothing remains, neither a pending upload nor a temporary file.
    EXPECT_EQ(data.entries(), (std::vector<std::string>{"branding-server.log", "branding.ini"}));
    EXPECT_EQ(fileText(dataFile("branding-server.log")).find("exported"), std::string::npos);
}

}  // namespace
