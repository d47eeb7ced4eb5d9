#pragma once
// CCaptureFileSource: the frames of an indexed pcap or pcapng file as a frame source, read from the file as
// they are asked for; the command line's passes read through it and never load the file whole.
#include "formats/IndexedCaptureFile.h"
#include "streams/FrameSource.h"

class CCaptureFileSource : public IFrameSource {
public:
    explicit CCaptureFileSource(const CIndexedCaptureFile& file) : m_file(file), m_reader(file) {}

    int GetFrameCount() const override { return m_file.GetFrameCount(); }
    // Copied from the reader's cache into `scratch`, so that the span outlives the next read. A frame that
    // can no longer be read gives no bytes, and GetError says why.
    std::span<const BYTE> GetBytes(int position, std::vector<BYTE>& scratch) const override;
    CFrameTime GetTime(int position) const override;
    int GetWireLength(int position) const override;

    // The first frame that could not be read, or empty.
    const CString& GetError() const { return m_error; }

private:
    const CIndexedCaptureFile& m_file;
    mutable CIndexedCaptureFile::CReader m_reader;
    mutable CString m_error;
};
