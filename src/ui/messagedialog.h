// TFrmDialog and ShowDialog: the suite's one modal message dialog (a title,
// a warning icon beside a text, "OK" and "Cancel"), shown by the window and
// the monitor alike.
#pragma once

#include "ui/framelessdialog.h"

#include <QString>

class QLabel;
class QPushButton;

class TFrmDialog : public FramelessDialog
{
    Q_OBJECT

public:
    enum Result { ResultOK = 1, ResultCancel = 2 };

    explicit TFrmDialog(QWidget *parent = nullptr);

    QLabel *LabelTitle() const { return m_labelTitle; }
    QLabel *LabelText() const { return m_labelText; }
    QLabel *Btnimage() const { return m_btnImage; }
    QPushButton *BTNOK() const { return m_btnOK; }
    QPushButton *BTNCANCEL() const { return m_btnCancel; }

    // Closing the window or Escape answers "Cancel", never "OK".
    void reject() override;

protected:
    void translateTexts() override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_labelTitle;
    QLabel *m_btnImage;
    QLabel *m_labelText;
    QPushButton *m_btnOK;
    QPushButton *m_btnCancel;
};

// Shows the dialog modally over `parent` (nullptr: the application's active
// window, else any visible main window) and returns 1 for "OK", 2 for
// "Cancel" or a closed dialog. The callers translate title and text. The
// third text is accepted and never shown.
int ShowDialog(const QString &ATitle, const QString &AText, const QString &AUnused = QString(),
               QWidget *parent = nullptr);
