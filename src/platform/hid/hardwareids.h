// Windows-style hardware IDs for a HID top-level collection, composed from
// what udev knows about the interface. config.ini lists the mouse by these
// IDs, so they follow the Windows HID class's own composition:
//
//   HID\VID_vvvv&PID_pppp&REV_rrrr[&MI_ii][&Colcc]
//   HID\VID_vvvv&PID_pppp[&MI_ii][&Colcc]
//   HID\VID_vvvv&UP:uuuu_U:nnnn
//   HID_DEVICE_SYSTEM_<class>        (mouse, keyboard, game, control, consumer)
//   HID_DEVICE_UP:uuuu_U:nnnn
//   HID_DEVICE
//
// Hex digits are upper case. MI_ii (bInterfaceNumber) appears only for a USB
// device with more than one interface; Colcc (1-based, two hex digits) only
// when the interface carries more than one top-level collection. REV_ needs
// the USB bcdDevice and is left out when it is unknown (other buses).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Raw udev values, as read.
struct HidUdevIdentity {
    QString hidId;           // HID_ID of the hid device, "0003:00001234:0000ABCD"
    QString bcdDevice;       // sysattr of the usb_device, "0100"; empty when not USB
    QString interfaceNumber; // sysattr bInterfaceNumber of the usb_interface, "01"
    QString numInterfaces;   // sysattr bNumInterfaces of the usb_device, " 2"
};

struct HidCollectionPlace {
    int index = 0; // 0-based position among the interface's top-level collections
    int count = 1; // number of top-level collections of the interface
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
};

// Most specific first. Empty when HID_ID cannot be parsed.
QStringList composeHidHardwareIds(const HidUdevIdentity &identity, const HidCollectionPlace &place);
