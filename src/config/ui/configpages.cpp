#include "config/ui/configpages.h"

#include "config/ui/mainpage.h"
#include "config/ui/skin.h"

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

} // namespace

ConfigPages::ConfigPages(const PageContext &context, QObject *parent) : QObject(parent)
{
    m_main = new MainPage(context, this);
    m_pages = {m_main->widget(), buildDpiPage(), buildLightPage(), buildInfoPage()};
    const char *names[] = {"PageMain", "PageDpi", "PageLight", "PageInfo"};
    for (int i = 0; i < 4; ++i)
        m_pages[std::size_t(i)]->setObjectName(QString::fromLatin1(names[i]));
}

QWidget *ConfigPages::buildDpiPage()
{
    QFrame *page = pageFrame();
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(16, 18, 16, 18);
    layout->setSpacing(12);
    for (std::size_t i = 0; i < 4; ++i) {
        QFrame *level = panel(page);
        m_levelPanels[i] = level;
        auto *column = new QVBoxLayout(level);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(6);
        m_levelTitles[i] = label("title", level);
        m_levelTitles[i]->setAlignment(Qt::AlignCenter);
        column->addWidget(m_levelTitles[i]);
        column->addSpacing(10);
        TextCPIX[i] = label("caption", level);
        ValueCPIX[i] = label("value", level);
        TextCPIY[i] = label("caption", level);
        ValueCPIY[i] = label("value", level);
        for (QLabel *l : {TextCPIX[i], ValueCPIX[i], TextCPIY[i], ValueCPIY[i]}) {
            l->setAlignment(Qt::AlignCenter);
            column->addWidget(l);
        }
        column->addStretch(1);
        layout->addWidget(level, 1);
    }
    return page;
}

