#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The share text: what a share file holds once opened with the common password.
namespace tollivar::share {

// Between a line's enciphered text and its setting, which travels in the clear.
inline constexpr std::string_view ShareSeparator = "guzaonirftdzayjlvujhmwzdgg";

// Between the entries block and the recipients block.
inline constexpr std::string_view BlockSeparator = "\n\n\n\n\n";

// Entries, then recipients, each text enciphered under a fresh setting of its own; the
// settings are drawn for the entries first. The text goes to sink in pieces of about
// pieceSize characters, so that a large share never sits in memory whole. Throws Error
// naming the first recipient name that holds a character the cipher cannot take, before
// anything goes to sink.
void emitShareText(const std::vector<std::string>& entries,
                   const std::vector<std::string>& recipients, std::size_t pieceSize,
                   const std::function<void(std::string& piece)>& sink);

// An opened share text, cut into its two blocks; each block is deciphered on demand.
// Throws Error when the text or a line of a block is malformed.
class ShareText {
public:
    // Cut at every run of five newlines from the start: the first two pieces are the blocks.
    // Keeps views into text, which must outlive it.
    explicit ShareText(std::string_view text);
    ShareText(std::string&&) = delete;

    std::vector<std::string> recipients() const;

    // An empty entries block, what a share of nothing looks like, holds no entry.
    std::vector<std::string> entries() const;

private:
    std::string_view entries_, recipients_;
};

} // namespace tollivar::share
