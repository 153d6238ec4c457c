// The programs' one choice of adapters: what is made when asked for and the
// notices said once.
#include "platform/hid/hidbackend.h"
#include "platform/hooklib/hooklibrary.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/services/platformservices.h"

#include <gtest/gtest.h>

namespace
{

using Topic = PlatformNotice::Topic;

PlatformOptions withoutRegistry()
{
    PlatformOptions options;
    options.registry = false;
    return options;
}

TEST(PlatformServices, MakesOnlyWhatIsAskedFor)
{
    PlatformOptions options = withoutRegistry();
    options.hid = false;
    std::vector<PlatformNotice> notices;
    const PlatformServices none = createPlatformServices(options, &notices);
    EXPECT_EQ(none.registry, nullptr);
    EXPECT_EQ(none.hidBackend, nullptr);
    EXPECT_EQ(none.hotplugSource, nullptr);
    EXPECT_EQ(none.hookLibrary, nullptr);
    EXPECT_EQ(none.microphone, nullptr);
    EXPECT_EQ(none.injector, nullptr);
    EXPECT_TRUE(notices.empty());

    options = PlatformOptions();
    options.device = QStringLiteral("sim:/tmp/qx-none.sock");
    options.hotplug = true;
    const PlatformServices some = createPlatformServices(options, &notices);
    ASSERT_NE(some.registry, nullptr) << some.registryError.toStdString();
    ASSERT_NE(some.hidBackend, nullptr);
    EXPECT_EQ(some.hidBackend->name(), QStringLiteral("sim"));
    ASSERT_NE(some.hotplugSource, nullptr);
    EXPECT_EQ(some.hotplugSource->name(), QStringLiteral("sim"));
}

TEST(PlatformServices, AnUnknownDeviceIsSaidOnce)
{
    PlatformOptions options = withoutRegistry();
    options.device = QStringLiteral("usb:nothing");
    options.hotplug = true;
    std::vector<PlatformNotice> notices;
    const PlatformServices services = createPlatformServices(options, &notices);
    EXPECT_EQ(services.hidBackend, nullptr);
    EXPECT_EQ(services.hotplugSource, nullptr);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].topic, Topic::Hid);
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("usb:nothing")));
    EXPECT_EQ(noticeText(notices, Topic::Hid), notices[0].text);
    EXPECT_TRUE(noticeText(notices, Topic::Hotplug).isEmpty());
}

TEST(PlatformServices, AMissingHookLibraryStillGivesAHandle)
{
    qputenv(HookLibrary::OverrideVariable, "/nonexistent/libuiHook.so");
    PlatformOptions options = withoutRegistry();
    options.hookLibrary = true;
    const PlatformServices services = createPlatformServices(options, nullptr);
    qunsetenv(HookLibrary::OverrideVariable);
    ASSERT_NE(services.hookLibrary, nullptr);
    EXPECT_EQ(services.hookLibrary->result(), HookLibrary::LoadResult::LibraryMissing);
    EXPECT_EQ(HookLibrary::referenceCount(), 0);
}

} // namespace
