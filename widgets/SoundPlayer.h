#pragma once
// CSoundPlayer: what plays the image buttons' sounds. The widgets carry no sound library of their own, so a
// program that links them needs none: the one that wants sound installs a player (the analyser does); with
// none installed, buttons stay silent.
#include <QString>

class CSoundPlayer {
public:
    virtual ~CSoundPlayer() = default;
    // Plays a WAV file, or a resource given by its ":/..." path, in the background; a sound that cannot be
    // played is silent.
    virtual void Play(const QString& source) = 0;
};

// Installs the process's player (null: none) and returns the previous one. User-interface thread only.
CSoundPlayer* SetSoundPlayer(CSoundPlayer* player);
CSoundPlayer* GetSoundPlayer();
