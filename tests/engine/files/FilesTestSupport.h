#pragma once
// A fresh engine on a script terminal and a temporary folder per test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/Engine.h"
#include "engine/files/Terminal.h"

namespace torv::test {

inline std::string Fixture(const std::string& name) { return std::string(TORV_FIXTURES) + "/" + name; }

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/torv-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        NewEngine();
    }
    void TearDown() override {
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Replaces the engine; keys are the keystrokes its terminal will deliver.
    Engine& NewEngine(const std::string& keys = {}, Profile profile = Profile::Standalone) {
        engine_.reset();
        term_ = std::make_unique<ScriptTerminal>(keys);
        engine_ = std::make_unique<Engine>(*term_, profile);
        return *engine_;
    }
    Engine& e() { return *engine_; }
    std::string& shown() { return term_->out; }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // A copy of a fixture in the temporary folder, so that side files can be placed beside it.
    std::string Copy(const std::string& fixture, const std::string& as) const {
        std::filesystem::copy_file(Fixture(fixture), Path(as), std::filesystem::copy_options::overwrite_existing);
        return Path(as);
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
        return n;
    }

    std::string dir_;
    std::unique_ptr<ScriptTerminal> term_;
    std::unique_ptr<Engine> engine_;
};

// The bag of a node as (number, multiplicity) pairs, for compact expectations.
inline std::vector<std::pair<uint32_t, uint32_t>> Pairs(const NBagRec& b) {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (const auto& x : b) v.emplace_back(x.PL, x.MLT);
    return v;
}
using P = std::vector<std::pair<uint32_t, uint32_t>>;
using T = std::vector<uint32_t>;

} // namespace torv::test
