// Printing of the packet list, to PDF through the view's own operations; the pages are read back with
// pdftotext (texts and word boxes) and turned into pictures with pdftoppm.
#include "app/PacterraApp.h"

#include "FakeDeviceList.h"
#include "FileSizeLimit.h"
#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "app/PacterraDoc.h"
#include "frame/MainFrame.h"
#include "framework/ui/PrintDialogs.h"
#include "framework/ui/PrintInfo.h"
#include "framework/ui/PrintPreview.h"
#include "framework/ui/StdIds.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"
#include "printing/PacketListPrinter.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QAction>
#include <QLabel>
#include <QProgressDialog>
#include <QToolBar>
#include <QApplication>

#include <gtest/gtest.h>

#include <optional>

namespace {
const char* const kTime = "12:34:56,789 ";
// The source address of the test frames: a column that fits a portrait page.
const QString kMacSource = QStringLiteral("00.A0.C9.14.C8.29");

CString cstr(const QString& s)
{
    return CString(s.toLocal8Bit().toStdString());
}

// One word of a printed page, its box in points from the page's top left.
struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax;
};

QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of every page, in reading layout.
QStringList pdfPages(const QString& pdf)
{
    QStringList pages = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty())
        pages.removeLast(); // every page ends with a form feed
    return pages;
}

// The words of page `page` (from 1) with their boxes.
std::vector<PdfWord> pdfWords(const QString& pdf, int page)
{
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                               QString::number(page), QStringLiteral("-l"),
                                                               QString::number(page), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

std::optional<PdfWord> findWord(const std::vector<PdfWord>& words, const QString& text)
{
    for (const PdfWord& w : words)
        if (w.text == text)
            return w;
    return std::nullopt;
}

// Answers the print dialogs at once, as a person would have.
class CFakePrintDialogs : public CPrintDialogs {
public:
    CFakePrintDialogs() : m_previous(SetPrintDialogs(this)) {}
    ~CFakePrintDialogs() override { SetPrintDialogs(m_previous); }

    bool PrintDialog(QPrinter& printer, QWidget*) override
    {
        ++m_printDialogs;
        if (m_accept && !m_outputFile.isEmpty())
            printer.setOutputFileName(m_outputFile);
        if (m_accept && m_fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(m_fromPage, m_toPage);
        }
        return m_accept;
    }
    bool PrintSetupDialog(QPrinter& printer, QWidget*) override
    {
        ++m_setupDialogs;
        if (m_accept)
            printer.setPageOrientation(m_orientation);
        return m_accept;
    }
    // The preview window, its first page as it shows it; its Print button when asked to.
    bool PrintPreview(CPreviewPages& pages, QWidget* parent) override
    {
        CPrintPreviewDlg preview(pages, parent);
        preview.resize(700, 900);
        preview.show();
        QCoreApplication::processEvents();
        m_previewPages = pages.GetPageCount();
        m_previewPicture = preview.GetPagePicture();
        return m_printFromPreview;
    }

    bool m_accept = true;
    QString m_outputFile;
    int m_fromPage = 0, m_toPage = 0; // a page range chosen in the print dialog
    bool m_printFromPreview = false;
    QPageLayout::Orientation m_orientation = QPageLayout::Landscape;
    int m_printDialogs = 0, m_setupDialogs = 0, m_previewPages = -1;
    QImage m_previewPicture;

private:
    CPrintDialogs* m_previous;
};

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_files.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
    }

    bool Start(std::vector<const char*> args = {})
    {
        m_devices = std::make_unique<CFakeDeviceList>(std::vector<FakeDevice>{{"eth7", "Test adapter"}});
        m_app = std::make_unique<CPacterraApp>();
        m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(m_devices.get()); };
        CStringArray list;
        for (const char* a : args)
            list.Add(a);
        m_app->SetCommandLine(list);
        return m_app->InitInstance();
    }

    CPacterraView* View() { return m_app->GetPacketView(); }
    CPacterraDoc* Doc() { return static_cast<CPacterraDoc*>(m_app->GetDocument()); }
    const CPacketListPrinter& Printer() { return View()->GetListPrinter(); }
    QString File(const char* name) { return m_files.filePath(QString::fromLatin1(name)); }

    // Adds `count` TCP frames to the document, numbered on from the last, and rebuilds the list.
    void AddRows(int count)
    {
        const auto frame = FrameBuilder::Tcp().withPorts(1025, 80).build();
        const int first = View()->GetModel()->rowCount() + 1;
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(Doc()->AddPacket(first + i, frame.data(), static_cast<int>(frame.size()), kTime));
        View()->RebuildList();
    }

    // A capture file of `count` frames.
    QString WriteCapture(const char* name, int count)
    {
        CPacterraDoc doc;
        const auto frame = FrameBuilder::Tcp().withPorts(1025, 80).build();
        for (int i = 0; i < count; ++i)
            doc.AddPacket(i + 1, frame.data(), static_cast<int>(frame.size()), kTime);
        const QString path = File(name);
        EXPECT_TRUE(doc.OnSaveDocument(cstr(path)));
        return path;
    }

    bool PrintTo(const QString& pdf) { return View()->PrintTo(cstr(pdf)); }

    // The rows one page holds on the view's printer, from a job on an empty list.
    int RowsPerPage()
    {
        EXPECT_TRUE(PrintTo(File("measure.pdf")));
        return Printer().GetRowsPerPage();
    }

    // Points from the page's top left of a printer pixel position on the page's paint rectangle.
    QPointF ToPoints(int x, int y)
    {
        const QPrinter& printer = View()->GetPrinter();
        const QRectF paint = printer.pageRect(QPrinter::Point);
        return {paint.left() + x * 72.0 / printer.resolution(), paint.top() + y * 72.0 / printer.resolution()};
    }

    static int Count(const QString& text, const QString& what) { return static_cast<int>(text.count(what)); }

    QTemporaryDir m_home;
    QTemporaryDir m_files;
    CMessageRecorder m_recorder;
    CFakePrintDialogs m_dialogs;
    std::unique_ptr<CFakeDeviceList> m_devices;
    std::unique_ptr<CPacterraApp> m_app;
};
}

