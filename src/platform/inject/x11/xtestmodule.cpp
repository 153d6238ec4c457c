// The entry point of the XTest module (libqxxtest.so).
#include "platform/inject/xtestmodule.h"
#include "platform/inject/x11/x11injector.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT InputInjector *qxCreateXTestInjector(int version)
{
    if (version != XTestModule::Version)
        return nullptr;
    return createX11InputInjector().release();
}
