// The fate of arriving frames: the buffer limit, then the protocol filter, then the port filter.
#include "packetlist/PacketArrival.h"

#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "decode/CaptureFilter.h"

#include <pcap/pcap.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Stands in for the capture window: it hands out the filter and row count, and keeps the last
// value of each report.
class CRecordingHost : public CArrivalHost {
public:
    const CCaptureFilter& GetCaptureFilter() const override { return m_filter; }
    int GetRowCount() const override { return m_rows; }
    // Raising the row count here matters, because the next frame's number is taken from it.
    void AppendRow(int number, bool, const CString&, int) override { m_numbers.push_back(number); ++m_rows; }
    void SetCapturedCount(int count) override { m_captured = count; }
    void SetFilteredCount(int count) override { m_filtered = count; }
    void SetBufferUsage(int percent) override { m_usage = percent; }
    void StopCapture() override { ++m_stops; }

    CCaptureFilter m_filter;
    // The reports start at -1, so a call that never came can be told from a reported 0.
    int m_rows = 0, m_captured = -1, m_filtered = -1, m_usage = -1, m_stops = 0;
    std::vector<int> m_numbers;
};

// `arrival` gets pointers to the other two members, so it has to be declared after them.
struct Fixture {
    CPacterraDoc doc;
    CRecordingHost host;
    CPacketArrival arrival{&doc, &host};

    // A negative wireLength means the frame was not cut. caplen is always the real vector size, so
    // the header never promises more bytes than there are, while len may claim more.
    CPacketArrival::Outcome Feed(const std::vector<BYTE>& frame, int wireLength = -1)
    {
        pcap_pkthdr header{};
        header.ts.tv_sec = 1700000000;
        header.ts.tv_usec = 42;
        header.caplen = static_cast<bpf_u_int32>(frame.size());
        header.len = static_cast<bpf_u_int32>(wireLength < 0 ? static_cast<int>(frame.size()) : wireLength);
        return arrival.OnPacketArrived(&header, frame.data());
    }
};

using Switches = void (*)(CCaptureFilter&);
}

TEST(PacketArrival, FilterTables)
{
    const auto tcp80 = FrameBuilder::Tcp().withPorts(80, 1025).build();
    const auto udpTo80 = FrameBuilder::Udp().withPorts(5353, 80).build();
    const auto tcp443 = FrameBuilder::Tcp().withPorts(1025, 443).build();
    const auto ftp = FrameBuilder::Tcp().withPorts(21, 40000).build();
    const auto arp = FrameBuilder::Arp().build();
    const auto ipv6 = FrameBuilder::Ipv6().build();
    const auto rarp = FrameBuilder::Raw(0x8035).withPayload(28).build();
    const auto igmp = FrameBuilder::OtherIp(2).withPayload(8).build();
    const auto icmp = FrameBuilder::Icmp().build();

    // The setters change a default filter. An m_bFilter switch drops its protocol, while an
    // m_bPort switch keeps only frames with that port on either side, so ARP, which has no ports,
    // is dropped once HTTP is chosen. Both filters must let a frame through: TCP from port 80
    // passes the HTTP choice but is still dropped when TCP is off.
    struct Case {
        const char* what;
        Switches set;
        std::vector<BYTE> frame;
        bool stored;
    } cases[] = {
        {"default: IPv6 filtered", [](CCaptureFilter&) {}, ipv6, false},
        {"default: RARP filtered", [](CCaptureFilter&) {}, rarp, false},
        {"default: ARP stored", [](CCaptureFilter&) {}, arp, true},
        {"default: IGMP stored", [](CCaptureFilter&) {}, igmp, true},
        {"HTTP: TCP from 80 stored", [](CCaptureFilter& f) { f.m_bPortHttp = true; }, tcp80, true},
        {"HTTP: UDP to 80 stored", [](CCaptureFilter& f) { f.m_bPortHttp = true; }, udpTo80, true},
        {"HTTP: TCP 1025 to 443 filtered", [](CCaptureFilter& f) { f.m_bPortHttp = true; }, tcp443, false},
        {"HTTP: ARP filtered", [](CCaptureFilter& f) { f.m_bPortHttp = true; }, arp, false},
        {"HTTP + TCP off: TCP 80 filtered", [](CCaptureFilter& f) { f.m_bPortHttp = f.m_bFilterTcp = true; }, tcp80, false},
        {"HTTP + FTP: FTP stored", [](CCaptureFilter& f) { f.m_bPortHttp = f.m_bPortFtp = true; }, ftp, true},
        {"ICMP off: ICMP filtered", [](CCaptureFilter& f) { f.m_bFilterIcmp = true; }, icmp, false},
        {"Others off: IPv6 stored", [](CCaptureFilter& f) { f.m_bFilterOthers = false; }, ipv6, true},
        {"all protocols off: IGMP stored", [](CCaptureFilter& f) {
             // IGMP belongs to none of these four switches, nor to m_bFilterOthers, which is on by
             // default as the first IPv6 case shows; so it is stored even now.
             f.m_bFilterArp = f.m_bFilterIcmp = f.m_bFilterTcp = f.m_bFilterUdp = true;
         }, igmp, true},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so the counts below can only be 0, 1 or the untouched -1.
        Fixture fx;
        c.set(fx.host.m_filter);
        const auto outcome = fx.Feed(c.frame);
        EXPECT_EQ(outcome, c.stored ? CPacketArrival::Captured : CPacketArrival::Filtered) << c.what;
        EXPECT_EQ(fx.doc.GetPacketList()->GetCount(), c.stored ? 1 : 0) << c.what;
        // Each outcome reports its own counter and leaves the other one alone.
        EXPECT_EQ(fx.host.m_filtered, c.stored ? -1 : 1) << c.what;
        EXPECT_EQ(fx.host.m_captured, c.stored ? 1 : -1) << c.what;
    }
}

