#include "shared/profiles/profilecheck.h"

#include "shared/device/codec/deviceimage.h"
#include "shared/macros/uimacroclass.h"
#include "shared/profiles/profileedits.h"

#include <QCoreApplication>

#include <algorithm>

namespace ProfileCheck
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("Profiles", text);
}

// The window numbers the buttons before the device preparation exchanges
// entries 4/5 and 7/8; an encoder error names the prepared entry.
int windowPosition(int preparedEntry)
{
    switch (preparedEntry) {
    case 4:
        return 5;
    case 5:
        return 4;
    case 7:
        return 8;
    case 8:
        return 7;
    default:
        return preparedEntry;
    }
}

QString macroLabel(const TMouseProfileInfo &profile, int k)
{
    const QString name = k >= 0 && k < MacroListSlots
                             ? TuiMacroClass::MacroName(profile.MacroKeyInfoList.MacroInfos[k])
                             : QString();
    return tr("Macro \"%1\"").arg(name);
}

QString label(const TMouseProfileInfo &profile, Field field, int index)
{
    switch (field) {
    case Field::DpiX:
        return tr("DPI level %1 X").arg(index + 1);
    case Field::DpiY:
        return tr("DPI level %1 Y").arg(index + 1);
    case Field::DpiEnabled:
        return tr("DPI level %1 on/off").arg(index + 1);
    case Field::CurrentDpiLevel:
        return tr("Current DPI level");
    case Field::DpiLevelCount:
        return tr("Number of DPI levels");
    case Field::PollingRate:
        return tr("Polling rate");
    case Field::PointerSpeed:
        return tr("Pointer speed");
    case Field::Acceleration:
        return tr("Acceleration");
    case Field::ScrollLines:
        return tr("Scroll lines");
    case Field::DoubleClickTime:
        return tr("Double-click time");
    case Field::Brightness:
        return tr("LED brightness");
    case Field::Breathing:
        return tr("LED breathing");
    case Field::MacroCount:
        return tr("Number of macros");
    case Field::Button:
        // Counted from 1, as the window numbers its buttons.
        return tr("Button %1").arg(index + 1);
    case Field::Macro:
        return macroLabel(profile, index);
    case Field::Other:
        break;
    }
    return tr("Memory location");
}

Finding outOfRange(const TMouseProfileInfo &profile, Field field, int index, qint64 shown,
                   const QString &allowed)
{
    Finding f{field, index, shown, false, {}};
    f.text = tr("%1 is %2; the window allows %3.")
                 .arg(label(profile, field, index))
                 .arg(shown)
                 .arg(allowed);
    return f;
}

QString span(int low, int high)
{
    return QStringLiteral("%1..%2").arg(low).arg(high);
}

void checkRange(std::vector<Finding> &findings, const TMouseProfileInfo &profile, Field field,
                int value, ProfileEdits::ControlRange range)
{
    if (!range.contains(value))
        findings.push_back(outOfRange(profile, field, -1, value, span(range.low, range.high)));
}

void checkDpi(std::vector<Finding> &findings, const TMouseProfileInfo &profile, Field field,
              int level, int value)
{
    using namespace ProfileEdits;
    if (value >= MinCpi && value <= MaxCpi && value % CpiStep == 0)
        return;
    Finding f{field, level, value, false, {}};
    f.text = tr("%1 is %2; the window allows %3 in steps of %4.")
                 .arg(label(profile, field, level))
                 .arg(value)
                 .arg(span(MinCpi, MaxCpi))
                 .arg(CpiStep);
    findings.push_back(f);
}

} // namespace

const char *fieldName(Field field)
{
    switch (field) {
    case Field::DpiX:
        return "dpiX";
    case Field::DpiY:
        return "dpiY";
    case Field::DpiEnabled:
        return "dpiEnabled";
    case Field::CurrentDpiLevel:
        return "currentDpiLevel";
    case Field::DpiLevelCount:
        return "dpiLevelCount";
    case Field::PollingRate:
        return "pollingRate";
    case Field::PointerSpeed:
        return "pointerSpeed";
    case Field::Acceleration:
        return "acceleration";
    case Field::ScrollLines:
        return "scrollLines";
    case Field::DoubleClickTime:
        return "doubleClickTime";
    case Field::Brightness:
        return "brightness";
    case Field::Breathing:
        return "breathing";
    case Field::MacroCount:
        return "macroCount";
    case Field::Button:
        return "button";
    case Field::Macro:
        return "macro";
    case Field::Other:
        break;
    }
    return "other";
}

