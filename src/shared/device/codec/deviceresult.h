// Result type of the packet and image codecs. An encoding or parsing failure
// is a value, never an exception: the callers (apply sequence, simulator,
// fuzzers) must decide what happens to the rest of the transfer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

enum class DeviceErrorCode {
    // Image encoding
    TooManyMacroSlots, // more than five distinct macro indexes on buttons 0..9
    ValueOutOfRange,   // a value does not fit the byte (or bytes) it goes into
    MacroTooLong,      // a macro's actions (and repeat record) do not fit its slot
    InvalidLocation,   // memory location other than 0 or 1
    // Packet framing
    DataTooLong,    // write over 2048 bytes, read over 2040 bytes
    EmptyWrite,     // a write of zero bytes is never sent
    LengthMismatch, // data size differs from the length in the header
    // Report parsing (both directions)
    EmptyReport,
    WrongReportId,
    WrongReportLength,
    EchoMismatch,   // reply header does not repeat the request
    UnknownCommand, // command code the mouse does not know
    MalformedCommand,
};

// The profile field at which an image encoding stopped, so that a caller can
// name it in the user's words. Button entries are those of the prepared copy.
enum class DeviceField {
    None,
    MacroSlots,      // index: button entry that adds a sixth macro; value: its macro index
    ButtonFunction,  // index: button entry; value: DeviceFunction
    ButtonParameter, // index: button entry; item: parameter 1..3; value: the parameter
    ButtonMacro,     // index: button entry whose own macro does not fit a slot
    CpiLevelCount,   // value: CPILevel
    CurrentCpiLevel, // value: CurrentCPIIndex (or the level read from the mouse)
    CpiEnabled,      // index: CPI level; value: Enabled
    CpiX,            // index: CPI level; value: CPIX
    CpiY,            // index: CPI level; value: CPIY
    MacroLength,     // index: macro of the list; value: MacroListCount
    MacroAction,     // index: macro of the list; item: action; value: what does not fit
    Location,        // value: the memory location
};

struct DeviceError {
    DeviceErrorCode code;
    std::string message; // developer diagnostic, not shown to users as is
    DeviceField field = DeviceField::None;
    int index = -1;
    int item = -1;
    std::int64_t value = 0;
};

// Stable identifier of an error code, for logs, qxctl and test output.
const char *deviceErrorName(DeviceErrorCode code);

template <typename T> class DeviceResult
{
public:
    DeviceResult(T value) : m_state(std::move(value)) {}
    DeviceResult(DeviceError error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only valid when ok().
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    // Only valid when !ok().
    const DeviceError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, DeviceError> m_state;
};

inline DeviceError makeDeviceError(DeviceErrorCode code, std::string message)
{
    return DeviceError{code, std::move(message)};
}

// The same error, located at a field.
inline DeviceError atField(DeviceError error, DeviceField field, int index, int item,
                           std::int64_t value)
{
    error.field = field;
    error.index = index;
    error.item = item;
    error.value = value;
    return error;
}
