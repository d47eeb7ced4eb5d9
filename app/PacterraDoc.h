#pragma once
// CPacterraDoc: the capture document, the ordered store of every accepted frame.
#include "app/PacketIndex.h"
#include "formats/CaptureFormat.h"
#include "formats/IndexedCaptureFile.h"
#include "formats/TimeStamp.h"
#include "framework/Arena.h"
#include "framework/Document.h"
#include "framework/ObList.h"
#include "framework/PassRunner.h"
#include "app/PacketListSource.h"
#include "streams/StreamAnalysis.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CByteSink;
class CFileRecords;
class CPacketObj;
class CPacketTree;
class QTimer;

class CPacterraDoc : public CDocument {
public:
    CPacterraDoc();
    ~CPacterraDoc() override;
    CPacterraDoc(const CPacterraDoc&) = delete;
    CPacterraDoc& operator=(const CPacterraDoc&) = delete;

    // Sets the modified flag and appends a record of the frame; false when memory ran out.
    // `captured`, when set, is how many of the `length` bytes were captured (see CPacketObj::SetPacket).
    // `stamp`, when known, is the full capture time behind the time text.
    bool AddPacket(int number, const BYTE* bytes, int length, CString time, int captured = -1,
                   const std::optional<CTimeStamp>& stamp = std::nullopt);
    // The first record (from the head) numbered `number`, or null; found through an index, not a walk.
    const CPacketObj* FindPacket(int number) const { return m_index.Find(number); }
    void RemoveAllPackets();
    const CObList* GetPacketList() const { return &m_packets; }
    // The stream numbers and TCP analysis of the records, by position in the list, up to date with every
    // record: it waits for a pass under way and analyses what is left on this thread before it answers. For
    // what cannot do without (the command line, a display filter that reads stream fields). It starts again
    // when the records are removed.
    const CStreamAnalysis& GetStreamAnalysis() const;
    // The same without waiting long, for the window: a few new records (a live batch) are analysed at once,
    // but while more than GetBackgroundPassFrom() records were never analysed it gives null, and a pass runs
    // over them on a thread of its own; the views hear kHintStreamsReady once it is done. While a file is
    // being indexed it gives null, unless GetStreamAnalysis() was asked for meanwhile.
    const CStreamAnalysis* GetReadyStreamAnalysis() const;
    // While a pass runs off this thread: the records it has analysed and the count it runs to.
    bool GetStreamPassProgress(int& done, int& count) const;
    static constexpr long kHintStreamsReady = 0x5354;
    int GetBackgroundPassFrom() const { return m_backgroundPassFrom; }
    void SetBackgroundPassFrom(int records) { m_backgroundPassFrom = records; }
    // The records as the stream passes read them.
    const IFrameSource& GetFrameSource() const { return m_source; }
    // Adds the stream items of the record at `position` to its explorer tree (frames named by number), from
    // GetStreamAnalysis(), or from `analysis` (none when null).
    void AppendStreamItems(CPacketTree& tree, int position) const
    {
        AppendStreamItems(tree, position, &GetStreamAnalysis());
    }
    void AppendStreamItems(CPacketTree& tree, int position, const CStreamAnalysis* analysis) const;

    // Byte ranges of the explorer tree's items (PacterraDocRanges.cpp), for the packet that the top-level text
    // numbers; a number the document does not hold, or a packet without bytes, gives 0.
    // The range of an item from its top-level, parent and own text; false (and 0, 0) when it has none.
    bool GetFieldByteRange(const CString& top, const CString& parent, const CString& item, int& first,
                           int& last) const;
    int GetIpHeaderLength(int number) const;
    int GetIpOptionsLength(int number) const;
    int GetTcpOptionsLength(int number) const;
    // The TCP or UDP payload of the packet: its length, with its first and last byte; 0 when there is none.
    int GetDataByteRange(int number, int& first, int& last) const;

    // The format the document was opened or last saved in; Save writes it again.
    CCaptureFormat GetFormat() const { return m_format; }
    // The full time of a record: its own, or for a record read from a ".cap" file (which keeps only the time
    // of day) its time text on the day that file was last modified (today for records never saved).
    CTimeStamp GetRecordTime(const CPacketObj& packet) const;

