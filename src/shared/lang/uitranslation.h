// The process-wide translation of shown texts.
//
// One translation table is in force per process (or none: then every text
// stays in the source language). A text's translation is the value of the
// table line whose name equals the text exactly, case-sensitively; an empty
// or missing value gives the text itself. Qt's tr() and
// QCoreApplication::translate() are served from the same table through a
// translator installed on the application, whatever the context.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>

class UiTranslationTable
{
public:
    // Builds the table from "name=value" lines (name = the part before the
    // first "="). Lines without "=" and lines with an empty value are
    // ignored; of duplicate names the first line counts.
    explicit UiTranslationTable(const QStringList &lines);

    // The translation, or a null string when there is none.
    QString lookup(const QString &text) const { return m_byText.value(text); }
    QString lookupUtf8(QByteArrayView text) const;
    qsizetype size() const { return m_byText.size(); }

private:
    QHash<QString, QString> m_byText;
    // Keyed by the UTF-8 form so that tr() lookups need no conversion.
    QHash<QByteArray, QString> m_byUtf8;
};

namespace UiTranslation
{

// Makes `table` the translation in force; nullptr goes back to the source
// texts. Safe to call while other threads translate.
void setCurrent(std::shared_ptr<const UiTranslationTable> table);
std::shared_ptr<const UiTranslationTable> current();

// The translation rule for one text.
QString translate(const QString &text);

// Installs the translator on the running QCoreApplication once (again after
// the application object was replaced). Returns false without an application.
bool installTranslator();

// Sends QEvent::LanguageChange to the application, so that windows
// retranslate themselves; does nothing without an application.
void notifyLanguageChange();

// Qt's own texts (file and colour dialogs, standard buttons) in the language
// of `locale`, from Qt's translation files ("qtbase_<locale>.qm" in Qt's
// translation folder) beside ours; English or the C locale drops them. True
// when Qt's texts are translated now. Tells no window: the caller does.
bool useQtTranslations(const QLocale &locale);

} // namespace UiTranslation

// Serves tr() from the process-wide table.
class UiTranslator : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;
};