// An empty list prints one page with header, headings and footer; a full page prints no empty page after it;
// one more row starts a page of its own.
TEST_F(Printing, PageCountFollowsTheRows)
{
    ASSERT_TRUE(Start());
    const int perPage = RowsPerPage();
    ASSERT_GT(perPage, 10);

    struct Case { int rows; int pages; int rowsOnLastPage; };
    for (const Case c : {Case{0, 1, 0}, Case{perPage, 1, perPage}, Case{perPage + 1, 2, 1}}) {
        SCOPED_TRACE(c.rows);
        AddRows(c.rows - View()->GetModel()->rowCount());
        const QString pdf = File("rows.pdf");
        ASSERT_TRUE(PrintTo(pdf));
        EXPECT_EQ(Printer().GetPageCount(), c.pages);
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), c.pages);
        for (int page = 0; page < c.pages; ++page) {
            EXPECT_TRUE(pages[page].contains(QStringLiteral("Time Stamp"))) << "headings on every page";
            EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(c.pages)));
        }
        EXPECT_EQ(Count(pages.last(), QString::fromLatin1(kTime).trimmed()), c.rowsOnLastPage);
        if (c.rows > 0) {
            EXPECT_TRUE(pages.last().contains(kMacSource));
        }
    }
}

// The footer of the second of five pages says so, right-aligned at the bottom of the footer band.
TEST_F(Printing, FooterOfTheSecondOfFivePages)
{
    ASSERT_TRUE(Start());
    AddRows(4 * RowsPerPage() + 1);
    const QString pdf = File("five.pdf");
    ASSERT_TRUE(PrintTo(pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 5);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2 of 5")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Page 1 of 5")));

    const auto words = pdfWords(pdf, 2);
    const auto page = findWord(words, QStringLiteral("Page"));
    const auto last = findWord(words, QStringLiteral("5"));
    ASSERT_TRUE(page && last);
    const CRect footer = Printer().GetFooterRect();
    const QPointF bottomRight = ToPoints(footer.right, footer.bottom);
    const QPointF bandTop = ToPoints(footer.left, footer.bottom - footer.Height() / 2);
    EXPECT_NEAR(last->xMax, bottomRight.x(), 2.0) << "right-aligned";
    EXPECT_LE(last->yMax, bottomRight.y() + 1.0);
    EXPECT_GE(page->yMin, bandTop.y() - 1.0) << "in the footer's bottom line";
}

