#pragma once
// The print preview: a window that draws only the page on show, so that its memory and its opening time do
// not grow with the job's page count; and the page device that a job is measured on.
#include <QDialog>
#include <QImage>
#include <QPicture>
#include <QSize>

class QLabel;
class QScrollArea;

// A device with the printer's page metrics (size, resolution, depth) that records nothing of use: a job's
// layout is measured on it, so that neither a preview nor an empty page range starts a printer job.
class CPrinterMetrics : public QPicture {
public:
    explicit CPrinterMetrics(const QPaintDevice& printer);

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    int m_metrics[QPaintDevice::PdmDevicePixelRatioScaled + 1] = {};
};

// The pages of a preview, drawn one at a time when shown.
class CPreviewPages {
public:
    virtual ~CPreviewPages() = default;
    virtual int GetPageCount() const = 0;
    // The size of a page in printer pixels.
    virtual QSize GetPageSize() const = 0;
    // Draws page `page` (from 1) in printer pixels.
    virtual void PaintPage(QPainter* painter, int page) = 0;
};

class CPrintPreviewDlg : public QDialog {
    Q_OBJECT
public:
    CPrintPreviewDlg(CPreviewPages& pages, QWidget* parent = nullptr);
    ~CPrintPreviewDlg() override;

    int GetPage() const { return m_nPage; }
    void SetPage(int page);
    // 1: the page fits the window; 2 and 3: twice and three times that.
    int GetZoom() const { return m_nZoom; }
    void SetZoom(int zoom);
    // The user chose Print: the window has closed and the caller runs the job.
    bool IsPrintChosen() const { return m_bPrint; }
    // The page picture on show, drawn at the window's zoom.
    QImage GetPagePicture();

    static constexpr int kMaxZoom = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class CPageWidget;
    void Update();
    double Scale() const;

    CPreviewPages& m_pages;
    int m_nPage = 1;
    int m_nZoom = 1;
    bool m_bPrint = false;
    QLabel* m_pPageLabel;
    QScrollArea* m_pScroll;
    CPageWidget* m_pPage;
    QAction* m_pNext;
    QAction* m_pPrev;
    QAction* m_pZoomIn;
    QAction* m_pZoomOut;
};
