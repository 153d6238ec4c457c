#include "shared/commands/uicommandsetting.h"

#include "shared/commands/collectionnames.h"

TuiCommands &TuiCommands::operator=(const TuiCommands &other)
{
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<TuiCommand>> copy;
    copy.reserve(other.m_items.size());
    for (const auto &item : other.m_items)
        copy.push_back(std::make_unique<TuiCommand>(*item));
    m_items = std::move(copy);
    return *this;
}

TuiCommand &TuiCommands::Add(const QString &name)
{
    auto item = std::make_unique<TuiCommand>();
    item->Name =
        name.isEmpty()
            ? QStringLiteral("Command%1")
                  .arg(CollectionNames::firstFreeNumber(QStringLiteral("Command"), names()))
            : name;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

void TuiCommands::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

int TuiCommands::IndexOf(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if ((*this)[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TuiCommands::names() const
{
    QStringList result;
    for (const auto &item : m_items)
        result << item->Name;
    return result;
}

bool TuiCommandSetting::run(TuiGetSet direction, void *buffer, quint32 size)
{
    // By index: a handler may add commands; those run in this pass too.
    for (int i = 0; i < m_commands.Count(); ++i) {
        const TOnGetAndSetSetting handler = m_commands[i].OnExecute;
        if (handler)
            handler(direction, buffer, size);
    }
    return true;
}
