/*
 * Shows one page of a job at a time, scaled to the window, and keeps a copy of a printer's metrics
 * for measuring. A change of page, zoom or window size ends in Update, which refreshes the label
 * and buttons, resizes the page widget and drops its picture. The next paint, or a call to
 * GetPagePicture, then has CPreviewPages draw the current page again. The dialog holds the pages
 * by reference, so they must outlive it.
 */
#include "framework/ui/PrintPreview.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

CPrinterMetrics::CPrinterMetrics(const QPaintDevice& printer)
{
    // The values are copied once, so a later change of the printer's paper or resolution does not
    // show here; build a new object after such a change.
    m_metrics[PdmWidth] = printer.width();
    m_metrics[PdmHeight] = printer.height();
    m_metrics[PdmWidthMM] = printer.widthMM();
    m_metrics[PdmHeightMM] = printer.heightMM();
    m_metrics[PdmNumColors] = printer.colorCount();
    m_metrics[PdmDepth] = printer.depth();
    m_metrics[PdmDpiX] = printer.logicalDpiX();
    m_metrics[PdmDpiY] = printer.logicalDpiY();
    m_metrics[PdmPhysicalDpiX] = printer.physicalDpiX();
    m_metrics[PdmPhysicalDpiY] = printer.physicalDpiY();
    m_metrics[PdmDevicePixelRatio] = static_cast<int>(printer.devicePixelRatio());
    // Qt carries a fractional ratio as an integer multiplied by a fixed scale. A ratio of 1.5 is
    // kept in full here, while the plain ratio above is cut to 1.
    m_metrics[PdmDevicePixelRatioScaled] = static_cast<int>(printer.devicePixelRatioF() * devicePixelRatioFScale());
}

int CPrinterMetrics::metric(PaintDeviceMetric m) const
{
    // The metric number is the array index, so the range check must match the array's size; other
    // metrics go to QPicture.
    return m >= PdmWidth && m <= PdmDevicePixelRatioScaled ? m_metrics[m] : QPicture::metric(m);
}

// The page on show, drawn into one picture at the window's scale when first painted after a change.
class CPrintPreviewDlg::CPageWidget : public QWidget {
public:
    CPageWidget(CPrintPreviewDlg& dlg) : m_dlg(dlg) {}

    void Invalidate()
    {
        // A null picture is the mark for "draw again"; the drawing itself waits until Picture is
        // called.
        m_picture = QImage();
        update();
    }
    const QImage& Picture()
    {
        if (m_picture.isNull() && !size().isEmpty()) {
            m_picture = QImage(size(), QImage::Format_RGB32);
            // A new QImage has undefined contents, so the paper has to be filled before the page
            // is drawn.
            m_picture.fill(Qt::white);
            QPainter painter(&m_picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            const double scale = m_dlg.Scale();
            // PaintPage draws in printer pixels; the painter's scale brings them down to the
            // widget's size, which Update computed from the same Scale.
            painter.scale(scale, scale);
            m_dlg.m_pages.PaintPage(&painter, m_dlg.m_nPage);
        }
        return m_picture;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, Picture());
    }

private:
    CPrintPreviewDlg& m_dlg;
    QImage m_picture;
};

