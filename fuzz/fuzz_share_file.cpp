// The raw bytes of a received share file, through the whole import: read from Import,
// unsealed with the common password, taken apart, and added to the vault.
#include "FuzzSupport.h"
#include "entries/Entry.h"

#include "formats/RecordFile.h"
#include "modules/FileHandling.h"
#include "modules/Password_Read_Write.h"
#include "modules/Sharing.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"

using namespace tollivar;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFuzzHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::resetEntries();
    writeFileAtomically(FileHandling::TollivarFiles_Dir("Import/ShareFile.dat"),
                        std::string(fuzz::asText(data, size)));
    bool imported = false;
    try {
        imported = Password_Read_Write::Import(fuzz::CommonPassword, fuzz::User, fuzz::masterKey());
    } catch (const Error&) {
    }
    // Whatever the file held, the vault still opens.
    const auto entries =
        Password_Read_Write::ReadDecrypt(FileHandling::HomeDir("Data3.dat"), fuzz::masterKey());
    fuzz::require(imported || entries.empty(), "a refused import adds nothing");
    // What came in is what the vault could have stored itself.
    for (const std::string& entry : entries) {
        const FieldList fields = splitFields(entry);
        fuzz::require(fields.size() == 4, "an imported entry has four fields");
        for (std::size_t i = 0; i < 3; ++i) {
            fuzz::require(fields[i].find(StoredLineBreak) == std::string::npos,
                          "only notes hold the stored line break");
        }
    }
    return 0;
}
