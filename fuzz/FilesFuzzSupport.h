#pragma once
// A private folder for the files a fuzz run reads and writes; it is also the current folder, so that
// names typed as keystrokes can only land there.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace torv::fuzz {

inline const std::string& Folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/torv-fuzz-XXXXXX";
        if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
        return std::string(pattern);
    }();
    return dir;
}

inline std::string Put(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    return path;
}

inline std::string Put(const std::string& name, const std::string& text) {
    return Put(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace torv::fuzz
