// The capture files of other tools in CPacterraDoc: recognising them on open, reading them with the library's
// reader, and writing the records as pcap or pcapng. The ".cap" archive itself is Serialize's.
#include "app/PacterraDoc.h"

#include "app/PacketObj.h"
#include "formats/CaptureFileReader.h"
#include "formats/CaptureWriter.h"
#include "formats/TimeText.h"
#include "framework/Archive.h"
#include "framework/MessageBox.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {
// Writes to the temporary file of a save.
class CDeviceSink : public CByteSink {
public:
    explicit CDeviceSink(QIODevice& device) : m_device(device) {}
    bool Write(const char* data, std::size_t size, std::size_t& written, std::string& reason) override
    {
        const qint64 n = m_device.write(data, static_cast<qint64>(size));
        written = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (written == size)
            return true;
        reason = m_device.errorString().toStdString();
        return false;
    }

private:
    QIODevice& m_device;
};

int clampToInt(std::uint32_t value)
{
    return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

// A save writes the buffer out whenever it holds this much.
constexpr std::size_t kFlushBytes = 1 << 20;
}

void CPacterraDoc::LoadContents(QFile& file, const CString& path)
{
    char head[4] = {};
    const qint64 got = file.read(head, sizeof head);
    if (got < 0 || !file.seek(0))
        throw CArchiveException(CArchiveException::readFailed, "cannot read the file");
    const CCaptureFormat format = DetectCaptureFormat(head, static_cast<std::size_t>(got));
    if (format == CCaptureFormat::Cap) {
        CDocument::LoadContents(file, path);
        // Such records know their time of day only; their day is the file's.
        struct stat st {};
        m_recordDay = fstat(file.handle(), &st) == 0 ? std::optional<std::time_t>(st.st_mtime) : std::nullopt;
    } else {
        // The library reads through a stream of its own, on a descriptor of the same open file.
        const int fd = dup(file.handle());
        std::FILE* stream = fd >= 0 ? fdopen(fd, "rb") : nullptr;
        if (!stream) {
            if (fd >= 0)
                close(fd);
            throw CArchiveException(CArchiveException::readFailed, "cannot read the file");
        }
        if (std::fseek(stream, 0, SEEK_SET) != 0) {
            std::fclose(stream);
            throw CArchiveException(CArchiveException::readFailed, "cannot read the file");
        }
        LoadCaptureFile(stream, path);
        m_recordDay.reset();
    }
    m_format = m_saveFormat = format;
}

void CPacterraDoc::LoadCaptureFile(std::FILE* file, const CString& name)
{
    RemoveAllPackets();
    int number = 0;
    const auto result = CCaptureFileReader::Read(file, [this, &number](const CCaptureFrame& frame) {
        const CString time = FormatTimeText(frame.time.seconds, static_cast<long>(frame.time.nanoseconds / 1000));
        // Packet numbers follow the file order.
        if (!AddPacket(++number, frame.data, clampToInt(frame.length), time, clampToInt(frame.captured), frame.time))
            throw std::bad_alloc();
    });
    if (result.outcome == CCaptureFileReader::Refused)
        throw CFileRefusedException(result.reason.str());
    if (result.outcome == CCaptureFileReader::Cut) {
        // What was read before the fault is usable: keep it and say where the file stops.
        CString text;
        text.Format("%s\n\nOnly the first %d frames could be read; the file stops there: %s", name.GetString(),
                    result.frames, result.reason.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

CTimeStamp CPacterraDoc::GetRecordTime(const CPacketObj& packet) const
{
    if (packet.GetTimeStamp())
        return *packet.GetTimeStamp();
    return TimeFromText(packet.GetTime(), m_recordDay ? *m_recordDay : std::time(nullptr));
}

void CPacterraDoc::WriteCaptureFile(CCaptureFormat format, CByteSink& sink) const
{
    // The times first: they decide the pcap resolution, microseconds unless a time needs more.
    std::vector<CTimeStamp> times;
    times.reserve(static_cast<std::size_t>(m_packets.GetCount()));
    bool nanoseconds = false;
    std::uint32_t snapLength = 65536;
    for (const CObject* object : m_packets) {
        const auto* packet = static_cast<const CPacketObj*>(object);
        if (!packet)
            continue;
        times.push_back(GetRecordTime(*packet));
        nanoseconds = nanoseconds || times.back().nanoseconds % 1000 != 0;
        snapLength = std::max(snapLength, static_cast<std::uint32_t>(packet->GetCaptured()));
    }

    const auto writer = CCaptureWriter::Create(format, sink, nanoseconds, snapLength);
    if (!writer)
        throw std::logic_error("not a capture format of another tool");
    writer->WriteHeader();
    std::size_t index = 0;
    for (const CObject* object : m_packets) {
        const auto* packet = static_cast<const CPacketObj*>(object);
        if (!packet)
            continue;
        const CByteView bytes = packet->GetBytes();
        const auto captured = static_cast<std::uint32_t>(bytes.size());
        // A wire length below the bytes kept (only a damaged ".cap" holds one) is raised to them.
        const auto length = std::max(captured, static_cast<std::uint32_t>(std::max(packet->GetLength(), 0)));
        writer->WriteFrame(times[index++], bytes.data(), captured, length);
        if (writer->GetBuffered() >= kFlushBytes && !writer->Flush())
            break;
    }
    if (!writer->Flush())
        throw std::runtime_error(writer->GetError());
}

void CPacterraDoc::SaveContents(QIODevice& file)
{
    if (m_saveFormat == CCaptureFormat::Cap) {
        CDocument::SaveContents(file);
        return;
    }
    CDeviceSink sink(file);
    WriteCaptureFile(m_saveFormat, sink);
}

bool CPacterraDoc::OnSaveDocumentAs(const CString& path, const CString& type)
{
    m_saveFormat = CaptureFormatFromExtension(type.str()).value_or(m_format);
    const bool saved = OnSaveDocument(path);
    if (saved)
        m_format = m_saveFormat;
    m_saveFormat = m_format;
    return saved;
}
