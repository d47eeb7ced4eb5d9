#pragma once
// Small hand-built pcap and pcapng files for the reader tests: either byte order, any link type, every
// kind of packet block, and a sink that keeps what a writer writes in memory.
#include "formats/CaptureFileReader.h"
#include "formats/CaptureWriter.h"
#include "formats/IndexedCaptureFile.h"

#include <cstdint>
#include <string>
#include <vector>

class CaptureBlocks {
public:
    explicit CaptureBlocks(bool bigEndian = false) : m_big(bigEndian) {}

    CaptureBlocks& u16(std::uint16_t v);
    CaptureBlocks& u32(std::uint32_t v);
    CaptureBlocks& bytes(const std::vector<std::uint8_t>& data, bool padTo4 = false);

    // Classic pcap: file header, then records.
    CaptureBlocks& pcapHeader(std::uint32_t magic, std::uint32_t linkType = 1, std::uint32_t snapLength = 65535);
    CaptureBlocks& pcapRecord(std::uint32_t seconds, std::uint32_t fraction, const std::vector<std::uint8_t>& data,
                             std::uint32_t length = 0);

    // pcapng blocks.
    CaptureBlocks& section();
    CaptureBlocks& interface(std::uint16_t linkType, std::uint32_t snapLength = 0, int tsresol = -1);
    CaptureBlocks& enhanced(std::uint32_t interfaceId, std::uint64_t units, const std::vector<std::uint8_t>& data,
                           std::uint32_t length = 0);
    CaptureBlocks& simple(const std::vector<std::uint8_t>& data, std::uint32_t length = 0);
    CaptureBlocks& obsolete(std::uint16_t interfaceId, std::uint64_t units, const std::vector<std::uint8_t>& data);

    const std::string& str() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    // A block: type, total length, body, total length.
    CaptureBlocks& block(std::uint32_t type, const CaptureBlocks& body);
    bool m_big;
    std::string m_bytes;
};

// Keeps the bytes in memory; refuses everything beyond `limit` bytes, as a full disk would.
class CMemorySink : public CByteSink {
public:
    explicit CMemorySink(std::size_t limit = SIZE_MAX) : m_limit(limit) {}
    bool Write(const char* data, std::size_t size, std::size_t& written, std::string& reason) override;
    bool Truncate(std::uint64_t size) override;
    std::string m_bytes;

private:
    std::size_t m_limit;
};

struct ReadFrame {
    CTimeStamp time;
    std::uint32_t length;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const ReadFrame&, const ReadFrame&) = default;
};

// Reads bytes held in memory with the library's reader.
CCaptureFileReader::CResult ReadBytes(const std::string& bytes, std::vector<ReadFrame>* frames = nullptr);

// A file of its own holding `bytes`, removed with this object.
class TempCaptureFile {
public:
    explicit TempCaptureFile(const std::string& bytes);
    ~TempCaptureFile();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Indexes bytes held in memory through a file and reads every frame back through the index.
CCaptureScanner::CResult IndexBytes(const std::string& bytes, std::vector<ReadFrame>* frames = nullptr);