    // Opening a pcap or pcapng file indexes it and makes records that point into it (CFileRecords); frames
    // before a fault part-way are kept and the user is told how many. By default the whole file is indexed
    // before the open returns. With background indexing (the window's) the open returns once the first
    // frames are in; the rest are indexed on a thread of their own and appended in batches, as a live
    // capture's frames are: the views hear kHintRecordsAppended after each batch and kHintIndexEnded at the
    // end. What reads the records meanwhile takes those there are, as during a capture.
    void SetIndexInBackground(bool background) { m_bIndexInBackground = background; }
    bool IsIndexing() const { return m_pIndexJob != nullptr; }
    // How far the indexing got: the bytes of the file walked, of its size.
    void GetIndexProgress(std::uint64_t& done, std::uint64_t& size) const;
    // Stops the indexing: the records made so far stay; the views hear kHintIndexEnded.
    void CancelIndexing();
    // Waits for the indexing to end and appends the rest of the records.
    void FinishIndexing();
    // How the last indexing ended (Complete, Cut or Cancelled) and why.
    const CCaptureScanner::CResult& GetIndexResult() const { return m_indexResult; }
    // The most entries the indexing thread hands over before it waits for the window's thread to take them,
    // which bounds the memory they take when the window falls behind.
    void SetIndexHandOverLimit(std::size_t entries) { m_indexHandOverLimit = entries; }
    static constexpr long kHintRecordsAppended = 0x4952;
    static constexpr long kHintIndexEnded = 0x4945;
    // Writes the records as pcap or pcapng to `sink`; throws std::runtime_error when a write fails.
    void WriteCaptureFile(CCaptureFormat format, CByteSink& sink) const;

    // Saves copies of some of this document's records, in this order, as a capture file of their own in the
    // format of `type` (as for Save As; numbers, times and lengths as they are); this document stays as it
    // is. False when memory ran out or the save failed (which tells the user why).
    bool SavePackets(const std::vector<const CPacketObj*>& records, const CString& path, const CString& type) const;

    bool OnNewDocument() override;
    // Save As in the format of `type` (".cap", ".pcap", ".pcapng"), the current format for any other. A save
    // over the file that a pcap or pcapng document's records point into writes the new file whole, reading the
    // old one, and only then puts it in place; the records go on reading the old file through the descriptor
    // kept open, so they stay as they were (its disk space comes back when the document lets go of it).
    bool OnSaveDocumentAs(const CString& path, const CString& type) override;
    CString GetSaveType() const override { return CaptureFormatExtension(m_format); }
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;

protected:
    void LoadContents(QFile& file, const CString& path) override;
    void SaveContents(QIODevice& file) override;

private:
    struct CStreamPass;
    // The indexing thread's hand-over: entries of frames in file order, taken by the window's thread in batches.
    struct CIndexJob {
        std::mutex mutex;
        std::condition_variable handed;
        std::condition_variable drained; // the window's thread took the pending entries
        std::vector<CFrameIndexEntry> pending; // under mutex
        bool anyHanded = false;                // under mutex
        bool ended = false;                    // under mutex; `result` is final once set
        CCaptureScanner::CResult result;
        std::atomic<std::uint64_t> done{0};
        std::uint64_t size = 0;
    };

    void IndexPackets();
    // Indexes the pcap or pcapng file at `path` into records that point into it (see SetIndexInBackground).
    void OpenIndexed(const CString& path);
    // Appends the record of the next frame of the file; throws std::bad_alloc.
    void AddFileRecord(const CFrameIndexEntry& entry);
    // Appends the records of the frames the indexing thread has handed over; true when there were any.
    bool DrainIndex();
    void OnIndexEnded();
    void StopIndexing();
    // Tells the user how far a file that stops part-way could be read.
    void ReportCut(const CString& name) const;
    void StartStreamPass(std::unique_ptr<CStreamAnalysis> analysis) const;
    // Takes over the analysis of a pass that has ended (waiting for it when `wait`); false when none ran.
    bool AdoptStreamPass(bool wait) const;
    void OnStreamPassEnded() const;
    void StopStreamPass();

    CObList m_packets{10};
    // The frame bytes of every record; freed with the records.
    CArena m_arena;
    // Kept with m_packets: every append, load and removal goes through this class.
    CPacketIndex m_index{m_packets};
    CCaptureFormat m_format = CCaptureFormat::Cap;
    CCaptureFormat m_saveFormat = CCaptureFormat::Cap; // what the save under way writes
    // The day of records without a full time: the modification time of the ".cap" file they came from.
    std::optional<std::time_t> m_recordDay;
    CPacketListSource m_source{m_packets};
    // Extended on demand: the records only grow between removals. Windows hold on to it, so only this thread
    // extends it once it is out; until then a pass off this thread may own it (m_pPass), and this is null.
    mutable std::unique_ptr<CStreamAnalysis> m_pStreams;
    mutable std::unique_ptr<CStreamPass> m_pPass;
    // Runs the pass; its word that the pass ended comes through this thread's event loop. Deleted with the
    // document, so that no word arrives for a document that is gone.
    std::unique_ptr<CPassRunner> m_pRunner;
    int m_backgroundPassFrom = 50'000;

    // The records of a pcap or pcapng file, and its indexing while it runs.
    std::unique_ptr<CFileRecords> m_pFileRecords;
    std::unique_ptr<CIndexJob> m_pIndexJob;
    std::unique_ptr<CPassRunner> m_pIndexRunner;
    std::unique_ptr<QTimer> m_pIndexTimer;
    CCaptureScanner::CResult m_indexResult;
    CString m_indexName;
    bool m_bIndexInBackground = false;
    std::size_t m_indexHandOverLimit = std::size_t{1} << 20;
};
