#include "shared/lang/uilanguage.h"

#include "shared/common/programdata.h"
#include "shared/lang/localetable.h"
#include "shared/lang/uitranslation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace
{

// Owners of the live components; one entry per component.
QList<QObject *> &parentFormList()
{
    static QList<QObject *> list;
    return list;
}

const QString SourceLanguageCode = QStringLiteral("en");

} // namespace

TuiLanguage::TuiLanguage(QObject *owner) : QObject(owner)
{
    init(owner);
    const QString path = ProgramData::locate(QStringLiteral("ui.local"));
    QString error;
    if (!path.isEmpty() && loadFile(path, &error))
        return;
    qWarning().noquote() << (path.isEmpty()
                                 ? QCoreApplication::translate(
                                       "TuiLanguage", "The language file ui.local is missing; the "
                                                      "languages built into the program are used.")
                                 : QCoreApplication::translate(
                                       "TuiLanguage", "The language file %1 was refused (%2); the "
                                                      "languages built into the program are used.")
                                       .arg(path, error));
    ReadStoredData(builtInLanguageData());
}

TuiLanguage::TuiLanguage(const QString &languageFile, QObject *owner) : QObject(owner)
{
    init(owner);
    if (QFileInfo::exists(languageFile))
        LoadFromFile(languageFile);
}

void TuiLanguage::init(QObject *owner)
{
    m_translatePropertyList = {QStringLiteral("Caption"), QStringLiteral("Hint")};
    m_translateSpecialClassList = {QStringLiteral("TMenuItem"),   QStringLiteral("TTabControl"),
                                   QStringLiteral("TTabSheet"),   QStringLiteral("TListView"),
                                   QStringLiteral("TTreeView"),   QStringLiteral("TStatusBar"),
                                   QStringLiteral("TComboBoxEx"), QStringLiteral("TuiMenuEx")};
    if (owner) {
        m_owner = owner;
        parentFormList().append(owner);
    }
    UiTranslation::installTranslator();
}

TuiLanguage::~TuiLanguage()
{
    // The owner may already be half destroyed: only its address is compared.
    if (m_owner)
        parentFormList().removeOne(m_owner);
}

int TuiLanguage::uiParentFormCount()
{
    return int(parentFormList().size());
}

QList<QObject *> TuiLanguage::parentForms()
{
    return parentFormList();
}

bool TuiLanguage::LoadFromFile(const QString &path)
{
    QString error;
    if (loadFile(path, &error))
        return true;
    qWarning().noquote() << "Language file" << path
                         << "rejected, texts stay in the source language:" << error;
    return false;
}

bool TuiLanguage::loadFile(const QString &path, QString *error)
{
    m_data = UiLocalData();
    auto data = UiLocalFile::load(path, error);
    if (!data)
        return false;
    m_data = std::move(*data);
    return true;
}

QByteArray TuiLanguage::builtInLanguageData()
{
    QFile file(QStringLiteral(":/vantor-mouse/ui.local"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TuiLanguage::ReadStoredData(QByteArrayView bytes)
{
    QString error;
    auto data = UiLocalFile::parse(bytes, &error);
    if (!data) {
        qWarning().noquote() << "Stored language data rejected:" << error;
        return false;
    }
    m_data.source = data->source;
    m_data.languages.append(data->languages);
    return true;
}

bool TuiLanguage::SaveToFile(const QString &path, QString *error) const
{
    return UiLocalFile::save(path, m_data, error);
}

void TuiLanguage::setLang(const QString &code)
{
    // Qt's own texts follow ours.
    if (code == SourceLanguageCode) {
        UiTranslation::setCurrent(nullptr);
        UiTranslation::useQtTranslations(QLocale::c());
        UiTranslation::notifyLanguageChange();
    } else if (const int index = GetLanguageIndexByShortID(code); index >= 0) {
        UiTranslation::setCurrent(
            std::make_shared<const UiTranslationTable>(m_data.languages.at(index).lines));
        UiTranslation::useQtTranslations(
            LocaleTable::localeForLangId(quint16(code.toUInt(nullptr, 16))));
        UiTranslation::notifyLanguageChange();
    }
    // A code without an entry keeps the translation in force but is still
    // taken as the current code.
    m_languageName = code;
    emit OnLanguageChanged(this, code, GetLanguageLongNameByShortID(code));
}

void TuiLanguage::setAutoSelect(bool on)
{
    m_autoSelect = on;
    if (!on)
        return;
    // The language list is keyed by identifiers such as "0804"; the
    // two-letter form only serves to go back to the source texts ("en") when
    // the list lacks the user's identifier.
    const QString id = GetOSDefaultLang();
    if (GetLanguageIndexByShortID(id) >= 0)
        setLang(id);
    else
        setLang(LocaleTable::abbreviatedLanguagePrefix(quint16(id.toUInt(nullptr, 16))));
}

int TuiLanguage::GetLanguageIndexByShortID(const QString &code) const
{
    for (qsizetype i = 0; i < m_data.languages.size(); ++i) {
        if (m_data.languages.at(i).code == code)
            return int(i);
    }
    return -1;
}

QString TuiLanguage::GetLanguageShortIDByIndex(int index) const
{
    if (index < 0 || index >= m_data.languages.size())
        return QString();
    return m_data.languages.at(index).code;
}

QString TuiLanguage::GetLanguageLongNameByLangID(const QString &identifier)
{
    // Windows writes the hexadecimal digits in either case.
    return LocaleTable::nativeNames().value(identifier.toUpper());
}

QString TuiLanguage::GetLanguageLongNameByShortID(const QString &identifier)
{
    return GetLanguageLongNameByLangID(identifier);
}

QString TuiLanguage::GetOSDefaultLang()
{
    return LocaleTable::osDefaultLangId();
}

QStringList TuiLanguage::languageCodes() const
{
    QStringList codes;
    codes.reserve(m_data.languages.size());
    for (const UiLocalLanguage &language : m_data.languages)
        codes.append(language.code);
    return codes;
}
