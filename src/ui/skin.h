// The skin of the suite's windows: our stylesheet and artwork (compiled in
// as resources) and the fonts of the current language.
#pragma once

#include <QIcon>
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
// Re-reads the dynamic properties a widget's look depends on.
void repolish(QWidget *widget);

} // namespace Skin
