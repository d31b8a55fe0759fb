#include "cli/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace cli {

namespace {

constexpr std::size_t buffer_size = 64 * 1024;

// Tells apart the temporary files of one process's threads.
std::atomic<unsigned long> temporary_count{0};

// The temporary files being written, for the signal handler to remove: a fixed table that it
// reads without taking a lock or allocating. A slot is filled before its file is made and
// emptied once the file is renamed or removed, so the handler may find a name whose file is
// not there (yet, or any more), never a file that it does not know.
constexpr std::size_t temporary_slots = 256;        // a thread writes one file at a time
constexpr std::size_t temporary_path_bytes = 4096;  // PATH_MAX, its NUL included
enum slot_state : int { slot_free, slot_filling, slot_armed };
struct temporary_slot {
    std::atomic<int> state{slot_free};
    int folder = AT_FDCWD;
    char path[temporary_path_bytes] = {};
};
temporary_slot temporaries[temporary_slots];
static_assert(std::atomic<int>::is_always_lock_free);

// One slot held while a temporary file may exist.
class temporary_entry {
  public:
    temporary_entry() = default;
    temporary_entry(const temporary_entry&) = delete;
    temporary_entry& operator=(const temporary_entry&) = delete;
    ~temporary_entry() { release(); }

    // Names the file about to be made (`path` inside `folder`), replacing the name before.
    void name(int folder, const std::string& path) {
        if (path.size() >= temporary_path_bytes) {  // the system refuses such a name anyway
            release();
            return;
        }
        if (slot_ == nullptr)
            claim();
        slot_->state.store(slot_filling, std::memory_order_release);
        slot_->folder = folder;
        path.copy(slot_->path, path.size());
        slot_->path[path.size()] = '\0';
        slot_->state.store(slot_armed, std::memory_order_release);
    }
    void release() {
        if (slot_ != nullptr)
            slot_->state.store(slot_free, std::memory_order_release);
        slot_ = nullptr;
    }

  private:
    void claim() {
        for (;;) {
            for (temporary_slot& s : temporaries) {
                int expected = slot_free;
                if (s.state.compare_exchange_strong(expected, slot_filling,
                                                    std::memory_order_acq_rel)) {
                    slot_ = &s;
                    return;
                }
            }
            std::this_thread::yield();  // more threads writing than slots: one ends soon
        }
    }
    temporary_slot* slot_ = nullptr;
};

extern "C" void remove_temporaries_and_end(int signal_number) {
    for (temporary_slot& s : temporaries) {
        if (s.state.load(std::memory_order_acquire) == slot_armed)
            ::unlinkat(s.folder, s.path, 0);
    }
    // Ends as the signal would have ended the program: its default action, now.
    ::signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal_number);
}

// The files this run reads (protect_input): device and inode.
std::mutex inputs_lock;
std::vector<std::pair<dev_t, ino_t>> inputs;

bool is_input(const struct stat& st) {
    std::lock_guard lock(inputs_lock);
    for (const auto& [device, inode] : inputs) {
        if (st.st_dev == device && st.st_ino == inode)
            return true;
    }
    return false;
}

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
    // A large piece (a table's group of rows) goes out as it is, not copied through the buffer.
    if (bytes.size() >= buffer_size / 4) {
        flush();
        write_all(fd_, bytes, name_);
        return;
    }
    if (buffer_.size() + bytes.size() > buffer_size)
        flush();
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

namespace {

std::string cannot_read(std::string_view option, const std::string& name) {
    std::string what;
    if (!option.empty()) {
        what = option;
        what += ": ";
    }
    return what + "cannot read " + name;
}

}  // namespace

std::size_t fd_source::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            fail(cannot_read(option_, name_), errno);
    }
}

int open_for_reading(const std::string& path, std::string_view option) {
    if (path == "-")
        return STDIN_FILENO;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(cannot_read(option, path), errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(cannot_read(option, path), EISDIR);
    }
    return fd;
}

void protect_input(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    std::lock_guard lock(inputs_lock);
    inputs.emplace_back(st.st_dev, st.st_ino);
}

void remove_temporaries_on_signals() {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (::sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;  // ignored by whoever started the program: it stays so
        struct sigaction action {};
        action.sa_handler = remove_temporaries_and_end;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
}

bool same_file(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    namespace fs = std::filesystem;
    std::error_code ec_a, ec_b;
    const fs::path full_a = fs::weakly_canonical(fs::absolute(a, ec_a), ec_a);
    const fs::path full_b = fs::weakly_canonical(fs::absolute(b, ec_b), ec_b);
    if (!ec_a && !ec_b && full_a == full_b)
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

void write_file(int folder_fd, const std::string& path, std::string_view bytes,
                const std::string& shown_as) {
    const std::string& name = shown_as.empty() ? path : shown_as;
    // The bytes go to a new file beside the target, renamed over it once they are all written:
    // a full disk or any other failure leaves the target as it was and no partial file.
    const int dir = folder_fd >= 0 ? folder_fd : AT_FDCWD;
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        fail("cannot write " + name, EISDIR);
    struct stat st {};
    if (folder_fd >= 0 && ::fstatat(dir, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
        fail("cannot write " + name, ELOOP);  // a link planted in the folder stays as it is
    if (::fstatat(dir, path.c_str(), &st, 0) == 0) {
        if (S_ISDIR(st.st_mode))
            fail("cannot write " + name, EISDIR);  // not the rename's "busy" or "not empty"
        if (is_input(st))
            throw io_error("cannot write " + name + ": it is a file this run reads");
    }
    std::string temporary;
    temporary_entry entry;  // known to the signal handler before the file is made
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temporary = folder + "." + base.substr(0, 200) + "." + std::to_string(::getpid()) + "-" +
                    std::to_string(temporary_count.fetch_add(1)) + ".tmp";
        entry.name(dir, temporary);
        fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            fail("cannot write " + name, errno);
    }
    const auto discard = [&](int error) {
        ::unlinkat(dir, temporary.c_str(), 0);
        fail("cannot write " + name, error);
    };
    try {
        write_all(fd, bytes, name);
    } catch (...) {
        ::close(fd);
        ::unlinkat(dir, temporary.c_str(), 0);
        throw;
    }
    if (::close(fd) != 0)
        discard(errno);
    if (::renameat(dir, temporary.c_str(), dir, path.c_str()) != 0)
        discard(errno);
}

}  // namespace cli
