/*
 * Reads and appends to sealed record files by path, leaving the opening of lines to RecordReader.
 * Reading feeds it pieces; appending holds the whole file in memory and replaces it in one write.
 */
#include "vault/RecordFiles.h"

#include "formats/RecordFile.h"
#include "platform/FileIO.h"

namespace tollivar {

std::vector<std::string> readRecordTexts(const std::string& path, const Key& key,
                                         KeyListCiphers& keys) {
    return readRecordFile(path, key, keys, RecordPart::Whole, false, {});
}

std::vector<std::string> readRecordFile(const std::string& path, const Key& key,
                                        KeyListCiphers& keys, RecordPart part, bool shapes,
                                        const std::function<void(std::string_view sealed)>& seen,
                                        std::vector<std::size_t>* unreadable,
                                        std::vector<std::uint64_t>* lineStarts) {
    FileReader file(path);
    RecordReader records(key, keys, part, nameOf(path), file.size(), shapes, unreadable,
                         lineStarts);
    std::string piece(256 * 1024, '\0');
    while (const std::size_t n = file.read(piece.data(), piece.size())) {
        const std::string_view sealed(piece.data(), n);
        // An empty function would throw if called, and readRecordTexts passes one.
        if (seen) {
            seen(sealed);
        }
        records.add(sealed);
    }
    return records.finish();
}

void appendRecords(const std::string& path, const std::vector<std::string>& records, const Key& key,
                   KeyListCiphers& keys) {
    std::string bytes = readWholeFile(path);
    // Opens the stored lines before anything is sealed or written, so a refusal thrown here leaves
    // the file as it was. The titles themselves are not used.
    RecordReader whole(key, keys, RecordPart::Title, nameOf(path), bytes.size(), true);
    whole.add(bytes);
    const crypto::WipedTexts titles{whole.finish()};
    // The size passed is the stored length, taken before the new lines are added: 1000 for a file
    // of 1000 bytes.
    bytes += sealRecords(records, key, keys, bytes.size());
    writeFileAtomically(path, bytes);
}

} // namespace tollivar
