// Private window messages between our programs: number, wParam and lParam,
// delivered to the program that registered a window class (or caption) name.
// Linux transport: one Unix stream socket per name in the per-user runtime
// folder, watched by the event loop.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDeadlineTimer;

namespace WindowMessages
{
inline constexpr quint32 ProfilesChanged = 0x1B7B; // configuration -> monitor
inline constexpr quint32 CloseConfig = 0x1B7C;     // monitor -> configuration
inline constexpr quint32 LanguageChanged = 0x1B7D; // configuration -> monitor
inline constexpr quint32 MacroRecorded = 0x1B7E;   // monitor -> configuration
inline constexpr quint32 SwitchProfile = 0x1B80;   // monitor -> configuration
// "Config" while the window is open: show it and bring it forward. A window
// of another process cannot be raised from outside on every desktop, so the
// window does it itself.
inline constexpr quint32 ShowConfig = 0x1B81;  // monitor -> configuration
inline constexpr quint32 DeviceEvent = 0x1D64; // monitor -> itself
} // namespace WindowMessages

// The names under which the programs find each other: the window class (also
// the name of the program's InstanceLock), the caption (an alias) and the
// program file each one starts from its own folder.
inline constexpr char MonitorClassName[] = "TQXMonMain";
inline constexpr char MonitorCaption[] = "QX_MONITOR_EX";
inline constexpr char MonitorProgram[] = "qxmon";
inline constexpr char ConfigClassName[] = "TQXCfgMain";
inline constexpr char ConfigCaption[] = "QX_CONFIG_EX";
inline constexpr char ConfigProgram[] = "qxcfg";

// Wire format, shared with the fuzz target.
namespace WindowMessageFrame
{
inline constexpr int RequestSize = 28;
inline constexpr int ReplySize = 16;
enum class Kind : quint8 { Send = 1, Post = 2, Reply = 3 };
struct Request {
    Kind kind;
    quint32 message;
    qint64 wParam;
    qint64 lParam;
};
QByteArray encodeRequest(const Request &request);
std::optional<Request> decodeRequest(const QByteArray &frame);
QByteArray encodeReply(qint64 result);
std::optional<qint64> decodeReply(const QByteArray &frame);
// Window names become socket file names: only letters, digits, '_' and '-'.
bool isValidName(const QString &name);
} // namespace WindowMessageFrame

class WindowMessenger : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<qint64(quint32 message, qint64 wParam, qint64 lParam)>;

    explicit WindowMessenger(QObject *parent = nullptr);
    ~WindowMessenger() override;

    // Receives messages addressed to the class name and to the caption (an
    // alias). Only the listed message numbers are taken from other programs
    // and handed to the handler; others and malformed frames are dropped.
    // Call after taking the program's InstanceLock, which makes removing a
    // stale socket safe.
    bool listen(const QString &className, const QString &caption, QSet<quint32> accepted,
                Handler handler, QString *error = nullptr);
    void close();
    bool isListening() const;

    // True when a program currently receives messages under that name.
    static bool windowExists(const QString &name);

    // Delivers the message and waits for the receiver's result, at most
    // timeoutMs. While it waits, this thread serves incoming *sent* messages
    // of its messengers (so two programs sending to each other cannot
    // deadlock) and nothing else: no event loop runs, so posted messages,
    // timers and queued work (such as input reports) run after the send
    // returns, in the order they came. Empty when there is no such window,
    // it dropped the message or did not answer in time.
    static std::optional<qint64> send(const QString &target, quint32 message, qint64 wParam,
                                      qint64 lParam, int timeoutMs = 5000);
    // Delivers the message without waiting for it to be handled. False when
    // there is no such window.
    static bool post(const QString &target, quint32 message, qint64 wParam, qint64 lParam);

    // Queues a message to this messenger's own handler, whether or not other
    // programs may send that number: a program's internal messages are
    // posted this way only. Posted messages, from other programs and from
    // here, are handled one at a time from the event loop, in the order they
    // came.
    void postToSelf(quint32 message, qint64 wParam, qint64 lParam);

private:
    struct Posted {
        quint32 message;
        qint64 wParam;
        qint64 lParam;
    };
    struct Endpoint;
    class Connection;

    void acceptConnections(Endpoint &endpoint);
    void serve(Connection *client);
    void readRequest(Connection *client);
    void writeReply(Connection *client);
    void drop(Connection *client);
    void queuePosted(const Posted &posted);
    void scheduleDelivery();
    void deliverPosted();
    static std::optional<qint64> waitForReply(int fd, const QDeadlineTimer &deadline);

    std::vector<std::unique_ptr<Endpoint>> m_servers;
    // Accepted connections until their reply is written or they are
    // dropped; children of this object.
    QList<Connection *> m_clients;
    QList<Posted> m_posted;
    bool m_deliveryScheduled = false;
    bool m_delivering = false;
    QSet<quint32> m_accepted;
    Handler m_handler;
};
