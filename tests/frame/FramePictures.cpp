// Renders the main frame's adapter bar with each button's popup open, the About box, and the bar's icons
// and cursor enlarged, to PNG files for a person to look at: frame_pictures OUTPUT_FOLDER
#include "app/AboutDlg.h"
#include "frame/MainFrame.h"
#include "framework/ui/Resource.h"
#include "res/analyser/resource.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

namespace {
void Saved(const QPixmap& picture, const QString& path)
{
    picture.save(path);
    std::printf("%s\n", qPrintable(path));
}

// Clicks `button` and saves the top of the frame with the popup drawn where it dropped down.
void SaveWithPopup(CMainFrame& frame, CImageButton* button, int activeItem, const QString& path)
{
    QTimer::singleShot(100, [&frame, activeItem, path] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open)
            return;
        open->setActiveAction(open->actions()[activeItem]);
        QApplication::processEvents();
        const QPoint frameAt = frame.mapToGlobal(QPoint(0, 0));
        const QPoint popupAt = open->pos() - frameAt;
        QPixmap scene(frame.width(), popupAt.y() + open->height() + 12);
        scene.fill(Qt::white);
        QPainter p(&scene);
        p.drawPixmap(0, 0, frame.grab(QRect(0, 0, frame.width(), scene.height())));
        p.drawPixmap(popupAt, open->grab());
        p.end();
        Saved(scene, path);
        open->close();
    });
    button->click();
}

QPixmap Enlarged(const QPixmap& picture, int factor)
{
    QPixmap big(picture.size() * factor);
    big.fill(QColor(212, 208, 200));
    QPainter p(&big);
    p.drawPixmap(big.rect(), picture);
    return big;
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    CMainFrame frame;
    frame.OnCreate();
    frame.resize(820, 360);
    frame.show();
    frame.activateWindow();
    QApplication::processEvents();
    Saved(frame.grab(), out + "/frame.png");

    // Some switches flipped, so that check marks show.
    frame.SendCommand(ID_FILTER_TCP);
    SaveWithPopup(frame, frame.GetFilterButton(), 1, out + "/filter-popup.png");
    frame.SendCommand(ID_PORT_HTTP);
    frame.SendCommand(ID_PORT_FTP);
    SaveWithPopup(frame, frame.GetPortsButton(), 2, out + "/ports-popup.png");

    // The product button under the pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), frame.GetProductButton()->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame.GetProductButton(), &move);
    Saved(frame.GetDialogBar()->grab(), out + "/adapter-bar-hover.png");

    // The bar's icons and the hand cursor, eight times their size, side by side.
    QPixmap sheet(4 * 8 * 32 + 5 * 8, 8 * 32 + 16);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        int x = 8;
        for (UINT id : {IDI_FILTER, IDI_PORTS, IDI_PRODUCT}) {
            p.drawPixmap(x, 8, Enlarged(LoadIconResource(id, 16), 8));
            x += 16 * 8 + 16;
        }
        QCursor hand;
        if (LoadCursorResource(IDC_HAND, hand)) {
            p.drawPixmap(x, 8, Enlarged(hand.pixmap(), 8));
            p.setPen(Qt::red);
            p.drawRect(x + hand.hotSpot().x() * 8, 8 + hand.hotSpot().y() * 8, 7, 7);
        }
    }
    Saved(sheet, out + "/icons-enlarged.png");

    CAboutDlg about(&frame);
    about.show();
    QApplication::processEvents();
    Saved(about.grab(), out + "/about.png");
    return 0;
}
