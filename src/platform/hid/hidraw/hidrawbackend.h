// Real hardware on Linux: one entry per top-level collection of every hidraw
// node. Usages and report lengths come from the node's report descriptor,
// hardware IDs from udev; transfers are hidraw ioctls, writes and reads on
// the node itself.
#pragma once

#include "platform/hid/hidbackend.h"

class HidrawBackend : public HidBackend
{
public:
    QString name() const override { return QStringLiteral("hidraw"); }
    HidResult enumerate(std::vector<HidCollectionInfo> &collections) override;
    std::unique_ptr<HidDevice> open(const QString &path, HidResult *error) override;
};

// Never null today; *error (if given) is cleared.
std::unique_ptr<HidBackend> createHidrawBackend(QString *error);
