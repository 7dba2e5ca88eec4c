/*
 * Holds the program-wide prompt state: which service answers boxes, the application title, a count
 * of open boxes, the stack of owner scopes and a queue of boxes waiting for an idle moment. The
 * service is an installed one, else the registered default, else a fallback that answers without
 * asking. A waiting box is shown only from a timer, once no scope lives, no box is open and the
 * work test finds no work running. Until then the timer looks again every 50 ms.
 */
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDebug>
#include <deque>

#include "platform/Clock.h"

namespace kestiva::platform {

namespace {

// Used when no dialogs are available: answers as a user who cancels would.
class FallbackPromptService final : public PromptService {
public:
    Answer message(const QString &text, const QString &title, Buttons buttons, Icon) override {
        Answer answer = Answer::Cancel;
        switch (buttons) {
            case Buttons::Ok:
                answer = Answer::Ok;
                break;
            case Buttons::YesNo:
                answer = Answer::No;
                break;
            case Buttons::OkCancel:
            case Buttons::YesNoCancel:
                answer = Answer::Cancel;
                break;
        }
        qWarning().noquote() << "No prompt service: message box" << title << "-" << text
                             << "answered without asking";
        return answer;
    }

    InputAnswer input(const QString &prompt, const QString &title, const QString &, bool) override {
        qWarning().noquote() << "No prompt service: input box" << title << "-" << prompt
                             << "cancelled without asking";
        // Cancelled with an empty text, as a dialog closed with Cancel gives it.
        return InputAnswer{QString(), true};
    }

    bool openDocument(const QString &path) override {
        qWarning().noquote() << "No prompt service: document" << path << "not opened";
        return false;
    }
};

PromptService *g_installed = nullptr;
PromptService *g_default = nullptr;

QString &titleStore() {
    static QString title = QStringLiteral("Kestiva");
    return title;
}

}  // namespace

FileChoice PromptService::chooseFile(const QString &) {
    return FileChoice{};
}

PrintOutcome PromptService::print(const PrintDocument &) {
    return PrintOutcome::NoPrinter;
}

PromptService &prompts() {
    // An installed service takes precedence over the registered default; the fallback is made at
    // its first use.
    if (g_installed != nullptr) {
        return *g_installed;
    }
    if (g_default != nullptr) {
        return *g_default;
    }
    static FallbackPromptService fallback;
    return fallback;
}

void setPromptService(PromptService *service) {
    g_installed = service;
}

PromptService *installedPromptService() {
    return g_installed;
}

void setDefaultPromptService(PromptService *service) {
    g_default = service;
}

QString applicationTitle() {
    return titleStore();
}

void setApplicationTitle(const QString &title) {
    titleStore() = title;
}

namespace {

// Boxes open now (each nested in the one before it).
int g_boxesOpen = 0;

struct BoxOpen {
    BoxOpen() { ++g_boxesOpen; }
    ~BoxOpen() { --g_boxesOpen; }
    BoxOpen(const BoxOpen &) = delete;
    BoxOpen &operator=(const BoxOpen &) = delete;
};

}  // namespace

Answer messageBox(const QString &text, Buttons buttons, Icon icon, const QString &title) {
    // Counted for the box's whole life, nested boxes included, so idleForBoxes holds the waiting
    // boxes back while any box is up.
    const BoxOpen open;
    return prompts().message(text, title.isEmpty() ? applicationTitle() : title, buttons, icon);
}

InputAnswer inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     bool masked) {
    const BoxOpen open;
    return prompts().input(prompt, title.isEmpty() ? applicationTitle() : title, defaultText,
                           masked);
}

