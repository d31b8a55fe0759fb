/*
 * Refuses a number of steps whose memory, plus a margin, exceeds what is available, as told by a
 * replaceable probe or, when none is set, by the system.
 */
#include "ui/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "arith/errors.h"

namespace ui {

namespace {

std::function<std::uint64_t()>& probe() {
    static std::function<std::uint64_t()> p;
    return p;
}

std::uint64_t system_available() {
    std::uint64_t available = 0;
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                available = std::uint64_t(kb) * 1024;
                break;
            }
        }
        std::fclose(f);
    }
    // Still zero when the file did not open or gave no figure; the free physical pages then stand
    // in.
    if (available == 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
        if (pages > 0 && page > 0)
            available = std::uint64_t(pages) * std::uint64_t(page);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        available = std::min<std::uint64_t>(available, limit.rlim_cur);
    }
    return available;
}

}  // namespace

std::uint64_t available_memory() {
    return probe() ? probe()() : system_available();
}

// An empty function brings the system's own figure back.
void set_memory_probe(std::function<std::uint64_t()> p) {
    probe() = std::move(p);
}

void ensure_memory_for_steps(std::uint64_t steps) {
    // Tested by division, because the product below could wrap to a small number and pass.
    if (steps > std::numeric_limits<std::uint64_t>::max() / bytes_per_step)
        arith::throw_out_of_memory();
    // A margin for everything else the process holds and for what the window needs to show it.
    const std::uint64_t needed = steps * bytes_per_step;
    // For 800 MiB needed the margin is 100 + 256 MiB, so 1156 MiB must be available.
    const std::uint64_t margin = needed / 8 + (std::uint64_t(256) << 20);
    const std::uint64_t available = available_memory();
    // The first test keeps the subtraction from wrapping.
    if (needed > available || margin > available - needed)
        arith::throw_out_of_memory();
}

}  // namespace ui
