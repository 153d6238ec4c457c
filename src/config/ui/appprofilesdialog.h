// The Applications dialog: which profile the mouse takes while an application
// has the focus, and the pause switch of that automatic switching. It edits a
// working copy; OK writes it into the store, Cancel and Escape leave the
// store as it was.
#pragma once

#include "config/models/appprofilesmodel.h"
#include "platform/focus/focuswatcher.h"
#include "ui/framelessdialog.h"

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;
class RegistryStore;

// What the dialog learns of the desktop; the window passes it in.
struct RunningApplications {
    // The applications with a window open now; unset: none can be listed.
    std::function<QList<FocusedApplication>()> list;
    // Why the focus cannot be followed on this desktop (translated, asked
    // again on a language change); unset or empty: it can.
    std::function<QString()> unavailableReason;
};

class AppProfilesDialog : public FramelessDialog
{
    Q_OBJECT

public:
    // store: where OK writes the rules; saved: the rules it holds now.
    AppProfilesDialog(RegistryStore &store, AppProfileSettings saved, RunningApplications running,
                      QWidget *parent = nullptr);

    AppProfilesModel &model() { return m_model; }

    // Adds the typed or picked id with the profile chosen beside it; a
    // refused id keeps its text and the reason is shown.
    void addTyped();
    void removeSelected();
    // The OK button: writes the working copy and closes; a store that cannot
    // be written is said and the dialog stays open.
    void commit();
    // The row chosen in the list; -1 for none.
    int selectedRow() const;
    // What the line under the add row says; empty when nothing was refused.
    QString problem() const;

protected:
    void translateTexts() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillRunning();
    void selectionChanged();
    void pickRunning(int index);
    void showProblem(const QString &text);

    RegistryStore &m_store;
    RunningApplications m_running;
    AppProfilesModel m_model;
    QLabel *m_title;
    QLabel *m_unavailable;
    QTreeView *m_list;
    QLabel *m_ruleProfileLabel;
    QComboBox *m_ruleProfile;
    QPushButton *m_remove;
    QLabel *m_idLabel;
    QComboBox *m_id;
    QComboBox *m_newProfile;
    QPushButton *m_add;
    QLabel *m_problem;
    QCheckBox *m_pause;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Reads the rules, shows the dialog modally over parent and writes what was
// edited on OK. Returns QDialog::Accepted or Rejected; a store that cannot be
// read is said through showError and gives Rejected.
int ShowAppProfilesDialog(RegistryStore &store, RunningApplications running,
                          const std::function<void(const QString &text)> &showError,
                          QWidget *parent = nullptr);