QWidget *ConfigPages::buildLightPage()
{
    QFrame *page = pageFrame();
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(24);

    auto *picture = new QSvgWidget(Skin::imagePath(QStringLiteral("mouse")), page);
    picture->setFixedSize(176, 240);
    layout->addWidget(picture, 0, Qt::AlignVCenter);

    QFrame *values = panel(page);
    auto *grid = new QGridLayout(values);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setVerticalSpacing(8);
    TextLightColor = label("heading", values);
    LightSwatch = new QLabel(values);
    LightSwatch->setObjectName(QStringLiteral("LightSwatch"));
    LightSwatch->setProperty("role", QStringLiteral("swatch"));
    LightSwatch->setFixedSize(120, 36);
    ValueLightColor = label("value", values);
    TextBrightness = label("heading", values);
    ValueBrightness = label("value", values);
    TextBreathing = label("heading", values);
    ValueBreathing = label("value", values);
    grid->addWidget(TextLightColor, 0, 0, 1, 2);
    grid->addWidget(LightSwatch, 1, 0);
    grid->addWidget(ValueLightColor, 1, 1);
    grid->addWidget(TextBrightness, 2, 0, 1, 2);
    grid->addWidget(ValueBrightness, 3, 0, 1, 2);
    grid->addWidget(TextBreathing, 4, 0, 1, 2);
    grid->addWidget(ValueBreathing, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    layout->addWidget(values, 1);
    return page;
}

QWidget *ConfigPages::buildInfoPage()
{
    QFrame *page = pageFrame();
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(20);

    QFrame *left = panel(page);
    auto *l = new QVBoxLayout(left);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(6);
    TextProductInfo = label("heading", left);
    TextProductName = label("", left);
    TextProductModel = label("", left);
    TextProductClass = label("", left);
    TextVersionInfo = label("heading", left);
    TextHardwareCore = label("", left);
    TextSoftwareCore = label("", left);
    for (QLabel *w : {TextProductInfo, TextProductName, TextProductModel, TextProductClass})
        l->addWidget(w);
    l->addSpacing(14);
    for (QLabel *w : {TextVersionInfo, TextHardwareCore, TextSoftwareCore})
        l->addWidget(w);
    l->addStretch(1);
    layout->addWidget(left, 1);

    QFrame *right = panel(page);
    auto *r = new QGridLayout(right);
    r->setContentsMargins(16, 12, 16, 12);
    r->setVerticalSpacing(8);
    TextHelpInfo = label("heading", right);
    TextHelp = label("", right);
    BSBTNOPENMANUAL = new QPushButton(right);
    BSBTNOPENMANUAL->setObjectName(QStringLiteral("BSBTNOPENMANUAL"));
    TextUserManual = label("caption", right);
    TextWebsiteTitle = label("", right);
    BSBTNOPENWEBSITE = new QPushButton(right);
    BSBTNOPENWEBSITE->setObjectName(QStringLiteral("BSBTNOPENWEBSITE"));
    TextWebsite = label("caption", right);
    TextWebsite->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextContactInfo = label("heading", right);
    TextContactMail = label("", right);
    TextContactMail->setWordWrap(true);
    r->addWidget(TextHelpInfo, 0, 0, 1, 3);
    r->addWidget(TextHelp, 1, 0);
    r->addWidget(BSBTNOPENMANUAL, 1, 1);
    r->addWidget(TextUserManual, 1, 2);
    r->addWidget(TextWebsiteTitle, 2, 0);
    r->addWidget(BSBTNOPENWEBSITE, 2, 1);
    r->addWidget(TextWebsite, 2, 2);
    r->setRowMinimumHeight(3, 14);
    r->addWidget(TextContactInfo, 4, 0, 1, 3);
    r->addWidget(TextContactMail, 5, 0, 1, 3);
    r->setRowStretch(6, 1);
    r->setColumnStretch(2, 1);
    layout->addWidget(right, 1);
    return page;
}

void ConfigPages::setWebsite(const QString &address)
{
    m_website = address;
    retranslate();
}

void ConfigPages::retranslate()
{
    m_main->retranslate();
    for (std::size_t i = 0; i < 4; ++i) {
        m_levelTitles[i]->setText(QStringLiteral("DPI %1").arg(i + 1));
        TextCPIX[i]->setText(tr("X-AXIS"));
        TextCPIY[i]->setText(tr("Y-AXIS"));
    }
    TextLightColor->setText(tr("LIGHT COLOR"));
    TextBrightness->setText(tr("BRIGHTNESS LEVEL"));
    TextBreathing->setText(tr("BREATHING SPEED"));
    TextProductInfo->setText(tr("Product Info"));
    TextProductName->setText(tr("Vantor Gaming Mouse"));
    TextProductModel->setText(tr("Model: V1 wired"));
    TextProductClass->setText(tr("Class: gaming mouse, 8200 DPI"));
    TextVersionInfo->setText(tr("Version Info"));
    TextHardwareCore->setText(tr("Hardware Core:1.00.00"));
    TextSoftwareCore->setText(tr("Software Core:1.00.00"));
    TextHelpInfo->setText(tr("Help Info"));
    TextHelp->setText(tr("Help:"));
    BSBTNOPENMANUAL->setText(tr("OPEN"));
    BSBTNOPENMANUAL->setAccessibleName(tr("user manual"));
    TextUserManual->setText(tr("user manual"));
    TextWebsiteTitle->setText(tr("Website:"));
    BSBTNOPENWEBSITE->setText(tr("OPEN"));
    BSBTNOPENWEBSITE->setAccessibleName(tr("Website:"));
    BSBTNOPENWEBSITE->setEnabled(!m_website.isEmpty());
    TextWebsite->setText(m_website.isEmpty() ? tr("(not set)") : m_website);
    TextContactInfo->setText(tr("Contact Info"));
    TextContactMail->setText(tr("Support: see the website"));
    refreshLed(m_led);
}

void ConfigPages::refreshButtons(const TMouseProfileInfo &)
{
    m_main->refreshButtons();
}

void ConfigPages::refreshCpi(const TMouseProfileInfo &profile)
{
    const TMOUSECONFIGINFO &config = profile.ConfigInfo;
    for (std::size_t i = 0; i < 4; ++i) {
        const TCPISTATE &level = config.CPIState[i];
        ValueCPIX[i]->setText(level.Enabled ? QString::number(level.CPIX) : QStringLiteral("—"));
        ValueCPIY[i]->setText(level.Enabled ? QString::number(level.CPIY) : QStringLiteral("—"));
        const bool current = int(i) == config.CurrentCPIIndex;
        m_levelTitles[i]->setProperty("role", current ? QStringLiteral("heading")
                                                      : QStringLiteral("title"));
        Skin::repolish(m_levelTitles[i]);
    }
}

void ConfigPages::refreshMouseParam(const TMouseProfileInfo &)
{
    m_main->refreshMouseParam();
}

void ConfigPages::refreshReport(const TMouseProfileInfo &)
{
    m_main->refreshReport();
}

void ConfigPages::refreshLed(const TLEDCONFIG &led)
{
    m_led = led;
    const QString colour = QStringLiteral("#%1%2%3")
                               .arg(led.R, 2, 16, QLatin1Char('0'))
                               .arg(led.G, 2, 16, QLatin1Char('0'))
                               .arg(led.B, 2, 16, QLatin1Char('0'))
                               .toUpper();
    LightSwatch->setStyleSheet(QStringLiteral("background: %1;").arg(colour));
    ValueLightColor->setText(colour);
    const char *levels[] = {"CLOSE", "LOW", "MIDDLE", "HIGH"};
    ValueBrightness->setText(led.BRIGHT_LEVEL < 4 ? tr(levels[led.BRIGHT_LEVEL])
                                                  : QString::number(led.BRIGHT_LEVEL));
    ValueBreathing->setText(led.BREATH_SPEED < 4 ? tr(levels[led.BREATH_SPEED])
                                                 : QString::number(led.BREATH_SPEED));
}

QList<QWidget *> ConfigPages::focusChain() const
{
    return m_main->focusChain() << BSBTNOPENMANUAL << BSBTNOPENWEBSITE;
}
