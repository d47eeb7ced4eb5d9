#pragma once
// CFollowStreamDlg: Analyze > "Follow TCP Stream" / "Follow UDP Stream": a window of its own (not modal) with
// the stream's payload in order, side A's lines in one colour and side B's in another, in one of four forms;
// a choice of both sides or one; Find; "Save as..." (the chosen side's bytes as they are); "Filter this
// stream"; and the previous and next stream of the same protocol.
#include "streams/FollowStream.h"
#include "streams/FollowText.h"

#include <QDialog>

#include <functional>
#include <memory>

class CFollowTextView;
class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;

class CFollowStreamDlg : public QDialog {
    Q_OBJECT
public:
    // `analysis` and `source` hold the capture's frames and must outlive the window; `applyFilter` applies a
    // display filter expression to the list.
    CFollowStreamDlg(const CStreamAnalysis& analysis, const IFrameSource& source, CStreamId id,
                     std::function<void(const QString&)> applyFilter, QWidget* parent = nullptr);
    ~CFollowStreamDlg() override;

    // Follows another stream of the capture (the window's title and choices follow it).
    void ShowStream(CStreamId id);
    CStreamId GetStreamId() const { return m_stream.GetId(); }
    const CFollowStream& GetStream() const { return m_stream; }
    // The expression that selects the stream: "tcp.stream == N".
    QString GetFilterExpression() const;
    // The bytes "Save as..." writes for the chosen sides: the chunks in order, gaps left out.
    std::vector<BYTE> GetChosenBytes() const;
    // Writes them to `path` through a checked file; false, with the reason in `error`, when that failed.
    bool SaveChosenBytes(const QString& path, QString* error) const;

    CFollowTextView* GetView() const { return m_pView; }
    QComboBox* GetSidesCombo() const { return m_pSides; }
    QComboBox* GetFormatCombo() const { return m_pFormat; }
    QLineEdit* GetFindEdit() const { return m_pFindEdit; }
    QPushButton* GetFindButton() const { return m_pFind; }
    QPushButton* GetFilterButton() const { return m_pFilter; }
    QPushButton* GetSaveButton() const { return m_pSave; }
    QPushButton* GetPreviousButton() const { return m_pPrevious; }
    QPushButton* GetNextButton() const { return m_pNext; }

private:
    void Rebuild();
    void OnFind();
    void OnSave();
    void OnFilter();
    // Side A or B as "address:port".
    QString EndpointText(int direction) const;

    const CStreamAnalysis& m_analysis;
    const IFrameSource& m_source;
    std::function<void(const QString&)> m_applyFilter;
    CFollowStream m_stream;
    std::unique_ptr<CFollowText> m_pText;

    CFollowTextView* m_pView;
    QComboBox* m_pSides;
    QComboBox* m_pFormat;
    QLineEdit* m_pFindEdit;
    QPushButton* m_pFind;
    QPushButton* m_pFilter;
    QPushButton* m_pSave;
    QPushButton* m_pPrevious;
    QPushButton* m_pNext;
    QLabel* m_pFindStatus;
};