Finding findingFor(const TMouseProfileInfo &profile, const DeviceError &error)
{
    Finding f;
    f.stopsEncoding = true;
    f.value = error.value;
    auto cannotStore = [&](Field field, int index, qint64 shown) {
        f.field = field;
        f.index = index;
        f.value = shown;
        f.text = tr("%1 is %2, which the mouse cannot store.")
                     .arg(label(profile, field, index))
                     .arg(shown);
    };
    auto tooLong = [&](Field field, int index) {
        f.field = field;
        f.index = index;
        f.text = tr("%1 has %2 actions, too many for a macro slot of the mouse.")
                     .arg(label(profile, field, index))
                     .arg(error.value);
    };
    switch (error.field) {
    case DeviceField::MacroSlots:
        f.field = Field::Button;
        f.index = windowPosition(error.index);
        f.text = tr("%1 adds a sixth macro; the mouse has five macro slots.")
                     .arg(label(profile, Field::Button, f.index));
        return f;
    case DeviceField::ButtonFunction:
        cannotStore(Field::Button, windowPosition(error.index), error.value);
        return f;
    case DeviceField::ButtonParameter:
        f.field = Field::Button;
        f.index = windowPosition(error.index);
        f.text = tr("%1: parameter %2 of its function is %3, which the mouse cannot store.")
                     .arg(label(profile, Field::Button, f.index))
                     .arg(error.item)
                     .arg(error.value);
        return f;
    case DeviceField::ButtonMacro:
        tooLong(Field::Button, windowPosition(error.index));
        return f;
    case DeviceField::CpiLevelCount:
        cannotStore(Field::DpiLevelCount, -1, error.value);
        return f;
    case DeviceField::CurrentCpiLevel:
        cannotStore(Field::CurrentDpiLevel, -1, error.value + 1);
        return f;
    case DeviceField::CpiEnabled:
        cannotStore(Field::DpiEnabled, error.index, error.value);
        return f;
    case DeviceField::CpiX:
        cannotStore(Field::DpiX, error.index, error.value);
        return f;
    case DeviceField::CpiY:
        cannotStore(Field::DpiY, error.index, error.value);
        return f;
    case DeviceField::MacroLength:
        tooLong(Field::Macro, error.index);
        return f;
    case DeviceField::MacroAction:
        if (error.index < 0)
            break;
        f.field = Field::Macro;
        f.index = error.index;
        f.text = tr("%1, action %2 holds %3, which the mouse cannot store.")
                     .arg(label(profile, Field::Macro, error.index))
                     .arg(error.item + 1)
                     .arg(error.value);
        return f;
    case DeviceField::Location:
        cannotStore(Field::Other, -1, error.value);
        return f;
    case DeviceField::None:
        break;
    }
    f.field = Field::Other;
    f.text =
        tr("The mouse cannot store this profile (%1).").arg(QString::fromStdString(error.message));
    return f;
}

std::optional<Finding> encodingStop(const TMouseProfileInfo &profile)
{
    const auto image = encodeDeviceProfile(profile);
    if (image)
        return std::nullopt;
    return findingFor(profile, image.error());
}

std::vector<Finding> checkProfile(const TMouseProfileInfo &profile)
{
    using namespace ProfileEdits;
    const TMOUSECONFIGINFO &c = profile.ConfigInfo;
    std::vector<Finding> findings;
    for (int k = 0; k < DpiLevels; ++k) {
        const TCPISTATE &level = c.CPIState[k];
        checkDpi(findings, profile, Field::DpiX, k, level.CPIX);
        checkDpi(findings, profile, Field::DpiY, k, level.CPIY);
        if (level.Enabled > 1)
            findings.push_back(
                outOfRange(profile, Field::DpiEnabled, k, level.Enabled, span(0, 1)));
    }
    if (c.CurrentCPIIndex < 0 || c.CurrentCPIIndex >= DpiLevels)
        findings.push_back(outOfRange(profile, Field::CurrentDpiLevel, -1,
                                      qint64{c.CurrentCPIIndex} + 1, span(1, DpiLevels)));
    if (!isValidReportRate(c.ReportRate))
        findings.push_back(outOfRange(profile, Field::PollingRate, -1, c.ReportRate,
                                      QStringLiteral("125, 250, 500, 1000")));
    checkRange(findings, profile, Field::PointerSpeed, c.PointerSpeed, PointerSpeedRange);
    checkRange(findings, profile, Field::Acceleration, c.PointerAcceleration, AccelerationRange);
    checkRange(findings, profile, Field::ScrollLines, c.VWheelSpeed, ScrollLinesRange);
    checkRange(findings, profile, Field::DoubleClickTime, c.DoubleClickSpeed, DoubleClickRange);
    checkRange(findings, profile, Field::Brightness, c.LEDConfig.BRIGHT_LEVEL, LedLevelRange);
    checkRange(findings, profile, Field::Breathing, c.LEDConfig.BREATH_SPEED, LedLevelRange);
    checkRange(findings, profile, Field::MacroCount, profile.MacroKeyInfoList.nMacroInfoCount,
               ControlRange{0, MacroListSlots});
    if (auto stop = encodingStop(profile))
        findings.push_back(*stop);
    return findings;
}

bool concerns(const std::vector<Finding> &findings, Field field, int index)
{
    return std::any_of(findings.begin(), findings.end(), [&](const Finding &f) {
        return f.field == field && (index < 0 || f.index == index);
    });
}

} // namespace ProfileCheck
