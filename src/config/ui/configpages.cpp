#include "config/ui/configpages.h"

#include "config/ui/dpipage.h"
#include "config/ui/infopage.h"
#include "config/ui/lightpage.h"
#include "config/ui/skin.h"
#include "shared/records/catalogue.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace
{

constexpr int PageWidth = 682;
constexpr int PageHeight = 327;

QString tr(const char *text)
{
    return QCoreApplication::translate("TQXCfgMain", text);
}

QLabel *label(const char *role, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setProperty("role", QString::fromLatin1(role));
    return l;
}

QFrame *pageFrame()
{
    auto *page = new QFrame;
    page->setProperty("role", QStringLiteral("page"));
    page->setFixedSize(PageWidth, PageHeight);
    return page;
}

QFrame *panel(QWidget *parent)
{
    auto *p = new QFrame(parent);
    p->setProperty("role", QStringLiteral("panel"));
    return p;
}

// Menu-command captions of the catalogue are the shown texts.
QString functionCaption(const TBTNFUNCINFO &entry)
{
    const char *caption = catalogueCaption(entry.FunctionIndex);
    return caption ? tr(caption) : QString();
}

QString levelText(int value)
{
    return value <= 0 ? tr("CLOSE") : QString::number(value);
}

} // namespace

ConfigPages::ConfigPages(const PageContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    m_dpi = new DpiPage(m_context);
    m_light = new LightPage(m_context);
    m_info = new InfoPage;
    for (QFrame *page : std::initializer_list<QFrame *>{m_dpi, m_light, m_info}) {
        page->setProperty("role", QStringLiteral("page"));
        page->setFixedSize(PageWidth, PageHeight);
    }
    m_pages = {buildMainPage(), m_dpi, m_light, m_info};
    const char *names[] = {"PageMain", "PageDpi", "PageLight", "PageInfo"};
    for (int i = 0; i < 4; ++i)
        m_pages[std::size_t(i)]->setObjectName(QString::fromLatin1(names[i]));
}

QWidget *ConfigPages::buildMainPage()
{
    QFrame *page = pageFrame();
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(16);

    auto *picture = new QSvgWidget(Skin::imagePath(QStringLiteral("mouse")), page);
    picture->setFixedSize(176, 240);
    picture->setAccessibleName(tr("Mouse"));
    layout->addWidget(picture, 0, Qt::AlignVCenter);

    QFrame *buttons = panel(page);
    auto *grid = new QGridLayout(buttons);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setVerticalSpacing(4);
    TextButtons = label("heading", buttons);
    grid->addWidget(TextButtons, 0, 0, 1, 2);
    for (int k = 0; k < 9; ++k) {
        m_buttonNames[std::size_t(k)] = label("caption", buttons);
        m_buttonValues[std::size_t(k)] = label("value", buttons);
        grid->addWidget(m_buttonNames[std::size_t(k)], k + 1, 0);
        grid->addWidget(m_buttonValues[std::size_t(k)], k + 1, 1);
    }
    grid->setRowStretch(10, 1);
    layout->addWidget(buttons, 3);

    QFrame *pointer = panel(page);
    auto *column = new QGridLayout(pointer);
    column->setContentsMargins(12, 10, 12, 10);
    column->setVerticalSpacing(6);
    TextPointSpeed = label("heading", pointer);
    TextScrollSpeed = label("heading", pointer);
    TextAcceleration = label("heading", pointer);
    TextDBSpeed = label("heading", pointer);
    TextPollingRate = label("heading", pointer);
    ValuePointSpeed = label("value", pointer);
    ValueScrollSpeed = label("value", pointer);
    ValueAcceleration = label("value", pointer);
    ValueDBSpeed = label("value", pointer);
    ValuePollingRate = label("value", pointer);
    QLabel *titles[] = {TextPointSpeed, TextScrollSpeed, TextAcceleration, TextDBSpeed,
                        TextPollingRate};
    QLabel *values[] = {ValuePointSpeed, ValueScrollSpeed, ValueAcceleration, ValueDBSpeed,
                        ValuePollingRate};
    for (int i = 0; i < 5; ++i) {
        titles[i]->setWordWrap(true);
        column->addWidget(titles[i], i * 2, 0);
        column->addWidget(values[i], i * 2 + 1, 0);
    }
    column->setRowStretch(10, 1);
    layout->addWidget(pointer, 2);
    return page;
}

void ConfigPages::setWebsite(const QString &address)
{
    m_info->setWebsite(address);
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
    TextButtons->setText(tr("Button"));
    for (std::size_t k = 0; k < 9; ++k)
        m_buttonNames[k]->setText(tr("Button") + QStringLiteral(" %1").arg(k + 1));
    TextPointSpeed->setText(tr("Mouse Point Speed"));
    TextScrollSpeed->setText(tr("Mouse Scroll Speed"));
    TextAcceleration->setText(tr("Acceleration"));
    TextDBSpeed->setText(tr("Mouse Double Click Speed"));
    TextPollingRate->setText(tr("POLLING RATE"));
    m_dpi->retranslate();
    m_light->retranslate();
    m_info->retranslate();
    // Values with words in them.
    ValueAcceleration->setText(levelText(m_pointer[2]));
    if (m_lastProfile)
        refreshButtons(*m_lastProfile);
}

void ConfigPages::refreshButtons(const TMouseProfileInfo &profile)
{
    m_lastProfile = &profile;
    const int count = std::min<int>(9, profile.ConfigInfo.ButtonCount);
    for (int k = 0; k < 9; ++k) {
        const bool shown = k < count;
        m_buttonNames[std::size_t(k)]->setVisible(shown);
        m_buttonValues[std::size_t(k)]->setVisible(shown);
        if (shown)
            m_buttonValues[std::size_t(k)]->setText(
                functionCaption(profile.ConfigInfo.ButtonFuncInfo[k]));
    }
}

void ConfigPages::refreshCpi(const TMouseProfileInfo &profile)
{
    m_dpi->refresh(profile);
}

void ConfigPages::refreshMouseParam(const TMouseProfileInfo &profile)
{
    const TMOUSECONFIGINFO &config = profile.ConfigInfo;
    m_pointer = {config.PointerSpeed, config.VWheelSpeed, config.PointerAcceleration};
    m_doubleClick = config.DoubleClickSpeed;
    ValuePointSpeed->setText(QString::number(config.PointerSpeed));
    ValueScrollSpeed->setText(QString::number(config.VWheelSpeed));
    ValueAcceleration->setText(levelText(config.PointerAcceleration));
    ValueDBSpeed->setText(QStringLiteral("%1 ms").arg(config.DoubleClickSpeed));
}

void ConfigPages::refreshReport(const TMouseProfileInfo &profile)
{
    m_reportRate = profile.ConfigInfo.ReportRate;
    ValuePollingRate->setText(QStringLiteral("%1 Hz").arg(m_reportRate));
}

void ConfigPages::refreshLed(const TMouseProfileInfo &profile)
{
    m_light->refresh(profile);
}

QList<QWidget *> ConfigPages::focusChain() const
{
    QList<QWidget *> chain;
    chain << m_dpi->focusChain() << m_light->focusChain() << m_info->focusChain();
    return chain;
}
