// One save of the profile set as every program makes it: the settings store
// in one transaction (folded into the database file at once) and the five
// profile files as one set with their manifest. Prints the median, 90th
// percentile and largest time of a save, and of the store's part alone.
// Usage: bench_storage [ROUNDS]   (in a private temporary home)
#include "platform/registry/sqlite/sqliteregistrystore.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/session/profilesession.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

struct Figures {
    double median = 0, p90 = 0, max = 0;
};

Figures timed(int rounds, const std::function<void(int)> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step(i);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

void print(const char *what, const Figures &f)
{
    std::printf("%-44s median %6.2f ms  p90 %6.2f ms  max %6.2f ms\n", what, f.median, f.p90,
                f.max);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;

    QString error;
    auto store = SqliteRegistryStore::open(SqliteRegistryStore::defaultFilePath(), &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TDM::Environment environment;
    environment.documentsFolder = home.path() + QStringLiteral("/Documents");
    ProfileSession session(*store, environment);
    std::printf("save of the profile set, %d rounds, on %s\n", rounds, qPrintable(home.path()));

    print("whole save (store + five files + manifest)", timed(rounds, [&](int i) {
              if (const SessionOutcome saved = session.setReportRate(i % 2 ? 500 : 1000);
                  !saved.ok())
                  std::fprintf(stderr, "save failed: %s\n", qPrintable(resultText(saved)));
          }));

    const QString key = QString::fromUtf16(ProfileDefaults::RegistryKeyPath);
    const QByteArray profile(109816, '\x01');
    print("store only (five values, one transaction)", timed(rounds, [&](int i) {
              RegistryTransaction transaction(*store);
              QByteArray value = profile;
              value[0] = static_cast<char>(i);
              for (int n = 1; n <= 5; ++n)
                  store->writeBinary(RegistryRoot::CurrentUser, key,
                                     QStringLiteral("PM3Profile%1.pfd").arg(n), value);
              transaction.commit();
          }));
    return 0;
}
