// One short-lived libpulse connection per call, driven by a private
// pa_mainloop on the calling thread until a deadline. A threaded mainloop
// would keep a thread and a server connection alive for a button that is
// pressed rarely; a connection per call costs a few milliseconds when the
// button is pressed and nothing at all in between, and a server that starts
// or restarts after the monitor is simply found by the next call.
#include "platform/audio/pulse/pulsemicrophone.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <climits>
#include <string>

namespace
{

Q_LOGGING_CATEGORY(lcAudio, "qx.audio")

using Clock = std::chrono::steady_clock;

// The server resolves this name to whatever source is the default right now.
constexpr char DefaultSourceName[] = "@DEFAULT_SOURCE@";

struct SourceState {
    std::string name;
    bool muted = false;
    // The monitor of an output is what a server offers when there is no
    // microphone; muting it would not mute any microphone.
    bool isMonitor = false;
};

struct SourceQuery {
    std::optional<SourceState> source;
};

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (eol != 0 || !info)
        return;
    SourceState state;
    state.name = info->name ? info->name : "";
    state.muted = info->mute != 0;
    state.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    query->source = state;
}

void onSuccess(pa_context *, int success, void *userdata)
{
    *static_cast<bool *>(userdata) = success != 0;
}

// One connection to the audio server, closed when the object goes.
class PulseCall
{
public:
    explicit PulseCall(std::chrono::milliseconds timeout) : m_deadline(Clock::now() + timeout)
    {
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return;
        const QByteArray client = QCoreApplication::applicationName().isEmpty()
                                      ? QByteArrayLiteral("vantor-mouse")
                                      : QCoreApplication::applicationName().toUtf8();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), client.constData());
    }

    ~PulseCall()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    PulseCall(const PulseCall &) = delete;
    PulseCall &operator=(const PulseCall &) = delete;

    bool connect()
    {
        if (!m_context) {
            m_error = "cannot create a client context";
            return false;
        }
        // Never start a server of our own: the user's session owns it.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            m_error = pa_strerror(pa_context_errno(m_context));
            return false;
        }
        const bool settled = iterateUntil([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (settled && pa_context_get_state(m_context) == PA_CONTEXT_READY)
            return true;
        if (settled)
            m_error = pa_strerror(pa_context_errno(m_context));
        return false;
    }

    std::optional<SourceState> defaultSource()
    {
        SourceQuery query;
        if (!finish(pa_context_get_source_info_by_name(m_context, DefaultSourceName, &onSourceInfo,
                                                       &query)))
            return std::nullopt;
        if (!query.source)
            m_error = "no default source";
        return query.source;
    }

    bool setSourceMute(const std::string &source, bool muted)
    {
        bool success = false;
        if (!finish(pa_context_set_source_mute_by_name(m_context, source.c_str(), muted ? 1 : 0,
                                                       &onSuccess, &success)))
            return false;
        if (!success)
            m_error = pa_strerror(pa_context_errno(m_context));
        return success;
    }

    const std::string &error() const { return m_error; }

private:
    // Runs the loop until the operation is over; false when it could not
    // complete (connection lost, deadline passed).
    bool finish(pa_operation *operation)
    {
        if (!operation) {
            m_error = pa_strerror(pa_context_errno(m_context));
            return false;
        }
        const bool settled = iterateUntil([&] {
            return pa_operation_get_state(operation) != PA_OPERATION_RUNNING ||
                   pa_context_get_state(m_context) != PA_CONTEXT_READY;
        });
        const bool done = settled && pa_operation_get_state(operation) == PA_OPERATION_DONE;
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        if (settled && !done)
            m_error = pa_strerror(pa_context_errno(m_context));
        return done;
    }

    template <typename Done> bool iterateUntil(Done done)
    {
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(m_deadline - Clock::now())
                    .count();
            if (left <= 0) {
                m_error = "the audio server did not answer in time";
                return false;
            }
            const int waitUs = static_cast<int>(std::min<long long>(left, INT_MAX));
            if (pa_mainloop_prepare(m_loop, waitUs) < 0 || pa_mainloop_poll(m_loop) < 0 ||
                pa_mainloop_dispatch(m_loop) < 0) {
                m_error = "the client loop failed";
                return false;
            }
        }
        return true;
    }

    Clock::time_point m_deadline;
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    std::string m_error;
};

class PulseMicrophoneControl : public MicrophoneControl
{
public:
    explicit PulseMicrophoneControl(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

    QString name() const override { return QStringLiteral("pulse"); }

    bool isAvailable() override
    {
        PulseCall call(m_timeout);
        return microphone(call).has_value();
    }

    std::optional<bool> isMuted() override
    {
        PulseCall call(m_timeout);
        const auto source = microphone(call);
        if (!source)
            return std::nullopt;
        return source->muted;
    }

    bool setMuted(bool muted) override
    {
        PulseCall call(m_timeout);
        const auto source = microphone(call);
        return source && apply(call, *source, muted);
    }

    bool toggleMute() override
    {
        // One connection for both steps, so the source that was read is the
        // one that is set even if the default changes in between.
        PulseCall call(m_timeout);
        const auto source = microphone(call);
        return source && apply(call, *source, !source->muted);
    }

private:
    static std::optional<SourceState> microphone(PulseCall &call)
    {
        if (!call.connect()) {
            qCDebug(lcAudio, "no audio server: %s", call.error().c_str());
            return std::nullopt;
        }
        auto source = call.defaultSource();
        if (!source) {
            qCDebug(lcAudio, "no default source: %s", call.error().c_str());
            return std::nullopt;
        }
        if (source->isMonitor) {
            qCDebug(lcAudio, "default source %s is an output monitor, not a microphone",
                    source->name.c_str());
            return std::nullopt;
        }
        return source;
    }

    static bool apply(PulseCall &call, const SourceState &source, bool muted)
    {
        if (call.setSourceMute(source.name, muted))
            return true;
        qCDebug(lcAudio, "cannot set the mute of %s: %s", source.name.c_str(),
                call.error().c_str());
        return false;
    }

    std::chrono::milliseconds m_timeout;
};

} // namespace

std::unique_ptr<MicrophoneControl> createPulseMicrophoneControl(std::chrono::milliseconds timeout)
{
    return std::make_unique<PulseMicrophoneControl>(timeout);
}
