// TFrmRecord: the small top-most overlay shown while a macro is recorded,
// with a blinking recording light and one line per recorded entry.
#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

class TFrmRecord : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecord(QWidget *parent = nullptr);

    void addLine(const QString &line);
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();

    QLabel *m_dot = nullptr;
    QLabel *m_title = nullptr;
    QPlainTextEdit *HudMemo1 = nullptr;
    QTimer Timer1;
    QTimer m_blink;
    bool m_lit = false;
};
