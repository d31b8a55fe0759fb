// Bytes in and out of the command-line tool: files and the standard streams through their
// descriptors, and strings for the tests. A failed read or write throws io_error naming the
// file and the system's reason.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/table.h"

namespace cli {

using formats::byte_source;

class io_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where output goes.
class byte_sink {
  public:
    virtual ~byte_sink() = default;
    virtual void write(std::string_view bytes) = 0;
    // Hands on what is buffered (before a message on another stream, and at the end).
    virtual void flush() {}
};

class string_sink final : public byte_sink {
  public:
    void write(std::string_view bytes) override { text += bytes; }
    std::string text;
};

// A descriptor, written through a buffer of 64 KiB. EINTR and short writes are taken care of;
// any other failure throws io_error("NAME: REASON").
class fd_sink final : public byte_sink {
  public:
    fd_sink(int fd, std::string name);
    ~fd_sink() override;
    fd_sink(const fd_sink&) = delete;
    fd_sink& operator=(const fd_sink&) = delete;
    void write(std::string_view bytes) override;
    void flush() override;

  private:
    int fd_;
    std::string name_;
    std::string buffer_;
};

// A descriptor read as it comes (a file, a pipe, standard input). A failed read throws
// io_error("OPTION: cannot read NAME: REASON"), the option that gave the file first when there
// is one.
class fd_source final : public byte_source {
  public:
    fd_source(int fd, std::string name, std::string option = {})
        : fd_(fd), name_(std::move(name)), option_(std::move(option)) {}
    std::size_t read(char* buffer, std::size_t size) override;

  private:
    int fd_;
    std::string name_;
    std::string option_;
};

// Opens a file for reading ("-": standard input, not opened); throws io_error naming the option
// that gave it, when there is one: "--batch: cannot read FILE: REASON", also for a folder.
int open_for_reading(const std::string& path, std::string_view option = {});

// Whether two paths name the same file: the same text, the same path once made absolute with
// "." and ".." and symbolic links of its existing part resolved, or the same existing file
// (st_dev and st_ino: a hard link).
//   same_file("x.png", "./x.png") -> true;  same_file("a/../x", "x") -> true
//   same_file("x.png", "x.svg")   -> false
bool same_file(const std::string& a, const std::string& b);

// Writes `bytes` to the file at `path` (created or replaced). `folder_fd` >= 0: `path` is a
// name inside that folder. The bytes are written to a new file beside it (".NAME.PID-K.tmp")
// that is renamed to `path` once complete, so a failure (a full disk, a folder in the way)
// leaves no partial file and `path` as it was. Inside a folder (`folder_fd` >= 0) a symbolic
// link in the file's place is refused (ELOOP), never followed. Throws io_error naming the file
// as `shown_as` (default: `path`).
void write_file(int folder_fd, const std::string& path, std::string_view bytes,
                const std::string& shown_as = {});

// Names a file this run reads, by its open descriptor (a table read while its rows' pictures
// and reports are written): from now on write_file refuses to replace it, however the target
// is named (its device and inode), with io_error("cannot write NAME: it is a file this run
// reads"). A descriptor that is not a regular file is not kept.
void protect_input(int fd);

// From now on SIGINT (Ctrl+C) and SIGTERM remove the temporary files that write_file is
// writing, in every thread, and then end the program as the signal would have (its default
// action: the parent sees it killed by the signal). A signal ignored when the program started
// stays ignored. The files already renamed stay.
void remove_temporaries_on_signals();

}  // namespace cli
