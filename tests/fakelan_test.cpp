// The fake LAN's own failures name the call that failed and its real cause, so that a test
// that cannot set up its hosts says why (at a low open-file limit: too many open files).
#include "tests/support/fakelan.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

TEST(FakeLan, SaysWhyItCannotOpenAListener) {
#ifdef NF_SANITIZER_NEEDS_DESCRIPTORS
    GTEST_SKIP() << "UBSan opens a pipe to see whether a vtable is readable, so in a process "
                    "out of descriptors it is UBSan that fails, not the fake LAN";
#endif
    fake::FakeLan lan;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest free descriptor becomes the limit, so the next socket() fails (EMFILE).
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::exception_ptr thrown;
    try {
        lan.add(7, fake::serve(""));
    } catch (...) {
        thrown = std::current_exception();
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(thrown) << "the listener opened above the limit";
    std::string what;
    try {
        std::rethrow_exception(thrown);
    } catch (const std::runtime_error& error) {
        what = error.what();
    }
    EXPECT_EQ(what, "fake LAN: cannot listen on 127.0.0.7: socket: " +
                        std::generic_category().message(EMFILE) + " (errno " +
                        std::to_string(EMFILE) + ")");
}
