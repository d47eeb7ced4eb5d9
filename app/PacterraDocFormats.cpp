// The capture files of other tools in CPacterraDoc: recognising them on open, reading them with the library's
// reader, and writing the records as pcap or pcapng. The ".cap" archive itself is Serialize's.
#include "app/PacterraDoc.h"

#include "app/FileRecords.h"
#include "app/PacketObj.h"
#include "formats/CaptureWriter.h"
#include "formats/TimeText.h"
#include "framework/Archive.h"
#include "framework/MessageBox.h"

#include <QFile>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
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

// The indexing thread's frames are taken over this often.
constexpr int kIndexBatchMs = 50;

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
        OpenIndexed(path);
        m_recordDay.reset();
    }
    m_format = m_saveFormat = format;
}

void CPacterraDoc::AddFileRecord(const CFrameIndexEntry& entry)
{
    // Numbered in file order.
    CPacketObj* record = m_pFileRecords->Add(m_pFileRecords->GetCount() + 1, entry);
    m_packets.AddTail(record);
    try {
        m_index.Add(record);
    } catch (const std::bad_alloc&) {
        delete static_cast<CPacketObj*>(m_packets.RemoveTail());
        throw;
    }
}

void CPacterraDoc::ReportCut(const CString& name) const
{
    // What was read before the fault is usable: keep it and say where the file stops.
    CString text;
    text.Format("%s\n\nOnly the first %d frames could be read; the file stops there: %s", name.GetString(),
                m_indexResult.frames, m_indexResult.reason.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CPacterraDoc::OpenIndexed(const CString& path)
{
    RemoveAllPackets();
    CString reason;
    auto file = CIndexedCaptureFile::OpenForReading(path.str(), reason);
    if (!file)
        throw CArchiveException(CArchiveException::readFailed, reason.GetString());
    const int fd = file->GetDescriptor();
    const std::uint64_t size = file->GetFileSize();
    m_pFileRecords = std::make_unique<CFileRecords>(std::move(file));
    m_indexName = path;

    if (!m_bIndexInBackground) {
        m_indexResult = CCaptureScanner::Scan(fd, false, [this](const CFrameIndexEntry& entry, CByteView) {
            AddFileRecord(entry);
        });
        if (m_indexResult.outcome == CCaptureScanner::Refused)
            throw CFileRefusedException(m_indexResult.reason.str());
        if (m_indexResult.outcome == CCaptureScanner::Cut)
            ReportCut(path);
        return;
    }

    m_pIndexJob = std::make_unique<CIndexJob>();
    m_pIndexJob->size = size;
    CIndexJob* job = m_pIndexJob.get();
    if (!m_pIndexRunner) {
        m_pIndexRunner = std::make_unique<CPassRunner>();
        QObject::connect(m_pIndexRunner.get(), &CPassRunner::finished, m_pIndexRunner.get(), [this] { OnIndexEnded(); });
        m_pIndexTimer = std::make_unique<QTimer>();
        m_pIndexTimer->setInterval(kIndexBatchMs);
        QObject::connect(m_pIndexTimer.get(), &QTimer::timeout, m_pIndexTimer.get(), [this] {
            if (DrainIndex())
                UpdateAllViews(nullptr, kHintRecordsAppended);
        });
    }
    m_pIndexRunner->Start([job, fd, limit = m_indexHandOverLimit](const std::atomic<bool>& stop, std::atomic<int>&) {
        constexpr std::size_t kBatch = 4096;
        std::vector<CFrameIndexEntry> batch;
        batch.reserve(kBatch);
        const auto hand = [job, &batch, &stop, limit] {
            {
                std::unique_lock lock(job->mutex);
                // Cancel is heard here too, while waiting for the window's thread.
                while (job->pending.size() >= limit && !stop)
                    job->drained.wait_for(lock, std::chrono::milliseconds(20));
                if (stop) {
                    batch.clear(); // frames found after Cancel are not kept
                    return;
                }
                if (job->pending.empty())
                    job->pending.swap(batch);
                else
                    job->pending.insert(job->pending.end(), batch.begin(), batch.end());
                job->anyHanded = true;
            }
            job->handed.notify_all();
            batch.clear();
            batch.reserve(kBatch);
        };
        CCaptureScanner::CResult result = CCaptureScanner::Scan(
            fd, false,
            [&](const CFrameIndexEntry& entry, CByteView) {
                batch.push_back(entry);
                if (batch.size() >= kBatch) {
                    job->done = entry.offset + entry.captured;
                    hand();
                }
            },
            [job, &stop](std::uint64_t done, std::uint64_t) {
                job->done = done;
                return !stop;
            });
        if (!batch.empty())
            hand();
        // Frames found after Cancel were dropped, even when the walk got to the end before hearing it.
        if (stop && result.outcome == CCaptureScanner::Complete)
            result.outcome = CCaptureScanner::Cancelled;
        {
            const std::lock_guard lock(job->mutex);
            job->result = std::move(result);
            job->ended = true;
        }
        job->handed.notify_all();
        return true;
    });
    // The open answers once the first frames are in: whether the file is taken at all is known by then.
    bool ended = false;
    {
        std::unique_lock lock(job->mutex);
        job->handed.wait(lock, [job] { return job->anyHanded || job->ended; });
        ended = job->ended;
    }
    if (ended) {
        m_pIndexRunner->Wait();
        m_pIndexRunner->Stop(); // its word that it ended is not needed any more
        if (job->result.outcome == CCaptureScanner::Refused) {
            m_pIndexJob.reset();
            throw CFileRefusedException(job->result.reason.str());
        }
        OnIndexEnded();
        return;
    }
    DrainIndex();
    m_pIndexTimer->start();
}

bool CPacterraDoc::DrainIndex()
{
    if (!m_pIndexJob)
        return false;
    std::vector<CFrameIndexEntry> entries;
    {
        const std::lock_guard lock(m_pIndexJob->mutex);
        entries.swap(m_pIndexJob->pending);
    }
    m_pIndexJob->drained.notify_all();
    for (const CFrameIndexEntry& entry : entries)
        AddFileRecord(entry);
    return !entries.empty();
}

void CPacterraDoc::OnIndexEnded()
{
    if (!m_pIndexJob)
        return;
    m_pIndexTimer->stop();
    try {
        DrainIndex();
    } catch (const std::bad_alloc&) {
        // The records made so far stay, as when a capture runs out of memory.
        m_pIndexJob->result.outcome = CCaptureScanner::Cut;
        m_pIndexJob->result.reason = "out of memory";
    }
    {
        const std::lock_guard lock(m_pIndexJob->mutex);
        m_indexResult = m_pIndexJob->result;
    }
    if (m_indexResult.outcome == CCaptureScanner::Cancelled || m_indexResult.outcome == CCaptureScanner::Cut)
        m_indexResult.frames = m_packets.GetCount();
    m_pIndexJob.reset();
    UpdateAllViews(nullptr, kHintIndexEnded);
    if (m_indexResult.outcome == CCaptureScanner::Cut)
        ReportCut(m_indexName);
}

void CPacterraDoc::GetIndexProgress(std::uint64_t& done, std::uint64_t& size) const
{
    done = m_pIndexJob ? m_pIndexJob->done.load() : 0;
    size = m_pIndexJob ? m_pIndexJob->size : 0;
}

void CPacterraDoc::CancelIndexing()
{
    if (!m_pIndexJob)
        return;
    m_pIndexRunner->RequestStop();
    m_pIndexJob->drained.notify_all();
}

void CPacterraDoc::FinishIndexing()
{
    if (!m_pIndexJob)
        return;
    // Taking the entries as they come: the indexing thread may be waiting for room.
    for (CIndexJob* job = m_pIndexJob.get();;) {
        DrainIndex();
        std::unique_lock lock(job->mutex);
        if (job->ended && job->pending.empty())
            break;
        job->handed.wait_for(lock, std::chrono::milliseconds(20), [job] { return !job->pending.empty() || job->ended; });
    }
    m_pIndexRunner->Wait();
    m_pIndexRunner->Stop();
    OnIndexEnded();
}

void CPacterraDoc::StopIndexing()
{
    if (!m_pIndexJob)
        return;
    m_pIndexRunner->Stop();
    m_pIndexTimer->stop();
    m_pIndexJob.reset();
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
        CString error;
        const CByteView bytes = packet->ReadBytes(&error);
        if (!error.IsEmpty())
            throw std::runtime_error(error.str()); // a frame left out would be lost with the old file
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
    // Every frame of the file goes into the new one, not only those indexed so far.
    FinishIndexing();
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
