// The kernel's counters as the window reads them from the capture program's error stream: noise there is
// never taken for them. (The capture tests carry real counters through the program both ways.)
#include "capture/CaptureDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(CaptureCountersLine, OnlyAWholeLineOfThreeCountersIsRead)
{
    struct Case {
        std::string line;
        bool read;
        std::uint32_t received, dropped;
    };
    const Case cases[] = {
        {"Kernel counters: received 1000000, dropped 166880, dropped by the interface 0", true, 1000000, 166880},
        {"Kernel counters: received 4294967295, dropped 0, dropped by the interface 7", true, 4294967295u, 0},
        {"Kernel counters: received 10, dropped 2", false, 0, 0},
        {"Kernel counters: received 10, dropped 2, dropped by the interface 0 more", false, 0, 0},
        {"Kernel counters: received 4294967296, dropped 2, dropped by the interface 0", false, 0, 0},
        {"Kernel counters: received -1, dropped 2, dropped by the interface 0", false, 0, 0},
        {"Kernel counters: received , dropped 2, dropped by the interface 0", false, 0, 0},
        {"pacterra-capture: eth9: No such device exists", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::uint32_t received = 0, dropped = 0;
        EXPECT_EQ(CaptureDevice::ParseCountersLine(c.line, received, dropped), c.read);
        EXPECT_EQ(received, c.received);
        EXPECT_EQ(dropped, c.dropped);
    }
}
