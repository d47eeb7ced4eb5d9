#pragma once
// CSoundEffectPlayer: the analyser's sound player for its image buttons, over Qt Multimedia. Only the
// analyser links it, so the launcher runs without the sound server's libraries.
#include "widgets/SoundPlayer.h"

#include <memory>

class QSoundEffect;

class CSoundEffectPlayer : public CSoundPlayer {
public:
    CSoundEffectPlayer();
    ~CSoundEffectPlayer() override;

    void Play(const QString& source) override;

private:
    // Made on the first sound, once the application exists.
    std::unique_ptr<QSoundEffect> m_effect;
};
