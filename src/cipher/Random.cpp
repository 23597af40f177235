#include "cipher/Random.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"

#include <algorithm>
#include <array>
#include <cstring>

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

        // The 16-bit words the pool holds still, up to most: those a draw may take before
        // the next refill. skip() takes count of them.
        std::size_t wordsLeft(std::size_t most) const { return std::min(most, (Size - next_) / 2); }
        const unsigned char* at() const { return bytes_ + next_; }
        void skip(std::size_t count) { next_ += 2 * count; }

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

void drawSwaps(std::span<unsigned char> swaps) {
    // A swap is a byte: it names a place among at most 256.
    if (swaps.size() > 256) {
        throw CipherError("Too many items to shuffle by drawn swaps.");
    }
    if (swaps.size() < 2) {
        return;
    }
    // 2^16 mod range: a draw whose product's low half falls below it is drawn again.
    static constexpr auto RedrawBelow = [] {
        std::array<std::uint16_t, 257> below{};
        for (std::size_t range = 1; range < below.size(); ++range) {
            below[range] = static_cast<std::uint16_t>(0x10000 % range);
        }
        return below;
    }();
    Pool::Cursor cursor(pool());
    const std::size_t n = swaps.size();
    for (std::size_t k = 0; k + 1 < n;) {
        // Straight from the words the pool holds, up to the first that is to be drawn again
        // or the pool's end; that one goes the general way.
        const std::size_t words = cursor.wordsLeft(n - 1 - k);
        const unsigned char* const bytes = cursor.at();
        std::size_t taken = 0;
        for (; taken < words; ++taken) {
            std::uint16_t word;
            std::memcpy(&word, bytes + 2 * taken, sizeof word);
            const auto range = static_cast<std::uint32_t>(n - k - taken);
            const std::uint32_t product = std::uint32_t{word} * range;
            if ((product & 0xFFFF) < RedrawBelow[range]) {
                break;
            }
            swaps[k + taken] = static_cast<unsigned char>(product >> 16);
        }
        cursor.skip(taken);
        k += taken;
        if (k + 1 < n) {
            swaps[k] =
                static_cast<unsigned char>(drawBelow<std::uint16_t, std::uint32_t>(cursor, n - k));
            ++k;
        }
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
