#include "config/ui/configpages.h"

#include "config/ui/dpipage.h"
#include "config/ui/infopage.h"
#include "config/ui/lightpage.h"
#include "config/ui/mainpage.h"

#include <QPushButton>

namespace
{

constexpr int PageWidth = 682;
constexpr int PageHeight = 327;

} // namespace

ConfigPages::ConfigPages(const PageContext &context, QObject *parent) : QObject(parent)
{
    m_main = new MainPage(context, this);
    m_dpi = new DpiPage(context);
    m_light = new LightPage(context);
    m_info = new InfoPage;
    for (QFrame *page : std::initializer_list<QFrame *>{m_dpi, m_light, m_info}) {
        page->setProperty("role", QStringLiteral("page"));
        page->setFixedSize(PageWidth, PageHeight);
    }
    m_pages = {m_main->widget(), m_dpi, m_light, m_info};
    const char *names[] = {"PageMain", "PageDpi", "PageLight", "PageInfo"};
    for (int i = 0; i < 4; ++i)
        m_pages[std::size_t(i)]->setObjectName(QString::fromLatin1(names[i]));
}

void ConfigPages::setWebsite(const QString &address)
{
    m_info->setWebsite(address);
}

void ConfigPages::setContact(const QString &email, const QString &phone)
{
    m_info->setContact(email, phone);
}

QPushButton *ConfigPages::openManualButton() const
{
    return m_info->openManualButton();
}

QPushButton *ConfigPages::openWebsiteButton() const
{
    return m_info->openWebsiteButton();
}

void ConfigPages::retranslate()
{
    m_main->retranslate();
    m_dpi->retranslate();
    m_light->retranslate();
    m_info->retranslate();
}

void ConfigPages::refreshButtons(const TMouseProfileInfo &)
{
    m_main->refreshButtons();
}

void ConfigPages::refreshCpi(const TMouseProfileInfo &profile)
{
    m_dpi->refresh(profile);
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
    m_light->refresh(profile);
}

QList<QWidget *> ConfigPages::focusChain() const
{
    return m_main->focusChain() << m_dpi->focusChain() << m_light->focusChain()
                                << m_info->focusChain();
}
