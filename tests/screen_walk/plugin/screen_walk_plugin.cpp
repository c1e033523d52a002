// The screen walk inside the real program: a Qt generic plug-in that the road tests load into the client they
// start (QT_PLUGIN_PATH=<build>/tests/qt_plugins, QT_QPA_GENERIC_PLUGINS=vexorscreenwalk). It listens on the
// local socket named by VEXOR_SCREEN_WALK_SOCKET and answers one line a request, on the UI thread:
//   "walk NAME"    walks every shown window, saves <build>/screenshots/NAME_walk.txt and answers
//                  "captions C problems P", then the problems, one a line;
//   "walktabs NAME" walks, for every shown tab bar but the mode's (a page's own tabs), each of its other
//                  enabled tabs made current in turn, saving <build>/screenshots/NAME_tabs<bar>_<tab>_walk.txt
//                  and a grab of the bar's window as .png, and gives each bar its tab back; answers as "walk"
//                  (the problems prefixed by the tab's name), or "no tabs" when the page has none;
//   "walkalltabs NAME" the same over every shown tab bar, the widest too (a dialog's tabs, with no mode's
//                  bar on the screen);
//   "click NAME"   clicks the shown button of that object name ("clicked" or "missing");
//   "open NAME"    clicks it as "click" does, once this answer ("opening" or "missing") is sent: a button that
//                  runs a modal dialog, whose own loop then answers the next requests;
//   "press NAME"   a left press and release in the middle of the shown widget of that name (a clickable
//                  label), as the window system sends them;
//   "wait NAME"    answers "shown" once a widget of that object name is visible (polled with a timer), or
//                  "missing" after 30 s;
//   "show NAME BY" answers "shown" once a widget of that object name is visible, pressing the shown widget BY
//                  (as "press") while it is not and 2 s have passed since the last press: a popup that a
//                  closing dialog may or may not have taken with it; "missing" after 30 s;
//   "gone NAME"    answers "gone" once no shown widget has that object name (a popup list closed on a pick)
//                  and the events posted until then are handled, or "shown" after 30 s;
//   "rows NAME"    answers "rows N" once the shown item view of that object name has N > 0 rows (a search's
//                  results) and the events posted until then are handled, or "rows 0" after 30 s;
//   "tabs"         the tabs of the widest shown tab bar (a mode's page tabs), one text a line;
//   "tab N"        makes tab N of that bar the current one and answers its text once the events the change
//                  posted are handled ("missing" when there is no such tab);
//   "ratio"        the primary screen's device-pixel ratio;
//   "focus"        the focus widget: its class, its object path from its window, its rectangle on the screen
//                  and the part of it its parents leave visible ("CLASS PATH X Y W H visible X Y W H",
//                  device-independent pixels), or "none";
//   "geometry NAME" the shown widget of that name: "X Y W H visible X Y W H" (as "focus"), or "missing";
//   "tree NAME"    the shown widget of that name and its shown descendants, one a line, indented by depth:
//                  class, name, rectangle on the screen, minimum size hint;
//   "tabrects"     the widest shown tab bar: "bar X Y W H arrows N" (its rectangle on the screen and how many
//                  of its scroll arrows show), each shown arrow as "arrow X Y W H", then each tab as
//                  "X Y W H TEXT", on the screen.
// Every answer ends with a line ".". Nothing of the product links it.
#include "tests/screen_walk/plugin/screen_walk_plugin.h"
#include "tests/screen_walk/screen_walk.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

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

// The object names from the widget's window down to it, "/"-joined (a nameless one by its class).
QString screenWalkObjectPath(const QWidget* widget)
{
    QStringList names;
    for (const QWidget* at = widget; at != nullptr; at = at->isWindow() ? nullptr : at->parentWidget()) {
        names.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                 : at->objectName());
    }
    return names.join(QLatin1Char('/'));
}