namespace {

// How often the boxes waiting for an idle moment are looked at while work runs.
constexpr int kLookAgainMs = 50;

struct WaitingBox {
    QString text;
    Buttons buttons;
    Icon icon;
};

struct WaitingBoxes {
    std::deque<WaitingBox> boxes;
    qint64 lookDue = -1;  // when the soonest look queued is due (-1: none)
    bool (*workRunning)() = nullptr;
};

WaitingBoxes &waiting() {
    static WaitingBoxes state;
    return state;
}

bool idleForBoxes() {
    const WaitingBoxes &w = waiting();
    return PromptOwnerScope::innermost() == nullptr && g_boxesOpen == 0 &&
           (w.workRunning == nullptr || !w.workRunning());
}

void queueLook(int ms);

void look() {
    if (waiting().boxes.empty()) {
        return;
    }
    // While the program is not idle, the look comes back after kLookAgainMs, until the boxes can
    // show.
    if (!idleForBoxes()) {
        queueLook(kLookAgainMs);
        return;
    }
    showWaitingBoxes();
}

void queueLook(int ms) {
    WaitingBoxes &w = waiting();
    QCoreApplication *app = QCoreApplication::instance();
    const qint64 due = monotonicMs() + ms;
    // A new look is queued only when boxes wait, an application exists, and no look is due as soon
    // or sooner. Example: with a look due at 1050 ms, queueLook(0) at 1000 queues another due at
    // 1000, while queueLook(50) at 1010, due 1060, queues nothing.
    if (w.boxes.empty() || app == nullptr || (w.lookDue >= 0 && w.lookDue <= due)) {
        return;  // nothing to show, or a look as soon is queued
    }
    w.lookDue = due;
    ClockTimer::singleShot(ms, app, [due] {
        // lookDue is cleared only while it is still this timer's, so a timer overtaken by a sooner
        // one does not clear a due time set since; either way look runs.
        if (waiting().lookDue == due) {
            waiting().lookDue = -1;
        }
        look();
    });
}

}  // namespace

void messageBoxWhenIdle(const QString &text, Buttons buttons, Icon icon) {
    waiting().boxes.push_back(WaitingBox{text, buttons, icon});
    if (QCoreApplication::instance() == nullptr) {
        showWaitingBoxes();  // no event loop to wait for
        return;
    }
    queueLook(0);
}

void showWaitingBoxes() {
    std::deque<WaitingBox> &boxes = waiting().boxes;
    while (!boxes.empty()) {
        // Copied and popped before it shows, so a box queued while this one is open joins the
        // queue and this same loop shows it too.
        const WaitingBox box = boxes.front();
        boxes.pop_front();
        messageBox(box.text, box.buttons, box.icon);
    }
}

int waitingBoxCount() {
    return int(waiting().boxes.size());
}

void setWorkRunning(bool (*running)()) {
    waiting().workRunning = running;
}

bool openDocument(const QString &path) {
    return prompts().openDocument(path);
}

namespace {

// Scopes are made and ended on the GUI thread, where boxes are raised.
PromptOwnerScope *innermostScope = nullptr;

}  // namespace

PromptOwnerScope::PromptOwnerScope(QObject *window) : window_(window), outer_(innermostScope) {
    // The new scope becomes the innermost and keeps the one before it as its outer.
    innermostScope = this;
}

PromptOwnerScope::~PromptOwnerScope() {
    // Ended in order: its outer scope becomes the innermost again.
    if (innermostScope == this) {
        innermostScope = outer_;
        if (innermostScope == nullptr) {
            queueLook(0);  // the work on the stack has ended: a box waiting may show
        }
        return;
    }
    // Ended while a scope inside it lives: that one now stands in its outer one.
    for (PromptOwnerScope *scope = innermostScope; scope != nullptr; scope = scope->outer_) {
        // This is the scope just inside the ended one; linking it past the ended one keeps the
        // chain whole. When no such scope is found, the chain is left as it was.
        if (scope->outer_ == this) {
            scope->outer_ = outer_;
            return;
        }
    }
}

const PromptOwnerScope *PromptOwnerScope::innermost() {
    return innermostScope;
}

BusyNotice::BusyNotice(const QString &text) {
    // Shown at construction and taken away at destruction, by sending an empty text.
    prompts().busyNotice(text);
}

BusyNotice::~BusyNotice() {
    prompts().busyNotice(QString());
}

}  // namespace kestiva::platform
