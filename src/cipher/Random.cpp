#include "cipher/Random.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tollivar::random {

namespace {

void systemSource(std::span<unsigned char> out) {
    crypto::randomBytes(out);
}

// One call to the generator per several thousand draws: a setting alone takes about 500.
// Drawn bytes stay until the next refill overwrites them, and are wiped at exit.
class Pool {
public:
    static constexpr std::size_t Size = 16384;

    ~Pool() { crypto::cleanse(bytes_.data(), bytes_.size()); }

    void setSource(ByteSource replacement) {
        source_ = replacement;
        crypto::cleanse(bytes_.data(), bytes_.size());
        next_ = bytes_.size();
    }

    ByteSource source() const { return source_; }

    // Draws words through locals, which a loop storing through byte pointers keeps in
    // registers: such stores may alias any member, which would then be read again each time.
    class Cursor {
    public:
        explicit Cursor(Pool& pool) : pool_(pool), bytes_(pool.bytes_.data()), next_(pool.next_) {}
        ~Cursor() { pool_.next_ = next_; }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        // The next count bytes in one piece, still to be taken, or nullptr where the pool
        // would be refilled within them: a word never spans two fills.
        const unsigned char* peek(std::size_t count) const {
            return Size - next_ >= count ? bytes_ + next_ : nullptr;
        }
        void skip(std::size_t count) { next_ += count; }

        template <class Word>
        [[gnu::always_inline]] Word word() {
            if (Size - next_ < sizeof(Word)) {
                pool_.source_(pool_.bytes_);
                next_ = 0;
            }
            Word value;
            std::memcpy(&value, bytes_ + next_, sizeof value);
            next_ += sizeof value;
            return value;
        }

    private:
        Pool& pool_;
        const unsigned char* bytes_;
        std::size_t next_;
    };

private:
    std::array<unsigned char, Size> bytes_{};
    std::size_t next_ = bytes_.size();
    ByteSource source_ = &systemSource;
};

// The program draws on one thread only.
Pool thePool;

Pool& pool() {
    return thePool;
}

// Multiply-and-shift with rejection (Lemire): uniform over [0, range) with no modulo bias,
// and a division only on the rare draw that might be biased. range < 2^bits of Word.
template <class Word, class Wide>
[[gnu::always_inline]] inline std::uint64_t drawBelow(Pool::Cursor& cursor, std::uint64_t range) {
    constexpr int Bits = 8 * sizeof(Word);
    Wide product = Wide{cursor.word<Word>()} * range;
    Wide low = product & ((Wide{1} << Bits) - 1);
    if (low < range) {
        const Wide threshold = ((Wide{1} << Bits) - range) % range;
        while (low < threshold) {
            product = Wide{cursor.word<Word>()} * range;
            low = product & ((Wide{1} << Bits) - 1);
        }
    }
    return static_cast<std::uint64_t>(product >> Bits);
}

// Plain rejection for ranges beyond 32 bits, which the program never asks for.
std::uint64_t drawBelowWide(Pool::Cursor& cursor, std::uint64_t range) {
    const std::uint64_t rejectBelow = (0 - range) % range;
    for (;;) {
        const std::uint64_t word = cursor.word<std::uint64_t>();
        if (word >= rejectBelow) {
            return word % range;
        }
    }
}

} // namespace

namespace {

// Uniform over [0, range), range > 0, with the narrowest word that holds it.
std::uint64_t drawBelowAny(Pool::Cursor& cursor, std::uint64_t range) {
    if (range < 0x10000) {
        return drawBelow<std::uint16_t, std::uint32_t>(cursor, range);
    }
    if (range < 0x100000000ULL) {
        return drawBelow<std::uint32_t, std::uint64_t>(cursor, range);
    }
    return drawBelowWide(cursor, range);
}

} // namespace

std::uint64_t uniform(std::uint64_t lo, std::uint64_t hi) {
    if (hi < lo) {
        throw CipherError("An empty range was asked of the random generator.");
    }
    Pool::Cursor cursor(pool());
    const std::uint64_t span = hi - lo;
    if (span == UINT64_MAX) {
        return cursor.word<std::uint64_t>();
    }
    return lo + drawBelowAny(cursor, span + 1);
}

