/*
 * Tracks a window's close against the handlers running for it. Each Handler counts itself in
 * running_, and close hides the window at once. Release and destroy wait until the count reaches
 * zero, except that an EndHandlers close releases at once.
 */
#include "ui/WindowLife.h"

namespace kestiva::ui {

WindowLife::WindowLife(QObject *parent) : QObject(parent) {}

WindowLife::Handler::Handler(WindowLife &life)
    : life_(&life), owner_(std::in_place, life.window()) {
    ++life.running_;
}

WindowLife::Handler::Handler(WindowLife &life, Queued) : life_(&life) {
    ++life.running_;
}

WindowLife::Handler::~Handler() {
    if (!life_.isNull()) {
        life_->handlerEnded();
    }
}

void WindowLife::handlerEnded() {
    if (--running_ == 0 && closed_) {
        destroyWhenIdle();
    }
}

void WindowLife::close() {
    if (closed_ || destroyed_) {
        return;
    }
    // Set before closing is emitted, so a close from a slot of that signal returns at once.
    closed_ = true;
    emit closing();
    if (steps_.hide) {
        steps_.hide();
    }
    if (running_ == 0) {
        destroyWhenIdle();
    } else if (policy_ == ClosePolicy::EndHandlers) {
        // A LetHandlersFinish close stays in the registry while handlers run, so reopen can still
        // take it back.
        release();
    }
}

void WindowLife::reopen() {
    // An EndHandlers close is never taken back, also not while its closing
    // signal runs (before the window is hidden and released).
    if (policy_ == ClosePolicy::LetHandlersFinish && closed_ && !released_ && !destroyed_) {
        closed_ = false;
    }
}

void WindowLife::release() {
    if (released_) {
        return;
    }
    released_ = true;
    if (steps_.release) {
        steps_.release();
    }
}

void WindowLife::destroyWhenIdle() {
    if (destroyed_ || running_ != 0) {
        return;
    }
    // Release comes first, so the window leaves the registry before finished is emitted and
    // destroy runs.
    release();
    destroyed_ = true;
    emit finished();
    if (steps_.destroy) {
        steps_.destroy();
    }
}

}  // namespace kestiva::ui
