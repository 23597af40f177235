/*
 * Shares an index range among threads, and cuts a list of texts into runs by size. inParallel()
 * lets each part record its failure in a slot of its own, joins the helpers, and then rethrows the
 * failure of the lowest-numbered part. inBatches() stays on the calling thread and passes on views
 * of the caller's texts.
 */
#include "cipher/Parallel.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tollivar {

namespace {

// Below this many items a thread costs more than it saves.
constexpr std::size_t FewestPerThread = 64;

} // namespace

void inParallel(std::size_t count,
                const std::function<void(std::size_t begin, std::size_t end)>& work) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::clamp<std::size_t>(count / FewestPerThread, 1, cores);
    if (parts == 1) {
        work(0, count);
        return;
    }
    std::vector<std::exception_ptr> failures(parts);
    auto run = [&](std::size_t part) {
        try {
            // Neighbouring parts compute the same boundary, so no item is missed or repeated: 200
            // items in 3 parts split at 66 and 133.
            work(count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            // An exception that left a helper's function would end the program, so it is kept
            // until after the join.
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    std::size_t part = 1;
    for (; part < parts; ++part) {
        try {
            helpers.emplace_back(run, part);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the calling thread takes the rest
        }
    }
    for (; part < parts; ++part) {
        run(part);
    }
    run(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void inBatches(std::span<const std::string> texts, std::size_t bytes, std::size_t perText,
               const std::function<void(std::span<const std::string> run)>& each) {
    std::size_t begin = 0;
    std::size_t size = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        size += texts[i].size() + perText;
        // The text that reaches the limit still joins the run, so a run can exceed bytes.
        if (size >= bytes) {
            each(texts.subspan(begin, i + 1 - begin));
            begin = i + 1;
            size = 0;
        }
    }
    if (begin < texts.size()) {
        each(texts.subspan(begin));
    }
}

} // namespace tollivar