// Printed widths follow the on-screen widths, and the columns follow their display order.
TEST_F(Printing, ColumnsFollowTheScreen)
{
    ASSERT_TRUE(Start());
    AddRows(3);
    QHeaderView* header = View()->horizontalHeader();
    const QString before = File("before.pdf");
    ASSERT_TRUE(PrintTo(before));
    const double scale = Printer().GetScale();
    ASSERT_GT(scale, 1.0);
    const int screen = header->sectionSize(1);
    EXPECT_EQ(Printer().GetColumnWidth(1), static_cast<int>(screen * scale));
    const auto lenBefore = findWord(pdfWords(before, 1), QStringLiteral("Len"));
    ASSERT_TRUE(lenBefore);

    // Half again as wide on screen: half again as wide on paper, and the next column moves right by it.
    header->resizeSection(1, screen * 3 / 2);
    const QString after = File("after.pdf");
    ASSERT_TRUE(PrintTo(after));
    const int widened = Printer().GetColumnWidth(1);
    EXPECT_EQ(widened, static_cast<int>(screen * 3 / 2 * scale));
    const auto lenAfter = findWord(pdfWords(after, 1), QStringLiteral("Len"));
    ASSERT_TRUE(lenAfter);
    const double moved = (widened - static_cast<int>(screen * scale)) * 72.0 / View()->GetPrinter().resolution();
    EXPECT_NEAR(lenAfter->xMin - lenBefore->xMin, moved, 1.0);

    // The last column dragged to the front prints first.
    header->moveSection(7, 0);
    const QString moved7 = File("moved.pdf");
    ASSERT_TRUE(PrintTo(moved7));
    const auto words = pdfWords(moved7, 1);
    const auto dest = findWord(words, QStringLiteral("Dest/Port"));
    const auto id = findWord(words, QStringLiteral("ID"));
    ASSERT_TRUE(dest && id);
    EXPECT_LT(dest->xMin, id->xMin);
    EXPECT_EQ(Printer().GetHeadingRect(0).left, Printer().GetBodyRect().left + static_cast<int>(5 * scale));
}

// A column that runs past the body's right edge is cut there; those that start beyond it are left out.
TEST_F(Printing, ColumnsPastTheRightEdgeAreLeftOut)
{
    ASSERT_TRUE(Start());
    AddRows(2);
    QHeaderView* header = View()->horizontalHeader();
    ASSERT_TRUE(PrintTo(File("measure.pdf")));
    const CRect body = Printer().GetBodyRect();
    // "Time Stamp" then reaches from the middle of the body to well past its right edge.
    header->resizeSection(0, static_cast<int>(body.Width() / 2 / Printer().GetScale()));
    header->resizeSection(1, static_cast<int>(body.Width() / Printer().GetScale()));
    const QString pdf = File("cut.pdf");
    ASSERT_TRUE(PrintTo(pdf));

    EXPECT_EQ(Printer().GetHeadingRect(1).right, body.right);
    EXPECT_FALSE(Printer().GetHeadingRect(1).IsRectEmpty());
    for (int position = 2; position < CPacketListModel::kColumns; ++position)
        EXPECT_TRUE(Printer().GetCellRect(0, position).IsRectEmpty()) << position;
    const QString page = pdfPages(pdf).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Time Stamp")));
    EXPECT_TRUE(page.contains(QString::fromLatin1(kTime).trimmed()));
    for (const char* gone : {"Len", "MAC", "Type", "IP", "IPv4-TCP", "00.A0.C9.14.C8.29"})
        EXPECT_FALSE(page.contains(QString::fromLatin1(gone))) << gone;
    for (const PdfWord& w : pdfWords(pdf, 1))
        EXPECT_LE(w.xMax, ToPoints(body.right, 0).x() + 1.0) << w.text.toStdString();
}

