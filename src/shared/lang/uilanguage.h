// TuiLanguage: switches the shown texts of a program between the languages
// of the language file "ui.local".
//
// The translation in force is process-wide (UiTranslation): switching the
// language of one component retranslates every window of the process, which
// learn of it through QEvent::LanguageChange.
#pragma once

#include "shared/lang/uilocalfile.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TuiLanguage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(bool ActiveLoadFromFile READ ActiveLoadFromFile WRITE setActiveLoadFromFile)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(QString Lang READ Lang WRITE setLang)
    Q_PROPERTY(QStringList SpecialClassName READ SpecialClassName)
    Q_PROPERTY(QStringList CustomClassList READ CustomClassList WRITE setCustomClassList)

public:
    // Loads "ui.local" from the program's data folders. When it is missing
    // or refused, the languages built into the program are read instead
    // (ReadStoredData), and one message says so: a program always has its
    // languages, English among them.
    explicit TuiLanguage(QObject *owner = nullptr);
    // Loads the given language file instead (no search); a missing or
    // broken file leaves the component without languages.
    TuiLanguage(const QString &languageFile, QObject *owner);
    ~TuiLanguage() override;

    // Design-time switches: at run time they are only stored.
    bool Active() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    bool ActiveLoadFromFile() const { return m_activeLoadFromFile; }
    void setActiveLoadFromFile(bool on) { m_activeLoadFromFile = on; }

    bool AutoSelect() const { return m_autoSelect; }
    // Setting it true switches to the user's language (see .cpp).
    void setAutoSelect(bool on);

    QString Lang() const { return m_languageName; }
    void setLang(const QString &code);

    static int uiParentFormCount();
    // Owners of live components, for the walk over their ordinary widgets.
    static QList<QObject *> parentForms();

    QStringList TranslatePropertyList() const { return m_translatePropertyList; }
    QStringList SpecialClassName() const { return m_translateSpecialClassList; }
    QStringList CustomClassList() const { return m_translateCustomClassList; }
    void setCustomClassList(const QStringList &list) { m_translateCustomClassList = list; }

    // Lookups in the language list and the table of locales.
    int GetLanguageIndexByShortID(const QString &code) const;
    QString GetLanguageShortIDByIndex(int index) const;
    static QString GetLanguageLongNameByLangID(const QString &identifier);
    static QString GetLanguageLongNameByShortID(const QString &identifier);
    // The user's language identifier, four upper-case hexadecimal digits.
    static QString GetOSDefaultLang();

    // Index of the current language in the language list; -1 for none.
    int currentLanguageIndex() const { return GetLanguageIndexByShortID(m_languageName); }
    QStringList languageCodes() const;
    int languageCount() const { return int(m_data.languages.size()); }
    const QStringList &sourceTexts() const { return m_data.source; }
    const UiLocalData &languageData() const { return m_data; }

    // Clears the language list and loads a language file. A broken file is
    // rejected whole (reported on the debug output); the list stays empty.
    bool LoadFromFile(const QString &path);
    // Language data stored with the owner (same layout as the file): it
    // replaces the source list and its languages are appended.
    bool ReadStoredData(QByteArrayView bytes);
    // The language data built into the program: the ui.local of its build.
    static QByteArray builtInLanguageData();
    bool SaveToFile(const QString &path, QString *error = nullptr) const;

signals:
    void OnLanguageChanged(QObject *component, const QString &languageShortId,
                           const QString &languageLongName);

private:
    void init(QObject *owner);
    bool loadFile(const QString &path, QString *error);

    bool m_active = false;
    bool m_autoSelect = false;
    QString m_languageName;
    QStringList m_translatePropertyList;
    QStringList m_translateSpecialClassList;
    QStringList m_translateCustomClassList;
    bool m_activeLoadFromFile = false;

    UiLocalData m_data;
    QObject *m_owner = nullptr; // address only; may be mid-destruction
};