QString screenWalkScreenRect(const QWidget* widget, const QRect& rect)
{
    const QPoint at = widget->mapToGlobal(rect.topLeft());
    return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(rect.width()).arg(rect.height());
}

// "X Y W H visible X Y W H" of the widget on the screen.
QString screenWalkPlace(const QWidget* widget)
{
    return QStringLiteral("%1 visible %2")
        .arg(screenWalkScreenRect(widget, widget->rect()),
             screenWalkScreenRect(widget, vexor::test::visiblePartOf(widget)));
}

// See "focus".
QString screenWalkFocusAnswer()
{
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return QStringLiteral("none\n");
    }
    return QStringLiteral("%1 %2 %3\n")
        .arg(QString::fromLatin1(focus->metaObject()->className()), screenWalkObjectPath(focus),
             screenWalkPlace(focus));
}

// A left press and release at a point of the widget, as the window system sends them.
void screenWalkClickAt(QWidget* widget, QPointF at)
{
    const QPoint global = widget->mapToGlobal(at.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The shown tab bars but the mode's (unless withMode), in the order of their windows and their creation.
QList<QPointer<QTabBar>> screenWalkPageTabs(bool withMode)
{
    const QTabBar* mode = withMode ? nullptr : screenWalkModeTabs();
    QList<QPointer<QTabBar>> bars;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible()) {
            continue;
        }
        const QList<QTabBar*> found = window->findChildren<QTabBar*>();
        for (QTabBar* bar : found) {
            if (bar != mode && bar->isVisible() && bar->count() > 1) {
                bars.append(bar);
            }
        }
    }
    return bars;
}

// See "geometry".
QString screenWalkGeometryAnswer(const QString& name)
{
    const QWidget* widget = screenWalkShownWidget(name);
    if (widget == nullptr) {
        return QStringLiteral("missing\n");
    }
    return screenWalkPlace(widget) + QLatin1Char('\n');
}

// See "tree".
void screenWalkTree(const QWidget* widget, int depth, QString& answer)
{
    const QSize hint = widget->minimumSizeHint();
    answer += QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("%1 %2 %3 min %4x%5\n")
                                                         .arg(QString::fromLatin1(widget->metaObject()->className()),
                                                              widget->objectName(),
                                                              screenWalkScreenRect(widget, widget->rect()))
                                                         .arg(hint.width())
                                                         .arg(hint.height());
    const QList<QWidget*> children = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* child : children) {
        if (child->isVisible() && !child->isWindow()) {
            screenWalkTree(child, depth + 1, answer);
        }
    }
}

// See "tabrects".
QString screenWalkTabRectsAnswer()
{
    const QTabBar* bar = screenWalkModeTabs();
    if (bar == nullptr) {
        return QString();
    }
    int arrows = 0;
    QString arrowLines;
    const QList<QAbstractButton*> buttons = bar->findChildren<QAbstractButton*>();
    for (const QAbstractButton* button : buttons) {
        if (button->isVisible()) {
            ++arrows;
            arrowLines += QStringLiteral("arrow %1\n").arg(screenWalkScreenRect(button, button->rect()));
        }
    }
    QString answer =
        QStringLiteral("bar %1 arrows %2\n").arg(screenWalkScreenRect(bar, bar->rect())).arg(arrows) + arrowLines;
    for (int index = 0; index < bar->count(); ++index) {
        answer += QStringLiteral("%1 %2\n").arg(screenWalkScreenRect(bar, bar->tabRect(index)), bar->tabText(index));
    }
    return answer;
}

