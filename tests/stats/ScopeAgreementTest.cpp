// Every pass selects the frames the packet list selects: stream-field and plain expressions through the list,
// the Statistics pass (stepped frame by frame) and each Statistics window with "Limit to display filter", the
// I/O graph (as its scope and as a line), and `pacterra-dump --stats io` and its list over the document and
// over a pcap file read record by record.
#include "Conversation.h"

#include "FrameBuilder.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "formats/TimeText.h"
#include "stats/IoGraph.h"
#include "stats/ui/StatsHost.h"
#include "stats/ui/StatsWindow.h"
#include "tools/pacterra-dump/DumpCommand.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

using namespace conv;

namespace {
class Host : public IStatsHost {
public:
    const CObList& GetPackets() const override { return *doc.GetPacketList(); }
    CString GetAppliedFilter() const override { return filter; }
    bool IsCapturing() const override { return false; }
    CString GetPathName() const override { return ""; }
    CString GetFormatName() const override { return "Pacterra capture"; }
    int GetCapturedCount() const override { return 0; }
    int GetFilteredCount() const override { return 0; }
    std::optional<long long> GetDroppedCount() const override { return std::nullopt; }
    void ApplyFilter(const CString&) override {}
    void SelectRecord(int) override {}

    CPacterraDoc doc;
    CString filter;
};

constexpr std::int64_t kSpacingUs = 1000; // frame k at k ms: one I/O interval of 1 ms per frame

// TCP stream 0 loses a segment, gets two duplicate ACKs, resends it fast and closes; stream 1 reuses its ports
// and resends a segment after a timeout; UDP streams 0 and 1; an ARP frame.
CMemoryFrameSource Capture()
{
    CMemoryFrameSource tcp;
    std::vector<Segment> first = FastRetransmission();
    for (const Segment& s : std::vector<Segment>{{0, FA, 13, 1, ""}, {1, FA, 1, 14, ""}, {0, A, 14, 2, ""}})
        first.push_back(s);
    AddTcp(tcp, first);
    AddTcp(tcp, {{0, S, 0, 0, ""}, {1, SA, 0, 1, ""}, {0, A, 1, 1, ""}, {0, PA, 1, 1, "hello"}, {0, PA, 1, 1, "hello"},
                 {1, A, 1, 6, ""}},
           70000, 90000);
    CMemoryFrameSource source;
    std::vector<BYTE> scratch;
    const auto add = [&](std::span<const BYTE> bytes) {
        const std::int64_t us = source.GetFrameCount() * kSpacingUs;
        source.Add(bytes, {us / 1'000'000, static_cast<std::int32_t>(us % 1'000'000 * 1000)});
    };
    for (int i = 0; i < tcp.GetFrameCount(); ++i) {
        add(tcp.GetBytes(i, scratch));
        if (i == 4)
            add(FrameBuilder::Udp().withIps({10, 0, 0, 5}, {10, 0, 0, 6}).withPorts(5000, 53).withPayload(8).build());
        if (i == 9) {
            add(FrameBuilder::Arp().build());
            add(FrameBuilder::Udp().withIps({10, 0, 0, 5}, {10, 0, 0, 7}).withPorts(5001, 53).withPayload(8).build());
        }
    }
    return source;
}

const char* const kExpressions[] = {
    "tcp.stream == 0",
    "tcp.stream == 1",
    "udp.stream == 1",
    "tcp.analysis.retransmission",
    "tcp.analysis.fast_retransmission",
    "tcp.analysis.duplicate_ack or arp",
    "tcp.analysis.lost_segment or udp.stream == 0",
    "not tcp.analysis.flags and tcp",
    "tcp.seq_rel == 1 and tcp.stream == 1",
    "tcp.port == 80 and ip.src == 10.0.0.1",
    "udp or arp",
};

class ScopeAgreementTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        std::vector<BYTE> scratch;
        for (int i = 0; i < m_source.GetFrameCount(); ++i) {
            const auto bytes = m_source.GetBytes(i, scratch);
            const CFrameTime time = m_source.GetTime(i);
            ASSERT_TRUE(m_host.doc.AddPacket(i + 1, bytes.data(), static_cast<int>(bytes.size()),
                                             FormatTimeText(time.seconds, time.nanoseconds / 1000)));
        }
        ASSERT_TRUE(m_host.doc.OnSaveDocument(m_cap));
        // pacterra-dump reads a pcap file record by record, past the document: its passes must agree too.
        ASSERT_TRUE(m_host.doc.OnSaveDocumentAs(m_pcap, ".pcap"));
    }

    // As the packet list judges its rows: each record with the document's stream analysis when the expression
    // reads stream fields.
    std::vector<int> ListSelects(const CDisplayFilter& filter)
    {
        const CPacterraDoc& doc = m_host.doc;
        std::vector<int> positions;
        int position = 0;
        for (POSITION at = doc.GetPacketList()->GetHeadPosition(); at; ++position) {
            const auto* record = static_cast<const CPacketObj*>(doc.GetPacketList()->GetNext(at));
            if (filter.Matches(*record, filter.ReadsStreamAnalysis() ? &doc.GetStreamAnalysis() : nullptr, position))
                positions.push_back(position);
        }
        return positions;
    }

    // The frames that each Update by one more frame counted in scope.
    std::vector<int> StatsPassSelects(const std::shared_ptr<const CDisplayFilter>& filter)
    {
        CStatsPass pass({filter, 0});
        std::vector<int> positions;
        for (int i = 0; i < m_source.GetFrameCount(); ++i) {
            const auto before = pass.GetScope().frames;
            pass.Update(m_source, i + 1);
            if (pass.GetScope().frames != before)
                positions.push_back(i);
        }
        return positions;
    }

    static std::vector<int> Nonempty(const std::vector<int>& firstFrames)
    {
        std::vector<int> positions;
        for (int first : firstFrames)
            if (first >= 0)
                positions.push_back(first);
        return positions;
    }

    // The 1 ms intervals --stats io over `file` counts frames in, as positions.
    static std::vector<int> DumpSelects(const std::string& expression, const std::string& file)
    {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(CDumpCommand(out, err).Run({"--filter", expression, "--stats", "io,0.001", "--csv", file}), 0)
            << err.str();
        std::istringstream lines(out.str());
        std::string line;
        std::getline(lines, line); // the header
        std::vector<int> positions;
        for (int interval = 0; std::getline(lines, line); ++interval) {
            std::istringstream cells(line);
            std::string start, frames;
            std::getline(cells, start, ',');
            std::getline(cells, frames, ',');
            if (frames != "0")
                positions.push_back(interval);
        }
        return positions;
    }

    // The rows pacterra-dump lists of `file`, as positions.
    static std::vector<int> DumpListSelects(const std::string& expression, const std::string& file)
    {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(CDumpCommand(out, err).Run({"--filter", expression, file}), 0) << err.str();
        std::istringstream lines(out.str());
        std::vector<int> positions;
        for (std::string line; std::getline(lines, line);)
            positions.push_back(std::stoi(line.substr(0, line.find('\t'))) - 1);
        return positions;
    }

    QTemporaryDir m_dir;
    std::string m_cap = m_dir.filePath("agreement.cap").toStdString();
    std::string m_pcap = m_dir.filePath("agreement.pcap").toStdString();
    CMemoryFrameSource m_source = Capture();
    Host m_host;
};
}

