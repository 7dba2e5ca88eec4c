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

    // Leaves the registry and deletes the window later (once; no-op after).
    void unload();
    bool unloading() const { return unloading_; }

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
    QString name_;
    bool unloading_ = false;
    int closes_ = 0;
};

}  // namespace kestiva::ui