CPrintPreviewDlg::CPrintPreviewDlg(CPreviewPages& pages, QWidget* parent) : QDialog(parent), m_pages(pages)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* print = toolBar->addAction(QStringLiteral("Print..."));
    m_pNext = toolBar->addAction(QStringLiteral("Next Page"));
    m_pPrev = toolBar->addAction(QStringLiteral("Prev Page"));
    m_pZoomIn = toolBar->addAction(QStringLiteral("Zoom In"));
    m_pZoomOut = toolBar->addAction(QStringLiteral("Zoom Out"));
    QAction* close = toolBar->addAction(QStringLiteral("Close"));
    toolBar->addSeparator();
    m_pPageLabel = new QLabel(toolBar);
    m_pPageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pPageLabel->setContentsMargins(8, 0, 8, 0);
    toolBar->addWidget(m_pPageLabel);

    m_pScroll = new QScrollArea(this);
    m_pScroll->setAlignment(Qt::AlignCenter);
    m_pScroll->setBackgroundRole(QPalette::Dark);
    m_pPage = new CPageWidget(*this);
    m_pScroll->setWidget(m_pPage);
    // Scale depends on the scroll area's size, so its resizes are watched here rather than the
    // dialog's own.
    m_pScroll->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_pScroll, 1);

    connect(print, &QAction::triggered, this, [this] {
        // Only this action sets the flag; Close goes through reject and leaves it false.
        m_bPrint = true;
        accept();
    });
    connect(m_pNext, &QAction::triggered, this, [this] { SetPage(m_nPage + 1); });
    connect(m_pPrev, &QAction::triggered, this, [this] { SetPage(m_nPage - 1); });
    connect(m_pZoomIn, &QAction::triggered, this, [this] { SetZoom(m_nZoom + 1); });
    connect(m_pZoomOut, &QAction::triggered, this, [this] { SetZoom(m_nZoom - 1); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    resize(700, 860);
    // Needs the actions, label, scroll area and page widget, so it comes last. When the layout
    // later gives the scroll area its size, the event filter runs it again.
    Update();
}

CPrintPreviewDlg::~CPrintPreviewDlg() = default;

void CPrintPreviewDlg::SetPage(int page)
{
    // The inner max keeps the range valid for a job with no pages, since std::clamp needs its
    // lower bound not above its upper one. Callers may therefore pass the page before the first or
    // after the last.
    page = std::clamp(page, 1, std::max(1, m_pages.GetPageCount()));
    // Returning here keeps the picture already drawn.
    if (page == m_nPage)
        return;
    m_nPage = page;
    Update();
}

void CPrintPreviewDlg::SetZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, kMaxZoom);
    if (zoom == m_nZoom)
        return;
    m_nZoom = zoom;
    Update();
}

QImage CPrintPreviewDlg::GetPagePicture()
{
    return m_pPage->Picture();
}

double CPrintPreviewDlg::Scale() const
{
    // At zoom 1 the whole page fits the scroll area with a small margin.
    const QSize page = m_pages.GetPageSize();
    // The scroll area's inside with its scroll bars, so that their coming and going changes nothing.
    const QSize room = m_pScroll->contentsRect().size() - QSize(16, 16);
    // Guards the divisions below; Update turns a scale of 0 into a page widget of 1 x 1.
    if (page.isEmpty() || room.isEmpty())
        return 0;
    // The tighter direction decides. A page of 4000 x 6000 in a room of 800 x 600 gives min(0.2,
    // 0.1) = 0.1; at zoom 3 the scale is 0.3 and the page widget 1200 x 1800.
    const double fit = std::min(static_cast<double>(room.width()) / page.width(),
                                static_cast<double>(room.height()) / page.height());
    return fit * m_nZoom;
}

void CPrintPreviewDlg::Update()
{
    const int pages = std::max(1, m_pages.GetPageCount());
    m_pPageLabel->setText(QStringLiteral("Page %1 of %2").arg(m_nPage).arg(pages));
    m_pNext->setEnabled(m_nPage < pages);
    m_pPrev->setEnabled(m_nPage > 1);
    m_pZoomIn->setEnabled(m_nZoom < kMaxZoom);
    m_pZoomOut->setEnabled(m_nZoom > 1);
    const double scale = Scale();
    const QSize page = m_pages.GetPageSize();
    m_pPage->setFixedSize(std::max(1, static_cast<int>(std::lround(page.width() * scale))),
                          std::max(1, static_cast<int>(std::lround(page.height() * scale))));
    m_pPage->Invalidate();
}

bool CPrintPreviewDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it is passed on, so the scroll area still handles its own
    // resize.
    if (watched == m_pScroll && event->type() == QEvent::Resize)
        Update();
    return QDialog::eventFilter(watched, event);
}

void CPrintPreviewDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: SetPage(m_nPage + 1); break;
    case Qt::Key_PageUp: SetPage(m_nPage - 1); break;
    case Qt::Key_Home: SetPage(1); break;
    case Qt::Key_End: SetPage(m_pages.GetPageCount()); break;
    // Other keys keep their QDialog meaning, such as Escape closing the window.
    default: QDialog::keyPressEvent(event); return;
    }
}
