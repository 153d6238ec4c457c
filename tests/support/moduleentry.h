// A backend module's entry point, opened as the programs open it: it makes a
// backend for its own version of the interface only, and exports nothing of
// the backend's own code.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace qxtest
{

// file: the module; entrySymbol: `Backend *entry(int version)`; version: the
// interface's; backendSymbol: a function of the backend that must stay
// hidden; name: what the backend it makes calls itself.
template <typename Backend>
void expectModuleAnswersOnlyItsVersion(const char *file, const char *entrySymbol, int version,
                                       const char *backendSymbol, const QString &name)
{
    void *handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Entry = Backend *(*)(int);
    // dlsym hands back an object pointer; the module exports a function.
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, entrySymbol));
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<Backend> backend(entry(version));
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->name(), name);
    backend.reset();
    EXPECT_EQ(entry(version - 1), nullptr);
    EXPECT_EQ(entry(version + 1), nullptr);
    EXPECT_EQ(::dlsym(handle, backendSymbol), nullptr);
    ::dlclose(handle);
}

} // namespace qxtest
