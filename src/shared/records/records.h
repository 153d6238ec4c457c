// Byte layouts of the profile, macro and profile-set records.
//
// These records are stored byte for byte in the registry, in .pfd and .macro
// files and are encoded from for the mouse, so every offset, padding byte and
// reserved area is part of the file format. Records are plain, trivially
// copyable and are always copied whole.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the stored records are little-endian byte images");

using Byte = std::uint8_t;
using Word = std::uint16_t;
using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using WideChar = char16_t;

// Version of every profile and valid macro record the system creates.
inline constexpr Integer ProfileRecordVersion = 259;
inline constexpr Cardinal MacroRecordVersion = 259;

inline constexpr int MaxMacroActions = 128;  // TMACROKEYINFO.MacroList
inline constexpr int MacroListSlots = 21;    // TMACROKEYINFOLIST.MacroInfos
inline constexpr int ButtonEntryCount = 15;  // TMOUSECONFIGINFO.ButtonFuncInfo
inline constexpr int CPIStateCount = 11;     // TMOUSECONFIGINFO.CPIState
inline constexpr int StoredProfileCount = 5; // profiles in the profile set
inline constexpr int MacroNameLength = 50;   // szMacroName, in UTF-16 units

#pragma pack(push, 1)

struct TSINGLEKEYINFO {
    Word nKeyValue1;
    Word nKey1Extended;
};

struct TCOMBOKEYINFO {
    Word nKeyValue1;
    Word nKey1Extended;
    Word nKeyValue2;
    Word nKey2Extended;
    Word nModifier;
};

struct THID_CODE_INFO {
    Word nKeyValue1;
    Word nKeyValue2;
    Word nModifier;
};

