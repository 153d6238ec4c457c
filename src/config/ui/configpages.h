// The four pages of the main window, each in its own class; this container
// puts them into the window's tab control and forwards the window's refresh
// commands. The window opens on MAIN, so only that page is built at once:
// the others are built when first shown (or by buildAll()). Until a page is
// built its refresh command does only what reaches the profile; the page
// shows the profile when it is built.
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
class QStackedWidget;

class ConfigPages : public QObject
{
    Q_OBJECT

public:
    static constexpr int Count = 4;

    // Fills `stack` with the four pages (682 x 327 each) in tab order:
    // MAIN built, the others stood in for.
    ConfigPages(const PageContext &context, QStackedWidget *stack, QObject *parent = nullptr);

    // Builds page `index` if it is not built yet.
    void ensureBuilt(int index);
    void buildAll();
    bool isBuilt(int index) const;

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
    // What a profile that became current gives outside the window: its
    // double-click time to the desktop and its colour to the mouse.
    void giveOutside(const TMouseProfileInfo &profile);

    MainPage *mainPage() const { return m_main; }
    // Null until the INFO page is built (see pageBuilt).
    QPushButton *openManualButton() const;
    QPushButton *openWebsiteButton() const;
    // The built pages' focusable controls in tab order.
    QList<QWidget *> focusChain() const;

signals:
    // Page `index` has just been built and put in its place.
    void pageBuilt(int index);

private:
    void build(int index);

    PageContext m_context;
    QStackedWidget *m_stack;
    std::array<QWidget *, Count> m_pages{};
    MainPage *m_main = nullptr;
    DpiPage *m_dpi = nullptr;
    LightPage *m_light = nullptr;
    InfoPage *m_info = nullptr;
    QString m_website;
    QString m_email;
    QString m_phone;
};
