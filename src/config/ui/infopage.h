// The INFO page: the product, its versions, the manual and the maker's
// website, and how to reach support.
#pragma once

#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;

class InfoPage : public QFrame
{
    Q_OBJECT

public:
    explicit InfoPage(QWidget *parent = nullptr);

    void retranslate();
    // The address the website button opens, and the support contacts (from
    // config.ini); an empty contact is not shown.
    void setWebsite(const QString &address);
    void setContact(const QString &email, const QString &phone);

    QPushButton *openManualButton() const { return BSBTNOPENMANUAL; }
    QPushButton *openWebsiteButton() const { return BSBTNOPENWEBSITE; }
    QList<QWidget *> focusChain() const;

private:
    QLabel *TextProductInfo = nullptr;
    QLabel *TextProductName = nullptr;
    QLabel *TextProductModel = nullptr;
    QLabel *TextProductClass = nullptr;
    QLabel *TextVersionInfo = nullptr;
    QLabel *TextHardwareCore = nullptr;
    QLabel *TextSoftwareCore = nullptr;
    QLabel *TextHelpInfo = nullptr;
    QLabel *TextHelp = nullptr;
    QLabel *TextUserManual = nullptr;
    QLabel *TextWebsiteTitle = nullptr;
    QLabel *TextWebsite = nullptr;
    QLabel *TextContactInfo = nullptr;
    QLabel *TextContactMail = nullptr;
    QLabel *TextContactPhone = nullptr;
    QPushButton *BSBTNOPENMANUAL = nullptr;
    QPushButton *BSBTNOPENWEBSITE = nullptr;
    QString m_website;
    QString m_email;
    QString m_phone;
};
