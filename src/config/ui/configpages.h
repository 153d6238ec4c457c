// The four pages of the main window. Each page shows what the current
// profile holds; the editing controls of each page follow in their own
// classes, which replace these read-outs one by one.
#pragma once

#include "config/ui/pagecontext.h"
#include "shared/records/records.h"

#include <QList>
#include <QWidget>

#include <array>

class MainPage;
class QLabel;
class QPushButton;

class ConfigPages : public QObject
{
    Q_OBJECT

public:
    // Creates the four page widgets (682 x 327 each) as children of nothing;
    // the caller puts them into its tab control.
    explicit ConfigPages(const PageContext &context, QObject *parent = nullptr);

    std::array<QWidget *, 4> pages() const { return m_pages; }

    // The texts the code owns, through the current translation.
    void retranslate();
    void setWebsite(const QString &address);

    // The refresh commands, one per part of the profile.
    void refreshButtons(const TMouseProfileInfo &profile);
    void refreshCpi(const TMouseProfileInfo &profile);
    void refreshMouseParam(const TMouseProfileInfo &profile);
    void refreshReport(const TMouseProfileInfo &profile);
    void refreshLed(const TLEDCONFIG &led);

    MainPage *mainPage() const { return m_main; }
    QPushButton *openManualButton() const { return BSBTNOPENMANUAL; }
    QPushButton *openWebsiteButton() const { return BSBTNOPENWEBSITE; }
    // The page's focusable controls in tab order.
    QList<QWidget *> focusChain() const;

private:
    QWidget *buildDpiPage();
    QWidget *buildLightPage();
    QWidget *buildInfoPage();

    std::array<QWidget *, 4> m_pages{};

    // MAIN
    MainPage *m_main = nullptr;
    // DPI
    std::array<QLabel *, 4> m_levelTitles{};
    std::array<QLabel *, 4> TextCPIX{};
    std::array<QLabel *, 4> TextCPIY{};
    std::array<QLabel *, 4> ValueCPIX{};
    std::array<QLabel *, 4> ValueCPIY{};
    std::array<QWidget *, 4> m_levelPanels{};
    // LIGHT
    QLabel *TextLightColor = nullptr;
    QLabel *TextBrightness = nullptr;
    QLabel *TextBreathing = nullptr;
    QLabel *LightSwatch = nullptr;
    QLabel *ValueLightColor = nullptr;
    QLabel *ValueBrightness = nullptr;
    QLabel *ValueBreathing = nullptr;
    TLEDCONFIG m_led{};
    // INFO
    QLabel *TextProductInfo = nullptr;
    QLabel *TextProductName = nullptr;
    QLabel *TextProductModel = nullptr;
    QLabel *TextProductClass = nullptr;
    QLabel *TextVersionInfo = nullptr;
    QLabel *TextHardwareCore = nullptr;
    QLabel *TextSoftwareCore = nullptr;
    QLabel *TextHelpInfo = nullptr;
    QLabel *TextHelp = nullptr;
    QLabel *TextUserManual = nullptr;
    QLabel *TextWebsiteTitle = nullptr;
    QLabel *TextWebsite = nullptr;
    QLabel *TextContactInfo = nullptr;
    QLabel *TextContactMail = nullptr;
    QPushButton *BSBTNOPENMANUAL = nullptr;
    QPushButton *BSBTNOPENWEBSITE = nullptr;
    QString m_website;
};
