#include "printing/PacketListPrinter.h"

#include "framework/ui/PrintInfo.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>

const char* const CPacketListPrinter::kPageFormat = "Page %d of %d";

namespace {
constexpr CRect kMargins{200, 150, 200, 150};
constexpr int kRuleHeight = 5;
constexpr int kCellIndent = 5;
constexpr int kHeadingChars = 1023; // a heading is read into a buffer of 1024 characters
// The extent of the first 52 characters gives the average width.
const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
constexpr int kAlphabetChars = 52;

// a * b / c, rounded to the nearest whole number.
int mulDiv(int a, int b, int c)
{
    return c == 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

QString text(const CString& s)
{
    return QString::fromLocal8Bit(s.GetString());
}
}

CPacketListPrinter::CPacketListPrinter()
{
    ResetLayout();
}

CPacketListPrinter::~CPacketListPrinter() = default;

void CPacketListPrinter::ResetLayout()
{
    m_rcMargins = kMargins;
    m_nHeaderLines = 2;
    m_nFooterLines = 2;
    m_pTitleFont.reset();
    m_pFooterFont.reset();
    m_pHeadingFont.reset();
    m_pRowFont.reset();
    m_dScale = 0;
    m_rcHeader = m_rcFooter = m_rcBody = m_rcPrintable = m_rcPage = CRect();
    m_sizeTitle = m_sizeFooter = m_sizeRow = QSize(0, 0);
    m_nColumns = m_nRowsPerPage = m_nPages = m_nItems = 0;
    m_anColumnOrder.clear();
}

std::unique_ptr<QFont> CPacketListPrinter::CreatePrinterFont(QPaintDevice* device, const char* face, int points,
                                                             int weight) const
{
    // Start from the list's font so that everything not set here (style hints, kerning) stays the list's.
    auto font = std::make_unique<QFont>(m_pList ? m_pList->font() : QFont());
    font->setWeight(static_cast<QFont::Weight>(weight));
    font->setItalic(false);
    font->setPixelSize(std::max(1, mulDiv(points, device->logicalDpiY(), 72)));
    if (face && *face)
        font->setFamily(QString::fromLatin1(face));
    return font;
}

QSize CPacketListPrinter::MeasureFont(QPaintDevice* device, const QFont& font)
{
    const QFontMetrics metrics(font, device);
    const int width = metrics.horizontalAdvance(QString::fromLatin1(kAlphabet, kAlphabetChars));
    return QSize(width / kAlphabetChars, metrics.height());
}

void CPacketListPrinter::BeginPrinting(QPainter* pDC, CPrintInfo* pInfo)
{
    QPaintDevice* device = pDC->device();
    m_pTitleFont = CreatePrinterFont(device, "Arial", 12, 700);
    m_pFooterFont = CreatePrinterFont(device, "Arial", 10, 400);
    m_pHeadingFont = CreatePrinterFont(device, "Arial", 9, 700);
    m_pRowFont = CreatePrinterFont(device, "Times New Roman", 9, 400);
    m_sizeTitle = MeasureFont(device, *m_pTitleFont);
    m_sizeFooter = MeasureFont(device, *m_pFooterFont);
    m_sizeRow = MeasureFont(device, *m_pRowFont);
    const int titleH = m_sizeTitle.height(), footerH = m_sizeFooter.height(), rowH = m_sizeRow.height();

    // With full-page off, the device's size is the printable paint rectangle.
    m_rcPage = CRect(0, 0, device->width(), device->height());
    m_rcPrintable = m_rcPage;
    m_rcPrintable.DeflateRect(m_rcMargins.left, m_rcMargins.top, m_rcMargins.right, m_rcMargins.bottom);
    m_rcHeader = m_rcPrintable;
    m_rcHeader.bottom = m_rcHeader.top + m_nHeaderLines * titleH;
    m_rcFooter = m_rcPrintable;
    m_rcFooter.top = m_rcFooter.bottom - m_nFooterLines * footerH;
    m_rcBody = m_rcPrintable;
    m_rcBody.DeflateRect(0, m_rcHeader.Height(), 0, m_rcFooter.Height());

    // Screen widths become print widths in the ratio of the two fonts' average characters.
    const int screenCharWidth = m_pList ? m_pList->fontMetrics().averageCharWidth() : 0;
    m_dScale = static_cast<double>(m_sizeRow.width()) / std::max(screenCharWidth, 1);

    const QHeaderView* header = m_pList ? m_pList->horizontalHeader() : nullptr;
    m_nItems = m_pList && m_pList->model() ? m_pList->model()->rowCount() : 0;
    m_nColumns = header ? header->count() : 0;

    // The body's first line holds the headings. A body too short for one row still prints one row per
    // page; a list without rows prints one page with the header, the headings and the footer.
    m_nRowsPerPage = rowH > 0 ? std::max(1, (m_rcBody.Height() - rowH) / rowH) : 1;
    m_nPages = std::max(1, (m_nItems + m_nRowsPerPage - 1) / m_nRowsPerPage);

    m_anColumnOrder.assign(static_cast<size_t>(m_nColumns), 0);
    for (int position = 0; position < m_nColumns; ++position)
        m_anColumnOrder[static_cast<size_t>(position)] = header->logicalIndex(position);

    pInfo->SetMaxPage(static_cast<UINT>(m_nPages));
}

int CPacketListPrinter::GetColumnWidth(int column) const
{
    if (!m_pList)
        return 0;
    return static_cast<int>(m_pList->horizontalHeader()->sectionSize(column) * m_dScale);
}

int CPacketListPrinter::ColumnLeft(int position) const
{
    int x = m_rcBody.left;
    for (int i = 0; i < position && i < m_nColumns; ++i)
        x += GetColumnWidth(m_anColumnOrder[static_cast<size_t>(i)]);
    return x;
}

CRect CPacketListPrinter::ColumnSpan(int position, int top, int bottom) const
{
    if (position < 0 || position >= m_nColumns)
        return CRect();
    const int x = ColumnLeft(position);
    const int left = x + static_cast<int>(kCellIndent * m_dScale);
    const int right = std::min(x + GetColumnWidth(m_anColumnOrder[static_cast<size_t>(position)]), m_rcBody.right);
    if (left >= right)
        return CRect(); // starts at or past the body's right edge: nothing on paper
    return CRect(left, top, right, bottom);
}

CRect CPacketListPrinter::GetHeadingRect(int position) const
{
    return ColumnSpan(position, m_rcBody.top, m_rcBody.top + m_sizeRow.height());
}

CRect CPacketListPrinter::GetCellRect(int row, int position) const
{
    if (m_nRowsPerPage <= 0 || row < 0)
        return CRect();
    const int top = m_rcBody.top + m_sizeRow.height() * (1 + row % m_nRowsPerPage);
    return ColumnSpan(position, top, top + m_sizeRow.height());
}

void CPacketListPrinter::PrintPage(QPainter* pDC, CPrintInfo* pInfo)
{
    if (!m_pTitleFont || m_nRowsPerPage <= 0)
        return; // no job begun
    const int page = static_cast<int>(pInfo->m_nCurPage);
    const int titleH = m_sizeTitle.height(), footerH = m_sizeFooter.height();
    const QFont previous = pDC->font();

    // Header: the application's title at the left, the document's at the right, a rule below.
    pDC->setFont(*m_pTitleFont);
    pDC->fillRect(QRect(m_rcHeader.left, m_rcHeader.top + 3 * titleH / 2, m_rcHeader.Width(), kRuleHeight), Qt::black);
    const QRect titleLine(m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), titleH);
    pDC->drawText(titleLine, Qt::AlignLeft | Qt::AlignBottom, text(m_strAppTitle));
    pDC->drawText(titleLine, Qt::AlignRight | Qt::AlignBottom, text(m_strDocTitle));

