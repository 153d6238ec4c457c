// The desktop's fonts, read early on a worker thread.
#pragma once

#include "platform/wait/waitevent.h"

#include <thread>

namespace Skin
{

// Reads the desktop's fonts on a worker thread while the program sets itself
// up, so the first text a window measures finds them read instead of waiting
// for them. Made before the application object: the thread loads the font
// configuration and the font cache at once (most of the work, and Qt only
// finds it loaded), then reads Qt's font list while a Reading lives.
class FontListReader
{
public:
    FontListReader();
    ~FontListReader();
    FontListReader(const FontListReader &) = delete;
    FontListReader &operator=(const FontListReader &) = delete;

    // Made right after the application object: the font list is read now,
    // and the thread is waited for when this goes, before the application
    // object does.
    class Reading
    {
    public:
        explicit Reading(FontListReader &reader);
        ~Reading();
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;

    private:
        FontListReader &m_reader;
    };

private:
    void finish();

    WaitEvent m_stop; // the reader goes without a Reading
    WaitEvent m_read; // a Reading exists
    std::thread m_thread;
};

} // namespace Skin
