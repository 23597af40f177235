// The opened text of a record file, as ReadDecrypt and the title reader take it apart.
// The input is sealed under the master key and written as Data3.dat, so that it goes
// through the same piece-by-piece reading as a real vault.
#include "FuzzSupport.h"

#include "cipher/Sealing.h"
#include "entries/Entry.h"
#include "formats/RecordFile.h"
#include "modules/FileHandling.h"
#include "modules/Password_Read_Write.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "support/CurrentVaultRecords.h"

using namespace tollivar;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFuzzHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = FileHandling::HomeDir("Data3.dat");
    const Key& key = fuzz::masterKey();
    writeFileAtomically(path, SealText(key, fuzz::asText(data, size)));

    std::vector<std::string> records;
    try {
        records = Password_Read_Write::ReadDecrypt(path, key);
    } catch (const Error&) {
        // The title reader deciphers less of each line, so it may pass where this failed.
        try {
            readTitles(path, key);
        } catch (const Error&) {
        }
        return 0;
    }

    const std::vector<std::string> titles = readTitles(path, key);
    fuzz::require(titles.size() == records.size(), "the title reader finds every record");
    for (std::size_t i = 0; i < records.size(); ++i) {
        fuzz::require(titles[i] == titleOf(records[i]), "a title is its record's first field");
    }

    // Whatever opened is storable, and stores back to the same texts.
    rewriteRecords(path, records, key);
    fuzz::require(Password_Read_Write::ReadDecrypt(path, key) == records,
                  "opened records store back unchanged");
    return 0;
}
