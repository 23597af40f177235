/*
 * Turns a setting, given as text or freshly drawn, into lookup tables, and enciphers or deciphers
 * text with them. Setting text is cut into seven pieces, made into a Wiring of alphabet positions
 * and composed into five tables, which transform reads with the text position mod 96 as offset;
 * expand can flatten these into a single table beforehand. When a rotor is not 96 symbols long, or
 * rotor 1 or 3 repeats a symbol, a Stepper turns the rotors symbol by symbol instead. A failed
 * table lookup gives poison, which ends as a NUL that transform looks for last.
 */
#include "cipher/EnigmaSetting.h"

#include "cipher/Alphabet.h"
#include "cipher/Random.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tollivar {

namespace {

// A value of 192 lies just past two periods of 96, so adding an offset keeps it in the poisoned
// part of a 384-entry table. It has bit 7 set, like the index of a stray byte, so it must not be
// ORed into seen.
constexpr unsigned char Poison = 192;
constexpr std::size_t Period = AlphabetSize;
constexpr std::size_t SplitPoint = 48; // the half-swap's split, whatever the halves' lengths

// The pieces are views into setting and must not outlive it. Text after a seventh separator is
// ignored; an empty setting counts as one piece and is refused.
std::array<std::string_view, SettingPieces> splitSetting(std::string_view setting) {
    std::array<std::string_view, SettingPieces> pieces;
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < SettingPieces) {
        const std::size_t at = setting.find(FieldSeparator, start);
        if (at == std::string_view::npos) {
            pieces[count++] = setting.substr(start);
            break;
        }
        pieces[count++] = setting.substr(start, at - start);
        start = at + FieldSeparator.size();
    }
    if (count < SettingPieces) {
        throw CipherError("The Enigma setting is damaged: it has " + std::to_string(count) +
                          (count == 1 ? " piece" : " pieces") + " instead of seven.");
    }
    return pieces;
}

[[noreturn]] void failOnSettingSymbol() {
    throw CipherError(
        "The Enigma setting is damaged: it holds a character outside the cipher alphabet.");
}

void requireAlphabet(const std::array<std::string_view, SettingPieces>& pieces) {
    for (std::string_view piece : pieces) {
        if (findOutsideAlphabet(piece) != std::string_view::npos) {
            failOnSettingSymbol();
        }
    }
}

// Alphabet position, or 0xFF (bit 7 set) for a byte outside the alphabet.
inline unsigned char indexOf(char c) noexcept {
    return static_cast<unsigned char>(alphabetPosition(c));
}

[[noreturn]] void failAt(std::string_view text, std::size_t index) {
    if (alphabetPosition(text[index]) < 0) {
        throw CipherError(secretOutsideAlphabetMessage("text", text, index));
    }
    throw CipherError("The Enigma setting is damaged: it cannot encipher character " +
                      std::to_string(text::characterNumber(text, index)) + " of the text.");
}

// Half-swap as position to position, over all 256 byte values: the first occurrence j of a
// symbol in h0 + h1 gives h1[j] when j < 48, else h0[j - 48]; no occurrence, or a place
// past the end of a short half, poisons. ORs every symbol's index into seen.
void halfSwapTable(std::string_view h0, std::string_view h1, std::array<unsigned char, 256>& table,
                   unsigned& seen) {
    table.fill(Poison);
    if (h0.size() == SplitPoint && h1.size() == SplitPoint) {
        // The generated form: h0[j] and h1[j] trade places. Backwards, so that the first
        // occurrence of a repeated symbol is the one written last.
        for (std::size_t j = SplitPoint; j-- > 0;) {
            const unsigned char a = indexOf(h0[j]), b = indexOf(h1[j]);
            seen |= a | b;
            table[b] = a;
        }
        // h0 goes in after h1 because its places come first in h0 + h1: a symbol in both halves
        // gets the partner that h0 gives it.
        for (std::size_t j = SplitPoint; j-- > 0;) {
            table[indexOf(h0[j])] = indexOf(h1[j]);
        }
        return;
    }
    // j counts through both halves joined, but the split stays at 48. With halves abc and de, c at
    // place 2 finds no h1[2], and d at place 3 looks for h1[3], not h0[0]; both are poisoned.
    auto target = [&](std::size_t j) -> unsigned char {
        if (j < SplitPoint) {
            return j < h1.size() ? indexOf(h1[j]) : Poison;
        }
        return j - SplitPoint < h0.size() ? indexOf(h0[j - SplitPoint]) : Poison;
    };
    for (std::size_t j = h1.size(); j-- > 0;) {
        const unsigned char symbol = indexOf(h1[j]);
        seen |= symbol;
        table[symbol] = target(h0.size() + j);
    }
    for (std::size_t j = h0.size(); j-- > 0;) {
        const unsigned char symbol = indexOf(h0[j]);
        seen |= symbol;
        table[symbol] = target(j);
    }
}

