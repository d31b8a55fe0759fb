// Whether the memory for a calculation's results can be had, asked before any of it is taken.
//
// Linux grants memory it does not have and kills the process later, so the window asks first:
// a calculation of n steps needs about bytes_per_step * (n + 1) bytes for the result store, the
// text of the point list and its line index. When that, plus an eighth and 256 MiB to spare, is
// more than the memory this process can still have (available_memory), the calculation fails
// with "Out of memory" before the store is resized.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "calc/calculation.h"

namespace calc {

// Result store (two doubles), the list's text (at most 32 UTF-16 units a line, reserved at
// once) and the list's line index.
inline constexpr std::uint64_t bytes_per_step =
    calc::store_bytes_per_step + calc::line_units * sizeof(char16_t) + sizeof(std::size_t);

// Bytes the system can still give without swapping: MemAvailable of /proc/meminfo, else the
// free physical pages; no more than the address-space limit of the process less the address
// space it already uses, and no more than its cgroup's memory limit less the memory the group
// already uses (each ancestor's limit too).
std::uint64_t available_memory();

// Replaces the probe (tests); an empty function restores the system's.
void set_memory_probe(std::function<std::uint64_t()> probe);

// Throws EOutOfMemory when `steps` steps of `bytes_each` bytes will not fit (the window's steps
// by default; the command-line tool, which writes its lines as they come, needs only the store).
void ensure_memory_for_steps(std::uint64_t steps, std::uint64_t bytes_each = bytes_per_step);

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes) with large pages
// where it can: a fresh buffer written from start to end then costs one page fault per 2 MiB
// instead of one per 4 KiB (10^6 point lines, 56 MB, took 14 000 faults and a quarter of the
// click). Nothing the program reads changes; a system that declines is not an error.
void prefer_large_pages(void* data, std::size_t bytes);

}  // namespace calc