// The header carries the titles given at the last initial update: a save under a new name keeps the old
// title until the next New or Open.
TEST_F(Printing, TitlesOfTheLastInitialUpdate)
{
    const QString path = WriteCapture("first.cap", 2);
    ASSERT_TRUE(Start({path.toLocal8Bit().constData()}));
    const auto titleOf = [this](const char* name) {
        const QString pdf = File(name);
        EXPECT_TRUE(PrintTo(pdf));
        return pdfWords(pdf, 1);
    };
    auto words = titleOf("t1.pdf");
    const auto app = findWord(words, QStringLiteral("Pacterra"));
    const auto doc = findWord(words, QStringLiteral("first.cap"));
    ASSERT_TRUE(app && doc && findWord(words, QStringLiteral("Light")));
    const CRect header = Printer().GetHeaderRect();
    EXPECT_NEAR(app->xMin, ToPoints(header.left, 0).x(), 2.0) << "application title at the left";
    EXPECT_NEAR(doc->xMax, ToPoints(header.right, 0).x(), 2.0) << "document title at the right";
    EXPECT_LT(doc->yMax, ToPoints(0, header.bottom).y());

    ASSERT_TRUE(m_app->DoSave(cstr(File("renamed.cap")), true));
    words = titleOf("t2.pdf");
    EXPECT_TRUE(findWord(words, QStringLiteral("first.cap")).has_value());
    EXPECT_FALSE(findWord(words, QStringLiteral("renamed.cap")).has_value());

    m_app->OnFileNew();
    words = titleOf("t3.pdf");
    EXPECT_TRUE(findWord(words, QStringLiteral("Untitled")).has_value());
    EXPECT_FALSE(findWord(words, QStringLiteral("first.cap")).has_value());
}

// The fonts of a job are the metric twins of Arial and Times New Roman at their sizes on the printer, and
// exist only during the job.
TEST_F(Printing, JobFontsOnThePrinter)
{
    ASSERT_TRUE(Start());
    AddRows(1);
    QPrinter& printer = View()->GetPrinter();
    printer.setOutputFileName(File("fonts.pdf"));
    CPrintInfo info(&printer);
    info.m_bDirect = true;
    ASSERT_TRUE(View()->OnPreparePrinting(&info));
    QPainter painter;
    ASSERT_TRUE(painter.begin(&printer));
    View()->OnBeginPrinting(&painter, &info);
    ASSERT_TRUE(Printer().GetTitleFont() && Printer().GetRowFont());
    EXPECT_EQ(QFontInfo(*Printer().GetTitleFont()).family(), "Liberation Sans");
    EXPECT_TRUE(QFontInfo(*Printer().GetTitleFont()).bold());
    EXPECT_EQ(QFontInfo(*Printer().GetRowFont()).family(), "Liberation Serif");
    EXPECT_EQ(Printer().GetTitleFont()->pixelSize(), 12 * printer.logicalDpiY() / 72);
    EXPECT_EQ(info.GetMaxPage(), 1u);
    // The page is the printable area with full-page off.
    EXPECT_EQ(Printer().GetPageRect(), CRect(0, 0, printer.width(), printer.height()));
    View()->OnPrint(&painter, &info);
    View()->OnEndPrinting(&painter, &info);
    EXPECT_EQ(Printer().GetTitleFont(), nullptr);
    EXPECT_TRUE(painter.end());
}

