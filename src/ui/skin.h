// The skin of the suite's windows: our stylesheet and artwork (compiled in
// as resources) and the fonts of the current language.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QApplication;
class QWidget;

namespace Skin
{

// Loads the stylesheet into the application; false when it is missing.
bool apply(QApplication &app);
// The application font for a language code ("0409", "0804", "0404").
void applyLanguageFont(QApplication &app, const QString &languageCode);
// One of our pictures (":/images/<name>.svg"); crisp at any scale.
QIcon icon(const QString &name);
QString imagePath(const QString &name);
// One of our pictures as pixels for `size` (device-independent pixels) and
// `dpr`: the pixels the build drew for that size, else drawn now. Callers
// keep it for as long as size and ratio stay.
QPixmap picture(const QString &name, QSize size, qreal dpr);
// Re-reads the dynamic properties a widget's look depends on.
void repolish(QWidget *widget);

// One picture as pixels, kept for the last size and ratio asked for.
class CachedPicture
{
public:
    explicit CachedPicture(QString name) : m_name(std::move(name)) {}
    const QPixmap &at(QSize size, qreal dpr);

private:
    QString m_name;
    QPixmap m_pixels;
};

} // namespace Skin
