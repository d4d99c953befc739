#include "tests/support/ListingOnly.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

// One QApplication per test process; the platform (offscreen) and the settings
// folder come from the test environment. Test discovery runs without that
// environment, so it lists the tests without starting Qt.
int main(int argc, char** argv)
{
    const bool listingOnly = IsListingOnly(argc, argv); // before gtest strips its flags
    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> application;
    if (!listingOnly)
        application = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
