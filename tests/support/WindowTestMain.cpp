#include "tests/support/ListingOnly.h"
#include "tests/support/XvfbServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

// The tests of real windows: every test process starts its own virtual X server and
// runs Qt on it through the xcb platform. Listing the tests starts neither.
int main(int argc, char** argv)
{
    const bool listingOnly = IsListingOnly(argc, argv); // before gtest strips its flags
    testing::InitGoogleTest(&argc, argv);
    if (listingOnly)
        return RUN_ALL_TESTS();
    XvfbServer server(1600, 1000);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "No X server for the real-window tests: %s\n", server.Error().c_str());
        return 1;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
