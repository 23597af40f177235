// The raw bytes of a received share file, through the whole import: read from Import,
// unsealed with the common password, taken apart, and added to the vault.
#include "FuzzSupport.h"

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
    return 0;
}
