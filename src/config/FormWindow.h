#pragma once
// The base of the small configuration windows (field bus, display lines,
// simulation): a top-level window whose controls are kept by id and seen by
// its core through ui::ControlView. Value boxes are read-only and report a click;
// lists report only the user's choices (a selection made by code raises
// nothing); both are user actions (ui/UserActionGate.h), held while other
// work waits on the meter. The constructor only builds widgets; the load
// runs once, queued after the first show, so that the registry already holds
// the window.
//
// Handlers wait on the meter, and a close may come meanwhile: the window is
// then hidden and leaves the registry at once, its core is told (through
// aboutToUnload, which may therefore run twice), and it is deleted only once
// no handler of it runs any more, so that no handler returns into a deleted
// control.

#include <QString>
#include <QStringList>
#include <vector>

#include "ui/ControlView.h"
#include "ui/TopLevelWindow.h"

class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace kestiva::ui {
class ClickOnRelease;
}

namespace kestiva::config {

// Places a child widget in twips (left, top, width, height).
void placeTwips(QWidget *widget, int left, int top, int width, int height);
// A borderless frame of the window, placed in twips.
QFrame *borderlessFrame(QWidget *window, const QString &name, int left, int top, int width,
                        int height);

// What the windows' views do to one control, by its kind: the text of a box
// (shown from its start), a label or a button; a list's current entry; a
// list's selection made without raising its handlers.
void setWidgetText(QWidget *widget, const QString &text);
QString widgetText(const QWidget *widget);
void selectQuietly(QComboBox *list, int index);

class FormWindow : public ui::TopLevelWindow, public ui::ControlView {
    Q_OBJECT
public:
    FormWindow(const QString &name, int controlCount);

    QWidget *control(int ctl) const { return controls_.at(size_t(ctl)); }
    QLineEdit *box(int ctl) const;
    QComboBox *list(int ctl) const;
    QAbstractButton *button(int ctl) const;

    // ui::ControlView.
    void setControlText(int ctl, const QString &text) override;
    QString controlText(int ctl) const override;
    void showControl(int ctl, bool shown) override;
    bool controlShown(int ctl) const override;
    void enableControl(int ctl, bool enabled) override;
    bool controlEnabled(int ctl) const override;
    int listIndex(int ctl) const override;
    int listCount(int ctl) const override;
    void setListIndex(int ctl, int index) override;
    bool isChecked(int ctl) const override;

protected:
    // The control of an id (the window keeps it; its parent is set by the layout).
    template <typename W>
    W *keep(int ctl, W *widget) {
        controls_.at(size_t(ctl)) = widget;
        return widget;
    }
    // A read-only box whose click goes to boxClicked.
    QLineEdit *clickBox(int ctl, const QString &text);
    // A drop-down list that allows selection only, with no entry selected;
    // the user's choices go to listChosen.
    QComboBox *choiceList(int ctl, const QStringList &entries);

    // Held while a handler of the window runs.
    class Running {
    public:
        explicit Running(FormWindow &window);
        ~Running();
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        FormWindow &window_;
    };
    // Runs a handler under a Running guard.
    template <typename F>
    void handle(F &&handler) {
        const Running running(*this);
        handler();
    }
    // The unload as soon as no handler runs (hidden and out of the registry now).
    void leave();
    // The close box: leave().
    void closeBox(QCloseEvent *event) override;

    // The load (once, after the first show).
    virtual void load() = 0;
    virtual void boxClicked(int /*ctl*/) {}
    virtual void listChosen(int /*ctl*/, int /*index*/) {}

    void showEvent(QShowEvent *event) override;

private:
    std::vector<QWidget *> controls_;
    ui::ClickOnRelease *boxClicks_;  // the value boxes' clicks
    bool loadQueued_ = false;
    int running_ = 0;
    bool leaving_ = false;
};

}  // namespace kestiva::config
