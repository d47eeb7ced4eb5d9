#include "app/PacterraDoc.h"

#include "app/FileRecords.h"
#include "app/PacketObj.h"
#include "framework/Archive.h"
#include "framework/MessageBox.h"
#include "streams/StreamAnalysis.h"
#include "streams/StreamTree.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

// A stream analysis pass over the records there were when it started, on the runner's thread. It reads the
// records through a snapshot of the list, since a live capture may append to the list (and so move its
// storage) meanwhile; the records themselves stay until StopStreamPass has stopped the runner.
struct CPacterraDoc::CStreamPass {
    CStreamPass(std::unique_ptr<CStreamAnalysis> analysis, CPacketListSource source)
        : analysis(std::move(analysis)), source(std::move(source)), count(this->source.GetFrameCount())
    {
    }

    std::unique_ptr<CStreamAnalysis> analysis;
    CPacketListSource source;
    int count = 0;
};

CPacterraDoc::CPacterraDoc() : m_pRunner(std::make_unique<CPassRunner>())
{
    QObject::connect(m_pRunner.get(), &CPassRunner::finished, m_pRunner.get(), [this] { OnStreamPassEnded(); });
}

CPacterraDoc::~CPacterraDoc()
{
    RemoveAllPackets();
}

bool CPacterraDoc::AddPacket(int number, const BYTE* bytes, int length, CString time, int captured,
                             const std::optional<CTimeStamp>& stamp)
{
    SetModifiedFlag(true);
    try {
        // In the arena with its bytes: a record is freed only with all the others.
        std::unique_ptr<CPacketObj> packet(CPacketObj::Create(&m_arena, number, bytes, length, time, captured, stamp));
        m_packets.AddTail(packet.get());
        try {
            m_index.Add(packet.get());
        } catch (const std::bad_alloc&) {
            m_packets.RemoveTail();
            throw;
        }
        packet.release();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CPacterraDoc::RemoveAllPackets()
{
    UpdateAllViews(nullptr, kHintDeletingContents);
    StopIndexing();
    StopStreamPass();
    m_index.Clear();
    m_pStreams.reset();
    for (int n = m_packets.GetCount(); n > 0; --n)
        delete m_packets.RemoveHead();
    m_arena.Release();
    m_pFileRecords.reset();
    m_indexResult = {};
}

const CStreamAnalysis& CPacterraDoc::GetStreamAnalysis() const
{
    AdoptStreamPass(true);
    if (!m_pStreams)
        m_pStreams = std::make_unique<CStreamAnalysis>();
    if (m_pStreams->GetFrameCount() != m_packets.GetCount())
        m_pStreams->Update(m_source);
    return *m_pStreams;
}

const CStreamAnalysis* CPacterraDoc::GetReadyStreamAnalysis() const
{
    // While a file is indexed its records come in batches far larger than a capture's: analysing them here
    // as they come would hold up the window, so the analysis waits for the index (unless asked for outright).
    if (m_pPass || (IsIndexing() && !m_pStreams))
        return nullptr;
    // Once out, the analysis is extended here whatever the count (a running capture only appends batches).
    if (m_pStreams) {
        if (m_pStreams->GetFrameCount() != m_packets.GetCount())
            m_pStreams->Update(m_source);
        return m_pStreams.get();
    }
    if (m_packets.GetCount() <= m_backgroundPassFrom)
        return &GetStreamAnalysis();
    StartStreamPass(std::make_unique<CStreamAnalysis>());
    return nullptr;
}

bool CPacterraDoc::GetStreamPassProgress(int& done, int& count) const
{
    if (!m_pPass)
        return false;
    done = m_pRunner->GetDone();
    count = m_pPass->count;
    return true;
}

void CPacterraDoc::StartStreamPass(std::unique_ptr<CStreamAnalysis> analysis) const
{
    const int from = analysis->GetFrameCount();
    m_pPass = std::make_unique<CStreamPass>(std::move(analysis), CPacketListSource::Snapshot(m_packets));
    CStreamPass* p = m_pPass.get();
    m_pRunner->Start([p](const std::atomic<bool>& stop, std::atomic<int>& done) {
        // In slices, so that progress shows and a stop is heard.
        constexpr int kSlice = 1 << 16;
        for (int at = done; at < p->count && !stop;) {
            at = std::min(p->count, at + kSlice);
            p->analysis->Update(p->source, at);
            done = at;
        }
        return done >= p->count;
    }, from);
}

bool CPacterraDoc::AdoptStreamPass(bool wait) const
{
    if (!m_pPass || (!wait && m_pRunner->GetDone() < m_pPass->count))
        return false;
    m_pRunner->Wait();
    m_pStreams = std::move(m_pPass->analysis);
    m_pPass.reset();
    return true;
}

void CPacterraDoc::OnStreamPassEnded() const
{
    // A wait for the analysis may have taken the pass over already (the views hear of it all the same).
    const bool adopted = AdoptStreamPass(false);
    if (m_pPass)
        return;
    // Records that arrived during the pass: many go to another pass (the analysis is not out yet), a few are
    // analysed here.
    if (adopted && m_packets.GetCount() - m_pStreams->GetFrameCount() > m_backgroundPassFrom) {
        StartStreamPass(std::move(m_pStreams));
        return;
    }
    if (!GetReadyStreamAnalysis())
        return;
    // The document is never const where it has views; only the pass's callers see it so.
    const_cast<CPacterraDoc*>(this)->UpdateAllViews(nullptr, kHintStreamsReady);
}

void CPacterraDoc::StopStreamPass()
{
    if (!m_pPass)
        return;
    m_pRunner->Stop();
    m_pPass.reset();
}

void CPacterraDoc::AppendStreamItems(CPacketTree& tree, int position, const CStreamAnalysis* analysis) const
{
    if (!analysis)
        return;
    ::AppendStreamItems(tree, *analysis, position, [this](int at) {
        const auto* record = static_cast<const CPacketObj*>(m_packets.GetAtIndex(at));
        return record ? record->GetId() : at + 1;
    });
}

void CPacterraDoc::IndexPackets()
{
    // Rebuilt from the head, so that the first of a repeated number wins as it does when appending.
    m_index.Clear();
    for (const CObject* object : m_packets)
        if (object)
            m_index.Add(static_cast<const CPacketObj*>(object));
}

bool CPacterraDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    RemoveAllPackets();
    m_format = m_saveFormat = CCaptureFormat::Cap;
    m_recordDay.reset();
    UpdateAllViews(nullptr, 0);
    return true;
}

void CPacterraDoc::DeleteContents()
{
    RemoveAllPackets();
    CDocument::DeleteContents();
}

void CPacterraDoc::Serialize(CArchive& ar)
{
    ar.m_pLoadMemory = &m_arena;
    try {
        m_packets.Serialize(ar, RUNTIME_CLASS(CPacketObj));
    } catch (...) {
        ar.m_pLoadMemory = nullptr;
        if (ar.IsLoading())
            IndexPackets();
        throw;
    }
    ar.m_pLoadMemory = nullptr;
    if (ar.IsLoading())
        IndexPackets();
}

bool CPacterraDoc::SavePackets(const std::vector<const CPacketObj*>& records, const CString& path,
                               const CString& type) const
{
    CPacterraDoc copy;
    copy.OnNewDocument();
    for (const CPacketObj* record : records) {
        CString error;
        const CByteView bytes = record->ReadBytes(&error);
        if (!error.IsEmpty()) {
            // A frame left out would be lost from the copy without a word.
            CString text;
            text.Format("%s\n\n%s: %s", CDocument::kFailedToSave, path.GetString(), error.GetString());
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // The full time, dated by this document, so that pcap and pcapng copies keep the day.
        if (!copy.AddPacket(record->GetId(), bytes.data(), record->GetLength(), record->GetTime(),
                            static_cast<int>(bytes.size()), GetRecordTime(*record)))
            return false;
    }
    return copy.OnSaveDocumentAs(path, type);
}