// A page too short for one row under the headings prints one row per page.
TEST_F(Printing, BodyTooShortPrintsOneRowPerPage)
{
    ASSERT_TRUE(Start());
    AddRows(3);
    View()->GetPrinter().setPageSize(QPageSize(QSizeF(30, 20), QPageSize::Millimeter));
    View()->GetPrinter().setPageMargins(QMarginsF(0, 0, 0, 0));
    const QString pdf = File("short.pdf");
    ASSERT_TRUE(PrintTo(pdf));
    EXPECT_LT(Printer().GetBodyRect().Height(), 2 * Printer().GetRowSize().height());
    EXPECT_EQ(Printer().GetRowsPerPage(), 1);
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Page 3 of 3")));
}

// The preview draws with the same operations on the same printer: the pages it shows are the printed ones.
TEST_F(Printing, PreviewShowsThePrintedPages)
{
    ASSERT_TRUE(Start());
    AddRows(RowsPerPage() + 1);
    const QString pdf = File("two.pdf");
    ASSERT_TRUE(PrintTo(pdf));
    ASSERT_EQ(pdfPages(pdf).size(), 2);
    m_app->GetMainFrame()->SendCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(m_dialogs.m_previewPages, 2);
    ASSERT_FALSE(m_dialogs.m_previewPicture.isNull());
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);
    m_dialogs.m_previewPicture.save(dir + QStringLiteral("/print-preview.png"));
    // The first page of the printed file, for a look.
    constexpr int kDpi = 150;
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(kDpi),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                                         dir + QStringLiteral("/printed-page")});
    QImage page(dir + QStringLiteral("/printed-page.png"));
    ASSERT_FALSE(page.isNull());
    // The header's rule is drawn: a dark line across the middle of the page at its height.
    const CRect header = Printer().GetHeaderRect();
    const QPointF rule = ToPoints(header.left + header.Width() / 2, header.top + 3 * header.Height() / 4 + 2);
    int darkest = 255;
    for (int dy = -2; dy <= 2; ++dy)
        darkest = std::min(darkest, qGray(page.pixel(static_cast<int>(rule.x() * kDpi / 72),
                                                     static_cast<int>(rule.y() * kDpi / 72) + dy)));
    EXPECT_LT(darkest, 160);
}

// The print dialog: cancelled, nothing is printed; accepted, the list prints on its choices. Print Setup's
// choices reach the next job.
TEST_F(Printing, DialogsAndSetup)
{
    ASSERT_TRUE(Start());
    AddRows(2);
    const QString pdf = File("dialog.pdf");
    View()->GetPrinter().setOutputFormat(QPrinter::PdfFormat);
    m_dialogs.m_outputFile = pdf;
    m_dialogs.m_accept = false;
    m_app->GetMainFrame()->SendCommand(ID_FILE_PRINT);
    EXPECT_EQ(m_dialogs.m_printDialogs, 1);
    EXPECT_FALSE(QFile::exists(pdf));

    m_dialogs.m_accept = true;
    m_app->GetMainFrame()->SendCommand(ID_FILE_PRINT_SETUP);
    EXPECT_EQ(m_dialogs.m_setupDialogs, 1);
    m_app->GetMainFrame()->SendCommand(ID_FILE_PRINT);
    EXPECT_EQ(m_dialogs.m_printDialogs, 2);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(pdfPages(pdf).value(0).contains(kMacSource));
    EXPECT_GT(Printer().GetPageRect().Width(), Printer().GetPageRect().Height()) << "landscape from the set-up";
    EXPECT_TRUE(m_recorder.m_texts.empty());
}

