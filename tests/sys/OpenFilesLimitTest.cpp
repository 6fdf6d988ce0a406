// The soft limit of open files goes up to the hard one, and no further.
#include "OpenFilesLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

TEST(OpenFilesLimit, TheSoftLimitRisesToTheHardOne)
{
    rlimit old{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &old));
    if (old.rlim_max < 64)
        GTEST_SKIP() << "the hard limit leaves no room below it";
    const rlimit low{old.rlim_max / 2, old.rlim_max};
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
    RaiseOpenFilesLimit();
    rlimit raised{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &raised));
    EXPECT_EQ(old.rlim_max, raised.rlim_cur);
    EXPECT_EQ(old.rlim_max, raised.rlim_max);
    setrlimit(RLIMIT_NOFILE, &old);
}
