#include "config/ui/lightpage.h"

#include "shared/device/link/mouselink.h"
#include "shared/profiles/profileedits.h"
#include "ui/skin.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cstring>

namespace
{

QLabel *heading(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setProperty("role", QStringLiteral("heading"));
    return l;
}

QString hexOf(const QColor &colour)
{
    return colour.name(QColor::HexRgb).toUpper();
}

} // namespace

// --- SwatchButton ----------------------------------------------------------------

SwatchButton::SwatchButton(QWidget *parent) : QPushButton(parent)
{
    setProperty("role", QStringLiteral("swatch"));
    setCursor(Qt::PointingHandCursor);
}

void SwatchButton::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void SwatchButton::paintEvent(QPaintEvent *event)
{
    // The frame (and its focus and hover looks) come from the skin.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 3, 3);
}

// --- MousePicture ----------------------------------------------------------------

MousePicture::MousePicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("logopath"));
    setFixedSize(176, 240);
}

void MousePicture::setLogoColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void MousePicture::paintEvent(QPaintEvent *)
{
    static QSvgRenderer body(Skin::imagePath(QStringLiteral("mouselight")));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    body.render(&painter, rect());
    // The logo in the picture's own coordinates (220 x 300).
    painter.scale(width() / 220.0, height() / 300.0);
    QRadialGradient glow(QPointF(110, 214), 40);
    QColor inner = m_colour;
    inner.setAlphaF(0.6f);
    QColor outer = m_colour;
    outer.setAlphaF(0.0f);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(110, 214), 40, 40);
    QPainterPath logo;
    logo.moveTo(94, 200);
    logo.lineTo(102, 200);
    logo.lineTo(110, 218);
    logo.lineTo(118, 200);
    logo.lineTo(126, 200);
    logo.lineTo(112, 230);
    logo.lineTo(108, 230);
    logo.closeSubpath();
    QColor halo = m_colour;
    halo.setAlphaF(0.35f);
    painter.strokePath(logo, QPen(halo, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(logo, m_colour);
}

// --- LightPage -------------------------------------------------------------------

LightPage::LightPage(const PageContext &context, QWidget *parent)
    : QFrame(parent), m_context(context)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(18);
    logopath = new MousePicture(this);
    layout->addWidget(logopath, 0, Qt::AlignVCenter);

    auto *panel = new QFrame(this);
    panel->setProperty("role", QStringLiteral("panel"));
    auto *columns = new QHBoxLayout(panel);
    columns->setContentsMargins(16, 12, 16, 12);
    columns->setSpacing(24);

    // Left: the palette and the colour box.
    auto *colours = new QVBoxLayout;
    colours->setSpacing(6);
    TextLightColor = heading(panel);
    colours->addWidget(TextLightColor);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    const auto &palette = LightModel::palette();
    for (int i = 0; i < LightModel::SwatchCount; ++i) {
        auto *swatch = new SwatchButton(panel);
        swatch->setObjectName(QStringLiteral("Rectangle%1").arg(10 + i));
        swatch->setFixedSize(25, 25);
        swatch->setColour(QColor::fromRgba(palette[std::size_t(i)]));
        grid->addWidget(swatch, i / LightModel::SwatchColumns, i % LightModel::SwatchColumns);
        connect(swatch, &QPushButton::clicked, this, [this, i] { Rectangle10Click(i); });
        m_swatches[std::size_t(i)] = swatch;
    }
    colours->addLayout(grid);
    colours->addSpacing(8);
    TextCustomColor = heading(panel);
    colours->addWidget(TextCustomColor);
    auto *custom = new QHBoxLayout;
    custom->setSpacing(10);
    ComboColorSelect = new SwatchButton(panel);
    ComboColorSelect->setObjectName(QStringLiteral("ComboColorSelect"));
    ComboColorSelect->setFixedSize(96, 25);
    ComboColorSelect->setColour(Qt::white);
    TextColorValue = new QLabel(panel);
    TextColorValue->setObjectName(QStringLiteral("TextColorValue"));
    TextColorValue->setProperty("role", QStringLiteral("caption"));
    custom->addWidget(ComboColorSelect);
    custom->addWidget(TextColorValue, 1);
    colours->addLayout(custom);
    colours->addStretch(1);
    columns->addLayout(colours);
    connect(ComboColorSelect, &QPushButton::clicked, this, &LightPage::ComboColorSelectClick);

    // Right: brightness and breathing, one radio group each.
    auto *levels = new QVBoxLayout;
    levels->setSpacing(4);
    auto radios = [&](std::array<QRadioButton *, 4> &buttons, QButtonGroup *&group,
                      const char *prefix, const char *const names[4]) {
        group = new QButtonGroup(this);
        group->setExclusive(true);
        for (int tag = 0; tag < 4; ++tag) {
            auto *radio = new QRadioButton(panel);
            radio->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(names[tag]));
            group->addButton(radio, tag);
            levels->addWidget(radio, 0, Qt::AlignLeft);
            buttons[std::size_t(tag)] = radio;
        }
    };
    const char *const names[] = {"Close", "Low", "Mid", "High"};
    TextBrightness = heading(panel);
    levels->addWidget(TextBrightness);
    radios(RadioLevel, m_levelGroup, "RadioLevel", names);
    levels->addSpacing(12);
    TextBreathing = heading(panel);
    levels->addWidget(TextBreathing);
    radios(RadioSP, m_speedGroup, "RadioSP", names);
    levels->addStretch(1);
    columns->addLayout(levels, 1);
    layout->addWidget(panel, 1);

    // Only the button that becomes checked changes anything.
    connect(m_levelGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            RadioLevelCloseChange(id);
    });
    connect(m_speedGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            RadioSPCloseChange(id);
    });
}

