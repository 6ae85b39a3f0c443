// The shell's small value types that every module names: screens, dialog kinds, text-entry kinds
// and pad buttons, and the window's logical size.
#pragma once

#include <cstdint>

// Every screen is laid out in this logical size; the renderer scales it to the real window.
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;
// The busy figure fits this square at the right edge, its foot at this line: above the row of pills
// along the bottom and right of every page's panel, so that it covers no control.
inline constexpr int kBusyFigureSize = 48;
inline constexpr int kBusyFigureFoot = 630;

enum class Screen : std::int32_t {
    Title = 0,
    Library = 1,
    Details = 2,
    Sequence = 3,
    Canvas = 4,
    Player = 5,
    Settings = 6,
    GalleryPage = 7,
    Gallery = 8,
    GalleryDetails = 9,
    GalleryProfile = 10,
    Comments = 11,
    PostComment = 12,
};

// The kind of the one open dialog; 9, 12 and 17 are not used.
enum class Modal : std::int32_t {
    None = 0,
    FolderOptions = 1,
    Sound = 2,
    CustomBranding = 3,
    Export = 4,
    DeleteNote = 5,
    RemoveFromGallery = 6,
    ChooseChannel = 7,
    PostToGallery = 8,
    GalleryTerms = 10,
    Credits = 11,
    TextEntry = 13,
    EditorOptions = 14,
    TakePhoto = 15,
    AddPhoto = 16,
    UploadPhoto = 18,
    ImportImage = 19,
    UpdateAvailable = 20,
};

enum class TextEntryKind : std::int32_t {
    None = 0,
    Title = 1,
    Description = 2,
    NewFolder = 3,
    Comment = 4,
    GalleryBio = 5,
    GalleryConnectionCode = 6,
    Nickname = 7,
    AppName = 8,
    SingularNoteName = 9,
    PluralNoteName = 10,
};

// Logical buttons onto which keys, controller buttons and triggers are mapped (bit flags).
namespace PadButton {
inline constexpr std::uint32_t A = 0x1;
inline constexpr std::uint32_t B = 0x2;
inline constexpr std::uint32_t X = 0x4;
inline constexpr std::uint32_t Y = 0x8;
inline constexpr std::uint32_t L = 0x10;
inline constexpr std::uint32_t R = 0x20;
inline constexpr std::uint32_t ZL = 0x40;
inline constexpr std::uint32_t ZR = 0x80;
inline constexpr std::uint32_t Left = 0x100;
inline constexpr std::uint32_t Right = 0x200;
inline constexpr std::uint32_t Up = 0x400;
inline constexpr std::uint32_t Down = 0x800;
inline constexpr std::uint32_t Plus = 0x1000;
inline constexpr std::uint32_t Minus = 0x2000;
inline constexpr std::uint32_t LS = 0x4000;
inline constexpr std::uint32_t RS = 0x8000;
inline constexpr std::uint32_t Misc = 0x10000;
}  // namespace PadButton

// True when button is among the pressed or held bits.
inline bool down(std::uint32_t bits, std::uint32_t button) { return (bits & button) != 0; }