TEST_F(ScopeAgreementTest, EveryPassSelectsTheFramesTheListShows)
{
    ASSERT_EQ(m_source.GetFrameCount(), 22);
    for (const char* expression : kExpressions) {
        SCOPED_TRACE(expression);
        auto filter = std::make_shared<CDisplayFilter>();
        ASSERT_TRUE(filter->Compile(expression));
        const std::vector<int> list = ListSelects(*filter);
        ASSERT_FALSE(list.empty());
        ASSERT_LT(list.size(), static_cast<std::size_t>(m_source.GetFrameCount()));
        std::uint64_t bytes = 0;
        std::vector<BYTE> scratch;
        for (int position : list)
            bytes += m_source.GetBytes(position, scratch).size();

        EXPECT_EQ(StatsPassSelects(filter), list);
        for (const std::string& file : {m_cap, m_pcap}) {
            EXPECT_EQ(DumpSelects(expression, file), list) << file;
            EXPECT_EQ(DumpListSelects(expression, file), list) << file;
        }
        CIoGraphOptions scoped;
        scoped.scope = filter;
        scoped.lines[0] = std::make_shared<CDisplayFilter>();
        scoped.intervalUs = kSpacingUs;
        CIoGraphPass scopedPass(scoped);
        scopedPass.Update(m_source);
        EXPECT_EQ(Nonempty(scopedPass.GetFirstFrames(0)), list) << "I/O graph scope";
        CIoGraphOptions lined;
        lined.lines[3] = filter;
        lined.intervalUs = kSpacingUs;
        CIoGraphPass linedPass(lined);
        linedPass.Update(m_source);
        EXPECT_EQ(Nonempty(linedPass.GetFirstFrames(3)), list) << "I/O graph line";

        m_host.filter = expression;
        for (auto kind : {CStatsWindow::Kind::Properties, CStatsWindow::Kind::Hierarchy,
                          CStatsWindow::Kind::Conversations, CStatsWindow::Kind::Endpoints}) {
            CStatsWindow window(kind, &m_host, nullptr);
            ASSERT_TRUE(window.GetLimitBox()->isChecked());
            window.Refresh();
            ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.IsComputing(); }, 60'000));
            ASSERT_TRUE(window.GetPass());
            EXPECT_EQ(window.GetPass()->GetScope(), (CStatsCounts{list.size(), bytes}))
                << "window " << static_cast<int>(kind);
        }
    }
}

// A TCP conversation row is a stream: the ports of stream 0 opened again after it closed make a second row,
// with exactly that stream's frames.
TEST_F(ScopeAgreementTest, TcpConversationRowsAreStreams)
{
    CStatsPass pass;
    pass.Update(m_source);
    const auto rows = pass.GetConversations(StatsLevel::Tcp);
    ASSERT_EQ(rows.size(), 2u);
    for (int stream = 0; stream < 2; ++stream) {
        SCOPED_TRACE(stream);
        CDisplayFilter filter;
        ASSERT_TRUE(filter.Compile("tcp.stream == " + std::to_string(stream)));
        const std::vector<int> frames = ListSelects(filter);
        const CConversationStats& row = rows[static_cast<std::size_t>(stream)];
        EXPECT_EQ(row.Total().frames, frames.size());
        EXPECT_EQ(row.firstFrame, frames.front());
        EXPECT_EQ(row.lastUs, frames.back() * kSpacingUs);
    }
}
