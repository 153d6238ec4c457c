#include "monitor/dispatch.h"

#include "shared/records/catalogue.h"

namespace Dispatch
{

namespace
{
constexpr qsizetype ReportDataLength = 7;
} // namespace

std::optional<DeviceEventMessage> messageForReport(quint8 reportId, const QByteArray &data)
{
    if (data.size() != ReportDataLength)
        return std::nullopt;
    const auto byte = [&](int i) {
        return static_cast<Byte>(data[i]);
    };
    if (reportId == 7) {
        for (int n = 0; n < ButtonMaskRows; ++n) {
            const auto &row = ButtonMaskTable[static_cast<std::size_t>(n)];
            if (row[1] == byte(0) && row[2] == byte(1) && row[3] == byte(2))
                return DeviceEventMessage{n, 1};
        }
        return std::nullopt;
    }
    if (reportId == 8 && byte(0) == 1) {
        if (byte(1) == 0)
            return DeviceEventMessage{FirstProfile, 0};
        if (byte(1) == 1)
            return DeviceEventMessage{SecondProfile, 0};
    }
    return std::nullopt;
}

Decision decide(const TMouseProfileInfo &profile, qint64 wParam, qint64 lParam)
{
    if (lParam != 1 && (wParam == FirstProfile || wParam == SecondProfile))
        return {Action::SelectProfile, wParam == FirstProfile ? 0 : 1};
    if (wParam < 0 || wParam >= ButtonEntryCount)
        return {};
    switch (profile.ConfigInfo.ButtonFuncInfo[wParam].FunctionIndex) {
    case RowMicrophoneMute:
        return {Action::MuteMicrophone, 0};
    case RowMacroPlay:
        return {Action::PlayMacro, 0};
    case RowMacroRecord:
        return {Action::ToggleRecording, 0};
    default:
        return {};
    }
}

} // namespace Dispatch
