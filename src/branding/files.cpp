#include "branding/files.h"

#include <cstdio>
#include <filesystem>
#include <new>

#include "note/sibling_file.h"

namespace branding {

FileWrite replaceFile(const std::string& path, std::string_view bytes, const WrittenCheck& check) {
    return replaceFiles({path}, {bytes}, [&check](std::size_t, const std::string& written) {
        return !check || check(written);
    });
}

FileWrite replaceFiles(const std::vector<std::string>& paths, const std::vector<std::string_view>& contents,
                       const std::function<bool(std::size_t index, const std::string& written)>& check) {
    if (paths.size() != contents.size()) return FileWrite::OpenFailed;
    // A folder where a file goes cannot be replaced: find that out before anything is written, so
    // that a batch is never left half replaced and the caller says the file could not be opened.
    for (const std::string& path : paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) return FileWrite::OpenFailed;
    }
    // The temporary files of a failed batch are removed when these go out of scope.
    std::vector<dulk::SiblingFile> files(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!files[i].create(paths[i])) return FileWrite::OpenFailed;
        if (!files[i].write(contents[i].data(), contents[i].size()) || !files[i].flush()) return FileWrite::WriteFailed;
        if (!files[i].finish()) return FileWrite::FinishFailed;
        if (check && !check(i, files[i].temporaryPath())) return FileWrite::CheckFailed;
    }
    for (dulk::SiblingFile& file : files) {
        if (!file.replaceTarget()) return FileWrite::FinishFailed;
    }
    return FileWrite::Done;
}

FileRead readWholeFile(const std::string& path, std::uint64_t least, std::uint64_t most, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return FileRead::OpenFailed;
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (size < 0 || static_cast<std::uint64_t>(size) < least || static_cast<std::uint64_t>(size) > most) {
        std::fclose(file);
        return FileRead::BadSize;
    }
    std::string data;
    bool ok = std::fseek(file, 0, SEEK_SET) == 0;
    try {
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ok = ok && std::fread(data.data(), 1, data.size(), file) == data.size();
    std::fclose(file);
    if (!ok) return FileRead::ReadFailed;
    bytes = std::move(data);
    return FileRead::Done;
}

}  // namespace branding
