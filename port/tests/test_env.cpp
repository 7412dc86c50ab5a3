/*
 * Checks that environment gives a set variable's current value, and nothing when the variable is
 * empty or unset.
 */
#include "port/env.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Environment, UnsetAndEmptyAreNothing)
{
    ::setenv("ORVELIN_TEST_ENV_VALUE", "abc", 1);
    EXPECT_EQ(port::environment("ORVELIN_TEST_ENV_VALUE"), "abc");
    ::setenv("ORVELIN_TEST_ENV_VALUE", "", 1);
    EXPECT_FALSE(port::environment("ORVELIN_TEST_ENV_VALUE"));
    ::unsetenv("ORVELIN_TEST_ENV_VALUE");
    EXPECT_FALSE(port::environment("ORVELIN_TEST_ENV_VALUE"));
}