// One macro action. The two value bytes carry a different pair of names per
// action type; all pairs name the same two bytes (anonymous structs inside a
// union are supported by every compiler we build with).
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
struct TMACROKEY {
    Word nKeyType;
    Word nKeyState;
    union {
        struct {
            Byte VALUE1;
            Byte VALUE2;
        };
        struct {
            Byte MouseKeyValue;
            Byte MouseKey_Index;
        };
        struct {
            Byte MOUSE_X;
            Byte MOUSE_Y;
        };
        struct {
            Byte WHEEL_VALUE;
            Byte WHEEL_Index;
        };
        struct {
            Byte nKeyValue;
            Byte nKeyExtended;
        };
        struct {
            Byte MediaKey_L;
            Byte MediaKey_H;
        };
        struct {
            Byte DELAY_L;
            Byte DELAY_H;
        };
        struct {
            Byte LOOP_L;
            Byte LOOP_H;
        };
    };
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

struct TMACROKEYINFO {
    TMACROKEY MacroList[MaxMacroActions];
    Integer MacroListCount;
    Word nAutoAddDelay;
    Word nLoopCount;
    Word nMacroIndex;
    Byte MacroUse;
    Byte padding779;
    WideChar szMacroName[MacroNameLength];
    Cardinal Version;
    Integer HaveErrors;
    Integer ErrorCount;
};

struct TMACROKEYINFOLIST {
    TMACROKEYINFO MacroInfos[MacroListSlots];
    Word nMacroInfoCount;
    Byte padding18734[2];
};

struct TMACROINFOLIST_TO_DEVICE {
    TMACROKEYINFO MacroInfos[5];
    Word nMacroInfoCount;
    Byte padding4462[2];
};

struct TFUNCTIONLIST {
    Byte FunctionInfo[800];
};

struct TLEDCONFIG {
    Byte R;
    Byte G;
    Byte B;
    Byte BRIGHT_LEVEL;
    Byte BREATH_SPEED;
    Byte BREATH_SECOND;
};

struct TSENSORLIFT {
    Byte SensorLift;
};

struct TPROFILE_MACRO_PATH {
    Byte FilePath[1026];
};

struct TCPISTATE {
    Word CPIX;
    Word CPIY;
    Word Enabled;
};

struct TBTNFUNCINFO {
    Byte reserved0[2];
    TSINGLEKEYINFO SingleKeyInfo;
    TCOMBOKEYINFO ComboKeyInfo;
    THID_CODE_INFO HIDCodeInfo;
    Byte padding22[2];
    TMACROKEYINFO MacroKeyInfo;
    Word ExtParam1;
    Word ExtParam2;
    Byte reserved920[4];
    Integer ExtParam3;
    Byte reserved928[2820];
    Byte ButtonMask[3];
    Byte padding3751;
    Word ButtonIndex;
    Word FunctionIndex;
    Byte FunctionType;
    Byte padding3757[3];
    Integer DeviceFunction;
    Integer MenuCommand;
    Byte reserved3768[4];
};

struct TMOUSECONFIGINFO {
    TBTNFUNCINFO ButtonFuncInfo[ButtonEntryCount];
    TBTNFUNCINFO VWheelButtonFuncInfo[2];
    TBTNFUNCINFO HWheelButtonFuncInfo[2];
    Word VWheelType;
    Word HWheelType;
    Word VWheelSpeed;
    Word HWheelSpeed;
    Word DoubleClickSpeed;
    Word PointerSpeed;
    Word PointerAcceleration;
    Word UseSystemPointerSpeedSetting;
    Word ReportRate;
    Byte padding71686[2];
    Integer CurrentCPIIndex;
    Word CurrentCPIX;
    Word CurrentCPIY;
    Word MinCPI;
    Word MaxCPI;
    Word UseDiffentXY[CPIStateCount];
    Word UseCPIOnScreenFlyShow;
    TCPISTATE CPIState[CPIStateCount];
    Word CPILevel;
    Word AutoSwitchProfileWhenAppRun;
    Byte ApplicationList[10260];
    TLEDCONFIG LEDConfig;
    TSENSORLIFT Sensorlift;
    Byte padding82061[3];
    Integer ButtonCount;
    TPROFILE_MACRO_PATH ProfilePath;
    TPROFILE_MACRO_PATH MacroPath;
};

// One 8-byte value seen three ways.
union TProfileUIDData {
    Byte RawData[8];
    double DataTime; // TDateTime: days since 1899-12-30, local time
    double DoubleData;
};

struct TProfileHeader {
    Integer FFileVersion;
    Byte FFileType[8];
    Byte FFileName[44];
    Cardinal FProfileSize;
    Byte padding60[4];
    TProfileUIDData FProfileUID;
};

// config.ini options; inside a profile record the same 24 bytes are reserved.
// HelpFile was a 32-bit reference in the original layout; the options
// themselves live in the profile manager, so only the bytes are kept here.
struct TOtherConfig {
    Integer ShowNumLock;
    Integer ShowCapsLock;
    Integer ShowScrollLock;
    Integer ShowLockStatePop;
    Byte HelpFile[4];
    Integer Nologo;
};

struct TMouseProfileInfo {
    TProfileHeader ProfileHeader;
    TFUNCTIONLIST FunctionList;
    TMOUSECONFIGINFO ConfigInfo;
    TFUNCTIONLIST HWheelFunctionList;
    TFUNCTIONLIST VWheelFunctionList;
    TMACROKEYINFOLIST MacroKeyInfoList;
    TMACROINFOLIST_TO_DEVICE MacroInfoToDevice;
    TOtherConfig OtherConfig;
};

struct TPROFILESLOTINFO {
    Word reserved0;
    WideChar FilePath[1024];
    WideChar KeyPath[1024];
    WideChar FileName[21];
    WideChar MacroPath[1024];
    Byte StoreInFile;
    Byte padding6189;
};

struct TProfileSettingGroup {
    Integer CurrentProfileGroup;
    Integer ProfileIndexOfProfileGroup[2];
    TPROFILESLOTINFO ProfileSettingList[StoredProfileCount];
    Byte padding30962[2];
};

struct TALLGAMESINFO {
    TPROFILESLOTINFO Allgameset[StoredProfileCount];
    Word CurrentGame;
    Byte CurrentLanguage;
    Byte padding30953;
};

#pragma pack(pop)

// --- sizes and documented offsets -------------------------------------------

#define QX_CHECK_OFFSET(type, field, offset)                                                       \
    static_assert(offsetof(type, field) == (offset), #type "." #field " offset")

static_assert(sizeof(TSINGLEKEYINFO) == 4);
static_assert(sizeof(TCOMBOKEYINFO) == 10);
static_assert(sizeof(THID_CODE_INFO) == 6);
static_assert(sizeof(TMACROKEY) == 6);
QX_CHECK_OFFSET(TMACROKEY, nKeyState, 2);
QX_CHECK_OFFSET(TMACROKEY, VALUE1, 4);
QX_CHECK_OFFSET(TMACROKEY, VALUE2, 5);
QX_CHECK_OFFSET(TMACROKEY, DELAY_H, 5);

static_assert(sizeof(TMACROKEYINFO) == 892);
QX_CHECK_OFFSET(TMACROKEYINFO, MacroList, 0);
QX_CHECK_OFFSET(TMACROKEYINFO, MacroListCount, 768);
QX_CHECK_OFFSET(TMACROKEYINFO, nAutoAddDelay, 772);
QX_CHECK_OFFSET(TMACROKEYINFO, nLoopCount, 774);
QX_CHECK_OFFSET(TMACROKEYINFO, nMacroIndex, 776);
QX_CHECK_OFFSET(TMACROKEYINFO, MacroUse, 778);
QX_CHECK_OFFSET(TMACROKEYINFO, szMacroName, 780);
QX_CHECK_OFFSET(TMACROKEYINFO, Version, 880);
QX_CHECK_OFFSET(TMACROKEYINFO, HaveErrors, 884);
QX_CHECK_OFFSET(TMACROKEYINFO, ErrorCount, 888);

static_assert(sizeof(TMACROKEYINFOLIST) == 18736);
QX_CHECK_OFFSET(TMACROKEYINFOLIST, nMacroInfoCount, 18732);
static_assert(sizeof(TMACROINFOLIST_TO_DEVICE) == 4464);
QX_CHECK_OFFSET(TMACROINFOLIST_TO_DEVICE, nMacroInfoCount, 4460);
static_assert(sizeof(TFUNCTIONLIST) == 800);
static_assert(sizeof(TLEDCONFIG) == 6);
QX_CHECK_OFFSET(TLEDCONFIG, BRIGHT_LEVEL, 3);
QX_CHECK_OFFSET(TLEDCONFIG, BREATH_SECOND, 5);
static_assert(sizeof(TSENSORLIFT) == 1);
static_assert(sizeof(TPROFILE_MACRO_PATH) == 1026);
static_assert(sizeof(TCPISTATE) == 6);
QX_CHECK_OFFSET(TCPISTATE, CPIY, 2);
QX_CHECK_OFFSET(TCPISTATE, Enabled, 4);

static_assert(sizeof(TBTNFUNCINFO) == 3772);
QX_CHECK_OFFSET(TBTNFUNCINFO, SingleKeyInfo, 2);
QX_CHECK_OFFSET(TBTNFUNCINFO, ComboKeyInfo, 6);
QX_CHECK_OFFSET(TBTNFUNCINFO, HIDCodeInfo, 16);
QX_CHECK_OFFSET(TBTNFUNCINFO, MacroKeyInfo, 24);
QX_CHECK_OFFSET(TBTNFUNCINFO, ExtParam1, 916);
QX_CHECK_OFFSET(TBTNFUNCINFO, ExtParam2, 918);
QX_CHECK_OFFSET(TBTNFUNCINFO, ExtParam3, 924);
QX_CHECK_OFFSET(TBTNFUNCINFO, ButtonMask, 3748);
QX_CHECK_OFFSET(TBTNFUNCINFO, ButtonIndex, 3752);
QX_CHECK_OFFSET(TBTNFUNCINFO, FunctionIndex, 3754);
QX_CHECK_OFFSET(TBTNFUNCINFO, FunctionType, 3756);
QX_CHECK_OFFSET(TBTNFUNCINFO, DeviceFunction, 3760);
QX_CHECK_OFFSET(TBTNFUNCINFO, MenuCommand, 3764);

static_assert(sizeof(TMOUSECONFIGINFO) == 84120);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, ButtonFuncInfo, 0);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, VWheelButtonFuncInfo, 56580);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, HWheelButtonFuncInfo, 64124);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, VWheelType, 71668);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, HWheelType, 71670);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, VWheelSpeed, 71672);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, HWheelSpeed, 71674);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, DoubleClickSpeed, 71676);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, PointerSpeed, 71678);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, PointerAcceleration, 71680);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, UseSystemPointerSpeedSetting, 71682);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, ReportRate, 71684);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, CurrentCPIIndex, 71688);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, CurrentCPIX, 71692);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, CurrentCPIY, 71694);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, MinCPI, 71696);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, MaxCPI, 71698);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, UseDiffentXY, 71700);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, UseCPIOnScreenFlyShow, 71722);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, CPIState, 71724);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, CPILevel, 71790);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, AutoSwitchProfileWhenAppRun, 71792);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, ApplicationList, 71794);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, LEDConfig, 82054);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, Sensorlift, 82060);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, ButtonCount, 82064);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, ProfilePath, 82068);
QX_CHECK_OFFSET(TMOUSECONFIGINFO, MacroPath, 83094);