// A poisoned lookup anywhere ends as a NUL, which no symbol is.
void checkOutput(std::string_view text, const char* out) {
    if (const void* bad = std::memchr(out, '\0', text.size())) {
        failAt(text, static_cast<std::size_t>(static_cast<const char*>(bad) - out));
    }
}

// Column of each byte in an expanded table: its alphabet position, or 96.
constexpr std::array<unsigned char, 256> ExpandedColumn = [] {
    std::array<unsigned char, 256> column{};
    for (std::size_t b = 0; b < 256; ++b) {
        const int p = AlphabetPositions[b];
        column[b] = static_cast<unsigned char>(p < 0 ? AlphabetSize : p);
    }
    return column;
}();

// Fills places 0-191 with two periods of `period`, the rest with poison.
template <class T>
void twoPeriods(std::array<T, 384>& table, const std::array<T, Period>& period, T poison) {
    std::memcpy(table.data(), period.data(), Period * sizeof(T));
    std::memcpy(table.data() + Period, period.data(), Period * sizeof(T));
    // The largest index a poisoned value makes is 192 + 96 = 288, well inside the 384 entries.
    // Valid ones reach at most 191, which is why two periods do away with a modulo.
    std::fill(table.begin() + 2 * Period, table.end(), poison);
}

std::size_t positionOf(char c) {
    const int p = alphabetPosition(c);
    if (p < 0) {
        throw std::out_of_range("no position");
    }
    return static_cast<std::size_t>(p);
}

// A rotor that stands at an offset instead of turning: the working rotor after o turns
// reads rotor[(i + o) mod L] at place i, and a symbol's place in it is its first
// occurrence at or after o, counted from o, else its first occurrence counted round.
class OffsetRotor {
public:
    // Needs symbols already checked against the alphabet, as a position of -1 would index outside
    // places_. Places are added in rising order, which lower_bound in placeOf relies on.
    explicit OffsetRotor(std::string_view rotor) : rotor_(rotor) {
        for (std::size_t i = 0; i < rotor.size(); ++i) {
            places_[static_cast<std::size_t>(alphabetPosition(rotor[i]))].push_back(i);
        }
    }

    char front(std::size_t offset) const {
        if (rotor_.empty()) {
            throw std::out_of_range("no position");
        }
        return rotor_[offset];
    }

    char at(std::size_t place, std::size_t offset) const {
        if (place >= rotor_.size()) {
            throw std::out_of_range("no position");
        }
        return rotor_[(place + offset) % rotor_.size()];
    }

    std::size_t placeOf(char c, std::size_t offset) const {
        const std::vector<std::size_t>& places = places_[positionOf(c)];
        if (places.empty()) {
            throw std::out_of_range("no position");
        }
        // In the rotor abcab, a stands at places 0 and 3. At offset 1 the next one is 3, giving 3
        // - 1 = 2; at offset 4 none follows, so the result is 0 + 5 - 4 = 1.
        const auto next = std::lower_bound(places.begin(), places.end(), offset);
        return next != places.end() ? *next - offset : places.front() + rotor_.size() - offset;
    }

    std::size_t turned(std::size_t offset) const { return (offset + 1) % rotor_.size(); }

private:
    std::string rotor_;
    std::array<std::vector<std::size_t>, AlphabetSize> places_;
};

} // namespace

struct EnigmaSetting::Stepper {
    std::array<unsigned char, 256> plugboard, reflector;
    OffsetRotor rotor1, rotor2, rotor3;

    char swap(const std::array<unsigned char, 256>& table, char c) const {
        const unsigned char to = table[static_cast<unsigned char>(positionOf(c))];
        if (to == Poison) {
            throw std::out_of_range("no position");
        }
        return AlphabetSymbols[to];
    }

