/*
 * A single empty test that passes whenever the program runs.
 */
#include <gtest/gtest.h>
TEST(P, X) {}
