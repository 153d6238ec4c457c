// Synthesised keyboard and mouse input, as if the user pressed the keys and
// buttons. Keys are Windows virtual-key codes with their extended flag, as
// the stored records keep them. Calls may come from any thread (the macro
// player calls from its worker); each returns whether the input was sent.
#pragma once

#include <QString>

#include <memory>

class InputInjector
{
public:
    virtual ~InputInjector() = default;

    // Short name of the backend, for messages.
    virtual QString name() const = 0;

    // Whether input can be sent at all; when not, unavailableReason() says
    // why (translated) and every other call fails without effect.
    virtual bool isAvailable() = 0;
    virtual QString unavailableReason() = 0;

    virtual bool keyDown(int virtualKey, bool extended) = 0;
    virtual bool keyUp(int virtualKey, bool extended) = 0;
    // Button 1 left, 2 right, 3 middle; pressed or released where the
    // pointer is, without moving it.
    virtual bool mouseButton(int button, bool down) = 0;
    // Wheel steps of 120 per notch: positive turns away from the user (up),
    // negative toward the user (down).
    virtual bool wheel(int delta) = 0;
};

// Mouse buttons of mouseButton().
inline constexpr int InjectLeftButton = 1;
inline constexpr int InjectRightButton = 2;
inline constexpr int InjectMiddleButton = 3;
// One wheel notch.
inline constexpr int InjectWheelNotch = 120;
