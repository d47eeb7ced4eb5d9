// pacterra-icons DIR SIZE...: writes the application icon, as the analyser draws it, to
// DIR/<SIZE>x<SIZE>/apps/pacterra.png for every size, for the desktop's icon theme. Run at build time.
#include "res/analyser/Artwork.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pacterra-icons DIR SIZE...\n");
        return 1;
    }
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QIcon icon = AppIcon();
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // Only the sizes the artwork is drawn at: a scaled picture would be blurred.
        if (!icon.availableSizes().contains(QSize(size, size))) {
            std::fprintf(stderr, "pacterra-icons: the icon is not drawn at %s pixels\n", argv[i]);
            return 1;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = dir.filePath(folder + QStringLiteral("/pacterra.png"));
        if (!dir.mkpath(folder) || !icon.pixmap(size, size).save(path, "PNG")) {
            std::fprintf(stderr, "pacterra-icons: cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