// A page range chosen in the print dialog prints those pages only, and one past the last page prints
// nothing; the preview still shows them all.
TEST_F(Printing, PageRangeOfThePrintDialog)
{
    ASSERT_TRUE(Start());
    AddRows(2 * RowsPerPage() + 1);
    struct Case { int from, to; QStringList footers; };
    const Case cases[] = {
        {2, 2, {QStringLiteral("Page 2 of 3")}},
        {2, 9, {QStringLiteral("Page 2 of 3"), QStringLiteral("Page 3 of 3")}},
        {4, 9, {}}, // past the last page: nothing, not even an empty sheet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const QString pdf = File("range.pdf");
        QFile::remove(pdf);
        m_dialogs.m_outputFile = pdf;
        m_dialogs.m_fromPage = c.from;
        m_dialogs.m_toPage = c.to;
        ASSERT_TRUE(View()->OnFilePrint());
        if (c.footers.isEmpty()) {
            EXPECT_FALSE(QFile::exists(pdf));
            continue;
        }
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), c.footers.size());
        for (int i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].contains(c.footers[i])) << pages[i].right(40).toStdString();
    }
    m_app->GetMainFrame()->SendCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(m_dialogs.m_previewPages, 3);

    // The preview window's Print button closes it and prints through the print dialog, once.
    const int dialogs = m_dialogs.m_printDialogs;
    const QString fromPreview = File("from-preview.pdf");
    m_dialogs.m_outputFile = fromPreview;
    m_dialogs.m_fromPage = m_dialogs.m_toPage = 3;
    m_dialogs.m_printFromPreview = true;
    m_app->GetMainFrame()->SendCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(m_dialogs.m_printDialogs, dialogs + 1);
    const QStringList pages = pdfPages(fromPreview);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 3 of 3")));
}

// The print switches: the file is printed and the window never shown; a bad printer or file fails with a
// message.
TEST_F(Printing, PrintSwitches)
{
    const QString path = WriteCapture("list.cap", 3);
    const QString pdf = File("switch.pdf");
    ASSERT_TRUE(Start({"-pt", path.toLocal8Bit().constData(), pdf.toLocal8Bit().constData()}));
    EXPECT_FALSE(m_app->GetMainWnd()->isVisible());
    const QString page = pdfPages(pdf).value(0);
    EXPECT_EQ(Count(page, kMacSource), 3);
    EXPECT_TRUE(page.contains(QStringLiteral("list.cap")));
    EXPECT_TRUE(m_recorder.m_texts.empty());

    struct Case { std::vector<const char*> args; const char* message; };
    const QByteArray missing = File("missing.cap").toLocal8Bit();
    const QByteArray unwritable = File("no/such/dir/out.pdf").toLocal8Bit();
    const QByteArray file = path.toLocal8Bit();
    const Case cases[] = {
        {{"-pt", file.constData(), "no-such-printer"}, "Unknown printer: no-such-printer"},
        {{"-pt", file.constData(), unwritable.constData()}, "Printing failed: "},
        {{"-pt", missing.constData(), "out.pdf"}, "Failed to open document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_recorder.m_texts.clear();
        m_app.reset();
        EXPECT_FALSE(Start(c.args));
        ASSERT_EQ(m_recorder.m_texts.size(), 1u);
        EXPECT_TRUE(m_recorder.m_texts[0].str().starts_with(c.message)) << m_recorder.m_texts[0].GetString();
        EXPECT_FALSE(m_app->GetMainWnd()->isVisible());
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("out.pdf")));

    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a default printer is installed";
    m_recorder.m_texts.clear();
    m_app.reset();
    EXPECT_FALSE(Start({"-p", file.constData()}));
    ASSERT_EQ(m_recorder.m_texts.size(), 1u);
    EXPECT_EQ(m_recorder.m_texts[0], CViewPrinting::kNoPrinter);
}

