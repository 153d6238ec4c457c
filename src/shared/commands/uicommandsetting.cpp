#include "shared/commands/uicommandsetting.h"

bool TuiCommandSetting::run(TuiGetSet direction, void *buffer, quint32 size)
{
    // By index: a handler may add commands; those run in this pass too.
    for (int i = 0; i < m_commands.Count(); ++i) {
        const TOnGetAndSetSetting handler = m_commands[i].OnExecute;
        if (handler)
            handler(direction, buffer, size);
    }
    return true;
}
