// What a list whose entries come from a server says while they are not there: "Loading…" from the request
// on, what failed when they could not be read, nothing once they came. An empty list is then always one
// that the server sent empty, never one that did not arrive. The text stands in a label over the top of the
// list's viewport, word-wrapped to its width: a sibling of the list (a child of its parent), so that a screen
// reader reads it as it reads the page's other labels.
//
//   ListLoadNotice notice(ui->servers);
//   notice.loading();                               // when the list is asked for
//   notice.failed(tr("The list could not be read: ..."));
//   notice.loaded();                                // when its entries came (also none)
//
// The label stands over the list's top rows: its owner empties the list while the notice shows.
//
// UI thread. The notice may outlive the view; its label goes with the notice or with the view's parent.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractItemView;
class QLabel;

class ListLoadNotice : public QObject {
public:
    enum class State { Loading, Failed, Loaded };

    // The view is not owned; the notice starts hidden, in the state Loaded.
    explicit ListLoadNotice(QAbstractItemView* view);
    ~ListLoadNotice() override;
    ListLoadNotice(const ListLoadNotice&) = delete;
    ListLoadNotice& operator=(const ListLoadNotice&) = delete;

    void loading();
    void failed(const QString& text);
    void loaded();

    State state() const { return state_; }
    // The text shown; empty once loaded.
    QString text() const;
    // Null when the view has gone.
    QLabel* label() const;

    // "Loading…", in the user's language.
    static QString loadingText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const QString& text, bool error);
    // Places and shows the label over the viewport while the view shows and something is to be said.
    void follow();
    void place();

    QPointer<QAbstractItemView> view_;
    QPointer<QLabel> label_;
    State state_ = State::Loaded;
};
