#include "config/ui/configpages.h"

#include "config/ui/dpipage.h"
#include "config/ui/infopage.h"
#include "config/ui/lightpage.h"
#include "config/ui/mainpage.h"

#include <QPushButton>
#include <QStackedWidget>

namespace
{

constexpr int PageWidth = 682;
constexpr int PageHeight = 327;

} // namespace

ConfigPages::ConfigPages(const PageContext &context, QStackedWidget *stack, QObject *parent)
    : QObject(parent), m_context(context), m_stack(stack)
{
    m_main = new MainPage(m_context, this);
    m_pages[0] = m_main->widget();
    m_stack->addWidget(m_pages[0]);
    // Stand-ins cost next to nothing; each gives way to its page.
    for (int i = 1; i < Count; ++i)
        m_stack->addWidget(new QWidget);
}

bool ConfigPages::isBuilt(int index) const
{
    return index >= 0 && index < Count && m_pages[std::size_t(index)];
}

void ConfigPages::ensureBuilt(int index)
{
    if (index >= 0 && index < Count && !isBuilt(index))
        build(index);
}

void ConfigPages::buildAll()
{
    for (int i = 0; i < Count; ++i)
        ensureBuilt(i);
}

void ConfigPages::build(int index)
{
    const TMouseProfileInfo &profile = m_context.profiles->currentProfile();
    QWidget *page = nullptr;
    switch (index) {
    case 1:
        m_dpi = new DpiPage(m_context);
        page = m_dpi;
        break;
    case 2:
        m_light = new LightPage(m_context);
        page = m_light;
        break;
    case 3:
        m_info = new InfoPage;
        page = m_info;
        break;
    default:
        return;
    }
    const char *names[] = {"PageMain", "PageDpi", "PageLight", "PageInfo"};
    page->setObjectName(QString::fromLatin1(names[index]));
    page->setProperty("role", QStringLiteral("page"));
    page->setFixedSize(PageWidth, PageHeight);
    m_pages[std::size_t(index)] = page;

    // What the refresh commands would have shown, had the page been there.
    switch (index) {
    case 1:
        m_dpi->retranslate();
        m_dpi->showProfile(profile);
        break;
    case 2:
        m_light->retranslate();
        m_light->showLed(profile);
        break;
    case 3:
        m_info->setWebsite(m_website);
        m_info->setContact(m_email, m_phone);
        break;
    }

    QWidget *standIn = m_stack->widget(index);
    m_stack->insertWidget(index, page);
    m_stack->removeWidget(standIn);
    delete standIn;
    emit pageBuilt(index);
}

void ConfigPages::setWebsite(const QString &address)
{
    m_website = address;
    if (m_info)
        m_info->setWebsite(address);
}

void ConfigPages::setContact(const QString &email, const QString &phone)
{
    m_email = email;
    m_phone = phone;
    if (m_info)
        m_info->setContact(email, phone);
}

QPushButton *ConfigPages::openManualButton() const
{
    return m_info ? m_info->openManualButton() : nullptr;
}

QPushButton *ConfigPages::openWebsiteButton() const
{
    return m_info ? m_info->openWebsiteButton() : nullptr;
}

void ConfigPages::retranslate()
{
    m_main->retranslate();
    if (m_dpi)
        m_dpi->retranslate();
    if (m_light)
        m_light->retranslate();
    if (m_info)
        m_info->retranslate();
}

void ConfigPages::refreshButtons(const TMouseProfileInfo &)
{
    m_main->refreshButtons();
}

void ConfigPages::refreshCpi(const TMouseProfileInfo &profile)
{
    if (m_dpi)
        m_dpi->refresh(profile);
    else
        DpiPage::storeShownLevels(m_context, profile);
}

void ConfigPages::refreshMouseParam(const TMouseProfileInfo &)
{
    m_main->refreshMouseParam();
}

void ConfigPages::refreshReport(const TMouseProfileInfo &)
{
    m_main->refreshReport();
}

void ConfigPages::refreshLed(const TMouseProfileInfo &profile)
{
    if (m_light)
        m_light->refresh(profile);
    else
        LightPage::syncLed(m_context, profile);
}

void ConfigPages::giveOutside(const TMouseProfileInfo &profile)
{
    m_main->giveDoubleClickTime(profile.ConfigInfo.DoubleClickSpeed);
    LightPage::sendPreview(m_context);
}

QList<QWidget *> ConfigPages::focusChain() const
{
    QList<QWidget *> chain = m_main->focusChain();
    if (m_dpi)
        chain << m_dpi->focusChain();
    if (m_light)
        chain << m_light->focusChain();
    if (m_info)
        chain << m_info->focusChain();
    return chain;
}
