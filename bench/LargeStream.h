#pragma once
// A 100 MB TCP stream in memory for the follow benchmarks: the client sends it in full-sized segments of text
// lines, every other one acknowledged, with sequence numbers that wrap past 2^32 early on; analysed once, as
// when the file is opened.
#include "FrameBuilder.h"
#include "streams/StreamAnalysis.h"

#include <memory>
#include <string>
#include <utility>

namespace bench {
using LargeStream = std::pair<std::unique_ptr<CMemoryFrameSource>, std::unique_ptr<CStreamAnalysis>>;

inline const LargeStream& largeStream()
{
    static const LargeStream prepared = [] {
        auto source = std::make_unique<CMemoryFrameSource>();
        constexpr int kSegment = 1448;
        constexpr int kSegments = 100 * 1024 * 1024 / kSegment + 1;
        std::string text;
        for (int i = 0; text.size() < kSegment; ++i)
            text += "line " + std::to_string(i) + " of the transfer\tpadding text\r\n";
        text.resize(kSegment);
        const DWORD isn = 0xFFFF0000;
        source->Add(FrameBuilder::Tcp().withTcpFlags(0x02).withSeqAck(isn, 0).build());
        source->Add(FrameBuilder::Tcp().withIps({10, 0, 0, 1}, {192, 168, 1, 10}).withPorts(80, 49152)
                        .withTcpFlags(0x12).withSeqAck(7, isn + 1).build());
        for (int i = 0; i < kSegments; ++i) {
            const DWORD seq = isn + 1 + static_cast<DWORD>(i) * kSegment;
            source->Add(FrameBuilder::Tcp().withTcpFlags(0x18).withSeqAck(seq, 8).withPayload(text).build());
            if (i % 2)
                source->Add(FrameBuilder::Tcp().withIps({10, 0, 0, 1}, {192, 168, 1, 10}).withPorts(80, 49152)
                                .withTcpFlags(0x10).withSeqAck(8, seq + kSegment).build());
        }
        auto analysis = std::make_unique<CStreamAnalysis>();
        analysis->Update(*source);
        return LargeStream(std::move(source), std::move(analysis));
    }();
    return prepared;
}
}
