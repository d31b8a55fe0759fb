// Files written by pmmcurve-cli (cli/io.h): what a signal during the writing leaves.
#include "cli/io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace cli_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// A child writes `bytes` bytes with write_file; the signal comes while its temporary file is
// there. Returns how the child ended (waitpid's status), or -1 when the file was complete
// before the signal could be sent (the race is lost: the caller tries again with more bytes).
int signal_during_write(const fs::path& dir, int signal_number, std::size_t bytes) {
    const fs::path target = dir / "out.svg";
    const pid_t pid = ::fork();
    if (pid == 0) {
        cli::remove_temporaries_on_signals();
        // Zero pages: no memory of their own, however many.
        void* zeros = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (zeros == MAP_FAILED)
            ::_exit(10);
        try {
            cli::write_file(-1, target.string(), {static_cast<const char*>(zeros), bytes});
        } catch (...) {
            ::_exit(11);
        }
        ::_exit(0);
    }
    for (;;) {
        bool temporary = false;
        for (const std::string& name : names_in(dir))
            temporary = temporary || name.ends_with(".tmp");
        if (temporary) {
            ::kill(pid, signal_number);
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (fs::exists(target))
        return -1;  // renamed before the signal came
    return status;
}

TEST(io, a_signal_during_a_write_removes_the_temporary_file_and_ends_as_the_signal) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        char name[] = "/tmp/pmmcurve-io-test-XXXXXX";
        const fs::path dir = ::mkdtemp(name);
        int status = -1;
        for (std::size_t bytes = std::size_t{64} << 20;
             status == -1 && bytes <= (std::size_t{1} << 32); bytes *= 4) {
            for (const std::string& n : names_in(dir))
                fs::remove(dir / n);
            status = signal_during_write(dir, signal_number, bytes);
        }
        ASSERT_NE(status, -1) << "the file was always complete before the signal";
        EXPECT_TRUE(WIFSIGNALED(status));
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal_number);
        }
        EXPECT_EQ(names_in(dir), std::vector<std::string>{});
        fs::remove_all(dir);
    }
}

TEST(io, a_signal_ignored_at_the_start_stays_ignored) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGTERM, SIG_IGN);
        cli::remove_temporaries_on_signals();
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace cli_test
