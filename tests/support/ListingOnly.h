#pragma once
// Test discovery runs a test executable with --gtest_list_tests and without the test
// environment; a main that sees it starts neither Qt nor a display.

#include <cstring>

inline bool IsListingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}
