#include "app/SoundEffectPlayer.h"

#include <QSoundEffect>
#include <QUrl>

CSoundEffectPlayer::CSoundEffectPlayer() = default;

CSoundEffectPlayer::~CSoundEffectPlayer() = default;

void CSoundEffectPlayer::Play(const QString& source)
{
    if (source.isEmpty())
        return;
    const QUrl url = source.startsWith(u':') ? QUrl(QStringLiteral("qrc") + source) : QUrl::fromLocalFile(source);
    if (!m_effect)
        m_effect = std::make_unique<QSoundEffect>();
    if (m_effect->source() != url)
        m_effect->setSource(url);
    // QSoundEffect always plays in the background; a sound that cannot be loaded simply stays silent.
    m_effect->play();
}