static_assert(sizeof(TProfileUIDData) == 8);
static_assert(sizeof(TProfileHeader) == 72);
QX_CHECK_OFFSET(TProfileHeader, FFileVersion, 0);
QX_CHECK_OFFSET(TProfileHeader, FFileType, 4);
QX_CHECK_OFFSET(TProfileHeader, FFileName, 12);
QX_CHECK_OFFSET(TProfileHeader, FProfileSize, 56);
QX_CHECK_OFFSET(TProfileHeader, FProfileUID, 64);
static_assert(sizeof(TOtherConfig) == 24);

static_assert(sizeof(TMouseProfileInfo) == 109816);
QX_CHECK_OFFSET(TMouseProfileInfo, ProfileHeader, 0);
QX_CHECK_OFFSET(TMouseProfileInfo, FunctionList, 72);
QX_CHECK_OFFSET(TMouseProfileInfo, ConfigInfo, 872);
QX_CHECK_OFFSET(TMouseProfileInfo, HWheelFunctionList, 84992);
QX_CHECK_OFFSET(TMouseProfileInfo, VWheelFunctionList, 85792);
QX_CHECK_OFFSET(TMouseProfileInfo, MacroKeyInfoList, 86592);
QX_CHECK_OFFSET(TMouseProfileInfo, MacroInfoToDevice, 105328);
QX_CHECK_OFFSET(TMouseProfileInfo, OtherConfig, 109792);
// Profile-level positions that stored files rely on.
QX_CHECK_OFFSET(TMouseProfileInfo, ProfileHeader.FProfileUID, 64);
QX_CHECK_OFFSET(TMouseProfileInfo, ConfigInfo.ReportRate, 72556);
QX_CHECK_OFFSET(TMouseProfileInfo, ConfigInfo.CPIState, 72596);
QX_CHECK_OFFSET(TMouseProfileInfo, ConfigInfo.CPILevel, 72662);
QX_CHECK_OFFSET(TMouseProfileInfo, ConfigInfo.LEDConfig, 82926);
QX_CHECK_OFFSET(TMouseProfileInfo, ConfigInfo.ButtonCount, 82936);
QX_CHECK_OFFSET(TMouseProfileInfo, MacroKeyInfoList.nMacroInfoCount, 105324);
QX_CHECK_OFFSET(TMouseProfileInfo, ConfigInfo.ButtonFuncInfo[3].FunctionType, 15944);

