#pragma once
// CCaptureWriter: writes frames as a pcap or pcapng stream to a byte sink, in batches.
//
// Frames are encoded into a buffer; Flush hands the buffer to the sink in one write. When a write fails part
// way, the sink is cut back to the last whole record where it can be (a regular file), so what was written
// stays readable, and the writer refuses everything after that.
//
// pcap: the microsecond magic, or the nanosecond one when asked for (the caller knows whether its times need
// it). pcapng: one section, one Ethernet interface with a nanosecond if_tsresol, enhanced packet blocks.
#include "formats/CaptureFormat.h"
#include "formats/TimeStamp.h"
#include "framework/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where the encoded bytes go.
class CByteSink {
public:
    virtual ~CByteSink() = default;
    // Writes all `size` bytes; false, with a reason, when it could not. `written` is how many it did write.
    virtual bool Write(const char* data, std::size_t size, std::size_t& written, std::string& reason) = 0;
    // Cuts the output back to `size` bytes from where this sink began; false where that cannot be done.
    virtual bool Truncate(std::uint64_t size) { (void)size; return false; }
};

// A file descriptor (a file, a pipe, standard output). Not owned.
class CDescriptorSink : public CByteSink {
public:
    explicit CDescriptorSink(int fd);
    bool Write(const char* data, std::size_t size, std::size_t& written, std::string& reason) override;
    bool Truncate(std::uint64_t size) override;

private:
    int m_fd;
    std::int64_t m_start = -1; // offset where writing began, -1 when the output cannot be cut (not a file)
};

class CCaptureWriter {
public:
    // A pcap writer (nanosecond magic when `nanoseconds`) or a pcapng writer; never for our own archive.
    // `snapLength` goes into the header; a frame is written with all the bytes it is given.
    static std::unique_ptr<CCaptureWriter> Create(CCaptureFormat format, CByteSink& sink, bool nanoseconds = false,
                                                  std::uint32_t snapLength = 65536);
    virtual ~CCaptureWriter() = default;
    CCaptureWriter(const CCaptureWriter&) = delete;
    CCaptureWriter& operator=(const CCaptureWriter&) = delete;

    // Buffers the file header unless it was buffered already; WriteFrame does it before the first frame.
    void WriteHeader();
    // Buffers one frame: `captured` bytes of a frame of `length` bytes on the wire.
    void WriteFrame(const CTimeStamp& time, const BYTE* data, std::uint32_t captured, std::uint32_t length);
    // Writes the buffer to the sink; false once any write failed (GetError says why).
    bool Flush();

    bool HasFailed() const { return m_bFailed; }
    const std::string& GetError() const { return m_strError; }
    // Bytes waiting for Flush.
    std::size_t GetBuffered() const { return m_buffer.size(); }
    // Bytes written as whole records (and header) so far.
    std::uint64_t GetWritten() const { return m_nWritten; }

protected:
    explicit CCaptureWriter(CByteSink& sink) : m_sink(sink) {}
    virtual void EncodeHeader(std::vector<char>& out) = 0;
    virtual void EncodeFrame(std::vector<char>& out, const CTimeStamp& time, const BYTE* data,
                             std::uint32_t captured, std::uint32_t length) = 0;

private:
    CByteSink& m_sink;
    std::vector<char> m_buffer;
    std::vector<std::size_t> m_recordEnds; // where each whole record ends in m_buffer
    std::uint64_t m_nWritten = 0;
    bool m_bHeader = false;
    bool m_bFailed = false;
    std::string m_strError;
};
