#include "config/ui/dpipage.h"

#include "shared/profiles/profileedits.h"
#include "ui/skin.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

DpiPage::DpiPage(const PageContext &context, QWidget *parent) : QFrame(parent), m_context(context)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    for (int i = 0; i < DpiModel::Levels; ++i) {
        Level &level = DpiLevelControls[std::size_t(i)];
        const QString n = QString::number(i + 1);
        level.panel = new QFrame(this);
        level.panel->setProperty("role", QStringLiteral("panel"));
        auto *column = new QVBoxLayout(level.panel);
        column->setContentsMargins(10, 10, 10, 8);
        column->setSpacing(6);

        level.button = new QPushButton(QStringLiteral("DPI") + n, level.panel);
        level.button->setObjectName(QStringLiteral("BtnCPI") + n);
        level.button->setProperty("role", QStringLiteral("level"));
        level.button->setCheckable(true);
        level.button->setCursor(Qt::PointingHandCursor);
        level.button->setFixedHeight(28);
        column->addWidget(level.button);

        level.link = new QCheckBox(level.panel);
        level.link->setObjectName(QStringLiteral("CheckCPI") + n);
        column->addWidget(level.link, 0, Qt::AlignHCenter);

        auto *tracks = new QGridLayout;
        tracks->setHorizontalSpacing(6);
        tracks->setVerticalSpacing(2);
        const char *axes[] = {"X", "Y"};
        for (int axis = 0; axis < 2; ++axis) {
            const QString name = QStringLiteral("CPI") + n + QLatin1String(axes[axis]);
            auto *track = new QSlider(Qt::Vertical, level.panel);
            track->setObjectName(QStringLiteral("Track") + name);
            track->setRange(ProfileEdits::MinCpi, ProfileEdits::MaxCpi);
            track->setSingleStep(ProfileEdits::CpiStep);
            track->setPageStep(10 * ProfileEdits::CpiStep);
            // A drag is stored when it ends; its texts follow on the way.
            track->setTracking(false);
            track->setMinimumHeight(150);
            auto *value = new QLabel(level.panel);
            value->setObjectName(QStringLiteral("Txt") + name + QStringLiteral("Num"));
            value->setProperty("role", QStringLiteral("value"));
            value->setAlignment(Qt::AlignCenter);
            value->setMinimumWidth(52);
            auto *caption = new QLabel(level.panel);
            caption->setObjectName(QStringLiteral("Text") + name);
            caption->setProperty("role", QStringLiteral("caption"));
            caption->setAlignment(Qt::AlignCenter);
            tracks->addWidget(track, 0, axis, Qt::AlignHCenter);
            tracks->addWidget(value, 1, axis);
            tracks->addWidget(caption, 2, axis);
            level.track[std::size_t(axis)] = track;
            level.valueText[std::size_t(axis)] = value;
            level.axisText[std::size_t(axis)] = caption;
            connect(track, &QSlider::sliderMoved, this,
                    [this, i, axis](int v) { trackMoved(i, axis, v); });
            connect(track, &QSlider::valueChanged, this,
                    [this, i, axis](int v) { TrackCPI1XChange(i, axis, v); });
        }
        column->addLayout(tracks, 1);
        layout->addWidget(level.panel, 1);

        // Toggled: the accessible toggle action does what a click does.
        connect(level.button, &QPushButton::toggled, this,
                [this, i](bool on) { BtnCPI1MouseUp(i, on); });
        connect(level.link, &QCheckBox::toggled, this,
                [this, i](bool checked) { CheckCPI1Change(i, checked); });
    }
}

void DpiPage::retranslate()
{
    for (int i = 0; i < DpiModel::Levels; ++i) {
        Level &level = DpiLevelControls[std::size_t(i)];
        const QString name = level.button->text();
        level.button->setAccessibleName(name);
        level.link->setText(tr("Link XY"));
        level.link->setAccessibleName(name + QLatin1Char(' ') + tr("Link XY"));
        const char *axes[] = {"X-AXIS", "Y-AXIS"};
        for (std::size_t axis = 0; axis < 2; ++axis) {
            level.axisText[axis]->setText(tr(axes[axis]));
            level.track[axis]->setAccessibleName(name + QLatin1Char(' ') + tr(axes[axis]));
        }
    }
}

