/*
 * Judges branding names and words the refusal shown to the user. namesRefusal passes each name to
 * nameRefusal, which turns the verdict of nameProblem into a sentence. No state is kept between
 * calls.
 */
#include "branding/name_rule.h"

#include <algorithm>

#include "base/utf8.h"

namespace branding {

namespace {

bool allowedAscii(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '.' || c == '_';
}

bool allowedCharacters(std::string_view name) {
    // The control characters every text entry refuses first; then the names' narrower ASCII set.
    if (!base::validUtf8(name) || base::hasControlCharacter(name)) return false;
    // Bytes from 0x80 up pass here because the UTF-8 check above already covered them. Without the
    // cast, a signed char would make 0xC3 negative and refuse it.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80 || allowedAscii(c); });
}

}  // namespace

std::size_t maxNameBytes(NameField field) { return field == NameField::App ? kMaxAppNameBytes : kMaxNoteWordBytes; }

NameProblem nameProblem(std::string_view name, NameField field) {
    // Counts bytes, not letters: 13 two-byte letters make 26 and break the note word limit of 24.
    if (name.empty() || name.size() > maxNameBytes(field)) return NameProblem::Length;
    return allowedCharacters(name) ? NameProblem::None : NameProblem::Characters;
}

std::string nameRefusal(std::string_view name, NameField field, const NameLabels& labels) {
    // The enum value is the index, so NameField and every NameLabels array must keep the same
    // order.
    const std::string label(labels[static_cast<std::size_t>(field)]);
    switch (nameProblem(name, field)) {
        case NameProblem::None: return std::string();
        case NameProblem::Length:
            return label + " must be 1 to " + std::to_string(maxNameBytes(field)) +
                   " bytes long (a letter outside A-Z counts 2 or more).";
        case NameProblem::Characters:
            return label + " may use only letters, numbers, spaces, hyphens, underscores and periods.";
    }
    return std::string();
}

std::string namesRefusal(const Names& names, const NameLabels& labels) {
    // The pairs refer to the caller's strings without copying them.
    for (const auto& [name, field] : {std::pair<const std::string&, NameField>{names.app, NameField::App},
                                      std::pair<const std::string&, NameField>{names.singular, NameField::Singular},
                                      std::pair<const std::string&, NameField>{names.plural, NameField::Plural}}) {
        std::string refusal = nameRefusal(name, field, labels);
        if (!refusal.empty()) return refusal;
    }
    return std::string();
}

}  // namespace branding