    void run(std::string_view text, char* out) const {
        const std::string_view alphabet = AlphabetSymbols;
        // The offsets start at zero on each call, so a text is deciphered from the same rotor
        // positions it was enciphered from.
        std::size_t o1 = 0, o2 = 0, o3 = 0;
        for (std::size_t k = 0; k < text.size(); ++k) {
            try {
                const char rotor1_firstchar = rotor1.front(o1);
                const char rotor2_firstchar = rotor2.front(o2);
                char c = swap(plugboard, text[k]);
                c = rotor1.at(positionOf(c), o1);
                c = rotor2.at(positionOf(c), o2);
                c = rotor3.at(positionOf(c), o3);
                c = swap(reflector, c);
                // A rotor longer than 96 can give a place beyond the alphabet; at() then throws
                // the out_of_range that the handler below expects, where [] would not.
                c = alphabet.at(rotor3.placeOf(c, o3));
                c = alphabet.at(rotor2.placeOf(c, o2));
                c = alphabet.at(rotor1.placeOf(c, o1));
                out[k] = swap(plugboard, c);
                o1 = rotor1.turned(o1);
                // Rotor 2 turns when rotor 1 shows the same symbol after its turn as before, and
                // rotor 3 when rotor 2 does. If rotor 1 has 96 different symbols, rotor 2 never
                // moves and rotor 3 moves every time, which is what the closed form builds on.
                // With equal symbols at places 5 and 6 of rotor 1, rotor 2 turns after the sixth
                // character.
                if (rotor1.front(o1) == rotor1_firstchar) {
                    o2 = rotor2.turned(o2);
                }
                if (rotor2.front(o2) == rotor2_firstchar) {
                    o3 = rotor3.turned(o3);
                }
            } catch (const std::out_of_range&) {
                failAt(text, k);
            }
        }
    }
};

SettingDraw drawSetting() {
    SettingDraw draw;
    drawSetting(draw);
    return draw;
}

void drawSetting(SettingDraw& draw) {
    SettingSwaps swaps;
    const crypto::CleanseOnExit wipeSwaps(&swaps, sizeof swaps);
    drawSetting(swaps);
    arrangeSetting(swaps, draw);
}

void drawSetting(SettingSwaps& swaps) {
    // The reflector is drawn second, although the setting text has it last. Another order would
    // give other settings from the same random stream.
    for (auto* permutation :
         {&swaps.plugboard, &swaps.reflector, &swaps.rotor1, &swaps.rotor2, &swaps.rotor3}) {
        random::drawSwaps(*permutation);
    }
}

void arrangeSetting(const SettingSwaps& swaps, SettingDraw& draw) {
    auto arrange = [](const std::array<unsigned char, Period>& from,
                      std::array<unsigned char, Period>& to) {
        // Each table starts as 0 to 95 in order, so swapping leaves every position in it exactly
        // once, as the constructor from a draw needs.
        for (std::size_t i = 0; i < Period; ++i) {
            to[i] = static_cast<unsigned char>(i);
        }
        random::applySwaps(to, from);
    };
    arrange(swaps.plugboard, draw.plugboard);
    arrange(swaps.reflector, draw.reflector);
    arrange(swaps.rotor1, draw.rotor1);
    arrange(swaps.rotor2, draw.rotor2);
    arrange(swaps.rotor3, draw.rotor3);
}

std::string settingText(const SettingDraw& draw) {
    std::string text(SettingLength, '\0');
    writeSettingText(draw, text.data());
    return text;
}

// out needs room for 4 * 48 + 3 * 96 = 480 symbols and six separators of 29, 654 characters in
// all; no NUL is added. The pieces go out in the order in which the constructor from text reads
// them.
void writeSettingText(const SettingDraw& draw, char* out) {
    constexpr std::size_t Half = Period / 2;
    const std::string_view alphabet = AlphabetSymbols;
    const char* const start = out;
    auto put = [&](const unsigned char* positions, std::size_t count) {
        if (out != start) {
            out = std::copy(FieldSeparator.begin(), FieldSeparator.end(), out);
        }
        for (std::size_t i = 0; i < count; ++i) {
            *out++ = alphabet[positions[i]];
        }
    };
    put(draw.plugboard.data(), Half);
    put(draw.plugboard.data() + Half, Half);
    put(draw.rotor1.data(), Period);
    put(draw.rotor2.data(), Period);
    put(draw.rotor3.data(), Period);
    put(draw.reflector.data(), Half);
    put(draw.reflector.data() + Half, Half);
}

