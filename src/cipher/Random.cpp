#include "cipher/Random.h"

#include "cipher/Crypto.h"
#include "cipher/Errors.h"

#include <openssl/rand.h>

#include <array>
#include <cstring>

namespace tollivar::random {

namespace {

void systemSource(std::span<unsigned char> out) {
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        throw CipherError("The system's secure random generator failed.");
    }
}

// One call to the generator per several thousand draws: a setting alone takes about 500.
// Drawn bytes stay until the next refill overwrites them, and are wiped at exit.
class Pool {
public:
    ~Pool() { crypto::cleanse(bytes_.data(), bytes_.size()); }

    template <class Word>
    Word word() {
        if (bytes_.size() - next_ < sizeof(Word)) {
            refill();
        }
        Word value;
        std::memcpy(&value, bytes_.data() + next_, sizeof value);
        next_ += sizeof value;
        return value;
    }

    void setSource(ByteSource replacement) {
        source_ = replacement;
        crypto::cleanse(bytes_.data(), bytes_.size());
        next_ = bytes_.size();
    }

    ByteSource source() const { return source_; }

private:
    void refill() {
        source_(bytes_);
        next_ = 0;
    }

    std::array<unsigned char, 16384> bytes_{};
    std::size_t next_ = bytes_.size();
    ByteSource source_ = &systemSource;
};

// The program draws on one thread only.
Pool thePool;

Pool& pool() {
    return thePool;
}

template <class Word>
Word drawWord() {
    return pool().word<Word>();
}

// Multiply-and-shift with rejection (Lemire): uniform over [0, range) with no modulo bias,
// and a division only on the rare draw that might be biased. range < 2^bits of Word.
template <class Word, class Wide>
std::uint64_t drawBelow(std::uint64_t range) {
    constexpr int Bits = 8 * sizeof(Word);
    Wide product = Wide{drawWord<Word>()} * range;
    Wide low = product & ((Wide{1} << Bits) - 1);
    if (low < range) {
        const Wide threshold = ((Wide{1} << Bits) - range) % range;
        while (low < threshold) {
            product = Wide{drawWord<Word>()} * range;
            low = product & ((Wide{1} << Bits) - 1);
        }
    }
    return static_cast<std::uint64_t>(product >> Bits);
}

// Plain rejection for ranges beyond 32 bits, which the program never asks for.
std::uint64_t drawBelowWide(std::uint64_t range) {
    const std::uint64_t rejectBelow = (0 - range) % range;
    for (;;) {
        const std::uint64_t word = drawWord<std::uint64_t>();
        if (word >= rejectBelow) {
            return word % range;
        }
    }
}

} // namespace

std::uint64_t uniform(std::uint64_t lo, std::uint64_t hi) {
    if (hi < lo) {
        throw CipherError("An empty range was asked of the random generator.");
    }
    const std::uint64_t span = hi - lo;
    if (span == UINT64_MAX) {
        return drawWord<std::uint64_t>();
    }
    const std::uint64_t range = span + 1;
    if (range < 0x10000) {
        return lo + drawBelow<std::uint16_t, std::uint32_t>(range);
    }
    if (range < 0x100000000ULL) {
        return lo + drawBelow<std::uint32_t, std::uint64_t>(range);
    }
    return lo + drawBelowWide(range);
}

void shuffleBytes(std::span<unsigned char> items) {
    for (std::size_t i = items.size(); i-- > 1;) {
        const std::size_t j =
            i + 1 < 0x10000 ? drawBelow<std::uint16_t, std::uint32_t>(i + 1) : uniform(0, i);
        std::swap(items[i], items[j]);
    }
}

ScopedByteSource::ScopedByteSource(ByteSource source) : previous_(pool().source()) {
    pool().setSource(source);
}

ScopedByteSource::~ScopedByteSource() {
    pool().setSource(previous_);
}

} // namespace tollivar::random
