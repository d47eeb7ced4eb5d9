/*
 * Holds one process-wide player pointer, which it neither owns, deletes nor guards with a lock.
 */
#include "widgets/SoundPlayer.h"

namespace {
CSoundPlayer* g_player = nullptr;
}

CSoundPlayer* SetSoundPlayer(CSoundPlayer* player)
{
    CSoundPlayer* previous = g_player;
    g_player = player;
    return previous;
}

CSoundPlayer* GetSoundPlayer()
{
    return g_player;
}
