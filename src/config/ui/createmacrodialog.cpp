#include "config/ui/createmacrodialog.h"

#include "shared/macros/uimacroclass.h"
#include "ui/framelessdialog.h"
#include "ui/messagedialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Beyond the dialogs' skin: the name box.
constexpr char NameBoxRule[] = R"(
#@ QLineEdit {
    color: #ffffff;
    background: #101014;
    border: 2px solid #065CD5;
    border-radius: 3px;
    padding: 4px 6px;
    selection-background-color: #065CD5;
}
)";

// Version of a valid macro file record.
constexpr Cardinal MacroVersion = 259;

} // namespace

TFrmCreat::TFrmCreat(const QString &AMacroPath, QWidget *parent)
    : FramelessDialog(parent), m_macroPath(AMacroPath), m_labelTitle(new QLabel(this)),
      m_labelName(new QLabel(this)), m_textboxMacroName(new QLineEdit(this)),
      m_btnOK(new QPushButton(this)), m_btnCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFrmCreat"));
    setFixedSize(478, 292);
    setStyleSheet(DialogFrame::skin(objectName(), QString::fromLatin1(NameBoxRule)));

    m_labelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont titleFont = font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    m_labelTitle->setFont(titleFont);
    m_labelTitle->setAlignment(Qt::AlignCenter);

    m_labelName->setObjectName(QStringLiteral("LabelName"));
    QFont textFont = font();
    textFont.setPointSize(13);
    m_labelName->setFont(textFont);
    m_labelName->setBuddy(m_textboxMacroName);

    m_textboxMacroName->setObjectName(QStringLiteral("TextboxMacroName"));
    m_textboxMacroName->setFont(textFont);
    m_btnOK->setObjectName(QStringLiteral("BTNOK"));
    m_btnCancel->setObjectName(QStringLiteral("BTNCANCEL"));
    m_btnOK->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);
    connect(m_btnOK, &QPushButton::clicked, this, &TFrmCreat::createMacroFile);
    connect(m_textboxMacroName, &QLineEdit::returnPressed, this, &TFrmCreat::createMacroFile);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 18, 32, 22);
    layout->setSpacing(12);
    layout->addWidget(m_labelTitle);
    layout->addStretch(1);
    layout->addWidget(m_labelName);
    layout->addWidget(m_textboxMacroName);
    layout->addStretch(1);
    layout->addLayout(DialogFrame::okCancelRow(m_btnOK, m_btnCancel));

    setTabOrder(m_textboxMacroName, m_btnOK);
    setTabOrder(m_btnOK, m_btnCancel);
    translateTexts();
}

void TFrmCreat::translateTexts()
{
    m_labelTitle->setText(tr("Create macro"));
    m_labelName->setText(tr("New macro name:"));
    m_textboxMacroName->setAccessibleName(tr("New macro name:"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    setWindowTitle(m_labelTitle->text());
}

void TFrmCreat::createMacroFile()
{
    const QString name = m_textboxMacroName->text().left(MacroNameLength);
    if (name.isEmpty()) {
        // Nothing to create: the manager ignores an empty name anyway.
        m_macroName.clear();
        done(ResultOK);
        return;
    }
    TMACROKEYINFO macro{};
    TuiMacroClass::SetMacroName(macro, name);
    macro.Version = MacroVersion;
    try {
        TuiMacroClass::SaveMacroKeyInfoToMacroFile(macro, m_macroPath);
    } catch (const MacroFileError &error) {
        // The dialog stays open so that the name can be corrected.
        ShowDialog(tr("Error"), error.message(), QString(), this);
        m_textboxMacroName->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_macroName = name;
    done(ResultOK);
}

void TFrmCreat::reject()
{
    done(ResultCancel);
}

void TFrmCreat::showEvent(QShowEvent *event)
{
    FramelessDialog::showEvent(event);
    // Typing goes straight into the name box: raise the dialog and give the
    // box the keyboard focus (no synthesised click needed).
    raise();
    activateWindow();
    m_textboxMacroName->setFocus(Qt::ActiveWindowFocusReason);
}

int ShowCreateMacroDialog(QString &AMacroName, const QString &AMacroPath, QWidget *parent)
{
    TFrmCreat dialog(AMacroPath, parent);
    const int result = dialog.exec();
    AMacroName = dialog.MacroName();
    return result;
}
