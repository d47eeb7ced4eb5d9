/*
 * Parses the stream and direction arguments of a follow request and writes the chosen stream's
 * payload. Run first has the analysis go through the whole frame source, then looks the stream up,
 * and only then builds the chunk list it walks in order. Without a direction the result is
 * labelled text for both sides; with one it is that side's raw bytes, so notices go to the error
 * stream.
 */
#include "tools/pacterra-dump/FollowCommand.h"

#include "streams/FollowStream.h"
#include "streams/FollowText.h"
#include "streams/FrameSource.h"

#include <charconv>
#include <ostream>

namespace {
// Bytes read from the frames at a time: a chunk of any size is written without holding it whole.
constexpr std::uint64_t kBlock = 64 * 1024;
}

std::optional<CStreamId> CFollowCommand::ParseStream(const std::string& text)
{
    CStreamId id;
    std::string_view number;
    if (text.rfind("tcp,", 0) == 0)
        id.protocol = StreamProtocol::Tcp;
    else if (text.rfind("udp,", 0) == 0)
        id.protocol = StreamProtocol::Udp;
    else
        return std::nullopt;
    number = std::string_view(text).substr(4);
    const auto result = std::from_chars(number.data(), number.data() + number.size(), id.index);
    // The whole rest has to be a number that fits: "tcp,3x" stops at the x, short of the end, an
    // overflowing number sets ec, and "tcp,-1" is refused as well.
    if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size() || id.index < 0)
        return std::nullopt;
    return id;
}

std::optional<int> CFollowCommand::ParseDirection(const std::string& text)
{
    if (text == "ab")
        return kAtoB;
    if (text == "ba")
        return kBtoA;
    return std::nullopt;
}

int CFollowCommand::Run(const IFrameSource& source, CStreamId id, std::optional<int> direction,
                        const std::string& file)
{
    CStreamAnalysis analysis;
    analysis.Update(source);
    const char* protocol = id.protocol == StreamProtocol::Tcp ? "TCP" : "UDP";
    // Tested before anything is written, so an unknown stream leaves the output empty.
    if (!analysis.GetStreamInfo(id)) {
        m_err << "pacterra-dump: no " << protocol << " stream " << id.index << " in " << file << '\n';
        m_err.flush();
        return 2;
    }

    const CFollowStream stream(analysis, id, source);
    const auto& chunks = stream.GetChunks();
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i < chunks.size() && m_out; ++i) {
        const CFollowChunk& chunk = chunks[i];
        if (direction && chunk.direction != *direction)
            continue;
        // A notice among the raw bytes would become part of the payload.
        if (direction && chunk.gap) {
            m_err << "pacterra-dump: " << chunk.length << " bytes missing at offset " << chunk.offset << " of "
                  << protocol << " stream " << id.index << '\n';
            continue;
        }
        if (!direction) {
            m_out << (chunk.direction == kAtoB ? "A: " : "B: ") << chunk.length << " bytes\n";
            if (chunk.gap) {
                m_out << CFollowText::GapText(chunk.length) << '\n';
                continue;
            }
        }
        // Starting as a newline, this keeps a chunk that yields no characters from adding a blank
        // line.
        char last = '\n';
        // A chunk of 150000 bytes is read at offsets 0, 65536 and 131072; a failed output ends the
        // loop early.
        for (std::uint64_t offset = 0; offset < chunk.length && m_out; offset += kBlock) {
            bytes.clear();
            stream.Read(i, offset, kBlock, bytes);
            if (direction) {
                m_out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                continue;
            }
            for (BYTE b : bytes)
                m_out.put(last = CFollowText::AsciiChar(b));
        }
        // The next chunk's line starts on a line of its own.
        if (!direction && last != '\n')
            m_out.put('\n');
    }
    m_out.flush();
    m_err.flush();
    // Tested after the flush, since buffered bytes may fail only then.
    if (!m_out) {
        m_err << "pacterra-dump: cannot write the output\n";
        m_err.flush();
        return 1;
    }
    return 0;
}
