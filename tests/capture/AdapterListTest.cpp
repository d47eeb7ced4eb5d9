// The adapter half of the engine: the list the library offers, what the user is told, and the mapping
// from a description back to the device name.
#include "capture/CaptureEngine.h"
#include "capture/DeviceListSource.h"
#include "FakeDeviceList.h"
#include "MessageRecorder.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>

namespace {
// Starts from a fresh array each time, because the engine appends to the array it is given; the
// result is therefore exactly the engine's present list.
std::vector<CString> Descriptions(const CCaptureEngine& engine)
{
    CStringArray array;
    engine.GetAdapterDescriptions(array);
    return {array.begin(), array.end()};
}
}

TEST(AdapterList, OffersEveryDeviceAndTellsTheUserWhenThereIsNone)
{
    struct Case {
        const char* what;
        std::vector<FakeDevice> devices;
        // Null when the library delivers a list, even an empty one; otherwise the error text it
        // fails with. Both an empty list and a failure make the enumeration return false, but only
        // the empty list has to be given back, so the expected number of frees hangs on this field
        // and not on the result.
        const char* failure;
        bool result;
        std::vector<CString> descriptions;
        std::vector<CString> messages;
    };
    const Case cases[] = {
        {"described and undescribed devices, in the library's order",
         {{"eth0", nullptr}, {"any", "Pseudo-device that captures on all interfaces"}, {"lo", nullptr}},
         nullptr, true, {"eth0", "Pseudo-device that captures on all interfaces", "lo"}, {}},
        {"an empty description counts as none", {{"veth1", ""}}, nullptr, true, {"veth1"}, {}},
        {"no devices at all", {}, nullptr, false, {}, {"No Interfaces found!"}},
        {"the library fails: its text as it comes", {}, "socket: Address family not supported by protocol", false,
         {}, {"socket: Address family not supported by protocol"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageRecorder recorder;
        // Declared before the engine, which uses it through a pointer, so that it is destroyed
        // after the engine.
        CFakeDeviceList devices(c.devices, c.failure);
        CCaptureEngine engine;
        engine.SetDeviceListSource(&devices);
        EXPECT_EQ(engine.EnumerateAdapters(), c.result);
        EXPECT_EQ(Descriptions(engine), c.descriptions);
        EXPECT_EQ(recorder.m_texts, c.messages);
        for (UINT type : recorder.m_types)
            EXPECT_EQ(type, static_cast<UINT>(MB_OK));
        // The list is given back exactly when it was obtained.
        EXPECT_EQ(devices.m_frees, c.failure ? 0 : 1);
    }
}

TEST(AdapterList, EnumeratingAgainReplacesTheList)
{
    CMessageRecorder recorder;
    CFakeDeviceList devices({{"eth0", "First"}, {"eth1", "Second"}});
    CCaptureEngine engine;
    engine.SetDeviceListSource(&devices);
    ASSERT_TRUE(engine.EnumerateAdapters());
    // If the second enumeration added to the first, four descriptions would come out below instead
    // of two.
    ASSERT_TRUE(engine.EnumerateAdapters());
    EXPECT_EQ(Descriptions(engine), (std::vector<CString>{"First", "Second"}));

    // Descriptions are appended behind what the array already holds.
    CStringArray array;
    array.Add("kept");
    engine.GetAdapterDescriptions(array);
    EXPECT_EQ(std::vector<CString>(array.begin(), array.end()), (std::vector<CString>{"kept", "First", "Second"}));

    // Clears the descriptions and the mapping to names alike: "First" was a known description
    // until now and gives an empty name afterwards.
    engine.FreeAdapters();
    EXPECT_TRUE(Descriptions(engine).empty());
    EXPECT_EQ(engine.GetAdapterName("First"), "");
}

TEST(AdapterList, MapsADescriptionToTheLastAdapterCarryingIt)
{
    CMessageRecorder recorder;
    CFakeDeviceList devices({{"eth0", "Intel Ethernet"}, {"lo", nullptr}, {"eth1", "Intel Ethernet"}});
    CCaptureEngine engine;
    engine.SetDeviceListSource(&devices);
    ASSERT_TRUE(engine.EnumerateAdapters());
    // Equal descriptions are not merged: both entries are offered, although a lookup by that text
    // can reach only eth1.
    EXPECT_EQ(Descriptions(engine), (std::vector<CString>{"Intel Ethernet", "lo", "Intel Ethernet"}));

    struct Case {
        CString description;
        CString name;
    };
    const Case cases[] = {
        {"Intel Ethernet", "eth1"}, // both share it: the later one wins
        {"lo", "lo"},               // offered under its device name
        {"intel ethernet", ""},     // exact, case-sensitive
        {"Intel Ethernet ", ""},
        {"", ""},
    };
    // The match covers the whole text, so a different case or one trailing space is enough to give
    // an empty name, the same answer as for an empty description.
    for (const Case& c : cases)
        EXPECT_EQ(engine.GetAdapterName(c.description), c.name) << c.description.GetString();
}

TEST(AdapterList, TheLibraryListsLoopbackUnderItsName)
{
    // pcap_findalldevs itself; it lists "lo" for anybody, root or not.
    CMessageRecorder recorder;
    // No device list source is set here, so the engine asks the real library. The outcome depends
    // on the machine, which is why the test looks only for "lo" among the descriptions and does
    // not compare the whole list.
    CCaptureEngine engine;
    ASSERT_TRUE(engine.EnumerateAdapters());
    EXPECT_TRUE(recorder.m_texts.empty());
    const auto descriptions = Descriptions(engine);
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), CString("lo")), descriptions.end());
    EXPECT_EQ(engine.GetAdapterName("lo"), "lo");
}
