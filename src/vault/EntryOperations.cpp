#include "vault/EntryOperations.h"

#include "cipher/Text.h"
#include "vault/FileHandling.h"
#include "vault/RecordFile.h"

#include <algorithm>

namespace Password_Read_Write {

namespace {

std::vector<std::string> readEntries(const tollivar::Key& key) {
    return ReadDecrypt(FileHandling::HomeDir("Data3.dat"), key);
}

std::vector<std::string>::iterator findEntry(std::vector<std::string>& records,
                                             const tollivar::FieldList& entry) {
    return std::find_if(records.begin(), records.end(), [&](const std::string& record) {
        return tollivar::recordEquals(record, entry);
    });
}

} // namespace

tollivar::FieldList SearchFile(std::string_view Str, const tollivar::Key& AESkey) {
    const std::string wanted = tollivar::text::lowerCase(Str);
    for (const std::string& record : readEntries(AESkey)) {
        if (tollivar::text::lowerCase(tollivar::titleOf(record)) == wanted) {
            return tollivar::splitFields(record);
        }
    }
    return {};
}

void DelPassword(const tollivar::FieldList& entry, const tollivar::Key& AESkey) {
    std::vector<std::string> records = readEntries(AESkey);
    const auto found = findEntry(records, entry);
    if (found == records.end()) {
        return;
    }
    records.erase(found);
    tollivar::rewriteRecords(FileHandling::HomeDir("Data3.dat"), records, AESkey);
}

EditOutcome EditPassword(const tollivar::FieldList& iniEntry, const tollivar::FieldList& entry,
                         const tollivar::Key& AESkey) {
    std::vector<std::string> records = readEntries(AESkey);
    const auto found = findEntry(records, iniEntry);
    if (found == records.end()) {
        return EditOutcome::NotFound;
    }
    const std::string_view newTitle = entry.empty() ? std::string_view() : entry.front();
    const bool clash = std::any_of(records.begin(), records.end(), [&](const std::string& r) {
        return &r != &*found && tollivar::titleOf(r) == newTitle;
    });
    if (clash) {
        return EditOutcome::Clash;
    }
    tollivar::requireStorable(entry);
    *found = tollivar::joinFields(entry);
    tollivar::rewriteRecords(FileHandling::HomeDir("Data3.dat"), records, AESkey);
    return EditOutcome::Edited;
}

bool CheckFunction(const tollivar::FieldList& List, const std::vector<tollivar::FieldList>& LOL) {
    const std::string_view title = List.empty() ? std::string_view() : List.front();
    return std::any_of(LOL.begin(), LOL.end(), [&](const tollivar::FieldList& fields) {
        return !fields.empty() && fields.front() == title;
    });
}

std::vector<std::string> GetAllPasswordTitles(const tollivar::Key& AESkey) {
    return tollivar::readTitles(FileHandling::HomeDir("Data3.dat"), AESkey);
}

} // namespace Password_Read_Write
