// The process-wide hook library loader.
#include "platform/hooklib/fake/fakehook.h"
#include "platform/hooklib/hooklibrary.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{

class LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_FAKE); }
    void TearDown() override
    {
        while (HookLibrary::referenceCount() > 0)
            HookLibrary::FreeHookLibrary();
        qunsetenv(HookLibrary::OverrideVariable);
    }
    static HookLibrary::LoadResult load()
    {
        return HookLibrary::LoadHookLibrary(QStringLiteral("uiHook.dll"));
    }
};

TEST_F(LoaderTest, DerivesThePlatformFileName)
{
    EXPECT_EQ(HookLibrary::platformFileName(QStringLiteral("uiHook.dll")),
              QStringLiteral("libuiHook.so"));
    EXPECT_EQ(HookLibrary::searchPaths(QStringLiteral("uiHook.dll")),
              QStringList{QStringLiteral(QX_UIHOOK_FAKE)});
}

TEST_F(LoaderTest, OneLibraryIsSharedAndCounted)
{
    ASSERT_EQ(load(), HookLibrary::LoadResult::Loaded);
    ASSERT_EQ(load(), HookLibrary::LoadResult::Loaded);
    EXPECT_EQ(HookLibrary::referenceCount(), 2);
    EXPECT_EQ(HookLibrary::loadedPath(),
              QFileInfo(QStringLiteral(QX_UIHOOK_FAKE)).absoluteFilePath());

    HookLibrary::FreeHookLibrary();
    EXPECT_TRUE(HookLibrary::isLoaded());
    EXPECT_NE(HookLibrary::resolve(FakeHookAbi::SendKeyboard), nullptr);
    HookLibrary::FreeHookLibrary();
    EXPECT_FALSE(HookLibrary::isLoaded());
    EXPECT_EQ(HookLibrary::resolve(FakeHookAbi::SendKeyboard), nullptr);
    // One release too many does nothing.
    HookLibrary::FreeHookLibrary();
    EXPECT_EQ(HookLibrary::referenceCount(), 0);
}

struct Seen {
    void *context = nullptr;
    std::int32_t code = -1;
    std::uintptr_t message = 0;
    KBDLLHOOKSTRUCT record{};
    int calls = 0;
};
Seen g_seen;

void recordingCallback(void *context, std::int32_t code, std::uintptr_t message, void *event,
                       bool *blocked)
{
    g_seen.context = context;
    g_seen.code = code;
    g_seen.message = message;
    g_seen.record = *static_cast<KBDLLHOOKSTRUCT *>(event);
    ++g_seen.calls;
    EXPECT_FALSE(*blocked);
    *blocked = (g_seen.record.flags & LLKHF_UP) == 0;
}

TEST_F(LoaderTest, PassesCallbackArgumentsAndVerdictThrough)
{
    ASSERT_EQ(load(), HookLibrary::LoadResult::Loaded);
    auto send =
        reinterpret_cast<FakeHookSendKeyboardFunc>(HookLibrary::resolve(FakeHookAbi::SendKeyboard));
    ASSERT_NE(send, nullptr);
    int context = 0;
    g_seen = {};
    HookLibrary::enableKeyboardHook(&recordingCallback, &context);
    EXPECT_EQ(HookLibrary::keyboardHookContext(), &context);

    const KBDLLHOOKSTRUCT down{0x41, 0x1E, LLKHF_INJECTED, 123456, 0};
    EXPECT_EQ(send(0, WM_KEYDOWN, &down), FakeHookBlocked);
    EXPECT_EQ(g_seen.context, &context);
    EXPECT_EQ(g_seen.code, 0);
    EXPECT_EQ(g_seen.message, WM_KEYDOWN);
    EXPECT_EQ(g_seen.record.vkCode, 0x41u);
    EXPECT_EQ(g_seen.record.scanCode, 0x1Eu);
    EXPECT_EQ(g_seen.record.flags, LLKHF_INJECTED);
    EXPECT_EQ(g_seen.record.time, 123456u);
    const KBDLLHOOKSTRUCT up{0x41, 0x1E, LLKHF_UP, 123500, 0};
    EXPECT_EQ(send(0, WM_KEYUP, &up), FakeHookPassed);

    HookLibrary::disableKeyboardHook();
    EXPECT_EQ(HookLibrary::keyboardHookContext(), nullptr);
    EXPECT_EQ(send(0, WM_KEYDOWN, &down), FakeHookNoHook);
    EXPECT_EQ(g_seen.calls, 2);
}

