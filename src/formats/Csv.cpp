/*
 * Reads CSV text into rows and appends quoted records to a string, both through libcsv. read
 * checks the encoding, then feeds the text in pieces to a Parser; libcsv calls onField for each
 * field and onRecordEnd for each record, and both fill the one Reading whose table is returned.
 * Malformed text ends in a VaultError, a parser out of memory in std::bad_alloc.
 */
#include "formats/Csv.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <csv.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tollivar::csv {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Fed to libcsv piece by piece: between pieces its buffer's growth step is raised to the
// buffer's size, so that a long field costs a few copies, not one per 128 bytes.
constexpr std::size_t Piece = 64 * 1024;

// RFC 4180: spaces are part of a field.
int noSpace(unsigned char) {
    return 0;
}

// libcsv's buffer holds each field as it is read, passwords included: every block it lets
// go of is wiped first.
void* wipingRealloc(void* old, std::size_t size) {
    // When this fails, old stays allocated and unchanged, as realloc promises, so the parser can
    // still free it.
    void* fresh = std::malloc(size);
    if (fresh == nullptr) {
        return nullptr;
    }
    if (old != nullptr) {
        // The usable size can exceed what was asked for, so the wipe covers the whole block; the
        // smaller of the two sizes keeps the copy inside both blocks.
        const std::size_t had = ::malloc_usable_size(old);
        std::memcpy(fresh, old, std::min(had, size));
        crypto::cleanse(old, had);
        std::free(old);
    }
    return fresh;
}

void wipingFree(void* block) {
    if (block != nullptr) {
        crypto::cleanse(block, ::malloc_usable_size(block));
        std::free(block);
    }
}

struct Reading {
    Table table;
    Row row;
    std::size_t next = 1;
};

void onField(void* data, std::size_t size, void* reading) {
    static_cast<Reading*>(reading)->row.fields.emplace_back(static_cast<const char*>(data), size);
}

void onRecordEnd(int, void* reading) {
    auto& r = *static_cast<Reading*>(reading);
    r.row.number = r.next++;
    r.table.rows.push_back(std::move(r.row));
    // A moved-from row has unspecified contents, so the next record starts from a new one.
    r.row = Row();
}

class Parser {
public:
    Parser() {
        // CSV_STRICT makes a misplaced quote an error, and CSV_STRICT_FINI does so for a quote
        // still open at the end.
        if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
            throw std::bad_alloc();
        }
        csv_set_space_func(&parser_, &noSpace);
        csv_set_realloc_func(&parser_, &wipingRealloc);
        csv_set_free_func(&parser_, &wipingFree);
    }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    csv_parser* operator->() { return &parser_; }
    csv_parser* get() { return &parser_; }

private:
    csv_parser parser_{};
};

std::size_t lineAt(std::string_view text, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

[[noreturn]] void notCsv(std::string_view source, const std::string& why) {
    throw VaultError("The file \"" + std::string(source) + "\" is not well-formed CSV: " + why +
                     ".");
}

} // namespace

Table::~Table() {
    for (Row& row : rows) {
        crypto::wipe(row.fields);
    }
}

Table read(std::string_view text, std::string_view source) {
    if (text.starts_with(ByteOrderMark)) {
        text.remove_prefix(ByteOrderMark.size());
    }
    if (!text::isValidUtf8(text)) {
        throw VaultError("The file \"" + std::string(source) +
                         "\" is not UTF-8 text. Save it as UTF-8 and import it again.");
    }
    Parser parser;
    Reading reading;
    // The parser keeps its state between calls, so a field may span pieces: 150 KiB go in as 64,
    // 64 and 22.
    for (std::size_t at = 0; at < text.size(); at += Piece) {
        const std::size_t size = std::min(Piece, text.size() - at);
        const std::size_t done =
            csv_parse(parser.get(), text.data() + at, size, &onField, &onRecordEnd, &reading);
        if (done < size) {
            if (csv_error(parser.get()) != CSV_EPARSE) {
                throw std::bad_alloc();
            }
            notCsv(source, "line " + std::to_string(lineAt(text, at + done)) +
                               " has a quote out of place (a field holding a quote, a comma or "
                               "a line break is quoted whole, and its quotes doubled)");
        }
        csv_set_blk_size(parser.get(), std::max(Piece, csv_get_buffer_size(parser.get())));
    }
    // This also delivers a last record that has no line break after it, so it must run before the
    // table is returned.
    if (csv_fini(parser.get(), &onField, &onRecordEnd, &reading) != 0) {
        notCsv(source, "it ends inside a quoted field");
    }
    return std::move(reading.table);
}

void appendRow(std::string& out, std::span<const std::string_view> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        const std::size_t at = out.size();
        // With no destination csv_write only returns the size it needs, quotes included: a"b
        // becomes "a""b", 6 bytes.
        const std::size_t size = csv_write(nullptr, 0, fields[i].data(), fields[i].size());
        out.resize(at + size);
        csv_write(out.data() + at, size, fields[i].data(), fields[i].size());
    }
    out += "\r\n";
}

} // namespace tollivar::csv
