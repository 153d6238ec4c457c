// A second process for the window message tests. Listens as "QxPeerMain".
// On message 0x1B7B it first posts 0x1B7D (wParam 7) to "QxTestMain", then
// sends 0x1B7E back to it (a nested send while the test is itself waiting in
// a send) and returns wParam + lParam + the answer it got. Message 0x1B7C
// ends it.
#include "platform/ipc/instancelock.h"
#include "platform/ipc/windowmessenger.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InstanceLock lock(QStringLiteral("QxPeerMain"));
    if (lock.tryLock() != InstanceLock::Outcome::Locked)
        return 3;
    WindowMessenger messenger;
    const bool ok =
        messenger.listen(QStringLiteral("QxPeerMain"), QStringLiteral("QX_PEER_EX"),
                         {WindowMessages::ProfilesChanged, WindowMessages::CloseConfig},
                         [](quint32 message, qint64 wParam, qint64 lParam) -> qint64 {
                             if (message == WindowMessages::CloseConfig) {
                                 QCoreApplication::quit();
                                 return 0;
                             }
                             WindowMessenger::post(QStringLiteral("QxTestMain"),
                                                   WindowMessages::LanguageChanged, 7, 0);
                             const auto answer = WindowMessenger::send(
                                 QStringLiteral("QxTestMain"), WindowMessages::MacroRecorded, 5, 0);
                             return wParam + lParam + answer.value_or(-1000);
                         });
    if (!ok)
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