EnigmaSetting::EnigmaSetting(std::string_view setting) {
    const auto pieces = splitSetting(setting);
    closedForm_ = buildTables(pieces);
    if (!closedForm_) {
        // buildTables returns before looking at any symbol if a rotor has another length, so the
        // symbols are checked here, ahead of OffsetRotor, which indexes by them.
        requireAlphabet(pieces);
        unsigned seen = 0;
        stepper_ = std::make_unique<Stepper>(Stepper{
            {}, {}, OffsetRotor(pieces[2]), OffsetRotor(pieces[3]), OffsetRotor(pieces[4])});
        halfSwapTable(pieces[0], pieces[1], stepper_->plugboard, seen);
        halfSwapTable(pieces[5], pieces[6], stepper_->reflector, seen);
    }
}

// The machine as alphabet positions. The half-swaps are indexed by any byte's index, so
// that a stray symbol cannot reach outside them.
struct EnigmaSetting::Wiring {
    std::array<unsigned char, Period> rotor1, rotor2, rotor3;
    std::array<unsigned char, 256> plugboard, reflector;
};

bool EnigmaSetting::buildTables(const std::array<std::string_view, SettingPieces>& pieces) {
    if (pieces[2].size() != Period || pieces[3].size() != Period || pieces[4].size() != Period) {
        return false;
    }
    Wiring wiring;
    unsigned seen = 0;
    for (std::size_t i = 0; i < Period; ++i) {
        wiring.rotor1[i] = indexOf(pieces[2][i]);
        wiring.rotor2[i] = indexOf(pieces[3][i]);
        wiring.rotor3[i] = indexOf(pieces[4][i]);
        seen |= wiring.rotor1[i] | wiring.rotor2[i] | wiring.rotor3[i];
    }
    halfSwapTable(pieces[0], pieces[1], wiring.plugboard, seen);
    halfSwapTable(pieces[5], pieces[6], wiring.reflector, seen);
    // Has to come before compose, where an index of 255 would reach past the two words of seen1
    // and the 193 places. One OR over all symbols replaces a test for each.
    if (seen & 0x80) {
        failOnSettingSymbol();
    }
    return compose(wiring);
}

// Relies on each array of the draw holding 0 to 95 once: then all 96 half-swap entries are filled,
// and compose cannot return false, so its result is not looked at. If plugboard[0] is 5 and
// plugboard[48] is 70, then 5 and 70 trade places.
EnigmaSetting::EnigmaSetting(const SettingDraw& draw) : closedForm_(true) {
    Wiring wiring{draw.rotor1, draw.rotor2, draw.rotor3, {}, {}};
    constexpr std::size_t Half = Period / 2;
    for (std::size_t j = 0; j < Half; ++j) {
        wiring.plugboard[draw.plugboard[j]] = draw.plugboard[j + Half];
        wiring.plugboard[draw.plugboard[j + Half]] = draw.plugboard[j];
        wiring.reflector[draw.reflector[j]] = draw.reflector[j + Half];
        wiring.reflector[draw.reflector[j + Half]] = draw.reflector[j];
    }
    compose(wiring);
}

EnigmaSetting::~EnigmaSetting() = default;

EnigmaSetting::EnigmaSetting(EnigmaSetting&& other) noexcept {
    *this = std::move(other);
}

EnigmaSetting& EnigmaSetting::operator=(EnigmaSetting&& other) noexcept {
    closedForm_ = other.closedForm_;
    entry_ = other.entry_;
    forward_ = other.forward_;
    reflect_ = other.reflect_;
    backward_ = other.backward_;
    exit_ = other.exit_;
    expandedTable_ = std::move(other.expandedTable_);
    // The pointer aims into the array that expandedTable_ owns, which stays where it is when
    // ownership moves. The source's pointer is cleared, so that it does not read a table that is
    // no longer its own.
    expanded_.store(other.expanded_.exchange(nullptr));
    stepper_ = std::move(other.stepper_);
    return *this;
}

