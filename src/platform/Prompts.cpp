#include "platform/Prompts.h"

#include <QDebug>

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

Answer messageBox(const QString &text, Buttons buttons, Icon icon, const QString &title) {
    return prompts().message(text, title.isEmpty() ? applicationTitle() : title, buttons, icon);
}

InputAnswer inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     bool masked) {
    return prompts().input(prompt, title.isEmpty() ? applicationTitle() : title, defaultText,
                           masked);
}

bool openDocument(const QString &path) {
    return prompts().openDocument(path);
}

namespace {

// Scopes are made and ended on the GUI thread, where boxes are raised.
PromptOwnerScope *innermostScope = nullptr;

}  // namespace

PromptOwnerScope::PromptOwnerScope(QObject *window) : window_(window), outer_(innermostScope) {
    innermostScope = this;
}

PromptOwnerScope::~PromptOwnerScope() {
    if (innermostScope == this) {
        innermostScope = outer_;
        return;
    }
    // Ended while a scope inside it lives: that one now stands in its outer one.
    for (PromptOwnerScope *scope = innermostScope; scope != nullptr; scope = scope->outer_) {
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
    prompts().busyNotice(text);
}

BusyNotice::~BusyNotice() {
    prompts().busyNotice(QString());
}

}  // namespace kestiva::platform