TEST(PacketArrival, AcceptedFramesAreNumberedAfterTheRowsAndStoredWithTheirTime)
{
    Fixture fx;
    fx.host.m_rows = 4; // rows already in the list
    ASSERT_EQ(fx.Feed(FrameBuilder::Tcp().build()), CPacketArrival::Captured);
    ASSERT_EQ(fx.host.m_numbers, std::vector<int>{5});
    const auto* packet = static_cast<const CPacketObj*>(fx.doc.GetPacketList()->GetTail());
    EXPECT_EQ(packet->GetId(), 5);
    // Compared with TimeText itself, so the clock part need not be spelled out here.
    EXPECT_EQ(packet->GetTime(), CPacketArrival::TimeText(1700000000, 42));
    EXPECT_EQ(packet->GetTime().Right(5), ",042 ");
    EXPECT_TRUE(fx.doc.IsModified());
}

TEST(PacketArrival, TimeTextHasThreeToSixMicrosecondDigitsAndATrailingBlank)
{
    // Microseconds are padded to at least three digits and never shortened: 7 gives 007, 123456
    // stays as it is.
    for (const auto& [usec, tail] : {std::pair{0L, ",000 "}, std::pair{7L, ",007 "}, std::pair{123456L, ",123456 "}}) {
        const CString text = CPacketArrival::TimeText(0, usec);
        EXPECT_EQ(text.Right(static_cast<int>(std::strlen(tail))), tail);
        // Eight characters of clock time come before the comma, so 0 gives 8 + 5 = 13 and 123456
        // gives 8 + 8 = 16.
        EXPECT_EQ(text.GetLength(), 8 + static_cast<int>(std::strlen(tail)));
    }
}

TEST(PacketArrival, CutFrameKeepsItsWireLengthAndOnlyTheCapturedBytes)
{
    Fixture fx;
    const auto frame = FrameBuilder::Udp().withPayload(200).build();
    // 70000 is above 65535, so a length kept in 16 bits would fail here.
    ASSERT_EQ(fx.Feed(frame, 70000), CPacketArrival::Captured);
    const auto* packet = static_cast<const CPacketObj*>(fx.doc.GetPacketList()->GetTail());
    EXPECT_EQ(packet->GetLength(), 70000);
    EXPECT_EQ(packet->GetBytes().size(), frame.size());
    // The buffer is charged with the wire length, not with the bytes really stored.
    EXPECT_EQ(fx.arrival.GetBufferBytes(), 70000);
}

TEST(PacketArrival, BufferLimitStopsAtTheFirstFrameAfterItIsReached)
{
    // The setting counts millions of bytes from one upwards: 0 allows 1,000,000 and 99 allows
    // 100,000,000.
    for (int setting : {0, 99}) {
        Fixture fx;
        CMessageRecorder recorder;
        fx.arrival.SetBufferSize(setting);
        const std::int64_t limit = (setting + 1) * 1000000LL;
        const auto frame = FrameBuilder::Udp().withPayload(100).build();
        // Large wire lengths fill the buffer without sending its size in bytes.
        const int wire = 65536;
        std::int64_t sent = 0;
        int accepted = 0;
        // The limit is tested before a frame is stored, so the frame that crosses it is still
        // accepted. With setting 0, 15 frames make 983,040 bytes, the 16th brings 1,048,576, and
        // the 17th is refused.
        while (sent < limit) {
            ASSERT_EQ(fx.Feed(frame, wire), CPacketArrival::Captured) << setting;
            sent += wire;
            ++accepted;
        }
        // The bytes now exceed the limit, by nearly 5 percent for setting 0, but the reported
        // usage stops at 100.
        EXPECT_EQ(fx.host.m_usage, 100);
        EXPECT_EQ(fx.host.m_stops, 0);
        EXPECT_EQ(fx.Feed(frame, wire), CPacketArrival::BufferFull) << setting;
        EXPECT_EQ(fx.host.m_stops, 1);
        // The refused frame adds nothing to the captured count or to the list.
        EXPECT_EQ(fx.host.m_captured, accepted);
        EXPECT_EQ(fx.doc.GetPacketList()->GetCount(), accepted);
        ASSERT_EQ(recorder.m_texts.size(), 1u);
        EXPECT_EQ(recorder.m_texts[0], "Space in memory is Full!");
        EXPECT_EQ(recorder.m_types[0], static_cast<UINT>(MB_ICONINFORMATION));
        // Starting again without New or Open stops at the first frame; after a reset frames are stored again.
        EXPECT_EQ(fx.Feed(frame, 60), CPacketArrival::BufferFull);
        // The byte count is what blocks new frames, so clearing it is enough to go on.
        fx.arrival.ResetCounters();
        EXPECT_EQ(fx.Feed(frame, 60), CPacketArrival::Captured);
    }
}

TEST(PacketArrival, UsageAtHalfOfA100MBuffer)
{
    Fixture fx;
    fx.arrival.SetBufferSize(99);
    const auto frame = FrameBuilder::Udp().build();
    // 1000 frames of 50,000 bytes on the wire make 50,000,000, half of the 100,000,000 that
    // setting 99 allows.
    for (int i = 0; i < 1000; ++i)
        fx.Feed(frame, 50000);
    EXPECT_EQ(fx.arrival.GetBufferBytes(), 50000000);
    EXPECT_EQ(fx.arrival.GetBufferUsage(), 50);
}
