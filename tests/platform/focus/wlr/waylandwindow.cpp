// A Wayland client for the watcher's tests: one window with the app id and
// title given on the command line, open until the process is ended.
#include <QGuiApplication>
#include <QRasterWindow>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    QGuiApplication::setDesktopFileName(arguments[1]);
    QRasterWindow window;
    window.setTitle(arguments[2]);
    window.resize(160, 120);
    window.show();
    return app.exec();
}
