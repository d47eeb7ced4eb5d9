#include "res/analyser/Pictures.h"

#include <QtCore/qglobal.h>
#include <QResource>

void InitAnalyserPictures()
{
    // The resource list is linked only when something refers to it; once is enough.
    static const bool once = [] {
        Q_INIT_RESOURCE(analyser);
        return true;
    }();
    (void)once;
}
