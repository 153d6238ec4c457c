// The four pages of the main window, each in its own class; this container
// creates them and forwards the window's refresh commands.
#pragma once

#include "config/ui/pagecontext.h"
#include "shared/records/records.h"

#include <QList>
#include <QWidget>

#include <array>

class DpiPage;
class InfoPage;
class LightPage;
class MainPage;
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
    void setContact(const QString &email, const QString &phone);

    // The refresh commands, one per part of the profile.
    void refreshButtons(const TMouseProfileInfo &profile);
    void refreshCpi(const TMouseProfileInfo &profile);
    void refreshMouseParam(const TMouseProfileInfo &profile);
    void refreshReport(const TMouseProfileInfo &profile);
    void refreshLed(const TMouseProfileInfo &profile);

    MainPage *mainPage() const { return m_main; }
    QPushButton *openManualButton() const;
    QPushButton *openWebsiteButton() const;
    // The page's focusable controls in tab order.
    QList<QWidget *> focusChain() const;

private:
    std::array<QWidget *, 4> m_pages{};
    MainPage *m_main = nullptr;
    DpiPage *m_dpi = nullptr;
    LightPage *m_light = nullptr;
    InfoPage *m_info = nullptr;
};
