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
    RecordReader whole(key, keys, RecordPart::Title, nameOf(path), bytes.size(), true);
    whole.add(bytes);
    const crypto::WipedTexts titles{whole.finish()};
    bytes += sealRecords(records, key, keys, bytes.size());
    writeFileAtomically(path, bytes);
}

} // namespace tollivar
