// Every test process runs with its own HOME and XDG folders, so no test can
// touch the user's real data, and tests never see each other's files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qxtest
{

class PrivateEnvironment
{
public:
    PrivateEnvironment()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxtest-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_root = pattern;
        set("HOME", "home");
        set("XDG_CONFIG_HOME", "home/.config");
        set("XDG_DATA_HOME", "home/.local/share");
        set("XDG_CACHE_HOME", "home/.cache");
        set("XDG_STATE_HOME", "home/.local/state");
        set("XDG_RUNTIME_DIR", "run");
        std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::unsetenv("XDG_CONFIG_DIRS");
        ::unsetenv("QX_DATA_DIR");
        ::unsetenv("QXMOUSE_DEVICE");
        // The desktop's pointer settings are the user's own: a test that
        // wants a backend names it.
        ::setenv("QXMOUSE_POINTER", "none", 1);
        // So is the focused application: a monitor under test must not switch
        // the mouse for the user's own windows. A test that wants a watcher
        // names it.
        ::setenv("QXMOUSE_FOCUS", "none", 1);
    }
    ~PrivateEnvironment()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    PrivateEnvironment(const PrivateEnvironment &) = delete;
    PrivateEnvironment &operator=(const PrivateEnvironment &) = delete;

private:
    void set(const char *name, const char *relative)
    {
        const auto dir = m_root / relative;
        std::filesystem::create_directories(dir);
        ::setenv(name, dir.c_str(), 1);
    }

    std::filesystem::path m_root;
};

} // namespace qxtest