TEST_F(LoaderTest, ReadsTheKeyStateThroughTheOptionalEntryPoint)
{
    EXPECT_FALSE(HookLibrary::keyState(0xA2)); // not loaded
    ASSERT_EQ(load(), HookLibrary::LoadResult::Loaded);
    auto setKeyState =
        reinterpret_cast<FakeHookSetKeyStateFunc>(HookLibrary::resolve(FakeHookAbi::SetKeyState));
    ASSERT_NE(setKeyState, nullptr);
    setKeyState(0xA2, 1);
    EXPECT_TRUE(HookLibrary::keyState(0xA2));
    setKeyState(0xA2, 0);
    EXPECT_FALSE(HookLibrary::keyState(0xA2));
}

TEST_F(LoaderTest, LastReleaseWithdrawsAHookStillRegistered)
{
    ASSERT_EQ(load(), HookLibrary::LoadResult::Loaded);
    int context = 0;
    HookLibrary::enableKeyboardHook(&recordingCallback, &context);
    HookLibrary::enableMouseHook(&recordingCallback, &context);
    HookLibrary::FreeHookLibrary();
    ASSERT_FALSE(HookLibrary::isLoaded());

    // The library stays mapped; look at it directly.
    void *handle = ::dlopen(QX_UIHOOK_FAKE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto keyboardEnabled =
        reinterpret_cast<FakeHookEnabledFunc>(::dlsym(handle, FakeHookAbi::KeyboardEnabled));
    auto mouseEnabled =
        reinterpret_cast<FakeHookEnabledFunc>(::dlsym(handle, FakeHookAbi::MouseEnabled));
    ASSERT_NE(keyboardEnabled, nullptr);
    ASSERT_NE(mouseEnabled, nullptr);
    EXPECT_EQ(keyboardEnabled(), 0);
    EXPECT_EQ(mouseEnabled(), 0);
    ::dlclose(handle);
}

TEST_F(LoaderTest, RefusesAMissingFileOrEntryPointAndRecovers)
{
    qputenv(HookLibrary::OverrideVariable, "/nonexistent/libuiHook.so");
    EXPECT_EQ(load(), HookLibrary::LoadResult::LibraryMissing);
    EXPECT_FALSE(HookLibrary::lastError().isEmpty());
    EXPECT_EQ(HookLibrary::referenceCount(), 0);

    qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_FAKE_INCOMPLETE);
    EXPECT_EQ(load(), HookLibrary::LoadResult::EntryPointMissing);
    EXPECT_FALSE(HookLibrary::isLoaded());
    EXPECT_EQ(HookLibrary::referenceCount(), 0);
    EXPECT_EQ(HookLibrary::resolve(FakeHookAbi::SendKeyboard), nullptr);

    qputenv(HookLibrary::OverrideVariable, QX_UIHOOK_FAKE);
    EXPECT_EQ(load(), HookLibrary::LoadResult::Loaded);
}

TEST_F(LoaderTest, FindsThePluginNextToTheExecutable)
{
    qunsetenv(HookLibrary::OverrideVariable);
    ASSERT_EQ(load(), HookLibrary::LoadResult::Loaded) << HookLibrary::lastError().toStdString();
    EXPECT_EQ(QFileInfo(HookLibrary::loadedPath()).canonicalFilePath(),
              QFileInfo(QDir(QStringLiteral(QX_BIN_DIR)).filePath(QStringLiteral("libuiHook.so")))
                  .canonicalFilePath());
    EXPECT_NE(HookLibrary::resolve("GetHookKeyState"), nullptr);
}

} // namespace
