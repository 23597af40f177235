// Preloaded into a program under test: says on standard error whenever a block is freed that
// still holds the text of TOLLIVAR_FREED_SECRET, which it takes out of the environment at
// once, so that the program never sees a copy of its own to free.
#include <malloc.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>

extern "C" void __libc_free(void* block);

namespace {

char secret[256];
std::size_t secretSize = 0;

[[gnu::constructor]] void takeSecret() {
    char* given = std::getenv("TOLLIVAR_FREED_SECRET");
    if (given == nullptr) {
        return;
    }
    const std::size_t size = ::strlen(given);
    if (size > 0 && size < sizeof secret) {
        ::memcpy(secret, given, size);
        secretSize = size;
    }
    ::memset(given, 'x', size);
}

} // namespace

extern "C" void free(void* block) noexcept {
    if (block != nullptr && secretSize > 0 &&
        ::memmem(block, ::malloc_usable_size(block), secret, secretSize) != nullptr) {
        static const char said[] = "freed-secret-check: a block holding the secret was freed\n";
        [[maybe_unused]] const ssize_t written = ::write(2, said, sizeof said - 1);
    }
    __libc_free(block);
}
