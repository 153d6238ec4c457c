// The desktop's font list, read early on a worker thread.
#pragma once

#include <thread>

namespace Skin
{

// Reads the desktop's font list on a worker thread while the program sets
// itself up, so the first text a window measures finds it read instead of
// waiting for it. Needs the application object; waits for the thread when
// it goes.
class FontListReader
{
public:
    FontListReader();
    ~FontListReader();
    FontListReader(const FontListReader &) = delete;
    FontListReader &operator=(const FontListReader &) = delete;

private:
    std::thread m_thread;
};

} // namespace Skin
