#pragma once
// The text forms of a followed stream, built a page at a time from a cursor, so that a view shows the first
// screen of a stream of any size without building the rest:
//   Ascii     the bytes as text: printable ASCII and tabs as they are, every other byte as '.'; a line ends
//             at a newline (LF, or CR LF) or after kAsciiLineWidth characters
//   HexDump   per line: the offset in the direction (8 hex digits), 16 bytes in hex, the same bytes as text
//   CArrays   one C array per chunk, "peer0_N" for side A and "peer1_N" for side B, 8 bytes a line
//   Raw       the bytes as hex digits, 32 bytes a line
// Every chunk starts a new line; a gap is the line "[N bytes missing]" (in C arrays, as a comment).
#include "streams/FollowStream.h"

#include <string>
#include <vector>

enum class FollowFormat { Ascii, HexDump, CArrays, Raw };
// Which sides a view shows: both interleaved, or one alone.
enum class FollowSides { Both, AtoB, BtoA };

struct CFollowLine {
    std::string text;
    int direction = kAtoB;
    bool gap = false;
    int frame = 0;
};

// Where a page begins: a chunk, a byte in it, and whether that chunk's opening line was given.
struct CFollowCursor {
    std::size_t chunk = 0;
    std::uint64_t offset = 0;
    bool opened = false;

    friend bool operator==(const CFollowCursor&, const CFollowCursor&) = default;
};

class CFollowText {
public:
    static constexpr int kAsciiLineWidth = 256;

    CFollowText(const CFollowStream& stream, FollowFormat format, FollowSides sides = FollowSides::Both);

    // Up to `maxLines` lines from `cursor` on; moves the cursor past them.
    std::vector<CFollowLine> Lines(CFollowCursor& cursor, int maxLines) const;
    bool AtEnd(const CFollowCursor& cursor) const;

    // The text of a gap of `length` bytes, as every form but C arrays shows it.
    static std::string GapText(std::uint64_t length);
    // A byte as the ASCII form shows it.
    static char AsciiChar(BYTE byte)
    {
        return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' ? static_cast<char>(byte) : '.';
    }

private:
    bool Shown(std::size_t chunk) const;
    // The chunk's next line from `offset`; returns the bytes it took.
    std::uint64_t BodyLine(std::size_t chunk, std::uint64_t offset, std::string& text) const;

    const CFollowStream& m_stream;
    FollowFormat m_format;
    FollowSides m_sides;
    // Per chunk: its number among the shown chunks of its side (names the C arrays).
    std::vector<int> m_sideIndex;
};
