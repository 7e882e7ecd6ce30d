/*
 * Gives each test a fresh, empty working folder: SetUp remembers the current directory, creates a
 * folder under the system temp path and switches into it, and TearDown switches back and deletes
 * it. The static helpers write and read whole files in binary mode, so relative names land in that
 * folder.
 */
#pragma once
// Runs a test inside a fresh temporary folder, since the channel layer names files relative to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class InTempDir : public ::testing::Test {
public:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        // The name joins the process id and the test name, e.g. torv-4242-Reads.
        dir_ = std::filesystem::temp_directory_path() /
               ("torv-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers of an earlier run that used the same name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leaves the folder before deleting it.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    static void writeFile(const std::string& name, const std::string& text) { writeFileStatic(name, text); }
    static std::string readFile(const std::string& name) { return readFileStatic(name); }
    static void writeFileStatic(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string readFileStatic(const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path old_, dir_;
};
