// TuiCommandSetting: a named list of commands, each with one handler that
// either reads settings out of a window (uiGet) or writes them into it
// (uiSet). The configuration window refreshes all its controls from the
// current profile by running its commands in order.
#pragma once

#include "shared/commands/namedcollection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

enum class TuiGetSet { uiGet, uiSet };

// Handler of a command: the direction, the caller's block and its size.
using TOnGetAndSetSetting = std::function<void(TuiGetSet AType, void *Buffer, quint32 BufferSize)>;

struct TuiCommand {
    QString Name;
    QString Description;
    TOnGetAndSetSetting OnExecute;
};

class TuiCommands : public NamedCollection<TuiCommand>
{
public:
    // Adds a command; an empty name takes "Command<n>".
    TuiCommand &Add(const QString &name = QString())
    {
        return append(name, QStringLiteral("Command"));
    }
};

class TuiCommandSetting : public QObject
{
    Q_OBJECT

public:
    explicit TuiCommandSetting(QObject *owner = nullptr) : QObject(owner) {}

    TuiCommands &Commands() { return m_commands; }
    const TuiCommands &Commands() const { return m_commands; }
    // Copies the items.
    void setCommands(const TuiCommands &commands) { m_commands = commands; }

    // Run every assigned handler in collection order with uiGet / uiSet.
    bool GetData(void *buffer, quint32 size) { return run(TuiGetSet::uiGet, buffer, size); }
    bool SetData(void *buffer, quint32 size) { return run(TuiGetSet::uiSet, buffer, size); }

private:
    bool run(TuiGetSet direction, void *buffer, quint32 size);

    TuiCommands m_commands;
};
