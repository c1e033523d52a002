// Entry point of the client program. Until the application shell is in place it starts Qt, runs the
// event loop once and ends cleanly.
#include <QApplication>
#include <QTimer>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Numbers in files and on the wire never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationName(QStringLiteral("VexorClientQt"));
    app.setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
