#include "config/ui/infopage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

QLabel *label(const char *role, QWidget *parent)
{
    auto *l = new QLabel(parent);
    if (*role)
        l->setProperty("role", QString::fromLatin1(role));
    return l;
}

QFrame *panel(QWidget *parent)
{
    auto *p = new QFrame(parent);
    p->setProperty("role", QStringLiteral("panel"));
    return p;
}

QPushButton *openButton(const char *name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumWidth(64);
    return b;
}

} // namespace

InfoPage::InfoPage(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(20);

    QFrame *left = panel(this);
    auto *l = new QVBoxLayout(left);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(6);
    TextProductInfo = label("heading", left);
    TextProductName = label("", left);
    TextProductModel = label("", left);
    TextProductClass = label("", left);
    TextVersionInfo = label("heading", left);
    TextHardwareCore = label("", left);
    TextSoftwareCore = label("", left);
    for (QLabel *w : {TextProductInfo, TextProductName, TextProductModel, TextProductClass})
        l->addWidget(w);
    l->addSpacing(14);
    for (QLabel *w : {TextVersionInfo, TextHardwareCore, TextSoftwareCore})
        l->addWidget(w);
    l->addStretch(1);
    layout->addWidget(left, 1);

    QFrame *right = panel(this);
    auto *r = new QGridLayout(right);
    r->setContentsMargins(16, 12, 16, 12);
    r->setVerticalSpacing(8);
    TextHelpInfo = label("heading", right);
    TextHelp = label("", right);
    BSBTNOPENMANUAL = openButton("BSBTNOPENMANUAL", right);
    TextUserManual = label("caption", right);
    TextWebsiteTitle = label("", right);
    BSBTNOPENWEBSITE = openButton("BSBTNOPENWEBSITE", right);
    TextWebsite = label("caption", right);
    TextWebsite->setObjectName(QStringLiteral("TextWebsite"));
    TextWebsite->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextWebsite->setWordWrap(true);
    TextContactInfo = label("heading", right);
    TextContactMail = label("", right);
    TextContactMail->setObjectName(QStringLiteral("TextContactMail"));
    TextContactPhone = label("", right);
    TextContactPhone->setObjectName(QStringLiteral("TextContactPhone"));
    TextContactInfo->setObjectName(QStringLiteral("TextContactInfo"));
    for (QLabel *contact : {TextContactMail, TextContactPhone})
        contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    r->addWidget(TextHelpInfo, 0, 0, 1, 3);
    r->addWidget(TextHelp, 1, 0);
    r->addWidget(BSBTNOPENMANUAL, 1, 1);
    r->addWidget(TextUserManual, 1, 2);
    r->addWidget(TextWebsiteTitle, 2, 0);
    r->addWidget(BSBTNOPENWEBSITE, 2, 1);
    r->addWidget(TextWebsite, 2, 2);
    r->setRowMinimumHeight(3, 14);
    r->addWidget(TextContactInfo, 4, 0, 1, 3);
    r->addWidget(TextContactMail, 5, 0, 1, 3);
    r->addWidget(TextContactPhone, 6, 0, 1, 3);
    r->setRowStretch(7, 1);
    r->setColumnStretch(2, 1);
    layout->addWidget(right, 1);
}

void InfoPage::setWebsite(const QString &address)
{
    m_website = address;
    retranslate();
}

void InfoPage::setContact(const QString &email, const QString &phone)
{
    m_email = email;
    m_phone = phone;
    retranslate();
}

void InfoPage::retranslate()
{
    TextProductInfo->setText(tr("Product Info"));
    TextProductName->setText(tr("Vantor Gaming Mouse"));
    TextProductModel->setText(tr("Model: V1 wired"));
    TextProductClass->setText(tr("Class: gaming mouse, 8200 DPI"));
    TextVersionInfo->setText(tr("Version Info"));
    TextHardwareCore->setText(tr("Hardware Core:1.00.00"));
    TextSoftwareCore->setText(tr("Software Core:1.00.00"));
    TextHelpInfo->setText(tr("Help Info"));
    TextHelp->setText(tr("Help:"));
    BSBTNOPENMANUAL->setText(tr("OPEN"));
    BSBTNOPENMANUAL->setAccessibleName(tr("user manual"));
    TextUserManual->setText(tr("user manual"));
    TextWebsiteTitle->setText(tr("Website:"));
    BSBTNOPENWEBSITE->setText(tr("OPEN"));
    BSBTNOPENWEBSITE->setAccessibleName(tr("Website:"));
    BSBTNOPENWEBSITE->setEnabled(!m_website.isEmpty());
    TextWebsite->setText(m_website.isEmpty() ? tr("(not set)") : m_website);
    TextContactInfo->setText(tr("Contact Info"));
    TextContactMail->setText(tr("E-mail: %1").arg(m_email));
    TextContactPhone->setText(tr("Tel: %1").arg(m_phone));
    TextContactMail->setVisible(!m_email.isEmpty());
    TextContactPhone->setVisible(!m_phone.isEmpty());
    TextContactInfo->setVisible(!m_email.isEmpty() || !m_phone.isEmpty());
}

QList<QWidget *> InfoPage::focusChain() const
{
    return {BSBTNOPENMANUAL, BSBTNOPENWEBSITE};
}
