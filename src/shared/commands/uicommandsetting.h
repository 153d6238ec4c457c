// TuiCommandSetting: a named list of commands, each with one handler that
// either reads settings out of a window (uiGet) or writes them into it
// (uiSet). The configuration window refreshes all its controls from the
// current profile by running its commands in order.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

enum class TuiGetSet { uiGet, uiSet };

// Handler of a command: the direction, the caller's block and its size.
using TOnGetAndSetSetting = std::function<void(TuiGetSet AType, void *Buffer, quint32 BufferSize)>;

struct TuiCommand {
    QString Name;
    QString Description;
    TOnGetAndSetSetting OnExecute;
};

class TuiCommands
{
public:
    TuiCommands() = default;
    TuiCommands(const TuiCommands &other) { *this = other; }
    TuiCommands &operator=(const TuiCommands &other);

    // Adds a command; an empty name takes "Command<n>" (see CollectionNames).
    TuiCommand &Add(const QString &name = QString());
    void Delete(int index);
    void Clear() { m_items.clear(); }

    int Count() const { return int(m_items.size()); }
    TuiCommand &operator[](int index) { return *m_items.at(std::size_t(index)); }
    const TuiCommand &operator[](int index) const { return *m_items.at(std::size_t(index)); }
    // Index of the command of that name (case-insensitive); -1 when absent.
    int IndexOf(const QString &name) const;
    QStringList names() const;

private:
    // Items live on the heap so references stay valid while others are added.
    std::vector<std::unique_ptr<TuiCommand>> m_items;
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
