// The screen walk inside the real program: a Qt generic plug-in that the road tests load into the client they
// start (QT_PLUGIN_PATH=<build>/tests/qt_plugins, QT_QPA_GENERIC_PLUGINS=vexorscreenwalk). It listens on the
// local socket named by VEXOR_SCREEN_WALK_SOCKET and answers one line a request, on the UI thread:
//   "walk NAME"    walks every shown window, saves <build>/screenshots/NAME_walk.txt and answers
//                  "captions C problems P", then the problems, one a line;
//   "click NAME"   clicks the shown button of that object name ("clicked" or "missing");
//   "press NAME"   a left press and release in the middle of the shown widget of that name (a clickable
//                  label), as the window system sends them;
//   "wait NAME"    answers "shown" once a widget of that object name is visible (polled with a timer), or
//                  "missing" after 30 s;
//   "tabs"         the tabs of the widest shown tab bar (a mode's page tabs), one text a line;
//   "tab N"        makes tab N of that bar the current one and answers its text once the events the change
//                  posted are handled ("missing" when there is no such tab);
//   "ratio"        the primary screen's device-pixel ratio.
// Every answer ends with a line ".". Nothing of the product links it.
#include "tests/screen_walk/screen_walk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* screenWalkShownWidget(const QString& name)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible()) {
            continue;
        }
        if (window->objectName() == name) {
            return window;
        }
        const QList<QWidget*> found = window->findChildren<QWidget*>(name);
        for (QWidget* widget : found) {
            if (widget->isVisible()) {
                return widget;
            }
        }
    }
    return nullptr;
}

// The shown tab bar with the most tabs: the page tabs of the mode on screen.
QTabBar* screenWalkModeTabs()
{
    QTabBar* widest = nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible()) {
            continue;
        }
        const QList<QTabBar*> bars = window->findChildren<QTabBar*>();
        for (QTabBar* bar : bars) {
            if (bar->isVisible() && (widest == nullptr || bar->count() > widest->count())) {
                widest = bar;
            }
        }
    }
    return widest;
}

class ScreenWalkAgent : public QObject {
public:
    explicit ScreenWalkAgent(const QString& path)
    {
        QLocalServer::removeServer(path);
        server_.listen(path);
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    void read(QLocalSocket* socket)
    {
        while (socket->canReadLine()) {
            const QString line = QString::fromUtf8(socket->readLine()).trimmed();
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString argument = line.section(QLatin1Char(' '), 1);
            if (command == QLatin1String("walk")) {
                const vexor::test::ScreenWalk walk = vexor::test::walkShownWindows(argument.toStdString());
                QString answer =
                    QStringLiteral("captions %1 problems %2\n").arg(walk.captions.size()).arg(walk.problems.size());
                answer += walk.problemsText();
                reply(socket, answer);
            } else if (command == QLatin1String("click")) {
                auto* button = qobject_cast<QAbstractButton*>(screenWalkShownWidget(argument));
                if (button != nullptr) {
                    button->click();
                }
                reply(socket, button != nullptr ? QStringLiteral("clicked\n") : QStringLiteral("missing\n"));
            } else if (command == QLatin1String("press")) {
                QWidget* widget = screenWalkShownWidget(argument);
                if (widget != nullptr) {
                    const QPointF middle(widget->width() / 2.0, widget->height() / 2.0);
                    QMouseEvent press(QEvent::MouseButtonPress, middle, widget->mapToGlobal(middle.toPoint()),
                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(widget, &press);
                    QMouseEvent release(QEvent::MouseButtonRelease, middle, widget->mapToGlobal(middle.toPoint()),
                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(widget, &release);
                }
                reply(socket, widget != nullptr ? QStringLiteral("pressed\n") : QStringLiteral("missing\n"));
            } else if (command == QLatin1String("wait")) {
                waitFor(socket, argument);
            } else if (command == QLatin1String("tabs")) {
                QString answer;
                if (QTabBar* bar = screenWalkModeTabs()) {
                    for (int index = 0; index < bar->count(); ++index) {
                        answer += bar->tabText(index) + QLatin1Char('\n');
                    }
                }
                reply(socket, answer);
            } else if (command == QLatin1String("tab")) {
                bool number = false;
                const int index = argument.toInt(&number);
                QTabBar* bar = screenWalkModeTabs();
                if (bar == nullptr || !number || index < 0 || index >= bar->count()) {
                    reply(socket, QStringLiteral("missing\n"));
                } else {
                    bar->setCurrentIndex(index);
                    const QString text = bar->tabText(index);
                    // Answered once the events the change posted (the page's show, its layout) are handled.
                    QPointer<QLocalSocket> guarded(socket);
                    QTimer::singleShot(0, this, [guarded, text] {
                        QCoreApplication::processEvents();
                        if (guarded) {
                            reply(guarded, text + QLatin1Char('\n'));
                        }
                    });
                }
            } else if (command == QLatin1String("ratio")) {
                const QScreen* screen = QGuiApplication::primaryScreen();
                reply(socket, QStringLiteral("%1\n").arg(screen != nullptr ? screen->devicePixelRatio() : 0.0));
            } else {
                reply(socket, QStringLiteral("unknown\n"));
            }
        }
    }

    void waitFor(QLocalSocket* socket, const QString& name)
    {
        QPointer<QLocalSocket> guarded(socket);
        auto* timer = new QTimer(this);
        auto* clock = new QElapsedTimer;
        clock->start();
        connect(timer, &QTimer::timeout, this, [guarded, name, timer, clock] {
            const bool shown = screenWalkShownWidget(name) != nullptr;
            if (!shown && clock->elapsed() < 30000 && guarded) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (guarded) {
                reply(guarded, shown ? QStringLiteral("shown\n") : QStringLiteral("missing\n"));
            }
        });
        timer->start(50);
    }

    static void reply(QLocalSocket* socket, const QString& text)
    {
        socket->write(text.toUtf8());
        socket->write(".\n");
        socket->flush();
    }

    QLocalServer server_;
};

}  // namespace

// The plug-in class stays outside the anonymous namespace: moc and the plug-in loader name it.
class VexorScreenWalkPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "screen_walk_plugin.json")

public:
    QObject* create(const QString& key, const QString&) override
    {
        const QByteArray path = qgetenv("VEXOR_SCREEN_WALK_SOCKET");
        if (key.compare(QLatin1String("vexorscreenwalk"), Qt::CaseInsensitive) != 0 || path.isEmpty()) {
            return nullptr;
        }
        return new ScreenWalkAgent(QString::fromLocal8Bit(path));
    }
};

#include "screen_walk_plugin.moc"
