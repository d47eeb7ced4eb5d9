// Feeds arbitrary expressions to the display filter's parser and evaluates what compiles on an arbitrary
// frame, through the bytes and through a stored record, which must agree; and with the stream analysis of
// the frame sent twice, which its stream fields read.
//
// Input: one byte n, n bytes of expression, then the frame.
#include "app/PacketObj.h"
#include "filter/DisplayFilter.h"
#include "filter/FindQuery.h"
#include "streams/StreamAnalysis.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t textLength = std::min<std::size_t>(data[0], size - 1);
    // A heap copy of exactly the expression and of the frame, so that a read past either is caught.
    const std::vector<char> text(data + 1, data + 1 + textLength);
    const std::vector<BYTE> frame(data + 1 + textLength, data + size);
    const std::string_view expression(text.data(), text.size());
    const int n = static_cast<int>(frame.size());

    CDisplayFilter filter;
    CFilterError error;
    if (!filter.Compile(expression, &error)) {
        check(filter.IsEmpty());
        check(error.column >= 1 && error.column <= static_cast<int>(text.size()) + 1);
        check(error.message.find(" at " + std::to_string(error.column)) != std::string::npos);
    } else {
        CPacketObj record;
        record.SetPacket(3, frame.data(), n + 4, "00:00:00,000 ", n);
        check(filter.Matches(frame.data(), n, 3, n + 4) == filter.Matches(record));
        // The second copy is a retransmission or a duplicate ACK of the first, when it is TCP.
        CMemoryFrameSource source;
        source.Add(frame);
        source.Add(frame, {0, 1000});
        CStreamAnalysis analysis;
        analysis.Update(source);
        for (int position = 0; position < 2; ++position)
            filter.Matches(record, &analysis, position);
    }
    for (const FindMode mode : {FindMode::HexBytes, FindMode::Text}) {
        CDisplayFilter query;
        if (CompileFindQuery(mode, expression, query, error))
            query.Matches(frame.data(), n, 1, n);
    }
    return 0;
}
