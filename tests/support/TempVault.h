#pragma once

#include "account/Account.h"
#include "cipher/Key.h"
#include "cipher/Sealing.h"
#include "entries/Entry.h"
#include "formats/RecordFile.h"
#include "modules/FileHandling.h"
#include "modules/Password_Read_Write.h"
#include "platform/FileIO.h"
#include "platform/HomeFolder.h"
#include "support/CurrentVaultRecords.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tollivar::testing {

// Points the program's home folder at a fresh temporary folder for one test.
class TempHome {
public:
    TempHome() { setHomeFolderOverride(path()); }
    ~TempHome() { setHomeFolderOverride(std::nullopt); }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::string path() const { return dir_.path(); }

    // Makes this the program's home folder again, for tests that work with two.
    void use() const { setHomeFolderOverride(path()); }

private:
    TempFolder dir_;
};

inline std::string fileBytes(const std::string& path) {
    return readWholeFile(path);
}

inline std::string data1() {
    return FileHandling::HomeDir("Data1.dat");
}
inline std::string data2() {
    return FileHandling::HomeDir("Data2.dat");
}
inline std::string data3() {
    return FileHandling::HomeDir("Data3.dat");
}

// The record lines of a record file, opened only down to the sealing.
inline std::vector<std::string> sealedLines(const std::string& path, const Key& key) {
    const std::string text = UnsealText(key, readWholeFile(path));
    std::vector<std::string> lines;
    if (text.empty()) {
        return lines;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

inline void writeLines(const std::string& path, const std::vector<std::string>& lines,
                       const Key& key) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i ? "\n" : "");
        text += lines[i];
    }
    writeFileAtomically(path, SealText(key, text));
    // Taken for what Tollivar wrote, so that what a test damages on purpose is found by reading.
    keepCheckFile(key);
}

// A signed-up vault in a temporary home folder.
class VaultTest : public ::testing::Test {
protected:
    static constexpr const char* User = "test user";
    static constexpr const char* Password = "master password";

    void SetUp() override {
        ASSERT_TRUE(account::signUp(User, Password, Password));
        key = DeriveKey(Password);
    }

    void add(const FieldList& entry) {
        Password_Read_Write::WriteEncrypt(data3(), joinFields(entry), key);
    }

    std::vector<FieldList> entries() {
        std::vector<FieldList> all;
        for (const std::string& record : Password_Read_Write::ReadDecrypt(data3(), key)) {
            all.push_back(splitFields(record));
        }
        return all;
    }

    TempHome home;
    Key key;
};

} // namespace tollivar::testing
