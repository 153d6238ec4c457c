// The udev source: it opens its monitor and hands a non-blocking descriptor
// to the event loop; no device is needed for that.
#include "platform/hotplug/udev/udevhotplugsource.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace
{

TEST(UdevHotplugSource, StartsAMonitorWithANonBlockingDescriptor)
{
    UdevHotplugSource source;
    EXPECT_EQ(source.name(), QStringLiteral("udev"));
    EXPECT_EQ(source.fd(), -1); // nothing before start
    QString error;
    ASSERT_TRUE(source.start(&error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const int fd = source.fd();
    ASSERT_GE(fd, 0);
    const int flags = ::fcntl(fd, F_GETFL);
    ASSERT_NE(flags, -1) << "the descriptor is open";
    EXPECT_NE(flags & O_NONBLOCK, 0) << "draining it must not block the main thread";

    // A restart replaces the monitor with a working one.
    ASSERT_TRUE(source.start(&error)) << error.toStdString();
    EXPECT_GE(source.fd(), 0);
}

} // namespace
