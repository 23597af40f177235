/*
 * Remembers which order the list is shown in, and works that order out. The remembered value is
 * one of two words, and anything else reads as stored order. Sorting moves positions, not records,
 * so a row shown still leads back to its stored record.
 */
#include "vault/ListOrder.h"

#include "entries/Entry.h"
#include "vault/SeenState.h"
#include "vault/StateFile.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>

namespace tollivar {

namespace {

constexpr std::size_t Limit = 64; // more is not a file of the program's

std::optional<ListOrder> readOrder(const std::string& path) {
    const std::optional<std::string> value = readStateValue(path, "order", Limit);
    if (value == "title") {
        return ListOrder::Title;
    }
    if (value == "stored") {
        return ListOrder::Stored;
    }
    return std::nullopt;
}

char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares as unsigned bytes, so that a byte above 0x7F sorts after the letters whether or not
// char is signed.
bool foldedLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(folded(x)) < static_cast<unsigned char>(folded(y));
    });
}

} // namespace

std::string listStatePath(const VaultPaths& paths) {
    return stateFilePath(paths, ".list");
}

ListOrder rememberedListOrder(const VaultPaths& paths) {
    return readOrder(listStatePath(paths)).value_or(ListOrder::Stored);
}

void rememberListOrder(const VaultPaths& paths, ListOrder order) {
    const std::string path = listStatePath(paths);
    // No file counts as Stored, so choosing Stored on a fresh computer writes nothing.
    if (readOrder(path).value_or(ListOrder::Stored) != order) {
        writeStateValue(path, "order", order == ListOrder::Title ? "title" : "stored");
    }
}

std::vector<std::size_t> listed(const std::vector<std::string>& records, ListOrder order) {
    std::vector<std::size_t> positions(records.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    if (order == ListOrder::Title) {
        // Stability matters because positions start ascending: the titles "bank", "Apple", "apple"
        // give 1, 2, 0.
        std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            return foldedLess(titleOf(records[a]), titleOf(records[b]));
        });
    }
    return positions;
}

} // namespace tollivar
