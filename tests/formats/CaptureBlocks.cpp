/*
 * Builds pcap and pcapng captures in memory, in either byte order, and reads them back for the
 * tests. The appending methods return the builder, so a capture is written as one chain; the body
 * of a pcapng block is put together in a second builder of the same byte order and then wrapped
 * with its type and lengths. The finished bytes go either through a stream reader or through a
 * temporary file and the indexed reader, and both deliver frames in the same form. A memory sink
 * with a size limit plays the part of an output that runs full.
 */
#include "CaptureBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>

CaptureBlocks& CaptureBlocks::u16(std::uint16_t v)
{
    // Low byte first: 0x0102 gives 02 01, and the big-endian branch appends the pair reversed.
    // Shifting makes this independent of the machine's own byte order.
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    if (m_big)
        m_bytes.append({b[1], b[0]});
    else
        m_bytes.append(b, 2);
    return *this;
}

CaptureBlocks& CaptureBlocks::u32(std::uint32_t v)
{
    // The halves must change places as well as the bytes within them: 0x1a2b3c4d is 1a 2b 3c 4d in
    // big-endian and 4d 3c 2b 1a otherwise.
    if (m_big)
        return u16(static_cast<std::uint16_t>(v >> 16)).u16(static_cast<std::uint16_t>(v));
    return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
}

CaptureBlocks& CaptureBlocks::bytes(const std::vector<std::uint8_t>& data, bool padTo4)
{
    m_bytes.append(data.begin(), data.end());
    // The outer remainder turns 4 into 0: five bytes get three zeros, eight get none. Only the
    // size of this data counts, so it has to start on a multiple of four.
    if (padTo4)
        m_bytes.append((4 - data.size() % 4) % 4, '\0');
    return *this;
}

CaptureBlocks& CaptureBlocks::pcapHeader(std::uint32_t magic, std::uint32_t linkType, std::uint32_t snapLength)
{
    // The snap length is written before the link type, the reverse of the parameter order. The
    // magic passes through u32 like the rest, which is how a reader can tell the byte order.
    return u32(magic).u16(2).u16(4).u32(0).u32(0).u32(snapLength).u32(linkType);
}

CaptureBlocks& CaptureBlocks::pcapRecord(std::uint32_t seconds, std::uint32_t fraction,
                                       const std::vector<std::uint8_t>& data, std::uint32_t length)
{
    const auto captured = static_cast<std::uint32_t>(data.size());
    // A length of 0 stands for "as long as the data"; a larger one makes a frame that was cut
    // short in capture.
    return u32(seconds).u32(fraction).u32(captured).u32(length ? length : captured).bytes(data);
}

CaptureBlocks& CaptureBlocks::block(std::uint32_t type, const CaptureBlocks& body)
{
    // The 12 are the type and the two copies of the total: a body of 16 bytes gives 28 at both
    // ends. The body is copied as it stands, so it must already be padded to four bytes and have
    // this builder's byte order.
    const auto total = static_cast<std::uint32_t>(12 + body.size());
    u32(type).u32(total);
    m_bytes += body.m_bytes;
    return u32(total);
}

CaptureBlocks& CaptureBlocks::section()
{
    CaptureBlocks body(m_big);
    // The byte-order magic comes first, then version 1.0; a section length of all ones means that
    // it is not given.
    body.u32(0x1a2b3c4d).u16(1).u16(0).u32(0xffffffff).u32(0xffffffff);
    return block(0x0a0d0d0a, body);
}

CaptureBlocks& CaptureBlocks::interface(std::uint16_t linkType, std::uint32_t snapLength, int tsresol)
{
    CaptureBlocks body(m_big);
    body.u16(linkType).u16(0).u32(snapLength);
    // A negative tsresol leaves the option out, and the format's default of microseconds applies.
    // Otherwise the one-byte value is padded to four and followed by the end-of-options mark.
    if (tsresol >= 0)
        body.u16(9).u16(1).bytes({static_cast<std::uint8_t>(tsresol), 0, 0, 0}).u32(0);
    return block(1, body);
}