void LightPage::retranslate()
{
    TextLightColor->setText(tr("LIGHT COLOR"));
    TextCustomColor->setText(tr("CUSTOM LIGHT COLOR"));
    TextBrightness->setText(tr("BRIGHTNESS LEVEL"));
    TextBreathing->setText(tr("BREATHING SPEED"));
    const char *levels[] = {"CLOSE", "LOW", "MIDDLE", "HIGH"};
    const char *speeds[] = {" CLOSE", " LOW", " MIDDLE", " HIGH"};
    for (std::size_t tag = 0; tag < 4; ++tag) {
        RadioLevel[tag]->setText(tr(levels[tag]));
        RadioLevel[tag]->setAccessibleName(tr("BRIGHTNESS LEVEL") + QLatin1Char(' ') +
                                           tr(levels[tag]));
        RadioSP[tag]->setText(tr(speeds[tag]));
        RadioSP[tag]->setAccessibleName(tr("BREATHING SPEED") + QLatin1Char(' ') +
                                        tr(speeds[tag]).trimmed());
    }
    for (SwatchButton *swatch : m_swatches)
        swatch->setAccessibleName(tr("LIGHT COLOR") + QLatin1Char(' ') + hexOf(swatch->colour()));
    ComboColorSelect->setAccessibleName(tr("CUSTOM LIGHT COLOR"));
    logopath->setAccessibleName(tr("Mouse"));
}

void LightPage::refresh(const TMouseProfileInfo &profile)
{
    showLed(profile);
    syncLed(m_context, profile);
}

void LightPage::showLed(const TMouseProfileInfo &profile)
{
    const LightModel::LightView view = LightModel::fromLed(profile.ConfigInfo.LEDConfig);
    const QSignalBlocker level(m_levelGroup), speed(m_speedGroup);
    auto check = [](QButtonGroup *group, std::array<QRadioButton *, 4> &buttons, int tag) {
        // No radio for a value outside 0..3.
        group->setExclusive(false);
        for (QRadioButton *b : buttons)
            b->setChecked(false);
        if (tag >= 0)
            buttons[std::size_t(tag)]->setChecked(true);
        group->setExclusive(true);
    };
    check(m_levelGroup, RadioLevel, view.brightness);
    check(m_speedGroup, RadioSP, view.breathing);
    showColour(QColor(view.r, view.g, view.b));
}

void LightPage::syncLed(const PageContext &context, const TMouseProfileInfo &profile)
{
    const LightModel::LightView view = LightModel::fromLed(profile.ConfigInfo.LEDConfig);
    TLEDCONFIG &cache = context.state->LedCache;
    // The working copy holds what the page shows.
    if (view.brightness >= 0)
        cache.BRIGHT_LEVEL = static_cast<Byte>(view.brightness);
    if (view.breathing >= 0)
        cache.BREATH_SPEED = static_cast<Byte>(view.breathing);
    cache = LightModel::withColour(cache, QColor(view.r, view.g, view.b).rgb());
    storeLedCache(context, /*byUser=*/false);
}

void LightPage::Rectangle10Click(int swatch)
{
    ComboColorSelectChange(m_swatches[std::size_t(swatch)]->colour(), /*byUser=*/true);
}

void LightPage::ComboColorSelectClick()
{
    const QColor chosen =
        m_context.pickColor ? m_context.pickColor(ComboColorSelect->colour(), this) : QColor();
    if (chosen.isValid())
        ComboColorSelectChange(chosen, /*byUser=*/true);
}

void LightPage::ComboColorSelectChange(const QColor &colour, bool byUser)
{
    TLEDCONFIG &cache = m_context.state->LedCache;
    cache = LightModel::withColour(cache, colour.rgb());
    showColour(QColor(cache.R, cache.G, cache.B));
    sendPreview(m_context);
    storeLedCache(m_context, byUser);
}

void LightPage::showColour(const QColor &colour)
{
    logopath->setLogoColour(colour);
    ComboColorSelect->setColour(colour);
    TextColorValue->setText(hexOf(colour));
}

void LightPage::sendPreview(const PageContext &context)
{
    // Sent whether or not a mouse is there; a failure is not reported.
    MouseLink *mouse = context.profiles ? context.profiles->mouse() : nullptr;
    if (!mouse)
        return;
    Byte bytes[5];
    ProfileEdits::ledPreviewBytes(context.state->LedCache, bytes);
    mouse->previewLed({bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]});
}

void LightPage::storeLedCache(const PageContext &context, bool byUser)
{
    const TLEDCONFIG cache = context.state->LedCache;
    const TLEDCONFIG &stored = context.profiles->currentProfile().ConfigInfo.LEDConfig;
    // A refresh stores only what it changed (BREATH_SECOND goes to 0).
    if (!byUser && std::memcmp(&stored, &cache, sizeof cache) == 0)
        return;
    context.edit(
        [&](TMouseProfileInfo &p) { return sessionResult(ProfileEdits::setLedConfig(p, cache)); },
        byUser);
}

void LightPage::RadioLevelCloseChange(int level)
{
    // Stored only: the mouse gets it with the next apply.
    m_context.state->LedCache.BRIGHT_LEVEL = static_cast<Byte>(level);
    storeLedCache(m_context, true);
}

void LightPage::RadioSPCloseChange(int speed)
{
    m_context.state->LedCache.BREATH_SPEED = static_cast<Byte>(speed);
    storeLedCache(m_context, true);
}

QList<QWidget *> LightPage::focusChain() const
{
    QList<QWidget *> chain;
    for (SwatchButton *swatch : m_swatches)
        chain << swatch;
    chain << ComboColorSelect;
    for (QRadioButton *r : RadioLevel)
        chain << r;
    for (QRadioButton *r : RadioSP)
        chain << r;
    return chain;
}