void shuffleBytes(std::span<unsigned char> items) {
    std::size_t last = items.empty() ? 0 : items.size() - 1;
    // Ranges beyond 16 bits, never those of a setting, take the general draw.
    for (; last >= 0xFFFF; --last) {
        std::swap(items[last], items[uniform(0, last)]);
    }
    Pool::Cursor cursor(pool());
    for (; last > 0; --last) {
        std::swap(items[last], items[drawBelow<std::uint16_t, std::uint32_t>(cursor, last + 1)]);
    }
}

namespace {

constexpr std::size_t MostSwaps = 256;

// 2^16 mod range, kept for the ranges from MostSwaps down to 1 in that order, as the
// swaps are drawn: a 16-bit draw whose product's low half falls below it is the rare one
// drawBelow() draws again.
constexpr auto RedrawBelow = [] {
    std::array<std::uint16_t, MostSwaps> below{};
    for (std::size_t i = 0; i < MostSwaps; ++i) {
        below[i] = static_cast<std::uint16_t>(0x10000 % (MostSwaps - i));
    }
    return below;
}();

// All the draws of drawSwaps() from the next words in the pool at once, when none of them
// is to be drawn again; false, with nothing taken, otherwise, or where the pool runs out
// within them. Draw k is from the range n - k of n items; with SSE2, sixteen at a time.
bool drawSwapsAtOnce(Pool::Cursor& cursor, std::span<unsigned char> swaps) {
    const std::size_t draws = swaps.size() - 1;
    const unsigned char* const words = cursor.peek(2 * draws);
    if (words == nullptr) {
        return false;
    }
    const std::uint16_t* const redrawBelow = RedrawBelow.data() + (MostSwaps - swaps.size());
    unsigned char* const drawn = swaps.data();
    unsigned again = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    const auto n = static_cast<short>(swaps.size());
    __m128i ranges[2] = {
        _mm_setr_epi16(n, n - 1, n - 2, n - 3, n - 4, n - 5, n - 6, n - 7),
        _mm_setr_epi16(n - 8, n - 9, n - 10, n - 11, n - 12, n - 13, n - 14, n - 15)};
    const __m128i sixteen = _mm_set1_epi16(16);
    __m128i redraw = _mm_setzero_si128();
    for (; k + 16 <= draws; k += 16) {
        __m128i high[2];
        for (int half = 0; half < 2; ++half) {
            const std::size_t at = k + 8 * static_cast<std::size_t>(half);
            const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * at));
            const __m128i below =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(redrawBelow + at));
            high[half] = _mm_mulhi_epu16(word, ranges[half]);
            // A lane of the low half below its bound leaves a difference other than 0.
            redraw =
                _mm_or_si128(redraw, _mm_subs_epu16(below, _mm_mullo_epi16(word, ranges[half])));
            ranges[half] = _mm_sub_epi16(ranges[half], sixteen);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(drawn + k), _mm_packus_epi16(high[0], high[1]));
    }
    again = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(redraw, _mm_setzero_si128())) !=
                                  0xFFFF);
#endif
    for (; k < draws; ++k) {
        std::uint16_t word;
        std::memcpy(&word, words + 2 * k, sizeof word);
        const std::uint32_t product =
            std::uint32_t{word} * static_cast<std::uint32_t>(swaps.size() - k);
        drawn[k] = static_cast<unsigned char>(product >> 16);
        again |= static_cast<unsigned>((product & 0xFFFF) < redrawBelow[k]);
    }
    if (again != 0) {
        return false;
    }
    cursor.skip(2 * draws);
    return true;
}

} // namespace

void drawSwaps(std::span<unsigned char> swaps) {
    if (swaps.size() > MostSwaps) {
        throw CipherError("Too many items to shuffle by drawn swaps.");
    }
    if (swaps.size() < 2) {
        return;
    }
    Pool::Cursor cursor(pool());
    if (drawSwapsAtOnce(cursor, swaps)) {
        return;
    }
    const std::size_t draws = swaps.size() - 1;
    for (std::size_t k = 0; k < draws; ++k) {
        swaps[k] = static_cast<unsigned char>(
            drawBelow<std::uint16_t, std::uint32_t>(cursor, swaps.size() - k));
    }
}

void applySwaps(std::span<unsigned char> items, std::span<const unsigned char> swaps) {
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        std::swap(items[items.size() - 1 - k], items[swaps[k]]);
    }
}

ScopedByteSource::ScopedByteSource(ByteSource source) : previous_(pool().source()) {
    pool().setSource(source);
}

ScopedByteSource::~ScopedByteSource() {
    pool().setSource(previous_);
}

} // namespace tollivar::random
