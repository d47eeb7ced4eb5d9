/*
 * Spreads captured frames over numbered files. WriteFrame ends the current file once a limit is
 * reached and begins the next one for the frame at hand, so a file normally opens only when a
 * frame needs it; Close begins one for a run without frames. A writer exists just while a file is
 * open, and it writes through a sink on the file's descriptor. The first error is kept and stops
 * further frames.
 */
#include "tools/pacterra-dump/RingOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {
template <typename T>
std::optional<T> ParsePositive(std::string_view text)
{
    T value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // For unsigned types from_chars accepts no sign, and a number too large sets ec. The end check
    // refuses trailing text such as "10k".
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value == 0)
        return std::nullopt;
    return value;
}
}

bool CRingLimits::Parse(const std::string& text, std::string& error)
{
    const auto colon = text.find(':');
    const std::string key = text.substr(0, colon);
    // Without a colon the value is empty, which ParsePositive refuses. The view points into text,
    // not into a temporary copy.
    const std::string_view value = colon == std::string::npos ? std::string_view() : std::string_view(text).substr(colon + 1);
    bool ok = false;
    if (key == "filesize") {
        // Up to 2^44 kB: the byte count stays far inside 64 bits.
        fileSizeKb = ParsePositive<std::uint64_t>(value);
        ok = fileSizeKb && *fileSizeKb < (std::uint64_t{1} << 44);
    } else if (key == "duration") {
        ok = (seconds = ParsePositive<std::uint32_t>(value)).has_value();
    } else if (key == "packets") {
        ok = (packets = ParsePositive<std::uint64_t>(value)).has_value();
    } else if (key == "files") {
        ok = (files = ParsePositive<std::uint32_t>(value)).has_value();
    } else {
        error = "-b needs filesize:KB, duration:SECONDS, packets:N or files:N, not '" + text + "'";
        return false;
    }
    if (!ok)
        error = "-b " + key + " needs a whole number from 1, not '" + std::string(value) + "'";
    return ok;
}

std::string CRingLimits::Check() const
{
    if (files && !fileSizeKb && !seconds && !packets)
        return "-b files:N needs filesize, duration or packets to start new files";
    return std::string();
}

CRingOutput::CRingOutput(std::string output, CCaptureFormat format, CRingLimits limits, std::uint32_t snapLength)
    : m_strOutput(std::move(output)), m_format(format), m_limits(limits), m_nSnapLength(snapLength)
{
}

CRingOutput::~CRingOutput()
{
    // Only what was begun is ended: a run that never started leaves no file behind.
    End();
}

