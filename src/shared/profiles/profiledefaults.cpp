#include "shared/profiles/profiledefaults.h"

#include "shared/macros/uimacroclass.h"
#include "shared/profiles/profileerror.h"
#include "shared/profiles/profilepaths.h"
#include "shared/records/catalogue.h"

#include <QDir>

#include <cstddef>

namespace ProfileDefaults
{

namespace
{

std::u16string toU16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

TMACROKEY action(Word type, Word state, Byte value1, Byte value2)
{
    TMACROKEY key{};
    key.nKeyType = type;
    key.nKeyState = state;
    key.VALUE1 = value1;
    key.VALUE2 = value2;
    return key;
}

// One button entry of the default table, the function of a catalogue row;
// only the named fields are written.
void setButton(TBTNFUNCINFO &entry, Word buttonIndex, CatalogueRow row,
               ButtonFunctionType functionType)
{
    const TFunctionCatalogueRow &function = FunctionCatalogue[static_cast<std::size_t>(row)];
    entry.ButtonIndex = buttonIndex;
    entry.FunctionIndex = static_cast<Word>(row);
    entry.FunctionType = functionType;
    entry.DeviceFunction = function.DeviceFunction;
    entry.MenuCommand = function.MenuCommand;
}

void setSingleKey(TBTNFUNCINFO &entry, Word key)
{
    entry.SingleKeyInfo.nKeyValue1 = key;
    entry.SingleKeyInfo.nKey1Extended = 0;
}

void setCpi(TCPISTATE &state, Word x, Word y, Word enabled)
{
    state.CPIX = x;
    state.CPIY = y;
    state.Enabled = enabled;
}

constexpr std::size_t ButtonClearedBytes = offsetof(TBTNFUNCINFO, ButtonIndex); // 3,752

} // namespace

QString profileFileName(int n)
{
    return QStringLiteral("PM3Profile%1.pfd").arg(n);
}

QString profileMacroFolderName(int n)
{
    return QStringLiteral("PM3Profile%1_Macros").arg(n);
}

TMACROKEYINFO buildDefaultMacro(TMouseProfileInfo &profile, const QString &macroName)
{
    profile.MacroKeyInfoList.nMacroInfoCount = 0;
    TuiMacroClass macros(profile.MacroKeyInfoList);
    macros.CreateNewMacro(macroName);
    macros.SetMacroListIndex(0);

    TMACROKEYINFO macro = macros.GetCurrentMacroKeyItem().value_or(zeroedRecord<TMACROKEYINFO>());
    macro.MacroListCount = 7;
    macro.nLoopCount = 0;
    macro.nAutoAddDelay = 1;
    macro.MacroList[0] = action(MacroKeyMouseButton, 1, 1, 1);
    macro.MacroList[1] = action(MacroKeyDelay, 0, 6, 0);
    macro.MacroList[2] = action(MacroKeyMouseButton, 0, 1, 1);
    macro.MacroList[3] = action(MacroKeyDelay, 0, 15, 0);
    macro.MacroList[4] = action(MacroKeyMouseButton, 1, 1, 1);
    macro.MacroList[5] = action(MacroKeyDelay, 0, 6, 0);
    macro.MacroList[6] = action(MacroKeyMouseButton, 0, 1, 1);

    macros.SaveBackCurrentMacroKeyInfo(macro);
    macros.GetMacroKeyInfoList(profile.MacroKeyInfoList);

    TMACROKEYINFO &buttonMacro = profile.ConfigInfo.ButtonFuncInfo[6].MacroKeyInfo;
    buttonMacro = macro;
    buttonMacro.nMacroIndex = 0;
    return macro;
}

void restoreProfile(TMouseProfileInfo &profile, const TProfileUIDData &uid,
                    const QString &macroName)
{
    TMOUSECONFIGINFO &config = profile.ConfigInfo;

    profile.ProfileHeader.FFileVersion = ProfileRecordVersion;
    profile.ProfileHeader.FProfileUID = uid;
    config.ButtonCount = 7;

    const TMACROKEYINFO macro = buildDefaultMacro(profile, macroName);

    // Entries 0..9 lose their function data; their fields from ButtonIndex on
    // stay, so entry 9 keeps what it had there.
    for (int i = 0; i < 10; ++i)
        std::memset(&config.ButtonFuncInfo[i], 0, ButtonClearedBytes);

    TBTNFUNCINFO *buttons = config.ButtonFuncInfo;
    setButton(buttons[0], 0, RowClick, FunctionTypeButton);
    setButton(buttons[1], 1, RowRightClick, FunctionTypeButton);
    setButton(buttons[2], 2, RowMiddleButton, FunctionTypeButton);
    setButton(buttons[3], 3, RowSingleKey, FunctionTypeSingleKey);
    setSingleKey(buttons[3], 0xA2); // left Ctrl
    setButton(buttons[4], 4, RowSingleKey, FunctionTypeSingleKey);
    setSingleKey(buttons[4], 0xA0); // left Shift
    setButton(buttons[5], 5, RowSingleKey, FunctionTypeSingleKey);
    setSingleKey(buttons[5], 0xA4); // left Alt
    setButton(buttons[6], 6, RowMacroPlay, FunctionTypeMacro);
    buttons[6].MacroKeyInfo = macro;
    buttons[6].MacroKeyInfo.nMacroIndex = 0;
    setButton(buttons[7], 7, RowMacroRecord, FunctionTypeHost);
    for (int b = 0; b < 3; ++b)
        buttons[7].ButtonMask[b] = ButtonMaskTable[7][static_cast<std::size_t>(b) + 1];
    setButton(buttons[8], 8, RowDpiSwitch, FunctionTypeDpi);

    config.VWheelSpeed = 3;
    config.DoubleClickSpeed = 550;
    config.PointerSpeed = 10;
    config.PointerAcceleration = 0;
    config.ReportRate = 125;

    config.LEDConfig.R = 255;
    config.LEDConfig.G = 0;
    config.LEDConfig.B = 0;
    config.LEDConfig.BRIGHT_LEVEL = 2;
    config.LEDConfig.BREATH_SPEED = 2;

    config.CPILevel = 4;
    setCpi(config.CPIState[0], 1000, 1000, 1);
    setCpi(config.CPIState[1], 2000, 2000, 1);
    setCpi(config.CPIState[2], 4000, 4000, 1);
    setCpi(config.CPIState[3], 8200, 8200, 1);
    for (int i = 4; i <= 9; ++i)
        setCpi(config.CPIState[i], 0, 0, 0);
    config.CurrentCPIIndex = 1;
    for (int i = 0; i < 4; ++i)
        config.UseDiffentXY[i] = 1;
}

Byte languageIndexForLangId(const QString &langId)
{
    if (langId == QLatin1String("0804"))
        return 1;
    if (langId == QLatin1String("0404"))
        return 2;
    return 0;
}

void restoreAllSettingInfo(TALLGAMESINFO &info, const QString &osDefaultLangId)
{
    for (TPROFILESLOTINFO &slot : info.Allgameset) {
        slot.reserved0 = 0;
        slot.StoreInFile = 0;
        writeWide(slot.FilePath, u"");
    }
    info.Allgameset[0].reserved0 = 1;
    info.CurrentGame = 0;
    info.CurrentLanguage = languageIndexForLangId(osDefaultLangId);
}

void restoreProfileSettingGroupHeader(TProfileSettingGroup &group)
{
    group.CurrentProfileGroup = 0;
    group.ProfileIndexOfProfileGroup[0] = 0;
    group.ProfileIndexOfProfileGroup[1] = 1;
}

void restoreProfileSlot(TPROFILESLOTINFO &slot, int i, const QString &profileFolder)
{
    const int n = i + 1;
    slot.reserved0 = 0;
    slot.StoreInFile = 0;
    writeWide(slot.FileName, toU16(profileFileName(n)));
    writeWide(slot.KeyPath, RegistryKeyPath);
    writeWide(slot.FilePath, toU16(profileFolder));
    writeWide(slot.MacroPath, toU16(profileFolder + QDir::separator() + profileMacroFolderName(n)));
}

void restoreProfileStream(QByteArray &stream, const TProfileUIDData &uid, const QString &macroName)
{
    auto profile = recordFromStream<TMouseProfileInfo>(stream);
    restoreProfile(profile, uid, macroName);
    recordToStream(stream, profile);
}

void restoreAllSettingInfoStream(QByteArray &stream, const QString &osDefaultLangId)
{
    auto info = recordFromStream<TALLGAMESINFO>(stream);
    restoreAllSettingInfo(info, osDefaultLangId);
    recordToStream(stream, info);
}

void restoreProfileSettingGroupStream(QByteArray &stream, const QString &profileFolder)
{
    auto group = recordFromStream<TProfileSettingGroup>(stream);
    restoreProfileSettingGroupHeader(group);
    recordToStream(stream, group);
    for (int i = 0; i < StoredProfileCount; ++i) {
        TPROFILESLOTINFO &slot = group.ProfileSettingList[i];
        restoreProfileSlot(slot, i, profileFolder);
        recordToStream(stream, group);
        const QString filePath = QString::fromStdU16String(readWide(slot.FilePath));
        const QString macroPath = QString::fromStdU16String(readWide(slot.MacroPath));
        for (const QString &folder : {filePath, macroPath}) {
            if (!ProfilePaths::ensureFolderOneLevel(folder))
                throw ProfileStorageError(
                    ProfileStorageError::tr("The folder %1 cannot be created.")
                        .arg(QDir::toNativeSeparators(folder)));
        }
    }
}

} // namespace ProfileDefaults
