// The one rule for the three branding names, whoever enters them: the name entries of the Custom
// Branding dialog, Import Branding, the portal's save and the portal's bundle import. A name is 1 to
// 40 bytes (the application name) or 1 to 24 bytes (the two note words) of letters, numbers,
// spaces, hyphens, underscores and periods, where a letter may be any character beyond ASCII in
// well-formed UTF-8 other than a control character (base::hasControlCharacter, the rule of every
// text entry). That keeps "branding.ini" one name a line, lets every portal of any version
// take what another exported, and draws as the text that was typed.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace branding {

inline constexpr std::size_t kMaxAppNameBytes = 40;
inline constexpr std::size_t kMaxNoteWordBytes = 24;

// The three names; the defaults are the product's own.
struct Names {
    std::string app = "Tamberlino Studio";
    std::string singular = "Tamberlino";
    std::string plural = "Tamberlinos";
};

enum class NameField { App, Singular, Plural };

std::size_t maxNameBytes(NameField field);

enum class NameProblem { None, Length, Characters };

// The length first, then the characters.
NameProblem nameProblem(std::string_view name, NameField field);

// Each field as one place shows it to the user, in the order app, singular, plural.
using NameLabels = std::array<std::string_view, 3>;
// The Custom Branding dialog's entries.
inline constexpr NameLabels kEntryLabels = {"App name", "Singular note name", "Plural note name"};
// The portal page's fields.
inline constexpr NameLabels kPortalLabels = {"App name", "Singular name", "Plural name"};
// A branding file's names, in the app and in the portal alike.
inline constexpr NameLabels kBundleLabels = {"The branding file's app name", "The branding file's singular name",
                                             "The branding file's plural name"};

// Why a name is refused, naming its field and listing the limit: empty when the name passes.
std::string nameRefusal(std::string_view name, NameField field, const NameLabels& labels);

// The refusal of the first of the three names that fails, in the order app, singular, plural;
// empty when all three pass.
std::string namesRefusal(const Names& names, const NameLabels& labels);

}  // namespace branding