void DpiPage::SetLevelEnabled(int level, bool on)
{
    Level &l = DpiLevelControls[std::size_t(level)];
    l.link->setEnabled(on);
    for (std::size_t axis = 0; axis < 2; ++axis) {
        l.track[axis]->setEnabled(on);
        l.valueText[axis]->setEnabled(on);
    }
    l.button->setProperty("state", on ? QStringLiteral("on") : QStringLiteral("off"));
    Skin::repolish(l.button);
}

void DpiPage::ShowLevel(int level, const DpiLevelView &view)
{
    Level &l = DpiLevelControls[std::size_t(level)];
    const QSignalBlocker b(l.button), c(l.link), x(l.track[0]), y(l.track[1]);
    l.button->setChecked(view.on);
    l.link->setChecked(view.linked);
    const int values[] = {view.x, view.y};
    for (std::size_t axis = 0; axis < 2; ++axis) {
        l.track[axis]->setValue(values[axis]);
        l.valueText[axis]->setText(QString::number(values[axis]));
    }
}

void DpiPage::refresh(const TMouseProfileInfo &profile)
{
    const auto levels = DpiModel::fromProfile(profile);
    for (int i = 0; i < DpiModel::Levels; ++i) {
        SetLevelEnabled(i, levels[std::size_t(i)].on);
        ShowLevel(i, levels[std::size_t(i)]);
    }
    // The tracks took only what they can show: the profile holds that too.
    auto shown = std::make_unique<TMouseProfileInfo>(profile);
    if (ProfileEdits::normaliseDpiLevels(*shown))
        m_context.edit(
            [](TMouseProfileInfo &p) {
                ProfileEdits::normaliseDpiLevels(p);
                return SessionResult::Done;
            },
            /*byUser=*/false);
}

void DpiPage::showCurrentProfile()
{
    const auto levels = DpiModel::fromProfile(m_context.profiles->currentProfile());
    for (int i = 0; i < DpiModel::Levels; ++i) {
        SetLevelEnabled(i, levels[std::size_t(i)].on);
        ShowLevel(i, levels[std::size_t(i)]);
    }
}

void DpiPage::BtnCPI1MouseUp(int level, bool on)
{
    // Turning off the last level that is on is refused: the button goes back.
    m_context.edit([&](TMouseProfileInfo &p) {
        return sessionResult(ProfileEdits::setDpiEnabled(p, level, on));
    });
    showCurrentProfile();
}

void DpiPage::CheckCPI1Change(int level, bool checked)
{
    // The values are made equal by the next move of a track.
    m_context.edit([&](TMouseProfileInfo &p) {
        return sessionResult(ProfileEdits::setLinkXY(p, level, checked));
    });
    showCurrentProfile();
}

void DpiPage::TrackCPI1XChange(int level, int axis, int value)
{
    m_context.edit([&](TMouseProfileInfo &p) {
        return sessionResult(ProfileEdits::setDpiAxis(p, level, axis, value));
    });
    showCurrentProfile();
}

void DpiPage::trackMoved(int level, int axis, int value)
{
    Level &l = DpiLevelControls[std::size_t(level)];
    const int shown = ProfileEdits::trackCpi(value);
    l.valueText[std::size_t(axis)]->setText(QString::number(shown));
    if (!l.link->isChecked())
        return;
    const std::size_t other = axis == 0 ? 1 : 0;
    const QSignalBlocker blocked(l.track[other]);
    l.track[other]->setValue(shown);
    l.valueText[other]->setText(QString::number(shown));
}

QList<QWidget *> DpiPage::focusChain() const
{
    QList<QWidget *> chain;
    for (const Level &l : DpiLevelControls)
        chain << l.button << l.link << l.track[0] << l.track[1];
    return chain;
}
