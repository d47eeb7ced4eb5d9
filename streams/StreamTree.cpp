/*
 * Adds what the stream analysis knows of one frame to that frame's explorer tree. It leaves the
 * tree as it is unless the frame has been analysed, belongs to a stream and has a transport node
 * of the same protocol. The stream index comes first, then for TCP a branch whose items depend on
 * which values the analysis holds.
 */
#include "streams/StreamTree.h"

#include "streams/ExpertInfo.h"

void AppendStreamItems(CPacketTree& tree, const CStreamAnalysis& analysis, int position,
                       const std::function<int(int position)>& frameNumber)
{
    if (tree.m_nTransport == CPacketTree::kNone || position < 0 || position >= analysis.GetFrameCount())
        return;
    const auto id = analysis.GetStream(position);
    if (!id)
        return;
    const CString& node = tree.GetItem(tree.m_nTransport).text;
    // Only the node of the protocol the analysis numbered (a TCP stream's frame has a "TCP Header").
    const bool tcp = id->protocol == StreamProtocol::Tcp;
    if (node != (tcp ? "TCP Header" : "UDP Header"))
        return;
    CString text;
    text.Format("Stream index: %d", id->index);
    tree.Insert(text, CPacketTree::kImageTransportField, tree.m_nTransport);

    // Null for UDP, and for a TCP segment whose fixed header was cut by the capture; such a frame
    // gets the stream index alone.
    const CTcpFrameAnalysis* a = tcp ? analysis.GetTcpAnalysis(position) : nullptr;
    if (!a)
        return;
    const int seqAck = tree.Insert("SEQ/ACK analysis", CPacketTree::kImageTransport, tree.m_nTransport);
    const auto add = [&](const CString& item) { tree.Insert(item, CPacketTree::kImageTransportField, seqAck); };
    text.Format("Relative sequence number: %u", a->seqRel);
    add(text);
    if (a->hasAck) {
        text.Format("Relative acknowledgement number: %u", a->ackRel);
        add(text);
    }
    if (a->hasNextSeq) {
        text.Format("Next sequence number: %u", a->nextSeqRel);
        add(text);
    }
    if (a->ackedFrame >= 0) {
        text.Format("This is an ACK to the segment in frame %d", frameNumber(a->ackedFrame));
        add(text);
        // The fraction is padded to nine digits: 1,234,567 ns gives 0 and 1234567, shown as
        // 0.001234567. Without the padding it would read 0.1234567.
        if (a->ackRttNanoseconds >= 0) {
            text.Format("Round-trip time of the ACK: %lld.%09lld seconds",
                        static_cast<long long>(a->ackRttNanoseconds / 1'000'000'000),
                        static_cast<long long>(a->ackRttNanoseconds % 1'000'000'000));
            add(text);
        }
    }
    // A segment gets one item per flag it carries, so a fast retransmission, which also has
    // kRetransmission set, can show both. The note on differing bytes is tied to kRetransmission
    // alone and so appears once.
    for (const CExpertKind& kind : GetExpertKinds()) {
        if (!a->Has(kind.flag))
            continue;
        text = kind.text;
        if (kind.flag == tcpanalysis::kDuplicateAck && a->duplicateAckOf >= 0)
            text.AppendFormat(" #%u of frame %d", a->duplicateAckNumber, frameNumber(a->duplicateAckOf));
        if (kind.flag == tcpanalysis::kRetransmission && a->bytesDiffered)
            text += " whose bytes differ from the first copy";
        add(text);
    }
}
