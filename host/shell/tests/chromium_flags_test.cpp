/*
 * Checks how `merge_chromium_flags` joins the program's Chromium switches with those the user set,
 * comparing whole strings, so order and spacing count too.
 */
#include "chromium_flags.h"

#include <gtest/gtest.h>

namespace brakmoor {
namespace {

constexpr const char* ours =
    "--disable-renderer-backgrounding --disable-background-timer-throttling "
    "--disable-backgrounding-occluded-windows";

TEST(ChromiumFlags, AddsOursAndKeepsEveryFlagOfTheUser) {
    struct Case {
        const char* user;
        std::string expected;
    };
    // One comma-separated list, because these names must join a `--disable-features` list the user
    // may already have.
    const std::string features =
        "IntensiveWakeUpThrottling,CalculateNativeWinOcclusion,WebRtcHideLocalIpsWithMdns";
    // With `--disable-features=A` the names follow after a comma, with an empty list directly
    // after the equals sign. A doubled space between switches comes out single, and missing
    // switches are added at the end in the order of `ours`.
    const Case cases[] = {
        {"", "--disable-features=" + features + " " + ours},
        {"--use-fake-device-for-media-stream",
         "--use-fake-device-for-media-stream --disable-features=" + features + " " + ours},
        {"--disable-features=AutofillServerCommunication --no-sandbox",
         "--disable-features=AutofillServerCommunication," + features + " --no-sandbox " + ours},
        // Chromium reads only the last list: ours goes into that one.
        {"--disable-features=A  --disable-features=B",
         "--disable-features=A --disable-features=B," + features + " " + ours},
        {"--disable-features=", "--disable-features=" + features + " " + ours},
        // A switch the user already gave is not repeated.
        {"--disable-renderer-backgrounding",
         "--disable-renderer-backgrounding --disable-features=" + features +
             " --disable-background-timer-throttling --disable-backgrounding-occluded-windows"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(merge_chromium_flags(test.user), test.expected) << test.user;
}

}  // namespace
}  // namespace brakmoor
