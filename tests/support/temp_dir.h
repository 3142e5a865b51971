// A fresh temporary directory for a test's files, for tests with or without a display.
#pragma once

#include <string>

// Made under the system's temporary directory and removed with its contents on destruction.
// Throws std::runtime_error when it cannot be made, so that no test writes to "/name".
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
