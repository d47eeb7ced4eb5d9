/*
 * Encodes frames as classic pcap or pcapng in memory and hands the bytes to a sink in batches.
 * WriteHeader and WriteFrame only append to m_buffer and note in m_recordEnds where each record
 * ends; the output is touched in Flush. When a write fails, those ends show how much went out as
 * whole records, and the torn rest is cut off if the sink can do that. The first failure is final:
 * later frames are dropped and later flushes return false.
 */
#include "formats/CaptureWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cstring>

namespace {
// Shifting makes the low byte come first whatever the machine's byte order: 0x1234 becomes 34 12.
void put16(std::vector<char>& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::vector<char>& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

void putBytes(std::vector<char>& out, const BYTE* data, std::size_t size)
{
    out.insert(out.end(), reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
}

// Files are written little-endian; readers take either byte order.
class CPcapWriter : public CCaptureWriter {
public:
    CPcapWriter(CByteSink& sink, bool nanoseconds, std::uint32_t snapLength)
        : CCaptureWriter(sink), m_bNano(nanoseconds), m_nSnapLength(snapLength)
    {
    }

protected:
    void EncodeHeader(std::vector<char>& out) override
    {
        // The magic number tells readers the unit of the fraction, so it must follow the same flag
        // as EncodeFrame does.
        put32(out, m_bNano ? 0xa1b23c4d : 0xa1b2c3d4);
        // Format version 2.4, major number first.
        put16(out, 2);
        put16(out, 4);
        put32(out, 0); // time zone offset: times are UTC
        put32(out, 0); // accuracy of the times
        put32(out, m_nSnapLength);
        put32(out, kLinkTypeEthernet);
    }

    void EncodeFrame(std::vector<char>& out, const CTimeStamp& time, const BYTE* data, std::uint32_t captured,
                     std::uint32_t length) override
    {
        // Times beyond what the format holds (before 1970, after 2106) are held at its ends.
        put32(out, static_cast<std::uint32_t>(std::clamp<std::int64_t>(time.seconds, 0, UINT32_MAX)));
        // Digits are dropped, not rounded: 999999999 ns becomes 999999 us, where rounding would
        // make a full second.
        put32(out, m_bNano ? time.nanoseconds : time.nanoseconds / 1000);
        put32(out, captured);
        put32(out, length);
        putBytes(out, data, captured);
    }

private:
    bool m_bNano;
    std::uint32_t m_nSnapLength;
};

class CPcapngWriter : public CCaptureWriter {
public:
    // The last second 64 bits of nanoseconds can hold (in 2554); later times are held there.
    static constexpr std::int64_t kMaxSeconds = UINT64_MAX / 1000000000u - 1;

    CPcapngWriter(CByteSink& sink, std::uint32_t snapLength) : CCaptureWriter(sink), m_nSnapLength(snapLength) {}

protected:
    void EncodeHeader(std::vector<char>& out) override
    {
        // Section header block: byte-order magic, version 1.0, section length unknown, no options.
        put32(out, 0x0a0d0d0a);
        // The block's length in bytes, repeated at its end so that readers can also walk
        // backwards; both must equal what is written between and including them.
        put32(out, 28);
        put32(out, 0x1a2b3c4d);
        put16(out, 1);
        put16(out, 0);
        put32(out, 0xffffffff);
        put32(out, 0xffffffff);
        put32(out, 28);
        // Interface description block: Ethernet, if_tsresol 9 (nanoseconds), end of options.
        put32(out, 1);
        // 16 bytes up to the snap length, 8 for the padded if_tsresol option, 4 for the end of
        // options and 4 for the closing length. A further option must raise both lengths.
        put32(out, 32);
        put16(out, static_cast<std::uint16_t>(kLinkTypeEthernet));
        put16(out, 0);
        put32(out, m_nSnapLength);
        put16(out, 9); // if_tsresol
        // The option's length counts its one value byte, not the three zeros that pad it to 32
        // bits.
        put16(out, 1);
        out.push_back(9);
        out.insert(out.end(), 3, '\0');
        put32(out, 0); // opt_endofopt
        put32(out, 32);
    }

    void EncodeFrame(std::vector<char>& out, const CTimeStamp& time, const BYTE* data, std::uint32_t captured,
                     std::uint32_t length) override
    {
        // Enhanced packet block on interface 0; the time in units of the interface's resolution.
        const std::uint32_t padded = (captured + 3) & ~3u;
        // 28 bytes stand before the data and 4 after it. A frame of 61 bytes is padded to 64,
        // which makes a block of 96.
        const std::uint32_t total = 32 + padded;
        // kMaxSeconds stops one second short so that adding the nanoseconds cannot overflow:
        // 18446744072 seconds and 999999999 ns still fit in 64 bits.
        const auto units = static_cast<std::uint64_t>(std::clamp<std::int64_t>(time.seconds, 0, kMaxSeconds))
                * 1000000000u
            + time.nanoseconds;
        put32(out, 6);
        put32(out, total);
        put32(out, 0);
        // The upper half goes first, though each half is itself little-endian.
        put32(out, static_cast<std::uint32_t>(units >> 32));
        put32(out, static_cast<std::uint32_t>(units));
        put32(out, captured);
        put32(out, length);
        putBytes(out, data, captured);
        out.insert(out.end(), padded - captured, '\0');
        put32(out, total);
    }

private:
    std::uint32_t m_nSnapLength;
};
}

CDescriptorSink::CDescriptorSink(int fd) : m_fd(fd)
{
    // The start is remembered because output may begin in the middle of a file: from offset 100,
    // Truncate(24) cuts at 124.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        m_start = lseek(fd, 0, SEEK_CUR);
}

bool CDescriptorSink::Write(const char* data, std::size_t size, std::size_t& written, std::string& reason)
{
    written = 0;
    while (written < size) {
        // A write may take only part of the data, so the loop goes on from there; written stays
        // exact even on failure, which Flush depends on.
        const ssize_t n = ::write(m_fd, data + written, size - written);
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            return false;
        }
        // Without this a write that takes nothing would loop forever.
        if (n == 0) {
            reason = "nothing could be written";
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool CDescriptorSink::Truncate(std::uint64_t size)
{
    // Without a start offset there is no place to cut from, so a torn record stays in the output.
    if (m_start < 0)
        return false;
    const auto end = static_cast<off_t>(m_start + static_cast<std::int64_t>(size));
    // ftruncate leaves the file position alone; without the seek a later write would leave a gap
    // of zeros.
    return ftruncate(m_fd, end) == 0 && lseek(m_fd, end, SEEK_SET) == end;
}

std::unique_ptr<CCaptureWriter> CCaptureWriter::Create(CCaptureFormat format, CByteSink& sink, bool nanoseconds,
                                                       std::uint32_t snapLength)
{
    switch (format) {
    case CCaptureFormat::Pcap:
        return std::make_unique<CPcapWriter>(sink, nanoseconds, snapLength);
    case CCaptureFormat::Pcapng:
        // The nanoseconds argument is not used here: this format is written in nanoseconds
        // throughout.
        return std::make_unique<CPcapngWriter>(sink, snapLength);
    case CCaptureFormat::Cap:
        break;
    }
    // Cap has no writer here, so the caller must be ready for null.
    return nullptr;
}

void CCaptureWriter::WriteHeader()
{
    // WriteFrame calls this for each frame, so only the first call may encode. Calling it directly
    // gives a file without frames its header.
    if (m_bHeader)
        return;
    m_bHeader = true;
    EncodeHeader(m_buffer);
    m_recordEnds.push_back(m_buffer.size());
}

void CCaptureWriter::WriteFrame(const CTimeStamp& time, const BYTE* data, std::uint32_t captured,
                                std::uint32_t length)
{
    if (m_bFailed)
        return;
    WriteHeader();
    EncodeFrame(m_buffer, time, data, captured, length);
    m_recordEnds.push_back(m_buffer.size());
}

bool CCaptureWriter::Flush()
{
    if (m_bFailed)
        return false;
    std::size_t written = 0;
    // An empty buffer succeeds without touching the sink.
    const bool ok = m_buffer.empty() || m_sink.Write(m_buffer.data(), m_buffer.size(), written, m_strError);
    if (ok) {
        m_nWritten += m_buffer.size();
    } else {
        // Keep the records that went out whole; a torn one is cut off where the output allows it.
        const auto whole = std::upper_bound(m_recordEnds.begin(), m_recordEnds.end(), written);
        // With record ends at 24, 100 and 180 and 120 bytes written, upper_bound finds 180 and the
        // end before it, 100, is kept; the 20 torn bytes are cut. Exactly 100 bytes written keeps
        // 100 and cuts nothing.
        const std::size_t kept = whole == m_recordEnds.begin() ? 0 : *(whole - 1);
        m_nWritten += kept;
        if (kept != written)
            m_sink.Truncate(m_nWritten);
        m_bFailed = true;
    }
    // Record ends are offsets into this buffer, so both are emptied together, after a failure too.
    m_buffer.clear();
    m_recordEnds.clear();
    return ok;
}
