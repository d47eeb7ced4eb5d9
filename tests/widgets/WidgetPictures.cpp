// Renders the link label, the image buttons in their looks and an open drop-down menu to PNG files, so that
// a person can look at them: widgets_pictures OUTPUT_FOLDER
#include "widgets/ImageButton.h"
#include "widgets/LinkLabel.h"

#include "WidgetTestUtil.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// A funnel, as on the filter button.
QPixmap FunnelIcon(int size)
{
    QPixmap icon(size, size);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // Lets the path be written in a 16 by 16 grid whatever size is asked for: at size 32 the
    // factor is 2 and the corner (1.5, 2.5) lands on pixel (3, 5). The pen width scales with it,
    // so the outline keeps its proportion.
    p.scale(size / 16.0, size / 16.0);
    QPainterPath funnel;
    funnel.moveTo(1.5, 2.5);
    funnel.lineTo(14.5, 2.5);
    funnel.lineTo(9.5, 8.5);
    funnel.lineTo(9.5, 13.5);
    funnel.lineTo(6.5, 14.5);
    funnel.lineTo(6.5, 8.5);
    funnel.closeSubpath();
    QLinearGradient fill(0, 2, 0, 14);
    fill.setColorAt(0, QColor(90, 160, 230));
    fill.setColorAt(1, QColor(30, 90, 170));
    p.setBrush(fill);
    p.setPen(QPen(QColor(20, 60, 120), 1));
    p.drawPath(funnel);
    return icon;
}

// A box with a disc, as on an installer button.
QPixmap InstallerIcon(int size)
{
    QPixmap icon(size, size);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(110, 70, 20), 1.2));
    p.setBrush(QColor(226, 176, 96));
    // Drawn first, because the disc overlaps it: the box starts at y = 11.5 and the disc reaches
    // down to 2.5 + 13 = 15.5.
    p.drawRoundedRect(QRectF(3.5, 11.5, 25, 17), 2, 2);
    p.setBrush(QColor(240, 240, 245));
    p.setPen(QPen(QColor(80, 80, 100), 1.2));
    p.drawEllipse(QRectF(9.5, 2.5, 13, 13));
    p.setBrush(QColor(80, 80, 100));
    // Shares its centre with the disc: 14.5 + 3 / 2 and 9.5 + 13 / 2 both give x = 16, and y is 9
    // for both.
    p.drawEllipse(QRectF(14.5, 7.5, 3, 3));
    return icon;
}

