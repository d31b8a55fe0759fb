#include "cli/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {

namespace {

constexpr std::size_t buffer_size = 64 * 1024;

[[noreturn]] void fail(const std::string& what, int error) {
    throw io_error(what + ": " + std::strerror(error));
}

void write_all(int fd, std::string_view bytes, const std::string& name) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write " + name, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

fd_sink::fd_sink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    buffer_.reserve(buffer_size);
}

fd_sink::~fd_sink() {
    try {
        flush();
    } catch (const io_error&) {  // reported by the explicit flush at the end of a run
    }
}

void fd_sink::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > buffer_size) {
        flush();
        if (bytes.size() >= buffer_size) {
            write_all(fd_, bytes, name_);
            return;
        }
    }
    buffer_ += bytes;
}

void fd_sink::flush() {
    if (buffer_.empty())
        return;
    try {
        write_all(fd_, buffer_, name_);
    } catch (...) {
        buffer_.clear();  // not written twice
        throw;
    }
    buffer_.clear();  // its room stays for the next bytes
}

std::size_t fd_source::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            fail("cannot read " + name_, errno);
    }
}

int open_for_reading(const std::string& path) {
    if (path == "-")
        return STDIN_FILENO;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot read " + path, errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail("cannot read " + path, EISDIR);
    }
    return fd;
}

void write_file(int folder_fd, const std::string& path, std::string_view bytes,
                const std::string& shown_as) {
    const std::string& name = shown_as.empty() ? path : shown_as;
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (folder_fd >= 0 ? O_NOFOLLOW : 0);
    const int fd = folder_fd >= 0 ? ::openat(folder_fd, path.c_str(), flags, 0666)
                                  : ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        fail("cannot write " + name, errno);
    try {
        write_all(fd, bytes, name);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        fail("cannot write " + name, errno);
}

}  // namespace cli
