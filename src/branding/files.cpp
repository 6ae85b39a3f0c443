#include "branding/files.h"

#include <cstdio>
#include <new>

#include "note/sibling_file.h"

namespace branding {

FileWrite replaceFile(const std::string& path, std::string_view bytes) {
    dulk::SiblingFile file;
    if (!file.create(path)) return FileWrite::OpenFailed;
    if (!file.write(bytes.data(), bytes.size())) return FileWrite::WriteFailed;
    if (!file.finish() || !file.replaceTarget()) return FileWrite::FinishFailed;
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
