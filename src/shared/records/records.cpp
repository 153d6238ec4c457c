#include "shared/records/records.h"

#include <algorithm>
#include <chrono>
#include <ctime>

std::u16string readWideField(const WideChar *field, std::size_t units)
{
    std::size_t length = 0;
    while (length < units && field[length] != 0)
        ++length;
    return std::u16string(field, length);
}

void writeWideField(WideChar *field, std::size_t units, std::u16string_view text)
{
    const std::size_t n = std::min(units, text.size());
    std::fill_n(field, units, WideChar{0});
    std::copy_n(text.data(), n, field);
}

double toDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    using namespace std::chrono;
    const sys_days date =
        year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    constexpr sys_days epoch =
        year_month_day{std::chrono::year{1899}, December, std::chrono::day{30}};
    const double days = static_cast<double>((date - epoch).count());
    const double fraction =
        ((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0;
    return days + fraction;
}

TProfileUIDData MakeProfileUID()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    TProfileUIDData uid{};
    uid.DataTime = toDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min, local.tm_sec, static_cast<int>(millis));
    return uid;
}

void GetFirstMacro(const TMouseProfileInfo &profile, TMACROKEYINFO &macro)
{
    std::memset(&macro, 0, sizeof macro);
    std::memcpy(&macro, &profile.MacroKeyInfoList.MacroInfos[0], sizeof macro);
}