// False, building nothing, when rotor 1 or rotor 3 repeats a symbol. Rotor 2 may: its
// first place counts.
bool EnigmaSetting::compose(const Wiring& w) {
    // Places of symbols, and of poison, which stays poison. Repeats show as fewer than 96
    // symbols seen, counted apart from the places so that no place is read while written.
    std::array<unsigned char, Poison + 1> place1, place2, place3;
    place1.fill(Poison);
    place2.fill(Poison);
    place3.fill(Poison);
    std::uint64_t seen1[2] = {}, seen3[2] = {};
    for (std::size_t i = 0; i < Period; ++i) {
        const unsigned a = w.rotor1[i], c = w.rotor3[i];
        seen1[a >> 6] |= std::uint64_t{1} << (a & 63);
        seen3[c >> 6] |= std::uint64_t{1} << (c & 63);
        place1[a] = static_cast<unsigned char>(i);
        place3[c] = static_cast<unsigned char>(i);
    }
    if (std::popcount(seen1[0]) + std::popcount(seen1[1]) != static_cast<int>(Period) ||
        std::popcount(seen3[0]) + std::popcount(seen3[1]) != static_cast<int>(Period)) {
        return false;
    }
    // Backwards, so that the lowest place of a repeated symbol is written last and stays; a symbol
    // that rotor 2 lacks keeps its poison.
    for (std::size_t i = Period; i-- > 0;) {
        place2[w.rotor2[i]] = static_cast<unsigned char>(i);
    }

    entry_.fill(Poison);
    std::array<unsigned char, Period> forward, reflect, backward;
    std::array<char, Period> exit;
    for (std::size_t x = 0; x < Period; ++x) {
        const unsigned char plugged = w.plugboard[x];
        entry_[static_cast<unsigned char>(AlphabetSymbols[x])] = plugged;
        forward[x] = w.rotor2[w.rotor1[x]];
        // Poison indexes a poisoned place, so it stays poison.
        reflect[x] = place3[w.reflector[w.rotor3[x]]];
        backward[x] = place1[place2[x]];
        exit[x] = plugged == Poison ? '\0' : AlphabetSymbols[plugged];
    }
    twoPeriods(forward_, forward, Poison);
    twoPeriods(reflect_, reflect, Poison);
    twoPeriods(backward_, backward, Poison);
    twoPeriods(exit_, exit, '\0');
    return true;
}

void EnigmaSetting::expand() {
    if (!closedForm_ || expandedTable_) {
        return;
    }
    auto table = std::make_unique<std::array<char, Period * 97>>();
    for (unsigned o = 0; o < Period; ++o) {
        char* row = table->data() + o * 97;
        for (std::size_t x = 0; x < Period; ++x) {
            // The same five lookups as in transform, done for each offset and symbol; the two must
            // stay in step.
            const unsigned a = entry_[static_cast<unsigned char>(AlphabetSymbols[x])];
            const unsigned b = forward_[a + o];
            const unsigned f = reflect_[b + o];
            const unsigned g = backward_[f + Period - o];
            row[x] = exit_[g + Period - o];
        }
        // ExpandedColumn sends every byte outside the alphabet here, so it comes out as the NUL
        // that checkOutput looks for.
        row[Period] = '\0';
    }
    expandedTable_ = std::move(table);
    // Release pairs with the acquire load in transform: a thread that sees the pointer also sees
    // the filled table, and one that sees null uses the five smaller tables.
    expanded_.store(expandedTable_->data(), std::memory_order_release);
}

std::string EnigmaSetting::transform(std::string_view text) const {
    std::string out(text.size(), '\0');
    transform(text, out.data());
    return out;
}

// out needs text.size() bytes and must not overlap text, because a failure is explained from text
// after out has been written.
void EnigmaSetting::transform(std::string_view text, char* out) const {
    if (!closedForm_) {
        stepper_->run(text, out);
        return;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (const char* table = expanded_.load(std::memory_order_acquire)) {
        for (std::size_t k = 0; k < n;) {
            const std::size_t end = std::min(n, k + Period);
            for (const char* row = table; k < end; ++k, row += 97) {
                out[k] = row[ExpandedColumn[in[k]]];
            }
        }
        checkOutput(text, out);
        return;
    }
    // At text position k with o = k mod 96: rotor 1 and rotor 3 stand o places on, so the
    // forward pass reads them at (x + o) and the backward pass gives (place - o) mod 96.
    for (std::size_t k = 0; k < n;) {
        const std::size_t end = std::min(n, k + Period);
        for (unsigned o = 0; k < end; ++k, ++o) {
            const unsigned a = entry_[in[k]];
            const unsigned b = forward_[a + o];
            const unsigned f = reflect_[b + o];
            // Adding 96 before taking o away keeps the index from going below zero: for f = 3 and
            // o = 10 it is 89, which is 3 - 10 mod 96.
            const unsigned g = backward_[f + Period - o];
            out[k] = exit_[g + Period - o];
        }
    }
    checkOutput(text, out);
}

std::string& turnRotor(std::string& rotor) {
    // An empty rotor has no second place to rotate from; abc becomes bca.
    if (!rotor.empty()) {
        std::rotate(rotor.begin(), rotor.begin() + 1, rotor.end());
    }
    return rotor;
}

} // namespace tollivar
