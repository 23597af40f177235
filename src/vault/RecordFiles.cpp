#include "vault/RecordFiles.h"

#include "formats/RecordFile.h"
#include "platform/FileIO.h"

namespace tollivar {

std::vector<std::string> readRecordTexts(const std::string& path, const Key& key,
                                         KeyListCiphers& keys) {
    return openRecords(readWholeFile(path), key, keys, RecordPart::Whole, nameOf(path));
}

void appendRecords(const std::string& path, const std::vector<std::string>& records, const Key& key,
                   KeyListCiphers& keys) {
    std::string bytes = readWholeFile(path);
    const crypto::WipedTexts titles{openTitlesToAppendTo(bytes, key, keys, nameOf(path))};
    bytes += sealRecords(records, key, keys, bytes.size());
    writeFileAtomically(path, bytes);
}

} // namespace tollivar