void Save(QWidget* widget, const QString& path)
{
    // grab() renders the widget with its children into a pixmap, and the suffix of the path picks
    // the file format.
    widget->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication is constructed, since the platform plugin is chosen there. A
    // value already set in the environment wins, so the program can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Creates missing parent folders too, and does nothing when the folder exists; saving a pixmap
    // would not create it.
    QDir().mkpath(out);

    // The buttons, one picture per look, on a dialog-coloured sheet.
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    sheet.resize(620, 240);
    // Besides the drawing style, flat picks the text, size and icon in the loop below; setUp puts
    // the finished button into its state.
    struct Look { const char* name; bool flat; std::function<void(CImageButton*)> setUp; };
    const Look looks[] = {
        {"flat idle", true, [](CImageButton*) {}},
        {"flat hover", true, [](CImageButton* b) { MoveMouse(b, QPoint(5, 5)); }},
        {"flat pressed", true, [](CImageButton* b) { b->setDown(true); }},
        {"flat disabled", true, [](CImageButton* b) { b->setEnabled(false); }},
        {"raised", false, [](CImageButton*) {}},
        {"raised focus", false, [](CImageButton* b) { b->setFocus(); }},
        {"raised pressed", false, [](CImageButton* b) { b->setDown(true); }},
        {"raised default", false, [](CImageButton* b) { b->SetButtonStyle(BS_DEFPUSHBUTTON); }},
        {"raised disabled", false, [](CImageButton* b) { b->setEnabled(false); }},
        {"check set", false, [](CImageButton* b) { b->Attach(BS_CHECKBOX); b->SetCheck(1); }},
    };
    // The sheet is the parent of the layout, captions and buttons and deletes them with itself, so
    // nothing here needs a delete.
    auto* grid = new QGridLayout(&sheet);
    int index = 0;
    std::vector<std::pair<CImageButton*, const Look*>> made;
    for (const Look& look : looks) {
        auto* caption = new QLabel(QString::fromLatin1(look.name), &sheet);
        auto* button = new CImageButton(&sheet);
        button->setText(look.flat ? QStringLiteral("Packet Filter") : QStringLiteral("Pacterra\nSetup"));
        button->setFixedSize(look.flat ? QSize(120, 24) : QSize(108, 72));
        button->Attach();
        button->SetFlat(look.flat);
        if (look.flat)
            button->SetIcons(FunnelIcon(16));
        else
            button->SetIcons(InstallerIcon(32));
        // Five looks fill a row of the sheet, and each takes two grid rows, caption above button:
        // index 7 gives column 2, with the caption in row 2 and the button in row 3.
        grid->addWidget(caption, (index / 5) * 2, index % 5);
        grid->addWidget(button, (index / 5) * 2 + 1, index % 5);
        // The pointer into looks stays valid because the array lives until main returns.
        made.emplace_back(button, &look);
        ++index;
    }
    sheet.show();
    sheet.activateWindow();
    QApplication::processEvents();
    // The states are applied only after the sheet is shown and activated: setFocus() on a button
    // in an inactive window would not give it the focus yet.
    for (auto& [button, look] : made)
        look->setUp(button);
    QApplication::processEvents();
    Save(&sheet, out + "/buttons.png");
    // Spaces in the look's name become hyphens, so "raised focus" is saved as
    // button-raised-focus.png.
    for (auto& [button, look] : made)
        Save(button, out + "/button-" + QString::fromLatin1(look->name).replace(' ', '-') + ".png");

    // The link labels in their states.
    QWidget links;
    links.setAutoFillBackground(true);
    links.resize(260, 120);
    const char* states[] = {"link", "hover", "visited", "always underlined"};
    int row = 0;
    for (const char* state : states) {
        auto* label = new CLinkLabel(&links);
        label->setText(QStringLiteral("Pacterra Home Page (%1)").arg(QLatin1String(state)));
        // Rows are 24 pixels apart and 16 high, so the third label (row 2) starts at y = 60 and
        // the last ends at y = 100, inside the window's 120.
        label->setGeometry(12, 12 + row++ * 24, 230, 16);
        label->Attach();
        if (QLatin1String(state) == QLatin1String("hover"))
            MoveMouse(label, QPoint(3, 3));
        if (QLatin1String(state) == QLatin1String("visited"))
            label->SetVisited(true);
        if (QLatin1String(state) == QLatin1String("always underlined"))
            label->SetUnderlineMode(CLinkLabel::UnderlineAlways);
    }
    links.show();
    QApplication::processEvents();
    Save(&links, out + "/links.png");

    // The drop-down menu in the kit's flat style, with a check mark, a disabled item and a selection.
    RegisterMenuResource(145, {{"FILTER", 0, MF_POPUP,
                                {{"&ARP", 32775}, {"&ICMP", 32776, MF_CHECKED}, {"&TCP", 32777}, {"&UDP", 32778},
                                 {"", 0, MF_SEPARATOR}, {"&Others", 32779, MF_CHECKED},
                                 {"&Disabled item\tCtrl+D", 32780, MF_GRAYED}}}});
    // The draw mode is set on the class, not on one menu, so it is chosen before the popup is
    // created.
    CKitMenu::SetMenuDrawMode(CKitMenu::DrawFlat, CKitMenu::DrawFlat);
    CKitMenu menu;
    menu.LoadMenu(145);
    QMenu* popup = menu.GetSubMenu(0)->CreatePopup(&sheet);
    // The popup is never shown here, so it gets its size by hand before its picture is taken.
    popup->adjustSize();
    popup->setActiveAction(popup->actions()[2]);
    Save(popup, out + "/menu-flat.png");
    delete popup;
    CKitMenu::SetMenuDrawMode(CKitMenu::DrawOriginal, CKitMenu::DrawOriginal);
    // A second popup is created, now under the other draw mode, instead of reusing the first.
    popup = menu.GetSubMenu(0)->CreatePopup(&sheet);
    popup->adjustSize();
    popup->setActiveAction(popup->actions()[2]);
    Save(popup, out + "/menu-original.png");
    delete popup;

    // A filter button with its menu dropped down, as the user sees it: button and menu on one picture.
    QWidget bar;
    bar.setAutoFillBackground(true);
    bar.resize(320, 44);
    auto* filter = new CImageButton(&bar);
    filter->setText(QStringLiteral("Packet Filter"));
    filter->setGeometry(10, 10, 120, 24);
    filter->Attach();
    filter->SetIcons(FunnelIcon(16));
    // 145 is the menu registered above. The flat mode is passed explicitly, as the class-wide mode
    // is DrawOriginal by now.
    filter->SetPopupMenu(145, &bar, CKitMenu::DrawFlat);
    bar.show();
    bar.activateWindow();
    QApplication::processEvents();
    // Armed before the click because main never enters app.exec(): the timer can fire only in an
    // event loop that runs inside click(). Capturing by reference works since the locals outlive
    // that call.
    QTimer::singleShot(50, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open)
            return;
        open->setActiveAction(open->actions()[3]);
        QApplication::processEvents();
        const QPoint barAt = bar.mapToGlobal(QPoint(0, 0));
        QPixmap scene(bar.width() + 40, bar.height() + open->height() + 20);
        scene.fill(bar.palette().color(QPalette::Window));
        QPainter p(&scene);
        p.drawPixmap(0, 0, bar.grab());
        // Puts the menu at its screen offset from the bar: with the bar at (100, 100) and the menu
        // at (110, 134), it is drawn at (10, 34).
        p.drawPixmap(open->pos() - barAt, open->grab());
        p.end();
        scene.save(out + "/button-with-menu.png");
        std::printf("%s\n", qPrintable(out + "/button-with-menu.png"));
        // No user is there to dismiss the menu, and a loop waiting for it inside click() would not
        // end.
        open->close();
    });
    filter->click();
    return 0;
}
