#include "streams/FollowText.h"

#include <cstdio>

namespace {
constexpr int kHexDumpWidth = 16;
constexpr int kCArrayWidth = 8;
constexpr int kRawWidth = 32;
const char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& text, BYTE byte)
{
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
}
}

CFollowText::CFollowText(const CFollowStream& stream, FollowFormat format, FollowSides sides)
    : m_stream(stream), m_format(format), m_sides(sides)
{
    int counts[2] = {0, 0};
    for (const CFollowChunk& chunk : stream.GetChunks())
        m_sideIndex.push_back(chunk.gap ? counts[chunk.direction] : counts[chunk.direction]++);
}

std::string CFollowText::GapText(std::uint64_t length)
{
    // Appended piece by piece: g++ 12 warns falsely on a literal + temporary string.
    std::string text = "[";
    text += std::to_string(length);
    text += " bytes missing]";
    return text;
}

bool CFollowText::Shown(std::size_t chunk) const
{
    const int direction = m_stream.GetChunks()[chunk].direction;
    return m_sides == FollowSides::Both || (m_sides == FollowSides::AtoB) == (direction == kAtoB);
}

bool CFollowText::AtEnd(const CFollowCursor& cursor) const
{
    for (std::size_t chunk = cursor.chunk; chunk < m_stream.GetChunks().size(); ++chunk)
        if (Shown(chunk))
            return false;
    return true;
}

std::uint64_t CFollowText::BodyLine(std::size_t chunk, std::uint64_t offset, std::string& text) const
{
    const CFollowChunk& c = m_stream.GetChunks()[chunk];
    const int width = m_format == FollowFormat::Ascii ? kAsciiLineWidth
        : m_format == FollowFormat::HexDump           ? kHexDumpWidth
        : m_format == FollowFormat::CArrays           ? kCArrayWidth
                                                      : kRawWidth;
    std::vector<BYTE> bytes;
    // ASCII reads two bytes more, so that a newline (LF or CR LF) right after a full line ends that line.
    const bool ascii = m_format == FollowFormat::Ascii;
    m_stream.Read(chunk, offset, static_cast<std::uint64_t>(width + (ascii ? 2 : 0)), bytes);
    if (bytes.empty())
        return 0;
    const bool last = offset + bytes.size() >= c.length;
    switch (m_format) {
    case FollowFormat::Ascii: {
        // A CR right before the LF belongs to the line's end (protocols of lines end them so), not to its text.
        const auto lineEnd = [&bytes](std::size_t at) -> std::size_t {
            if (at < bytes.size() && bytes[at] == '\n')
                return 1;
            return at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n' ? 2 : 0;
        };
        std::size_t taken = 0;
        while (taken < bytes.size() && taken < static_cast<std::size_t>(width) && !lineEnd(taken))
            text += AsciiChar(bytes[taken++]);
        // The newline ends the line and is taken with it.
        return taken + lineEnd(taken);
    }
    case FollowFormat::HexDump: {
        char head[24];
        std::snprintf(head, sizeof head, "%08llX  ", static_cast<unsigned long long>(c.offset + offset));
        text = head;
        std::string ascii;
        for (int i = 0; i < kHexDumpWidth; ++i) {
            if (i == kHexDumpWidth / 2)
                text += ' ';
            if (i < static_cast<int>(bytes.size())) {
                AppendHex(text, bytes[static_cast<std::size_t>(i)]);
                text += ' ';
                const BYTE b = bytes[static_cast<std::size_t>(i)];
                ascii += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
            } else {
                text += "   ";
            }
        }
        text += ' ';
        text += ascii;
        return bytes.size();
    }
    case FollowFormat::CArrays:
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i)
                text += ' ';
            text += "0x";
            AppendHex(text, bytes[i]);
            if (i + 1 < bytes.size() || !last)
                text += ',';
        }
        if (last)
            text += " };";
        return bytes.size();
    case FollowFormat::Raw:
        for (BYTE b : bytes)
            AppendHex(text, b);
        return bytes.size();
    }
    return bytes.size();
}

std::vector<CFollowLine> CFollowText::Lines(CFollowCursor& cursor, int maxLines) const
{
    std::vector<CFollowLine> lines;
    const auto& chunks = m_stream.GetChunks();
    while (static_cast<int>(lines.size()) < maxLines && cursor.chunk < chunks.size()) {
        const CFollowChunk& c = chunks[cursor.chunk];
        const auto nextChunk = [&cursor] { cursor = {cursor.chunk + 1, 0, false}; };
        if (!Shown(cursor.chunk)) {
            nextChunk();
            continue;
        }
        CFollowLine line{std::string(), c.direction, c.gap, c.frame};
        if (c.gap) {
            line.text = GapText(c.length);
            if (m_format == FollowFormat::CArrays)
                line.text = std::string("/* ").append(line.text).append(" */");
            lines.push_back(std::move(line));
            nextChunk();
            continue;
        }
        if (m_format == FollowFormat::CArrays && !cursor.opened) {
            line.text = std::string("char peer")
                            .append(std::to_string(c.direction))
                            .append("_")
                            .append(std::to_string(m_sideIndex[cursor.chunk]))
                            .append("[] = { /* Packet ")
                            .append(std::to_string(c.frame + 1))
                            .append(" */");
            cursor.opened = true;
            lines.push_back(std::move(line));
            continue;
        }
        const std::uint64_t taken = BodyLine(cursor.chunk, cursor.offset, line.text);
        if (taken == 0) {
            nextChunk(); // the source no longer holds the bytes
            continue;
        }
        lines.push_back(std::move(line));
        cursor.offset += taken;
        if (cursor.offset >= c.length)
            nextChunk();
    }
    return lines;
}
