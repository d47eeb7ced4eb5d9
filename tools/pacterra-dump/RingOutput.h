#pragma once
// CRingOutput: a long capture written as a row of pcap or pcapng files of bounded size, time or frame count,
// of which only the newest few are kept. Each file is named OUT_NNNNN_YYYYMMDDhhmmss.EXT after the output
// OUT.EXT, its sequence number (from 1) and the local time of its first frame.
//
// A file gets its header the moment it is created, and is written out and closed, each step checked, before
// the next one is begun: whatever the next one meets, the earlier ones are whole. A frame goes to exactly one
// file. A write that fails (a full disk) cuts the file back to its last whole record and ends the output.
#include "formats/CaptureFormat.h"
#include "formats/CaptureWriter.h"
#include "framework/Types.h"

#include <pcap/pcap.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CRingLimits {
    std::optional<std::uint64_t> fileSizeKb; // a new file before one would grow past this many kB (1000 bytes)
    std::optional<std::uint32_t> seconds;    // ... before a frame this long after the file's first frame
    std::optional<std::uint64_t> packets;    // ... after this many frames
    std::optional<std::uint32_t> files;      // only the newest this many are kept

    bool IsSet() const { return fileSizeKb || seconds || packets || files; }
    // Takes one "-b" value (filesize:KB, duration:SECONDS, packets:N, files:N); false with the reason when
    // it is not one.
    bool Parse(const std::string& text, std::string& error);
    // Whether the set makes a ring: files:N alone never starts a second file. Empty when it is fine.
    std::string Check() const;
};

class CRingOutput {
public:
    CRingOutput(std::string output, CCaptureFormat format, CRingLimits limits, std::uint32_t snapLength);
    ~CRingOutput();
    CRingOutput(const CRingOutput&) = delete;
    CRingOutput& operator=(const CRingOutput&) = delete;

    // The name of file number `sequence` whose first frame came at `firstFrame` (local time).
    static std::string FileName(const std::string& output, CCaptureFormat format, unsigned sequence,
                                std::time_t firstFrame);

    // Takes one frame, beginning a new file first when the current one is full. False once the output
    // failed (GetError says why); nothing is taken after that.
    bool WriteFrame(const pcap_pkthdr* header, const BYTE* data);
    // Writes out the frames taken so far.
    bool Flush();
    // Writes out and closes the current file; a run without frames leaves one empty file. Idempotent. The
    // destructor closes a file begun, and begins none.
    bool Close();

    const std::string& GetError() const { return m_strError; }
    // Every file begun, in order, and those of them deleted again.
    const std::vector<std::string>& GetWritten() const { return m_written; }
    const std::vector<std::string>& GetDeleted() const { return m_deleted; }

private:
    bool Begin(std::time_t firstFrame);
    bool End();
    bool Fail(const std::string& path, const std::string& reason);
    std::uint64_t RecordSize(std::uint32_t captured) const;

    const std::string m_strOutput;
    const CCaptureFormat m_format;
    const CRingLimits m_limits;
    const std::uint32_t m_nSnapLength;
    unsigned m_nSequence = 0;
    int m_fd = -1;
    std::unique_ptr<CDescriptorSink> m_pSink;
    std::unique_ptr<CCaptureWriter> m_pWriter;
    std::uint64_t m_nFrames = 0;   // in the current file
    std::time_t m_firstSecond = 0; // of the current file's first frame
    std::vector<std::string> m_written;
    std::vector<std::string> m_deleted;
    std::size_t m_nOldest = 0;     // the first of m_written not deleted
    bool m_bClosed = false;
    std::string m_strError;
};
