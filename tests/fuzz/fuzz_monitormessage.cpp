// Fuzzes what peers and the mouse hand the monitor: window-message frames
// (request and reply), input reports (ID and data of any length) and the
// decision taken on a message for a profile whose button functions come from
// the input. A frame that decodes encodes back to the same bytes; a report
// becomes a message only in the documented shapes; a decision never reads
// outside the profile's button table.
#include "monitor/dispatch.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/records/catalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

// Hands out the input in pieces; past its end, zeros.
class Cursor
{
public:
    Cursor(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    QByteArray take(std::size_t n)
    {
        QByteArray out(static_cast<qsizetype>(n), '\0');
        const std::size_t have = m_at < m_size ? std::min(n, m_size - m_at) : 0;
        if (have > 0)
            std::memcpy(out.data(), m_data + m_at, have);
        m_at += n;
        return out;
    }
    template <typename T> T value()
    {
        T v{};
        const QByteArray raw = take(sizeof(T));
        std::memcpy(&v, raw.constData(), sizeof(T));
        return v;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void checkDecision(const TMouseProfileInfo &profile, qint64 wParam, qint64 lParam)
{
    const Dispatch::Decision d = Dispatch::decide(profile, wParam, lParam);
    if (d.action == Dispatch::Action::SelectProfile &&
        (lParam == 1 || (d.profile != 0 && d.profile != 1)))
        __builtin_trap();
    if (d.action != Dispatch::Action::SelectProfile && d.action != Dispatch::Action::None &&
        (wParam < 0 || wParam >= ButtonEntryCount))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace WindowMessageFrame;
    Cursor in(data, size);

    const QByteArray request = in.take(static_cast<std::size_t>(in.value<std::uint8_t>() % 40));
    if (const auto decoded = decodeRequest(request)) {
        if (encodeRequest(*decoded) != request)
            __builtin_trap();
    }
    const QByteArray reply = in.take(static_cast<std::size_t>(in.value<std::uint8_t>() % 24));
    if (const auto decoded = decodeReply(reply)) {
        if (encodeReply(*decoded) != reply)
            __builtin_trap();
    }

    static auto profile = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    for (TBTNFUNCINFO &entry : profile->ConfigInfo.ButtonFuncInfo)
        entry.FunctionIndex = in.value<Word>();

    const auto reportId = in.value<std::uint8_t>();
    const QByteArray report = in.take(static_cast<std::size_t>(in.value<std::uint8_t>() % 16));
    if (const auto message = Dispatch::messageForReport(reportId, report)) {
        const bool key = reportId == 7 && message->lParam == 1 && message->wParam >= 0 &&
                         message->wParam < ButtonMaskRows;
        const bool toggle = reportId == 8 && message->lParam == 0 &&
                            (message->wParam == Dispatch::FirstProfile ||
                             message->wParam == Dispatch::SecondProfile);
        if (report.size() != 7 || (!key && !toggle))
            __builtin_trap();
        checkDecision(*profile, message->wParam, message->lParam);
    }
    // The same message number may arrive from a peer with any parameters.
    checkDecision(*profile, in.value<qint64>(), in.value<qint64>());
    return 0;
}
