#include "shared/records/evdevkeys.h"

#include <array>
#include <cstddef>

namespace
{

// The kernel's key codes that the table uses (linux/input-event-codes.h).
// clang-format off
enum EvdevKey : int {
    Esc = 1, Digit1 = 2, Digit0 = 11, Minus = 12, Equal = 13, Backspace = 14, Tab = 15, Q = 16,
    W = 17, E = 18, R = 19, T = 20, Y = 21, U = 22, I = 23, O = 24, P = 25, LeftBrace = 26,
    RightBrace = 27, Enter = 28, LeftCtrl = 29, A = 30, S = 31, D = 32, F = 33, G = 34, H = 35,
    J = 36, K = 37, L = 38, Semicolon = 39, Apostrophe = 40, Grave = 41, LeftShift = 42,
    Backslash = 43, Z = 44, X = 45, C = 46, V = 47, B = 48, N = 49, M = 50, Comma = 51, Dot = 52,
    Slash = 53, RightShift = 54, KpAsterisk = 55, LeftAlt = 56, Space = 57, CapsLock = 58, F1 = 59,
    F10 = 68, NumLock = 69, ScrollLock = 70, Kp7 = 71, Kp8 = 72, Kp9 = 73, KpMinus = 74, Kp4 = 75,
    Kp5 = 76, Kp6 = 77, KpPlus = 78, Kp1 = 79, Kp2 = 80, Kp3 = 81, Kp0 = 82, KpDot = 83,
    Key102nd = 86, F11 = 87, F12 = 88, KpEnter = 96, RightCtrl = 97, KpSlash = 98, SysRq = 99,
    RightAlt = 100, Home = 102, Up = 103, PageUp = 104, Left = 105, Right = 106, End = 107,
    Down = 108, PageDown = 109, Insert = 110, Delete = 111, Mute = 113, VolumeDown = 114,
    VolumeUp = 115, Pause = 119, KpComma = 121, LeftMeta = 125, RightMeta = 126, Compose = 127,
    Stop = 128, Help = 138, Calc = 140, Sleep = 142, Mail = 155, Bookmarks = 156, Computer = 157,
    Back = 158, Forward = 159, NextSong = 163, PlayPause = 164, PreviousSong = 165, StopCd = 166,
    HomePage = 172, Refresh = 173, F13 = 183, Print = 210, Search = 217, Media = 226, Select = 353,
    Clear = 355,
};
// clang-format on

// The ordinary key of every virtual-key code 0..254 (0: none).
constexpr std::array<int, 255> buildTable()
{
    std::array<int, 255> t{};
    t[0x08] = Backspace;
    t[0x09] = Tab;
    t[0x0C] = Clear;
    t[0x0D] = Enter;
    t[0x10] = LeftShift;
    t[0x11] = LeftCtrl;
    t[0x12] = LeftAlt;
    t[0x13] = Pause;
    t[0x14] = CapsLock;
    t[0x1B] = Esc;
    t[0x20] = Space;
    t[0x21] = PageUp;
    t[0x22] = PageDown;
    t[0x23] = End;
    t[0x24] = Home;
    t[0x25] = Left;
    t[0x26] = Up;
    t[0x27] = Right;
    t[0x28] = Down;
    t[0x29] = Select;
    t[0x2A] = Print;
    t[0x2C] = SysRq; // Print Screen
    t[0x2D] = Insert;
    t[0x2E] = Delete;
    t[0x2F] = Help;
    // The digit row: 1..9 are consecutive codes, 0 follows 9.
    for (int d = 1; d <= 9; ++d)
        t[static_cast<std::size_t>('0' + d)] = Digit1 + d - 1;
    t['0'] = Digit0;
    // Letters follow the rows of the keyboard, not the alphabet.
    constexpr int letters[26] = {A, B, C, D, E, F, G, H, I, J, K, L, M,
                                 N, O, P, Q, R, S, T, U, V, W, X, Y, Z};
    for (int i = 0; i < 26; ++i)
        t[static_cast<std::size_t>('A' + i)] = letters[i];
    t[0x5B] = LeftMeta;
    t[0x5C] = RightMeta;
    t[0x5D] = Compose; // the menu key
    t[0x5F] = Sleep;
    constexpr int keypadDigits[10] = {Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9};
    for (int d = 0; d <= 9; ++d)
        t[static_cast<std::size_t>(0x60 + d)] = keypadDigits[d];
    t[0x6A] = KpAsterisk;
    t[0x6B] = KpPlus;
    t[0x6C] = KpComma;
    t[0x6D] = KpMinus;
    t[0x6E] = KpDot;
    t[0x6F] = KpSlash;
    for (int i = 0; i < 10; ++i)
        t[static_cast<std::size_t>(0x70 + i)] = F1 + i;
    t[0x7A] = F11;
    t[0x7B] = F12;
    for (int i = 0; i < 12; ++i)
        t[static_cast<std::size_t>(0x7C + i)] = F13 + i;
    t[0x90] = NumLock;
    t[0x91] = ScrollLock;
    t[0xA0] = LeftShift;
    t[0xA1] = RightShift;
    t[0xA2] = LeftCtrl;
    t[0xA3] = RightCtrl;
    t[0xA4] = LeftAlt;
    t[0xA5] = RightAlt;
    t[0xA6] = Back;
    t[0xA7] = Forward;
    t[0xA8] = Refresh;
    t[0xA9] = Stop;
    t[0xAA] = Search;
    t[0xAB] = Bookmarks;
    t[0xAC] = HomePage;
    t[0xAD] = Mute;
    t[0xAE] = VolumeDown;
    t[0xAF] = VolumeUp;
    t[0xB0] = NextSong;
    t[0xB1] = PreviousSong;
    t[0xB2] = StopCd;
    t[0xB3] = PlayPause;
    t[0xB4] = Mail;
    t[0xB5] = Media;
    t[0xB6] = Computer;
    t[0xB7] = Calc;
    // Punctuation by its place on a US keyboard.
    t[0xBA] = Semicolon;
    t[0xBB] = Equal;
    t[0xBC] = Comma;
    t[0xBD] = Minus;
    t[0xBE] = Dot;
    t[0xBF] = Slash;
    t[0xC0] = Grave;
    t[0xDB] = LeftBrace;
    t[0xDC] = Backslash;
    t[0xDD] = RightBrace;
    t[0xDE] = Apostrophe;
    t[0xE2] = Key102nd; // the extra key left of Z on 102-key keyboards
    return t;
}

constexpr std::array<int, 255> OrdinaryKeys = buildTable();

} // namespace

int VKCodeToEvdevCode(std::uint32_t VKCode, std::int32_t Extended)
{
    if (VKCode >= OrdinaryKeys.size())
        return 0;
    const bool extended = Extended != 0 && Extended != 0xE0;
    if (extended) {
        switch (VKCode) {
        case 0x0D:
            return KpEnter;
        case 0x11:
            return RightCtrl;
        case 0x12:
            return RightAlt;
        default:
            break;
        }
    }
    return OrdinaryKeys[VKCode];
}
