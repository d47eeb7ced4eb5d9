/*
 * Looks up what the stream analysis holds for a frame, using the frame's position as the index,
 * and returns it as an optional number. The TCP readers go through Analysis and the stream numbers
 * through Stream; both check the position against the analysis' frame count before the lookup.
 */
#include "filter/StreamFields.h"

#include "filter/FilterFields.h"
#include "streams/StreamAnalysis.h"

namespace streamfield {
namespace {
const CTcpFrameAnalysis* Analysis(const CFilterFrame& frame)
{
    const CStreamAnalysis* streams = frame.GetStreamAnalysis();
    return streams && frame.GetPosition() >= 0 && frame.GetPosition() < streams->GetFrameCount()
        ? streams->GetTcpAnalysis(frame.GetPosition())
        : nullptr;
}

Value Stream(const CFilterFrame& frame, StreamProtocol protocol)
{
    const CStreamAnalysis* streams = frame.GetStreamAnalysis();
    if (!streams || frame.GetPosition() < 0 || frame.GetPosition() >= streams->GetFrameCount())
        return std::nullopt;
    const auto id = streams->GetStream(frame.GetPosition());
    // The protocol must match as well: a UDP frame in stream 3 gives 3 through UdpStream and
    // nothing through TcpStream.
    return id && id->protocol == protocol ? Value(static_cast<std::uint64_t>(id->index)) : std::nullopt;
}
}

// Apart from flags, fields are recognised by the address of their reader, so a new reader here has
// to be added to this list.
bool IsStreamField(const CFilterField& field)
{
    // Every flag is one of the analysis' flags.
    return field.kind == FilterValueKind::Flag || field.read == TcpStream || field.read == UdpStream
           || field.read == SeqRel || field.read == AckRel || field.read == AckRtt;
}

Value TcpStream(const CFilterFrame& frame, int)
{
    return Stream(frame, StreamProtocol::Tcp);
}

Value UdpStream(const CFilterFrame& frame, int)
{
    return Stream(frame, StreamProtocol::Udp);
}

Value Flags(const CFilterFrame& frame, std::uint32_t flags)
{
    const CTcpFrameAnalysis* a = Analysis(frame);
    return a && a->Has(flags) ? Value(1) : std::nullopt;
}

Value SeqRel(const CFilterFrame& frame, int)
{
    const CTcpFrameAnalysis* a = Analysis(frame);
    return a ? Value(a->seqRel) : std::nullopt;
}

Value AckRel(const CFilterFrame& frame, int)
{
    const CTcpFrameAnalysis* a = Analysis(frame);
    return a && a->hasAck ? Value(a->ackRel) : std::nullopt;
}

Value AckRtt(const CFilterFrame& frame, int)
{
    const CTcpFrameAnalysis* a = Analysis(frame);
    // A negative value means absent; cast to unsigned it would turn into a huge time.
    return a && a->ackedFrame >= 0 && a->ackRttNanoseconds >= 0
        ? Value(static_cast<std::uint64_t>(a->ackRttNanoseconds))
        : std::nullopt;
}
}
