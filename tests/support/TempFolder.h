#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tollivar::testing {

// A fresh folder under the system's temporary folder, removed with all it holds when dropped.
class TempFolder {
public:
    TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}

    // The same under another folder: /dev/shm, say, for one kept in memory.
    explicit TempFolder(const std::filesystem::path& parent) {
        std::string pattern = (parent / "tollivar-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("No temporary folder could be made.");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// The names of the regular files in a folder, sorted; those starting with a dot only when
// hidden is true.
inline std::vector<std::string> fileNamesIn(const std::string& folder, bool hidden) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        std::string name = item.path().filename().string();
        if (item.is_regular_file() && (hidden || name.front() != '.')) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tollivar::testing