    // Body: the headings, then this page's rows, each text from its cell's top left and clipped to it.
    const QAbstractItemModel* model = m_pList ? m_pList->model() : nullptr;
    const auto drawCell = [pDC](const CRect& cell, const QString& s) {
        if (cell.IsRectEmpty() || s.isEmpty())
            return;
        pDC->save();
        pDC->setClipRect(cell.ToQRect(), Qt::IntersectClip);
        pDC->drawText(cell.ToQRect(), Qt::AlignLeft | Qt::AlignTop, s);
        pDC->restore();
    };
    pDC->setFont(*m_pHeadingFont);
    for (int i = 0; model && i < m_nColumns; ++i) {
        const QString heading = model->headerData(m_anColumnOrder[static_cast<size_t>(i)], Qt::Horizontal).toString();
        drawCell(GetHeadingRect(i), heading.left(kHeadingChars));
    }
    pDC->setFont(*m_pRowFont);
    // Never past the rows the list holds now, should it have shrunk since the job began.
    const int end = std::min({page * m_nRowsPerPage, m_nItems, model ? model->rowCount() : 0});
    for (int row = std::max(0, (page - 1) * m_nRowsPerPage); row < end; ++row) {
        for (int i = 0; i < m_nColumns; ++i) {
            const int column = m_anColumnOrder[static_cast<size_t>(i)];
            drawCell(GetCellRect(row, i), model->data(model->index(row, column), Qt::DisplayRole).toString());
        }
    }

    // Footer: a rule, and the page number at the bottom right.
    pDC->setFont(*m_pFooterFont);
    pDC->fillRect(QRect(m_rcFooter.left, m_rcFooter.top + titleH / 2, m_rcFooter.Width(), kRuleHeight), Qt::black);
    CString footer;
    footer.Format(kPageFormat, page, m_nPages);
    pDC->drawText(QRect(m_rcFooter.left, m_rcFooter.bottom - footerH, m_rcFooter.Width(), footerH),
                  Qt::AlignRight | Qt::AlignBottom, text(footer));
    pDC->setFont(previous);
}

void CPacketListPrinter::EndPrinting()
{
    m_pTitleFont.reset();
    m_pFooterFont.reset();
    m_pHeadingFont.reset();
    m_pRowFont.reset();
}
