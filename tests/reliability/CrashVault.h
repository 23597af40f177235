#pragma once

#include "entries/Entry.h"

#include <string>
#include <vector>

// The vault that the crash test and its rewriting helper share.
namespace tollivar::crashtest {

inline constexpr const char* User = "crash test user";
inline constexpr const char* Password = "crash test master password";
inline constexpr int EntryCount = 10000;

// Every entry carries its generation, so that a vault mixing two rewrites shows.
inline std::string record(int index, int generation) {
    const std::string g = std::to_string(generation);
    return joinFields({"site " + std::to_string(index), "user" + g + "@example.org",
                       "pw-" + g + "-" + std::to_string(index), "generation " + g});
}

inline std::vector<std::string> records(int generation) {
    std::vector<std::string> all;
    all.reserve(EntryCount);
    for (int i = 0; i < EntryCount; ++i) {
        all.push_back(record(i, generation));
    }
    return all;
}

// The generation of a vault's first record, or -1 when it has none.
inline int generationOf(const std::vector<std::string>& opened) {
    if (opened.empty()) {
        return -1;
    }
    const FieldList fields = splitFields(opened.front());
    const std::string prefix = "generation ";
    if (fields.size() != 4 || fields[3].rfind(prefix, 0) != 0) {
        return -1;
    }
    return std::stoi(fields[3].substr(prefix.size()));
}

} // namespace tollivar::crashtest
