#include "calc/memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arith/errors.h"

namespace calc {

namespace {

std::function<std::uint64_t()>& probe() {
    static std::function<std::uint64_t()> p;
    return p;
}

// The first unsigned number in a file (memory.max, memory.current), if there is one.
std::optional<std::uint64_t> number_in(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return std::nullopt;
    unsigned long long v = 0;
    const bool read = std::fscanf(f, "%llu", &v) == 1;
    std::fclose(f);
    if (!read)
        return std::nullopt;
    return std::uint64_t(v);
}

// Room left under one cgroup's limit, from its folder, in the v2 or the v1 form.
std::optional<std::uint64_t> room_in(const std::string& dir) {
    auto limit = number_in(dir + "/memory.max");  // v2; "max" reads as nothing
    auto used = number_in(dir + "/memory.current");
    if (!limit || !used) {
        limit = number_in(dir + "/memory.limit_in_bytes");  // v1; no limit is a huge number
        used = number_in(dir + "/memory.usage_in_bytes");
    }
    if (!limit || !used)
        return std::nullopt;
    return *limit > *used ? *limit - *used : 0;
}

// Room left under the memory limits of this process's cgroup and of each of its ancestors, or
// nothing without limits. The group's path is taken from /proc/self/cgroup (the v2 line
// "0::/path" or the v1 line "N:memory:/path"); the cgroup folders are looked for under the
// usual mount points.
std::optional<std::uint64_t> cgroup_room() {
    std::FILE* f = std::fopen("/proc/self/cgroup", "r");
    if (f == nullptr)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> groups;  // mount point, path
    char line[4096];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string path;
        const char* mount = nullptr;
        if (std::strncmp(line, "0::", 3) == 0) {
            path = line + 3;
            mount = "/sys/fs/cgroup";
        } else if (const char* m = std::strstr(line, ":memory:")) {
            path = m + 8;
            mount = "/sys/fs/cgroup/memory";
        } else {
            continue;
        }
        while (!path.empty() && (path.back() == '\n' || path.back() == '/'))
            path.pop_back();
        groups.emplace_back(mount, path);
    }
    std::fclose(f);
    std::optional<std::uint64_t> room;
    for (auto& [mount, path] : groups) {
        for (;;) {
            if (const auto r = room_in(mount + path))
                room = room ? std::min(*room, *r) : *r;
            if (path.empty())
                break;
            path.erase(path.rfind('/'));
        }
    }
    return room;
}

// The address space this process already uses (VmSize), in bytes.
std::uint64_t address_space_in_use() {
    const auto pages = number_in("/proc/self/statm");
    const long page = sysconf(_SC_PAGESIZE);
    return pages && page > 0 ? *pages * std::uint64_t(page) : 0;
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
    if (available == 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
        if (pages > 0 && page > 0)
            available = std::uint64_t(pages) * std::uint64_t(page);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used = address_space_in_use();
        const std::uint64_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        available = std::min(available, room);
    }
    if (const auto room = cgroup_room())
        available = std::min(available, *room);
    return available;
}

}  // namespace

std::uint64_t available_memory() {
    return probe() ? probe()() : system_available();
}

void set_memory_probe(std::function<std::uint64_t()> p) {
    probe() = std::move(p);
}

void ensure_memory_for_steps(std::uint64_t steps, std::uint64_t bytes_each) {
    if (bytes_each != 0 && steps > std::numeric_limits<std::uint64_t>::max() / bytes_each)
        arith::throw_out_of_memory();
    // A margin for everything else the process holds and for what the window needs to show it.
    const std::uint64_t needed = steps * bytes_each;
    const std::uint64_t margin = needed / 8 + (std::uint64_t(256) << 20);
    const std::uint64_t available = available_memory();
    if (needed > available || margin > available - needed)
        arith::throw_out_of_memory();
}

void prefer_large_pages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t large_page = std::uintptr_t(2) << 20;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    if (bytes < large_page || start > UINTPTR_MAX - bytes)
        return;
    const std::uintptr_t first = (start + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t last = (start + bytes) & ~(large_page - 1);
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace calc
