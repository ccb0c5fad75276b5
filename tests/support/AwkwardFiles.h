#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Files that are not what a reader expects, made in a folder: a FIFO (opening it for reading
// waits for a writer for ever), a link to /dev/zero (endless), a 1 GB sparse file (costs no
// disk), a folder.
struct AwkwardFile {
    const char* what;
    std::function<void(const std::string&)> make;
};

inline const std::vector<AwkwardFile>& awkwardFiles() {
    static const std::vector<AwkwardFile> files = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a 1 GB sparse file",
         [](const std::string& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, 1L << 30), 0);
             ::close(fd);
         }},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    return files;
}

// Runs `read` in a child process given a few seconds: a reader that hangs (on a FIFO) or runs out
// of memory fails the test instead of stopping the suite.
#define EXPECT_RETURNS_PROMPTLY(read) \
    EXPECT_EXIT(                      \
        {                             \
            ::alarm(10);              \
            read;                     \
            ::_exit(0);               \
        },                            \
        ::testing::ExitedWithCode(0), "")

// A disk that fills after `bytes` more bytes of any file, for this process (a child's, in a death
// test): writes beyond it are cut short or fail with EFBIG, as on a full disk.
inline void limitFileSizeTo(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