// The program itself with a print switch and no display: it prints and ends with status 0; a bad printer
// ends it with one line on stderr and a non-zero status.
TEST_F(Printing, ProgramPrintsWithoutDisplay)
{
    const QString path = WriteCapture("prog.cap", 2);
    const QString pdf = File("prog.pdf");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    // A session's runtime folder, so that the platform has nothing to say on stderr.
    const QString runtime = m_home.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const auto run = [&env](const QStringList& args, QString* err) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PACTERRA_PROGRAM), args);
        EXPECT_TRUE(process.waitForFinished(120000));
        *err = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString err;
    EXPECT_EQ(run({QStringLiteral("-pt"), path, pdf}, &err), 0) << err.toStdString();
    EXPECT_EQ(Count(pdfPages(pdf).value(0), kMacSource), 2);

    EXPECT_EQ(run({QStringLiteral("-pt"), path, QStringLiteral("no-such-printer")}, &err), 1);
    EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Unknown printer: no-such-printer"))) << err.toStdString();

    EXPECT_NE(run({QStringLiteral("-pt"), File("missing.cap"), pdf + QStringLiteral("2.pdf")}, &err), 0);
    EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << err.toStdString();
}

// The preview window draws the page it shows and no other, however many pages the job has; its buttons turn
// the pages, zoom, and close it for printing.
TEST(PrintPreview, DrawsOnlyThePageOnShow)
{
    // A million pages of 1000 x 1400 printer pixels; odd pages are dark on the left half, even pages on the
    // right, so that the picture tells them apart.
    class CCountingPages : public CPreviewPages {
    public:
        int GetPageCount() const override { return 1000000; }
        QSize GetPageSize() const override { return {1000, 1400}; }
        void PaintPage(QPainter* painter, int page) override
        {
            m_painted.push_back(page);
            painter->fillRect(page % 2 ? QRect(0, 0, 500, 1400) : QRect(500, 0, 500, 1400), Qt::black);
        }
        std::vector<int> m_painted;
    } pages;
    CPrintPreviewDlg preview(pages);
    preview.resize(600, 800);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const auto label = [&preview] { return preview.findChild<QLabel*>(QStringLiteral("pageLabel"))->text(); };
    const auto action = [&preview](const char* text) {
        for (QAction* a : preview.findChild<QToolBar*>()->actions())
            if (a->text() == QLatin1String(text))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    // Dark on the left or on the right of the page picture.
    const auto darkLeft = [&preview] {
        const QImage picture = preview.GetPagePicture();
        return qGray(picture.pixel(picture.width() / 4, picture.height() / 2)) < 128
            && qGray(picture.pixel(3 * picture.width() / 4, picture.height() / 2)) > 128;
    };

    EXPECT_EQ(label(), QStringLiteral("Page 1 of 1000000"));
    EXPECT_TRUE(darkLeft());
    EXPECT_FALSE(action("Prev Page")->isEnabled());
    action("Next Page")->trigger();
    EXPECT_EQ(label(), QStringLiteral("Page 2 of 1000000"));
    EXPECT_FALSE(darkLeft());
    QTest::keyClick(&preview, Qt::Key_End);
    EXPECT_EQ(label(), QStringLiteral("Page 1000000 of 1000000"));
    EXPECT_FALSE(action("Next Page")->isEnabled());
    QCoreApplication::processEvents();
    for (int page : pages.m_painted)
        EXPECT_TRUE(page == 1 || page == 2 || page == 1000000) << page;

    const int width = preview.GetPagePicture().width();
    action("Zoom In")->trigger();
    EXPECT_EQ(preview.GetPagePicture().width(), 2 * width);
    EXPECT_FALSE(preview.IsPrintChosen());
    action("Print...")->trigger();
    EXPECT_TRUE(preview.IsPrintChosen());
    EXPECT_FALSE(preview.isVisible());
}

// The page being printed shows in a box whose Cancel ends the job between pages, the window's events being
// served meanwhile; a cancelled job leaves no file and no message, and the next job prints in full.
TEST_F(Printing, ProgressBoxCancelsBetweenPages)
{
    ASSERT_TRUE(Start());
    AddRows(3 * RowsPerPage());
    const QString pdf = File("cancelled.pdf");
    m_dialogs.m_outputFile = pdf;
    QStringList texts;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&texts] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || !progress->isVisible())
                continue;
            if (texts.isEmpty() || texts.last() != progress->labelText())
                texts << progress->labelText();
            if (progress->labelText().startsWith(QStringLiteral("Printing page 2")))
                progress->cancel();
        }
    });
    watch.start();
    EXPECT_FALSE(View()->OnFilePrint());
    watch.stop();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Printing page 1 of 3"), QStringLiteral("Printing page 2 of 3")}));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(m_recorder.m_texts.empty());

    ASSERT_TRUE(View()->OnFilePrint());
    EXPECT_EQ(pdfPages(pdf).size(), 3);
}

