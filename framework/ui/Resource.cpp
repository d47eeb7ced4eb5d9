/*
 * Turns resource kinds and numbers into Qt resource paths, loads icons and cursors from them, and
 * keeps the menu and toolbar tables that the program registers. The two tables live in separate
 * maps, so a menu and a toolbar may share a number. The maps have no locking.
 */
#include "framework/ui/Resource.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>

#include <map>

namespace {
std::map<UINT, CMenuTemplate>& Menus()
{
    // Built at the first call, so registration also works from another file's static initialisers,
    // whatever their order.
    static std::map<UINT, CMenuTemplate> menus;
    return menus;
}
std::map<UINT, std::vector<UINT>>& Toolbars()
{
    static std::map<UINT, std::vector<UINT>> toolbars;
    return toolbars;
}
}

QString ResourcePath(ResourceKind kind, UINT id)
{
    const char* folder = "icon";
    switch (kind) {
    case ResourceKind::Icon: folder = "icon"; break;
    case ResourceKind::Cursor: folder = "cursor"; break;
    case ResourceKind::Bitmap: folder = "bitmap"; break;
    case ResourceKind::Wave: folder = "wave"; break;
    }
    return QStringLiteral(":/%1/%2").arg(QLatin1String(folder)).arg(id);
}

QPixmap LoadIconResource(UINT id, int size)
{
    const QString path = ResourcePath(ResourceKind::Icon, id);
    if (size <= 0)
        return QPixmap(path);
    // An icon file may hold several sizes: take the best one, scaled when none is exactly as large as asked.
    const QIcon icon(path);
    if (icon.isNull())
        return {};
    const QSize want(size, size);
    // The ratio of 1.0 makes the size count in real pixels. QIcon does not enlarge: from a file
    // holding only 32 x 32, a request for 48 returns 32 x 32, which is scaled up below.
    QPixmap pixmap = icon.pixmap(want, 1.0);
    if (!pixmap.isNull() && pixmap.size() != want)
        pixmap = pixmap.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

bool LoadCursorResource(UINT id, QCursor& cursor)
{
    QImageReader reader(ResourcePath(ResourceKind::Cursor, id));
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    bool okX = false, okY = false;
    // A missing or non-numeric text leaves its flag false, and that coordinate becomes 0.
    const int hotX = image.text(QStringLiteral("HotX")).toInt(&okX);
    const int hotY = image.text(QStringLiteral("HotY")).toInt(&okY);
    cursor = QCursor(QPixmap::fromImage(image), okX ? hotX : 0, okY ? hotY : 0);
    return true;
}

void RegisterMenuResource(UINT id, CMenuTemplate menu)
{
    Menus()[id] = std::move(menu);
}

const CMenuTemplate* FindMenuResource(UINT id)
{
    const auto it = Menus().find(id);
    // The pointer stays valid while other menus are registered, as std::map does not move its
    // elements; registering the same number again replaces the contents behind it.
    return it == Menus().end() ? nullptr : &it->second;
}

void RegisterToolbarResource(UINT id, std::vector<UINT> commands)
{
    Toolbars()[id] = std::move(commands);
}

const std::vector<UINT>* FindToolbarResource(UINT id)
{
    const auto it = Toolbars().find(id);
    // Null means that nothing was registered, unlike a pointer to an empty list.
    return it == Toolbars().end() ? nullptr : &it->second;
}
