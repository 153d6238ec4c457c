#include "ui/fontlistreader.h"

#include <QFontDatabase>
#include <QStringList>

namespace Skin
{

// Every function of the font database may be called from any thread; the
// window's first use of a font waits on the database's own lock until the
// list is read.
FontListReader::FontListReader() : m_thread([] { QFontDatabase::families(); }) {}

FontListReader::~FontListReader()
{
    m_thread.join();
}

} // namespace Skin
