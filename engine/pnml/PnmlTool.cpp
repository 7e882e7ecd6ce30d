/*
 * Helpers shared by the PNML reader and writer: finding this program's toolspecific element and
 * its node child, building tagged names, making texts fit as net-file node names, and writing a
 * file whole. The file goes to a temporary that is renamed over the target only after every byte
 * is written and the file is closed.
 */
#include "engine/pnml/PnmlTool.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace torv {

pugi::xml_node ToolElement(pugi::xml_node n) {
    // The first toolspecific element whose tool attribute matches wins; any later matching one is
    // ignored.
    for (pugi::xml_node t : n.children("toolspecific"))
        if (std::string_view(t.attribute("tool").value()) == ToolName) return t;
    return {};
}

pugi::xml_node ToolNode(pugi::xml_node element) { return ToolElement(element).child("node"); }

std::string Tagged(char letter, uint64_t number) {
    std::string s(1, letter);
    s += std::to_string(number);
    return s;
}

std::string SafeName(const std::string& text) {
    // A text shorter than 16 is kept whole; "a b" becomes "a_b".
    std::string s = text.substr(0, 16);
    for (char& c : s) c = SafeChar(c);
    return s;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error-code form keeps a missing path from throwing; the status then reports no file, so
    // the write goes ahead.
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        reason = path + " exists and is not a regular file";
        return false;
    }
    // The process id in the name, as in "net.pnml.tmp4242", keeps two processes from sharing a
    // temporary.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        reason = "cannot create " + temp;
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even when the write failed, and a failed flush on close counts as a write
    // error.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        reason = "write error on " + path;
        return false;
    }
    return true;
}

} // namespace torv