// Walks each other enabled tab of every page tab bar (see "walktabs" and "walkalltabs").
QString screenWalkPageTabsAnswer(const QString& name, bool withMode)
{
    const QList<QPointer<QTabBar>> bars = screenWalkPageTabs(withMode);
    int walked = 0;
    size_t captions = 0;
    size_t problemCount = 0;
    QString problems;
    for (int barIndex = 0; barIndex < bars.size(); ++barIndex) {
        QTabBar* bar = bars[barIndex];
        if (bar == nullptr) {
            continue;
        }
        const int shown = bar->currentIndex();
        for (int tab = 0; tab < bar->count() && bars[barIndex] != nullptr; ++tab) {
            if (tab == shown || !bar->isTabEnabled(tab) || !bar->isTabVisible(tab)) {
                continue;
            }
            bar->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            if (bars[barIndex] == nullptr || !bar->isVisible()) {
                break;
            }
            const QString screen = name + QStringLiteral("_tabs%1_%2").arg(barIndex).arg(tab);
            const vexor::test::ScreenWalk walk = vexor::test::walkShownWindows(screen.toStdString());
            const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
            const QString picture = QString::fromUtf8(binaryDir != nullptr ? binaryDir : ".") +
                                    QStringLiteral("/screenshots/") + screen + QStringLiteral(".png");
            QDir().mkpath(QFileInfo(picture).path());
            bar->window()->grab().save(picture);
            ++walked;
            captions += walk.captions.size();
            problemCount += walk.problems.size();
            for (const vexor::test::ScreenProblem& problem : walk.problems) {
                problems += QStringLiteral("%1 \"%2\": %3\n").arg(screen, bar->tabText(tab), problem.description);
            }
        }
        if (bars[barIndex] != nullptr) {
            bar->setCurrentIndex(shown);
            QCoreApplication::processEvents();
        }
    }
    if (walked == 0) {
        return QStringLiteral("no tabs\n");
    }
    return QStringLiteral("captions %1 problems %2\n").arg(captions).arg(problemCount) + problems;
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
            } else if (command == QLatin1String("walktabs")) {
                reply(socket, screenWalkPageTabsAnswer(argument, false));
            } else if (command == QLatin1String("walkalltabs")) {
                reply(socket, screenWalkPageTabsAnswer(argument, true));
            } else if (command == QLatin1String("click")) {
                auto* button = qobject_cast<QAbstractButton*>(screenWalkShownWidget(argument));
                if (button != nullptr) {
                    button->click();
                }
                reply(socket, button != nullptr ? QStringLiteral("clicked\n") : QStringLiteral("missing\n"));
            } else if (command == QLatin1String("open")) {
                QPointer<QAbstractButton> button = qobject_cast<QAbstractButton*>(screenWalkShownWidget(argument));
                reply(socket, button != nullptr ? QStringLiteral("opening\n") : QStringLiteral("missing\n"));
                if (button != nullptr) {
                    QTimer::singleShot(0, button, [button] { button->click(); });
                }
            } else if (command == QLatin1String("press")) {
                QWidget* widget = screenWalkShownWidget(argument);
                if (widget != nullptr) {
                    screenWalkClickAt(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
                }
                reply(socket, widget != nullptr ? QStringLiteral("pressed\n") : QStringLiteral("missing\n"));
            } else if (command == QLatin1String("show")) {
                showBy(socket, argument.section(QLatin1Char(' '), 0, 0), argument.section(QLatin1Char(' '), 1));
            } else if (command == QLatin1String("gone")) {
                waitUntilGone(socket, argument);
            } else if (command == QLatin1String("wait")) {
                waitFor(socket, argument);
            } else if (command == QLatin1String("rows")) {
                waitForRows(socket, argument);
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
                    answerOnceHandled(socket, bar->tabText(index) + QLatin1Char('\n'));
                }
            } else if (command == QLatin1String("focus")) {
                reply(socket, screenWalkFocusAnswer());
            } else if (command == QLatin1String("geometry")) {
                reply(socket, screenWalkGeometryAnswer(argument));
            } else if (command == QLatin1String("tree")) {
                QString answer;
                if (const QWidget* widget = screenWalkShownWidget(argument)) {
                    screenWalkTree(widget, 0, answer);
                }
                reply(socket, answer);
            } else if (command == QLatin1String("tabrects")) {
                reply(socket, screenWalkTabRectsAnswer());
            } else if (command == QLatin1String("ratio")) {
                const QScreen* screen = QGuiApplication::primaryScreen();
                reply(socket, QStringLiteral("%1\n").arg(screen != nullptr ? screen->devicePixelRatio() : 0.0));
            } else {
                reply(socket, QStringLiteral("unknown\n"));
            }
        }
    }

    // Answers once the events posted so far (a page's show, its layout) are handled.
    void answerOnceHandled(QLocalSocket* socket, const QString& text)
    {
        QPointer<QLocalSocket> guarded(socket);
        QTimer::singleShot(0, this, [guarded, text] {
            QCoreApplication::processEvents();
            if (guarded) {
                reply(guarded, text);
            }
        });
    }

    // See "show".
    void showBy(QLocalSocket* socket, const QString& name, const QString& by)
    {
        QPointer<QLocalSocket> guarded(socket);
        auto* timer = new QTimer(this);
        auto* clock = new QElapsedTimer;
        auto* sincePress = new QElapsedTimer;
        clock->start();
        connect(timer, &QTimer::timeout, this, [guarded, name, by, timer, clock, sincePress] {
            const bool shown = screenWalkShownWidget(name) != nullptr;
            if (!shown && clock->elapsed() < 30000 && guarded) {
                QWidget* pressed = screenWalkShownWidget(by);
                if (pressed != nullptr && (!sincePress->isValid() || sincePress->elapsed() > 2000)) {
                    screenWalkClickAt(pressed, QPointF(pressed->width() / 2.0, pressed->height() / 2.0));
                    sincePress->start();
                }
                return;
            }
            timer->stop();
            timer->deleteLater();
            delete clock;
            delete sincePress;
            if (guarded) {
                reply(guarded, shown ? QStringLiteral("shown\n") : QStringLiteral("missing\n"));
            }
        });
        timer->start(50);
    }

    // See "gone".
    void waitUntilGone(QLocalSocket* socket, const QString& name)
    {
        QPointer<QLocalSocket> guarded(socket);
        auto* timer = new QTimer(this);
        auto* clock = new QElapsedTimer;
        clock->start();
        connect(timer, &QTimer::timeout, this, [this, guarded, name, timer, clock] {
            const bool gone = screenWalkShownWidget(name) == nullptr;
            if (!gone && clock->elapsed() < 30000 && guarded) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (guarded) {
                answerOnceHandled(guarded, gone ? QStringLiteral("gone\n") : QStringLiteral("shown\n"));
            }
        });
        timer->start(50);
    }

    // See "rows".
    void waitForRows(QLocalSocket* socket, const QString& name)
    {
        QPointer<QLocalSocket> guarded(socket);
        auto* timer = new QTimer(this);
        auto* clock = new QElapsedTimer;
        clock->start();
        connect(timer, &QTimer::timeout, this, [this, guarded, name, timer, clock] {
            const auto* view = qobject_cast<QAbstractItemView*>(screenWalkShownWidget(name));
            const int rows = view != nullptr && view->model() != nullptr ? view->model()->rowCount() : 0;
            if (rows == 0 && clock->elapsed() < 30000 && guarded) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (guarded) {
                answerOnceHandled(guarded, QStringLiteral("rows %1\n").arg(rows));
            }
        });
        timer->start(50);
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

QObject* VexorScreenWalkPlugin::create(const QString& key, const QString& /*parameters*/)
{
    const QByteArray path = qgetenv("VEXOR_SCREEN_WALK_SOCKET");
    if (key.compare(QLatin1String("vexorscreenwalk"), Qt::CaseInsensitive) != 0 || path.isEmpty()) {
        return nullptr;
    }
    return new ScreenWalkAgent(QString::fromLocal8Bit(path));
}
