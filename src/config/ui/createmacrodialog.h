// TFrmCreat and ShowCreateMacroDialog: asks for a new macro's name and
// writes its (empty) macro file into the profile's macro folder.
#pragma once

#include "ui/framelessdialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmCreat : public FramelessDialog
{
    Q_OBJECT

public:
    enum Result { ResultOK = 1, ResultCancel = 2 };

    explicit TFrmCreat(const QString &AMacroPath, QWidget *parent = nullptr);

    QLabel *LabelTitle() const { return m_labelTitle; }
    QLabel *LabelName() const { return m_labelName; }
    QLineEdit *TextboxMacroName() const { return m_textboxMacroName; }
    QPushButton *BTNOK() const { return m_btnOK; }
    QPushButton *BTNCANCEL() const { return m_btnCancel; }
    // The name of the macro file written; empty when none was.
    QString MacroName() const { return m_macroName; }

    void reject() override;

protected:
    void translateTexts() override;
    void showEvent(QShowEvent *event) override;

private:
    void createMacroFile();

    QString m_macroPath;
    QString m_macroName;
    QLabel *m_labelTitle;
    QLabel *m_labelName;
    QLineEdit *m_textboxMacroName;
    QPushButton *m_btnOK;
    QPushButton *m_btnCancel;
};

// Shows the dialog modally over `parent` and returns 1 ("OK") or 2.
// AMacroName receives the created macro's name (at most 50 characters), or
// empty when no file was created.
int ShowCreateMacroDialog(QString &AMacroName, const QString &AMacroPath,
                          QWidget *parent = nullptr);
