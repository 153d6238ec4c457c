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
          // Going wins over reading when both are asked.
          if (waitForAny(m_stop, m_read) == WaitResult::Second)
              QFontDatabase::families();
      })
{
}

FontListReader::~FontListReader()
{
    m_stop.raise();
    finish();
}

FontListReader::Reading::Reading(FontListReader &reader) : m_reader(reader)
{
    m_reader.m_read.raise();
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

} // namespace Skin