static_assert(sizeof(TPROFILESLOTINFO) == 6190);
QX_CHECK_OFFSET(TPROFILESLOTINFO, FilePath, 2);
QX_CHECK_OFFSET(TPROFILESLOTINFO, KeyPath, 2050);
QX_CHECK_OFFSET(TPROFILESLOTINFO, FileName, 4098);
QX_CHECK_OFFSET(TPROFILESLOTINFO, MacroPath, 4140);
QX_CHECK_OFFSET(TPROFILESLOTINFO, StoreInFile, 6188);

static_assert(sizeof(TProfileSettingGroup) == 30964);
QX_CHECK_OFFSET(TProfileSettingGroup, CurrentProfileGroup, 0);
QX_CHECK_OFFSET(TProfileSettingGroup, ProfileIndexOfProfileGroup, 4);
QX_CHECK_OFFSET(TProfileSettingGroup, ProfileSettingList, 12);

static_assert(sizeof(TALLGAMESINFO) == 30954);
QX_CHECK_OFFSET(TALLGAMESINFO, Allgameset, 0);
QX_CHECK_OFFSET(TALLGAMESINFO, CurrentGame, 30950);
QX_CHECK_OFFSET(TALLGAMESINFO, CurrentLanguage, 30952);

#undef QX_CHECK_OFFSET

template <typename T>
inline constexpr bool IsStoredRecord =
    std::is_trivially_copyable_v<T> &&std::is_standard_layout_v<T>;
static_assert(IsStoredRecord<TMouseProfileInfo>);
static_assert(IsStoredRecord<TMACROKEYINFO>);
static_assert(IsStoredRecord<TProfileSettingGroup>);
static_assert(IsStoredRecord<TALLGAMESINFO>);

// --- helpers ------------------------------------------------------------------

// Returns a record with every byte zero, as every record the system creates
// starts out.
template <typename T> T zeroedRecord()
{
    static_assert(IsStoredRecord<T>);
    T value;
    std::memset(&value, 0, sizeof(T));
    return value;
}

// Reads a WideChar field: up to the first 0 unit or the whole array.
std::u16string readWideField(const WideChar *field, std::size_t units);

// Writes a WideChar field: the text cut to the array length, a terminator only
// when it is shorter, the rest of the array zeroed.
void writeWideField(WideChar *field, std::size_t units, std::u16string_view text);

template <std::size_t N> std::u16string readWide(const WideChar (&field)[N])
{
    return readWideField(field, N);
}

template <std::size_t N> void writeWide(WideChar (&field)[N], std::u16string_view text)
{
    writeWideField(field, N, text);
}

// The current local date and time as a TDateTime.
TProfileUIDData MakeProfileUID();

// TDateTime for a given broken-down local time (used by MakeProfileUID).
double toDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);

// Clears the result, then copies the first entry of the profile's macro list,
// whatever the list's count says.
void GetFirstMacro(const TMouseProfileInfo &profile, TMACROKEYINFO &macro);