// On a full disk (a file-size limit in a child process) a PDF job fails with the reason and leaves no
// partial output: a file that was there stays as it was, a new one is not created.
TEST_F(Printing, PdfOnAFullDiskFailsAndLeavesNoPartialFile)
{
    const QString list = WriteCapture("list.cap", 120);
    const QString kept = File("kept.pdf");
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("previous") == 8);
    old.close();
    const QStringList before = QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden);

    // Print to File from the window, through the print dialog.
    ASSERT_TRUE(Start({list.toLocal8Bit().constData()}));
    View()->GetPrinter().setOutputFormat(QPrinter::PdfFormat);
    m_dialogs.m_outputFile = kept;
    const auto child = FileSizeLimit::InChild(4000, [&](int report) {
        // A forked child has none of the raster engine's worker threads: nothing may paint in it, and the
        // job serves the window's events between pages.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        const bool printed = View()->OnFilePrint();
        for (const CString& text : m_recorder.m_texts)
            FileSizeLimit::Report(report, text.str() + "\n");
        return printed ? 1 : 0;
    });
    EXPECT_EQ(child.status, 0) << "the job was reported as printed";
    EXPECT_EQ(child.report.rfind("Printing failed: " + kept.toStdString() + ": ", 0), 0u) << child.report;
    EXPECT_EQ(old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray(), "previous");

    // The print switch, in the program itself: one line on stderr, a failing status, no file.
    const QString fresh = File("fresh.pdf");
    QProcess process;
    FileSizeLimit::ForProcess(process, 4000);
    process.start(QStringLiteral(PACTERRA_PROGRAM), {QStringLiteral("-pt"), list, fresh});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Printing failed: ") + fresh + QStringLiteral(": "))) << err.toStdString();
    EXPECT_EQ(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden), before);

    // Without the limit the same job writes the whole file.
    ASSERT_TRUE(PrintTo(fresh));
    EXPECT_TRUE(pdfPages(fresh).value(0).contains(kMacSource));
}

// The real dialogs behind the seam: Print Setup keeps its choices with an "OK" button, and the preview
// window shows the printed pages. Each is closed as soon as it is up.
TEST_F(Printing, RealDialogs)
{
    ASSERT_TRUE(Start());
    AddRows(RowsPerPage() + 1);
    CPrintDialogs* fake = SetPrintDialogs(nullptr);
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);

    QString title, okText;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            okText = buttons->button(QDialogButtonBox::Ok) ? buttons->button(QDialogButtonBox::Ok)->text() : QString();
        dialog->grab().save(dir + QStringLiteral("/print-setup.png"));
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(View()->OnFilePrintSetup());
    EXPECT_EQ(title, QStringLiteral("Print Setup"));
    EXPECT_EQ(okText, QStringLiteral("OK"));

    QString pageText;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CPrintPreviewDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->resize(800, 900);
        dialog->SetPage(2);
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("pageLabel")))
            pageText = label->text();
        dialog->grab().save(dir + QStringLiteral("/print-preview-window.png"));
        dialog->reject();
    });
    View()->OnFilePrintPreview();
    EXPECT_EQ(pageText, QStringLiteral("Page 2 of 2"));
    SetPrintDialogs(fake);
}
