// Rows of a table shared out among native threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace Book {

// Rows handed to a thread at a time: few enough to share uneven rows out, many
// enough that threads rarely meet at the counter.
inline constexpr std::size_t rows_per_task = 64;

// Calls work(state, row) for every row below `rows` on up to `threads` threads
// (0 counts as 1; never more than there are tasks), this one among them, each
// thread with a state of its own from make_state().
template <typename MakeState, typename Work>
void on_threads(std::size_t rows, unsigned threads, MakeState make_state, Work work) {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        auto state = make_state();
        for (std::size_t start = next.fetch_add(rows_per_task); start < rows; start = next.fetch_add(rows_per_task)) {
            for (std::size_t row = start; row < std::min(start + rows_per_task, rows); ++row) {
                work(state, row);
            }
        }
    };
    const std::size_t tasks = (rows + rows_per_task - 1) / rows_per_task;
    const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(tasks, 1)) - 1;
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    for (std::size_t index = 0; index < helpers; ++index) {
        pool.emplace_back(run);
    }
    run();
}

}  // namespace Book
