#include "shared/lang/uitranslation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QReadWriteLock>

#include <cstring>

UiTranslationTable::UiTranslationTable(const QStringList &lines)
{
    m_byText.reserve(lines.size());
    m_byUtf8.reserve(lines.size());
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || eq + 1 >= line.size())
            continue;
        const QString name = line.left(eq);
        if (m_byText.contains(name))
            continue;
        const QString value = line.mid(eq + 1);
        m_byText.insert(name, value);
        m_byUtf8.insert(name.toUtf8(), value);
    }
}

QString UiTranslationTable::lookupUtf8(QByteArrayView text) const
{
    // fromRawData: the key is only borrowed for the lookup.
    return m_byUtf8.value(QByteArray::fromRawData(text.data(), text.size()));
}

namespace
{

QReadWriteLock g_lock;
std::shared_ptr<const UiTranslationTable> g_current; // guarded by g_lock
QPointer<UiTranslator> g_translator;                 // main thread only
QPointer<QTranslator> g_qtTranslator;                // main thread only
QString g_qtTranslatorLanguage;                      // main thread only

} // namespace

namespace UiTranslation
{

void setCurrent(std::shared_ptr<const UiTranslationTable> table)
{
    QWriteLocker locker(&g_lock);
    g_current = std::move(table);
}

std::shared_ptr<const UiTranslationTable> current()
{
    QReadLocker locker(&g_lock);
    return g_current;
}

QString translate(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto table = current();
    if (!table)
        return text;
    const QString value = table->lookup(text);
    return value.isEmpty() ? text : value;
}

bool installTranslator()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // The translator is a child of the application: it goes with it, and the
    // pointer then tells that a new application needs a new one.
    if (g_translator.isNull()) {
        g_translator = new UiTranslator(app);
        QCoreApplication::installTranslator(g_translator);
    }
    // Qt's own texts: installed once beside ours and only reloaded on a
    // language switch. Qt's file answers only for Qt's own classes, so the
    // order of the two does not matter.
    if (g_qtTranslator.isNull()) {
        g_qtTranslator = new QTranslator(app);
        g_qtTranslatorLanguage.clear();
        QCoreApplication::installTranslator(g_qtTranslator);
    }
    return true;
}

void notifyLanguageChange()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(app, &event);
}

bool useQtTranslations(const QLocale &locale)
{
    if (!installTranslator())
        return false;
    const bool english = locale.language() == QLocale::C || locale.language() == QLocale::English;
    const QString wanted = english ? QString() : locale.name();
    if (g_qtTranslatorLanguage == wanted)
        return !wanted.isEmpty();
    g_qtTranslatorLanguage = wanted;
    // A failed or empty load leaves the translator empty: Qt's texts stay
    // English.
    if (english) {
        // Loading nothing empties it (and says it found nothing).
        static_cast<void>(g_qtTranslator->load(QString()));
        return false;
    }
    return g_qtTranslator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace UiTranslation

QString UiTranslator::translate(const char *context, const char *sourceText,
                                const char *disambiguation, int n) const
{
    Q_UNUSED(context);
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    // A null result lets Qt fall back to the next translator or the source.
    if (!sourceText || !*sourceText)
        return QString();
    const auto table = UiTranslation::current();
    if (!table)
        return QString();
    return table->lookupUtf8(QByteArrayView(sourceText, qsizetype(std::strlen(sourceText))));
}

bool UiTranslator::isEmpty() const
{
    return !UiTranslation::current();
}
