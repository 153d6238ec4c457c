// The skin of the suite's windows: our stylesheet and artwork (compiled in
// as resources) and the fonts of the current language.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <thread>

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

// Reads the desktop's font list on a worker thread while the program sets
// itself up, so the first text a window measures finds it read instead of
// waiting for it. Needs the application object; waits for the thread when
// it goes.
class FontListReader
{
public:
    FontListReader();
    ~FontListReader();
    FontListReader(const FontListReader &) = delete;
    FontListReader &operator=(const FontListReader &) = delete;

private:
    std::thread m_thread;
};

} // namespace Skin
