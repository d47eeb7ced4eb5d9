// The document's stream analysis off the window's thread: many records not analysed yet go to a pass of its
// own, and meanwhile the window gets none; once the pass has ended (its word comes through the event loop)
// the analysis is the one a single pass in place gives, records a capture appended meanwhile included.
#include "Conversation.h"

#include "app/PacterraDoc.h"
#include "app/PacketListSource.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace conv;

namespace {
// `count` conversations of FastRetransmission() on ports from `firstPort` (10 frames each).
void AddConversations(CPacterraDoc& doc, int count, WORD firstPort)
{
    CMemoryFrameSource source;
    for (int i = 0; i < count; ++i)
        AddTcp(source, FastRetransmission(), 1000, 5000, static_cast<WORD>(firstPort + i));
    std::vector<BYTE> scratch;
    for (int i = 0; i < source.GetFrameCount(); ++i) {
        const auto bytes = source.GetBytes(i, scratch);
        ASSERT_TRUE(doc.AddPacket(doc.GetPacketList()->GetCount() + 1, bytes.data(), static_cast<int>(bytes.size()),
                                  "12:00:00,000 "));
    }
}

class CHintRecorder : public CDocumentObserver {
public:
    void OnUpdate(CDocumentObserver*, long hint, CObject*) override { hints.push_back(hint); }
    std::vector<long> hints;
};

// Runs the event loop until the document's analysis is ready, for a generous while.
const CStreamAnalysis* WaitUntilReady(const CPacterraDoc& doc)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        int done = 0;
        int count = 0;
        if (!doc.GetStreamPassProgress(done, count))
            if (const CStreamAnalysis* analysis = doc.GetReadyStreamAnalysis())
                return analysis;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

// Each record's stream, direction and flags, one line each.
std::string Describe(const CStreamAnalysis& analysis)
{
    std::string text;
    for (int i = 0; i < analysis.GetFrameCount(); ++i) {
        const auto id = analysis.GetStream(i);
        const CTcpFrameAnalysis* a = analysis.GetTcpAnalysis(i);
        text += std::to_string(id ? id->index : -1) + " " + std::to_string(analysis.GetDirection(i)) + " "
                + std::to_string(a ? a->flags : 0) + "\n";
    }
    return text;
}
}

TEST(DocumentAnalysisTest, APassOffTheWindowsThreadEndsAsOneInPlaceWithTheRecordsAppendedMeanwhile)
{
    CPacterraDoc doc;
    doc.SetBackgroundPassFrom(500);
    CHintRecorder views;
    doc.AddView(&views);
    AddConversations(doc, 300, 2000);

    EXPECT_EQ(doc.GetReadyStreamAnalysis(), nullptr);
    int done = 0;
    int count = 0;
    ASSERT_TRUE(doc.GetStreamPassProgress(done, count));
    EXPECT_EQ(count, 3000);
    // A capture appends while the pass reads the records before them.
    AddConversations(doc, 40, 3000);
    EXPECT_EQ(doc.GetReadyStreamAnalysis(), nullptr);

    const CStreamAnalysis* analysis = WaitUntilReady(doc);
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->GetFrameCount(), 3400);
    EXPECT_EQ(analysis->GetStreamCount(StreamProtocol::Tcp), 340);
    CStreamAnalysis inPlace;
    inPlace.Update(CPacketListSource(*doc.GetPacketList()));
    EXPECT_EQ(Describe(*analysis), Describe(inPlace));
    EXPECT_EQ(views.hints, std::vector<long>{CPacterraDoc::kHintStreamsReady});

    // From now on the same analysis grows with every batch, at once.
    AddConversations(doc, 60, 4000);
    EXPECT_EQ(doc.GetReadyStreamAnalysis(), analysis);
    EXPECT_EQ(analysis->GetFrameCount(), 4000);
    doc.RemoveView(&views);
}

TEST(DocumentAnalysisTest, WhatCannotDoWithoutTheAnalysisWaitsForThePass)
{
    CPacterraDoc doc;
    doc.SetBackgroundPassFrom(500);
    AddConversations(doc, 200, 2000);
    ASSERT_EQ(doc.GetReadyStreamAnalysis(), nullptr);
    const CStreamAnalysis& analysis = doc.GetStreamAnalysis();
    EXPECT_EQ(analysis.GetFrameCount(), 2000);
    EXPECT_EQ(doc.GetReadyStreamAnalysis(), &analysis);
    // The pass's word still comes, and changes nothing.
    EXPECT_EQ(WaitUntilReady(doc), &analysis);
    EXPECT_EQ(analysis.GetFrameCount(), 2000);
}

TEST(DocumentAnalysisTest, RemovingTheRecordsStopsAPassUnderWay)
{
    CPacterraDoc doc;
    doc.SetBackgroundPassFrom(500);
    AddConversations(doc, 300, 2000);
    ASSERT_EQ(doc.GetReadyStreamAnalysis(), nullptr);
    doc.RemoveAllPackets();
    int done = 0;
    int count = 0;
    EXPECT_FALSE(doc.GetStreamPassProgress(done, count));
    // The next records are analysed from the start, the stopped pass's word notwithstanding.
    AddConversations(doc, 2, 7000);
    const CStreamAnalysis* analysis = WaitUntilReady(doc);
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->GetFrameCount(), 20);
    EXPECT_EQ(analysis->GetStreamCount(StreamProtocol::Tcp), 2);
}
