#include "platform/focus/toplevels/toplevellist.h"

#include <QSet>

qsizetype ToplevelList::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_windows.size(); ++i) {
        if (m_windows[i].key == key)
            return i;
    }
    return -1;
}

namespace
{
// Titles and ids come from other programs: a page title can be any length.
constexpr qsizetype MaxText = 1024;
} // namespace

void ToplevelList::set(const QString &key, const FocusedApplication &application)
{
    FocusedApplication kept{{}, application.title.left(MaxText)};
    for (const QString &id : application.ids)
        kept.ids.append(id.left(MaxText));
    const qsizetype index = indexOf(key);
    if (index < 0)
        m_windows.append({key, kept});
    else
        m_windows[index].application = kept;
}

void ToplevelList::activate(const QString &key)
{
    m_active = indexOf(key) < 0 ? QString() : key;
}

void ToplevelList::deactivate(const QString &key)
{
    if (m_active == key)
        m_active.clear();
}

void ToplevelList::remove(const QString &key)
{
    const qsizetype index = indexOf(key);
    if (index >= 0)
        m_windows.removeAt(index);
    deactivate(key);
}

void ToplevelList::clear()
{
    m_windows.clear();
    m_active.clear();
}

FocusedApplication ToplevelList::focused() const
{
    if (m_active.isEmpty())
        return {};
    return m_windows[indexOf(m_active)].application;
}

QList<FocusedApplication> ToplevelList::running() const
{
    QList<FocusedApplication> list;
    QSet<QString> seen;
    for (const Window &window : m_windows) {
        const FocusedApplication &application = window.application;
        if (application.isEmpty() || seen.contains(application.ids.first()))
            continue;
        seen.insert(application.ids.first());
        list.append(application);
    }
    return list;
}

bool ToplevelList::takeFocusChange()
{
    const QStringList ids = focused().ids;
    if (ids == m_reported)
        return false;
    m_reported = ids;
    return true;
}