std::string CRingOutput::FileName(const std::string& output, CCaptureFormat format, unsigned sequence,
                                  std::time_t firstFrame)
{
    // The extension of the name (if any) follows the number and time; without one, the format's.
    const auto slash = output.rfind('/');
    const auto dot = output.rfind('.');
    // When the name has a slash, only a dot past the first character after it counts: "dir/.cap"
    // and "a.b/out" have no extension, "dir/a.cap" has one.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? output.substr(0, dot) : output;
    const std::string extension = hasExtension ? output.substr(dot) : CaptureFormatExtension(format);
    std::tm local {};
    localtime_r(&firstFrame, &local);
    char middle[64];
    std::snprintf(middle, sizeof middle, "_%05u_%04d%02d%02d%02d%02d%02d", sequence, local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stem + middle + extension;
}

std::uint64_t CRingOutput::RecordSize(std::uint32_t captured) const
{
    // A pcapng record pads its data to a multiple of four: 61 captured bytes take 32 + 64 = 96,
    // against 16 + 61 = 77 in pcap.
    return m_format == CCaptureFormat::Pcapng ? 32 + ((std::uint64_t{captured} + 3) & ~std::uint64_t{3})
                                              : 16 + std::uint64_t{captured};
}

bool CRingOutput::Fail(const std::string& path, const std::string& reason)
{
    // The first failure stays the reported one. The result is false so that callers can return it
    // directly.
    if (m_strError.empty())
        m_strError = "cannot write " + path + ": " + reason;
    return false;
}

bool CRingOutput::WriteFrame(const pcap_pkthdr* header, const BYTE* data)
{
    if (!m_strError.empty() || m_bClosed)
        return false;
    // A file without frames is never full, so a frame larger than the size limit still gets a file
    // of its own.
    if (m_pWriter && m_nFrames > 0) {
        const std::uint64_t size = m_pWriter->GetWritten() + m_pWriter->GetBuffered();
        // With packets:2 the third frame finds two counted and moves to a new file. With
        // filesize:1, 950 bytes plus a 56-byte record exceed 1000, so that frame moves too. Time
        // is taken from the frames' own stamps, not from the clock.
        const bool full = (m_limits.packets && m_nFrames >= *m_limits.packets)
            || (m_limits.fileSizeKb && size + RecordSize(header->caplen) > *m_limits.fileSizeKb * 1000)
            || (m_limits.seconds && header->ts.tv_sec - m_firstSecond >= static_cast<std::time_t>(*m_limits.seconds));
        if (full && !End())
            return false;
    }
    if (!m_pWriter && !Begin(header->ts.tv_sec))
        return false;
    const CTimeStamp stamp{header->ts.tv_sec, static_cast<std::uint32_t>(header->ts.tv_usec) * 1000};
    m_pWriter->WriteFrame(stamp, data, header->caplen, header->len);
    ++m_nFrames;
    return true;
}

bool CRingOutput::Begin(std::time_t firstFrame)
{
    const std::string path = FileName(m_strOutput, m_format, ++m_nSequence, firstFrame);
    m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return Fail(path, std::strerror(errno));
    m_pSink = std::make_unique<CDescriptorSink>(m_fd);
    m_pWriter = CCaptureWriter::Create(m_format, *m_pSink, false, m_nSnapLength);
    m_nFrames = 0;
    m_firstSecond = firstFrame;
    // The header goes out at once: from now on the file is a valid capture, empty or not.
    m_pWriter->WriteHeader();
    if (!m_pWriter->Flush()) {
        // The reason is copied first because resetting the writer destroys its error text. The
        // writer goes before the sink it uses, and both before the descriptor closes.
        const std::string reason = m_pWriter->GetError();
        m_pWriter.reset();
        m_pSink.reset();
        close(m_fd);
        m_fd = -1;
        unlink(path.c_str()); // not even a header: no capture file
        return Fail(path, reason);
    }
    m_written.push_back(path);
    // The oldest go once the newest is there.
    while (m_limits.files && m_written.size() - m_nOldest > *m_limits.files) {
        const std::string& oldest = m_written[m_nOldest];
        // A file that is already gone counts as deleted. With files:2, the third file makes 3 - 0
        // exceed 2, so entry 0 goes and m_nOldest becomes 1; m_written keeps every name.
        if (unlink(oldest.c_str()) != 0 && errno != ENOENT) {
            m_strError = "cannot delete " + oldest + ": " + std::strerror(errno);
            return false;
        }
        m_deleted.push_back(oldest);
        ++m_nOldest;
    }
    return true;
}

bool CRingOutput::End()
{
    if (!m_pWriter)
        return true;
    // Begin adds the path only after the header is out, so while a writer exists the last entry is
    // the current file.
    const std::string& path = m_written.back();
    bool ok = m_pWriter->Flush();
    if (!ok)
        Fail(path, m_pWriter->GetError());
    m_pWriter.reset();
    m_pSink.reset();
    // close comes first in the condition so that the descriptor is released even after a failed
    // flush.
    if (close(m_fd) != 0 && ok)
        ok = Fail(path, std::strerror(errno));
    m_fd = -1;
    return ok;
}

bool CRingOutput::Flush()
{
    if (!m_pWriter)
        return m_strError.empty();
    if (!m_pWriter->Flush())
        return Fail(m_written.back(), m_pWriter->GetError());
    return m_strError.empty();
}

bool CRingOutput::Close()
{
    if (m_bClosed)
        return m_strError.empty();
    // A run that began no file and met no error gets its one empty file here, named after the
    // current time.
    if (!m_pWriter && m_written.empty() && m_strError.empty())
        Begin(std::time(nullptr));
    m_bClosed = true;
    const bool ended = End();
    return ended && m_strError.empty();
}