CaptureBlocks& CaptureBlocks::enhanced(std::uint32_t interfaceId, std::uint64_t units,
                                     const std::vector<std::uint8_t>& data, std::uint32_t length)
{
    CaptureBlocks body(m_big);
    const auto captured = static_cast<std::uint32_t>(data.size());
    // The high half of the time goes first in both byte orders, so this is not the same as writing
    // one 64-bit number.
    body.u32(interfaceId).u32(static_cast<std::uint32_t>(units >> 32)).u32(static_cast<std::uint32_t>(units));
    body.u32(captured).u32(length ? length : captured).bytes(data, true);
    return block(6, body);
}

CaptureBlocks& CaptureBlocks::simple(const std::vector<std::uint8_t>& data, std::uint32_t length)
{
    CaptureBlocks body(m_big);
    // This block has no interface, time or captured length; a reader must work out the captured
    // size from the original length and the snap length.
    body.u32(length ? length : static_cast<std::uint32_t>(data.size())).bytes(data, true);
    return block(3, body);
}

CaptureBlocks& CaptureBlocks::obsolete(std::uint16_t interfaceId, std::uint64_t units,
                                     const std::vector<std::uint8_t>& data)
{
    CaptureBlocks body(m_big);
    const auto captured = static_cast<std::uint32_t>(data.size());
    body.u16(interfaceId).u16(0).u32(static_cast<std::uint32_t>(units >> 32)).u32(static_cast<std::uint32_t>(units));
    body.u32(captured).u32(captured).bytes(data, true);
    return block(2, body);
}

bool CMemorySink::Write(const char* data, std::size_t size, std::size_t& written, std::string& reason)
{
    // The inner min keeps the subtraction from wrapping when the sink is already over its limit.
    // With a limit of 10 and 8 bytes held, a write of 5 stores 2 and fails, as on a full disk.
    written = std::min(size, m_limit - std::min(m_limit, m_bytes.size()));
    m_bytes.append(data, written);
    if (written == size)
        return true;
    reason = "File too large";
    return false;
}

bool CMemorySink::Truncate(std::uint64_t size)
{
    m_bytes.resize(static_cast<std::size_t>(size));
    return true;
}

CCaptureFileReader::CResult ReadBytes(const std::string& bytes, std::vector<ReadFrame>* frames)
{
    // fmemopen refuses an empty buffer: read an empty file from an empty stream of its own.
    std::FILE* file = bytes.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!file)
        return {CCaptureFileReader::Refused, 0, CString("cannot open the bytes")};
    return CCaptureFileReader::Read(file, [frames](const CCaptureFrame& frame) {
        // The bytes are copied out, so the collected frames do not depend on the reader's memory
        // after the callback returns.
        if (frames)
            frames->push_back({frame.time, frame.length, std::vector<std::uint8_t>(frame.data, frame.data + frame.captured)});
    });
}

TempCaptureFile::TempCaptureFile(const std::string& bytes)
{
    // A writable array, because mkstemp puts the real name in place of the X's; the path is
    // therefore taken only after the call.
    char name[] = "/tmp/pacterra-capture-XXXXXX";
    const int fd = mkstemp(name);
    m_path = name;
    if (fd < 0)
        return;
    for (std::size_t at = 0; at < bytes.size();) {
        // write may take fewer bytes than it was given, so the loop goes on from where it stopped.
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    close(fd);
}

TempCaptureFile::~TempCaptureFile()
{
    unlink(m_path.c_str());
}

CCaptureScanner::CResult IndexBytes(const std::string& bytes, std::vector<ReadFrame>* frames)
{
    // Declared first and so destroyed last: the file is removed only after the reader and the
    // indexed file are gone.
    const TempCaptureFile temp(bytes);
    CCaptureScanner::CResult result;
    const auto file = CIndexedCaptureFile::Open(temp.path(), result);
    if (!file || !frames)
        return result;
    CIndexedCaptureFile::CReader reader(*file);
    for (int i = 0; i < file->GetFrameCount(); ++i) {
        CString error;
        const CByteView view = reader.Read(i, error);
        // A failed read is reported but its frame is still added, so positions in the list keep
        // matching the frame numbers.
        EXPECT_TRUE(error.IsEmpty()) << error.str();
        frames->push_back({file->GetEntry(i).GetTime(), file->GetEntry(i).length, {view.begin(), view.end()}});
    }
    return result;
}
