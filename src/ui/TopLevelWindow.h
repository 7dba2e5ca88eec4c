#pragma once
// The base of the program's top-level windows: a fixed border (no maximise
// box, no resizing), the caption with the program's version in front, places
// and sizes in twips, the design's window font ("MS Sans Serif" 8.25 as
// ui/DesignFont.h maps it), centring on the screen or on another window, and
// the unload: the window leaves the registry (so a route meanwhile makes a fresh
// one) and is deleted once control is back in the event loop.
//
// The close box: Qt does not say why a window is closed, so every close
// event counts as the user's close box. closeBox() decides what it does; by
// default the window unloads.

#include <QString>
#include <QWidget>

#include "ui/WindowLife.h"

class QCloseEvent;

namespace kestiva::ui {

// Places a control at left, top with its size, all in twips.
void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height);

class TopLevelWindow : public QWidget {
    Q_OBJECT
public:
    // name: the window's name in the registry (may be empty for a window the
    // registry does not know).
    explicit TopLevelWindow(const QString &name, QWidget *parent = nullptr);

    QString windowName() const { return name_; }

    // Caption forms: VersionCaption() + " " + own (most windows), or
    // productVersionCaption() + " " + own ("Kestiva 1.0.0 Simulation").
    void setVersionCaption(const QString &own);
    void setProductCaption(const QString &own);

    // A fixed border without a maximise box; minimiseBox keeps the minimise box.
    void setFixedBorder(bool minimiseBox = true);

    void moveTwips(int left, int top);
    void setFixedSizeTwips(int width, int height);
    void centreOnScreen();
    void centreOn(const QWidget *other);  // on the screen when other is null

    // The window's close rule (ui/WindowLife.h): its own, or its core's once
    // bound. The window's steps (hide; aboutToUnload and the registry's
    // release; deleteLater) are set on it, and the window as the one its
    // handlers' boxes stand over.
    WindowLife &life() { return *life_; }
    const WindowLife &life() const { return *life_; }
    void bindLife(WindowLife &life);

    // The close by the window's rule: hidden and out of the registry at once,
    // deleted once no handler of it runs (at once when none does). Once;
    // no-op after.
    void unload();
    // The window is closed (hidden, or on its way out).
    bool unloading() const { return !life_->isOpen(); }

    // A show (a route to the window) takes back a close that only hid it
    // while its handlers finish (WindowLife::reopen).
    void setVisible(bool visible) override;

    // How often the window has been closed: a close event that its close box
    // accepted (the window hidden or gone), or the start of its unload. A
    // user action held meanwhile (UserActionGate) belongs to a closed window
    // when the count has changed.
    int closeCount() const { return closes_; }

protected:
    // Runs once at the start of the unload, before the window leaves the registry.
    virtual void aboutToUnload() {}
    void closeEvent(QCloseEvent *event) final;
    // What the close box does; the default accepts and unloads.
    virtual void closeBox(QCloseEvent *event);

private:
    void setSteps();

    QString name_;
    WindowLife *life_;
    int closes_ = 0;
};

}  // namespace kestiva::ui
