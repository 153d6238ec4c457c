// The profile file commands' dialogs: Qt's file dialogs for .pfd and .json files and
// the suite's message dialog.
#pragma once

#include "shared/profiles/profilefiles.h"

#include <functional>

class QWidget;

class QtProfileFileDialogs : public ProfileFileDialogs
{
public:
    // showMessage shows a text (already translated) in the message dialog.
    QtProfileFileDialogs(QWidget *parent, std::function<void(const QString &)> showMessage);

    QString openFile(const QString &folder) override;
    QString saveFile(const QString &folder) override;
    void showMessage(const QString &text) override;

private:
    QWidget *m_parent;
    std::function<void(const QString &)> m_showMessage;
};
