#include "ui/fontlistreader.h"

#include <QFontDatabase>
#include <QStringList>

#ifdef QX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace Skin
{

// Every function of the font database may be called from any thread; the
// window's first use of a font waits on the database's own lock until the
// list is read. Fontconfig keeps one configuration per process: loaded here
// first, Qt finds it loaded.
FontListReader::FontListReader()
    : m_thread([this] {
#ifdef QX_HAVE_FONTCONFIG
          FcInit();
#endif
          std::unique_lock lock(m_mutex);
          m_changed.wait(lock, [this] { return m_go != Go::Wait; });
          if (m_go != Go::Read)
              return;
          lock.unlock();
          QFontDatabase::families();
      })
{
}

FontListReader::~FontListReader()
{
    release(Go::Stop);
    finish();
}

FontListReader::Reading::Reading(FontListReader &reader) : m_reader(reader)
{
    m_reader.release(Go::Read);
}

FontListReader::Reading::~Reading()
{
    m_reader.finish();
}

void FontListReader::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

void FontListReader::release(Go go)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_go != Go::Wait)
            return;
        m_go = go;
    }
    m_changed.notify_one();
}

} // namespace Skin
