/*
 * Checks the HTML text that page() builds from an app, singular and plural name: which parts it
 * holds, how names are written into it, and whether its script is valid JavaScript. No server runs
 * here; the tests call page() directly and count substrings in the result. The last test cuts the
 * script out, writes it to a temporary file and has node check it.
 */
#include "branding/portal_page.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"
#include "support/temp_folder.h"
#include "version.h"

namespace {

using branding::portal::page;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". An empty part would match at every position.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST(PortalPage, HoldsEveryElementTheScriptAndServerRelyOn) {
    const std::string html = page("A", "B", "C");
    for (const char* id : {"pair", "code", "pairStatus", "connected", "form", "app", "singular", "plural", "logo",
                           "loading", "save", "status", "exportBundle", "chooseBundle", "bundleFile"}) {
        EXPECT_EQ(count(html, std::string("id=\"") + id + "\""), 1u) << id;
    }
    EXPECT_EQ(count(html, "Branding Config Portal"), 2u);
    EXPECT_EQ(count(html, "<footer>Ver " + std::string(kVersion) + "</footer>"), 1u);
    EXPECT_EQ(count(html, "'Authorization': 'Bearer ' + "), 2u);
    EXPECT_EQ(count(html, "setInterval(pollConnection,2000);"), 1u);
    // No placeholder may be left unfilled.
    EXPECT_EQ(count(html, "{{"), 0u);
}

TEST(PortalPage, NamesGoInAsTypedAndNeverAsMarkup) {
    const std::string app = "<b>\"Q\" & 'A'</b>";
    const std::string html = page(app, "{{NOTES_NAME}}</form>", "setInterval(pollConnection,2000);");
    EXPECT_EQ(count(html, "value=\"&lt;b&gt;&quot;Q&quot; &amp; &#39;A&#39;&lt;/b&gt;\""), 1u);
    // A name that looks like a placeholder or an insertion marker is only ever a value.
    EXPECT_EQ(count(html, "value=\"{{NOTES_NAME}}&lt;/form&gt;\""), 1u);
    // This name repeats a line of the page's own script. It must stay inside its value attribute,
    // and the real line must still occur just once before the closing tag.
    EXPECT_EQ(count(html, "value=\"setInterval(pollConnection,2000);\""), 1u);
    EXPECT_EQ(count(html, "</form>"), 1u);
    EXPECT_EQ(count(html, "setInterval(pollConnection,2000);\n</script>"), 1u);
    EXPECT_EQ(count(html, "<b>"), 0u);
}

TEST(PortalPage, ScriptParses) {
    const std::string html = page("A", "B", "C");
    const std::size_t start = html.find("<script>");
    const std::size_t end = html.find("</script>");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    testsupport::TempFolder folder;
    const std::string script = folder.file("page.js");
    FILE* file = std::fopen(script.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // 8 is the length of "<script>", so the slice begins after the opening tag and stops before
    // the closing one.
    const std::string text = html.substr(start + 8, end - start - 8);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::string output;
    if (testsupport::runCommand("command -v node >/dev/null", output) != 0) GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(testsupport::runCommand("node --check " + testsupport::shellQuote(script) + " 2>&1", output), 0)
        << output;
}

}  // namespace
