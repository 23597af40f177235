#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tollivar::cli {

// A secret text that is wiped when dropped. Its characters always live in a heap buffer of
// their own, so a move hands the buffer over and leaves no copy behind, and growing copies
// into a new buffer and wipes the old one.
class Secret {
public:
    Secret();
    explicit Secret(std::string_view text);
    ~Secret();
    Secret(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret& operator=(Secret&&) = delete;

    void push_back(char c);
    void pop_back();

    std::string_view view() const noexcept { return text_; }
    bool empty() const noexcept { return text_.empty(); }

private:
    std::string text_;
};

// The lines the user gives: on a terminal they are prompted for on standard error, secrets
// without echo; otherwise they are read from standard input, one a line, in the order asked.
// Nothing past the lines asked for is taken, so that a script's pipe can feed commands in
// turn. A line may have at most MaxLine bytes.
class Input {
public:
    static constexpr std::size_t MaxLine = 1024 * 1024;

    Input();

    // what names the text, such as "user name": it makes the prompt and the message when
    // standard input ends too early. Throws UsageError then, or when a line is not UTF-8.
    std::string line(std::string_view what);
    Secret secret(std::string_view what);

    // Whether a person types the lines at a terminal, rather than a script feeding them.
    bool terminal() const noexcept { return terminal_; }

private:
    Secret read(std::string_view what, bool echo);
    // One line into text, without its line break; false at the end of input.
    bool readLine(Secret& text, std::string_view what);

    bool terminal_;
    // A file can be read ahead and the rest given back, a pipe only byte by byte.
    bool seekable_;
};

} // namespace tollivar::cli
