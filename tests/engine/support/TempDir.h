#pragma once
// Tests that run inside a fresh temporary folder, since the engine names its files relative to the
// current folder, and small readers and writers for the files a run leaves there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace torv::test {

inline void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A file's text with LF line ends: the engine writes CR LF.
inline std::string ReadText(const std::string& name) {
    std::string out;
    for (char c : ReadFile(name))
        if (c != '\r') out += c;
    return out;
}

// A folder of its own for the running test: enter() makes it afresh (named after the prefix, the
// process and the test) and makes it the current folder; leave() goes back and removes it.
class TempFolder {
public:
    void enter(const std::string& prefix) {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               (prefix + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void leave() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path old_, dir_;
};

} // namespace torv::test

// Runs a test inside a fresh temporary folder, since the channel layer names files relative to it.
class InTempDir : public ::testing::Test {
public:
    void SetUp() override { folder_.enter("torv-"); }
    void TearDown() override { folder_.leave(); }
    static void writeFile(const std::string& name, const std::string& text) { torv::test::WriteFile(name, text); }
    static std::string readFile(const std::string& name) { return torv::test::ReadFile(name); }

private:
    torv::test::TempFolder folder_;
};
