// The button function menu's tree, built the way the main window builds it,
// for the menu and screenshot tests.
#pragma once

#include "config/ui/menuex.h"

#include <QStringList>

#include <utility>

namespace menutest
{

inline void fillFunctionMenu(TuiMenuEx &menu, int macros = 2)
{
    const QList<std::pair<QString, QStringList>> tree = {
        {QStringLiteral("Click"), {}},
        {QStringLiteral("Right Click"), {}},
        {QStringLiteral("Middle Button"), {}},
        {QStringLiteral("Forward"), {}},
        {QStringLiteral("Backward"), {}},
        {QStringLiteral("Single Key"), {}},
        {QStringLiteral("Combo Key"), {}},
        {QStringLiteral("Basic"),
         {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
          QStringLiteral("Select All"), QStringLiteral("Find"), QStringLiteral("New"),
          QStringLiteral("Print"), QStringLiteral("Save")}},
        {QStringLiteral("Advanced"),
         {QStringLiteral("Switch Window"), QStringLiteral("Close Window"),
          QStringLiteral("Open Explorer"), QStringLiteral("Run"), QStringLiteral("Show Desktop"),
          QStringLiteral("Lock PC")}},
        {QStringLiteral("Media"),
         {QStringLiteral("Play/Pause"), QStringLiteral("Stop"), QStringLiteral("Previous"),
          QStringLiteral("Next"), QStringLiteral("Volume Up"), QStringLiteral("Volume Down"),
          QStringLiteral("Mute"), QStringLiteral("Mute(Microphone)")}},
        {QStringLiteral("Macro"), {QStringLiteral("Macro Manager")}},
        {QStringLiteral("DPI Switch"), {}},
        {QStringLiteral("Macro Play"), {}},
        {QStringLiteral("Macro Record"), {}},
        {QStringLiteral("DPI +"), {}},
        {QStringLiteral("DPI -"), {}},
        {QStringLiteral("Profile Switch"), {}},
        {QStringLiteral("Disable"), {}},
    };
    for (const auto &[caption, subs] : tree) {
        TuiMenuItemEx *item = menu.Items()->Add();
        item->setCaption(caption);
        for (const QString &sub : subs)
            item->SubItems()->Add()->setCaption(sub);
    }
    TuiMenuItemsEx *macroLevel = menu.Items()->Items(10)->SubItems();
    for (int i = 0; i < macros; ++i)
        macroLevel->Add()->setCaption(QStringLiteral("Macro #%1 <Sample %1>").arg(i + 1));
}

// The look the main window gives its function menu: the skin, 30-pixel rows.
inline void useWindowLook(TuiMenuEx &menu)
{
    menu.setUseCustomMenuParams(true);
    menu.Parameters() = TMenuParams::darkSkin();
    menu.Parameters().ItemHeight = 30;
    menu.Parameters().ItemFont.setPixelSize(15);
}

} // namespace menutest
