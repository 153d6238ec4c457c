#include "ui/messagedialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Beyond the dialogs' skin: a pressed button darkens.
constexpr char PressedRule[] = R"(
#@ QPushButton:pressed {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8c0c1c, stop:1 #42040b);
}
)";

constexpr int IconSize = 72;

QWidget *defaultParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return w;
    }
    return nullptr;
}

} // namespace

TFrmDialog::TFrmDialog(QWidget *parent)
    : FramelessDialog(parent), m_labelTitle(new QLabel(this)), m_btnImage(new QLabel(this)),
      m_labelText(new QLabel(this)), m_btnOK(new QPushButton(this)),
      m_btnCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("TFrmDialog"));
    setFixedSize(478, 292);
    setStyleSheet(DialogFrame::skin(objectName(), QString::fromLatin1(PressedRule)));

    m_labelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont titleFont = font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    m_labelTitle->setFont(titleFont);
    m_labelTitle->setAlignment(Qt::AlignCenter);
    m_labelTitle->setText(tr("Warning!"));

    m_btnImage->setObjectName(QStringLiteral("Btnimage"));
    m_btnImage->setFixedSize(IconSize, IconSize);
    m_btnImage->setPixmap(DialogFrame::warningPixmap(IconSize, devicePixelRatioF()));

    m_labelText->setObjectName(QStringLiteral("LabelText"));
    QFont textFont = font();
    textFont.setPointSize(14);
    m_labelText->setFont(textFont);
    m_labelText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labelText->setWordWrap(true);
    m_labelText->setText(tr("    Please connect your mouse device before apply new settings!"));

    m_btnOK->setObjectName(QStringLiteral("BTNOK"));
    m_btnCancel->setObjectName(QStringLiteral("BTNCANCEL"));
    m_btnOK->setDefault(true);
    m_btnOK->setCursor(Qt::PointingHandCursor);
    m_btnCancel->setCursor(Qt::PointingHandCursor);
    connect(m_btnOK, &QPushButton::clicked, this, [this] { done(ResultOK); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    auto *body = new QHBoxLayout;
    body->setSpacing(18);
    body->addWidget(m_btnImage, 0, Qt::AlignVCenter);
    body->addWidget(m_labelText, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 18, 28, 22);
    layout->setSpacing(12);
    layout->addWidget(m_labelTitle);
    layout->addLayout(body, 1);
    layout->addLayout(DialogFrame::okCancelRow(m_btnOK, m_btnCancel));

    setTabOrder(m_btnOK, m_btnCancel);
    translateTexts();
}

void TFrmDialog::translateTexts()
{
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_btnImage->setAccessibleName(tr("Warning"));
    // The window title is not drawn (frameless) but names the dialog for
    // task bars and screen readers.
    setWindowTitle(m_labelTitle->text());
}

void TFrmDialog::reject()
{
    done(ResultCancel);
}

void TFrmDialog::showEvent(QShowEvent *event)
{
    setWindowTitle(m_labelTitle->text());
    FramelessDialog::showEvent(event);
}

int ShowDialog(const QString &ATitle, const QString &AText, const QString &AUnused, QWidget *parent)
{
    Q_UNUSED(AUnused);
    TFrmDialog dialog(parent ? parent : defaultParent());
    dialog.LabelTitle()->setText(ATitle);
    dialog.LabelText()->setText(AText);
    return dialog.exec();
}
