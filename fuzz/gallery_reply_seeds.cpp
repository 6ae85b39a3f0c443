// Writes starting inputs for gallery_reply_fuzz into the folder given as the only argument: one
// well-formed reply of each kind, so that mutations start inside rows, fields and sections.
#include <cstdio>
#include <string>
#include <vector>

#include "gallery/encoding.h"
#include "gallery_reply_inputs.h"
#include "seed_file.h"

namespace {

std::string galleryRow(const std::string& id, bool locked) {
    return id + "\tA%20title\tA+short+loop\tMira\tABCDEF0123456789\t0123456789ABCDEF\tFEDCBA9876543210\t1700000000"
                "\t12\t345\t1\t" + base64Encode({0x89, 'P', 'N', 'G'}) + "\t" + std::string(64, 'c') +
           (locked ? "\t1" : "\t0");
}

bool writeSeed(const std::string& folder, const std::string& name, fuzzing::ReplyReader reader,
               const std::string& body) {
    return fuzzing::writeSeedFile(folder, name, static_cast<std::uint8_t>(reader), body);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = fuzzing::seedFolder(argc, argv, "gallery_reply_seeds");
    if (folder.empty()) return 2;
    const std::string listing = "TOTAL\t13\r\n" + galleryRow("n1", false) + "\r\n\r\n" + galleryRow("n-2_b", true) +
                                "\n" + galleryRow("short", false).substr(0, 40) + "\n";
    const std::string profile = "PROFILE\tBea%20K\tmy+bio\t9\t100\t-4\t3\t5\t1\t0\t" + base64Encode({0xFF, 0xD8, 0xFF}) +
                                "\r\nignored\t1\nUPLOADS\tx\n" + galleryRow("u1", true) + "\n";
    // A drawing of the wrong size: a whole one (307,200 Base64 characters) is longer than the inputs
    // the fuzzer is given.
    const std::string drawing = base64Encode(std::vector<std::uint8_t>(300, 1));
    const std::string comments = "AUTHOR\tTEXT\tTIME\tDRAWING\nAl%20B\thi+there\t1700000000\t\n"
                                 "C\t%C3%A9\t99999999999999999999\t" + drawing + "\n";
    const std::string release = "{\"id\": 7, \"tag_name\": \"Ver-0.1.59\", \"name\": \"a \\\"quoted\\\\ name\","
                                " \"assets\": [{\"name\": \"tamberlino-linux.tar.gz\"}]}";
    const bool ok = writeSeed(folder, "listing", fuzzing::ListingReply, listing) &&
                    writeSeed(folder, "profile", fuzzing::ProfileReply, profile) &&
                    writeSeed(folder, "comments", fuzzing::CommentsReply, comments) &&
                    writeSeed(folder, "release", fuzzing::ReleaseReply, release);
    return ok ? 0 : 1;
}
