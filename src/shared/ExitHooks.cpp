/*
 * Keeps one process-wide list of keyed hooks and a flag that lets runExitHooks run them only once
 * until resetExitHooks clears it.
 */
#include "shared/ExitHooks.h"

#include <QString>
#include <vector>

namespace kestiva::shared {

namespace {

struct Hook {
    QString key;
    std::function<void()> run;
};

struct Hooks {
    std::vector<Hook> list;
    bool ran = false;
};

Hooks &hooks() {
    static Hooks h;
    return h;
}

}  // namespace

void addExitHook(const char *key, std::function<void()> hook) {
    const QString name = QString::fromLatin1(key);
    // A linear scan by key: the first registration of a key wins, and a later hook with that key
    // is dropped.
    for (const Hook &h : hooks().list) {
        if (h.key == name) {
            return;
        }
    }
    hooks().list.push_back({name, std::move(hook)});
}

void runExitHooks() {
    Hooks &h = hooks();
    // The flag is set before any hook runs, so a call from inside a hook returns here.
    if (h.ran) {
        return;
    }
    h.ran = true;
    // A hook registered by another hook runs too (indices, not iterators).
    for (size_t i = 0; i < h.list.size(); ++i) {
        // Copied before the call: a hook that registers another can grow the vector and leave a
        // reference to its element dangling.
        const std::function<void()> run = h.list[i].run;
        if (run) {
            run();
        }
    }
}

bool exitHooksRan() {
    return hooks().ran;
}

void resetExitHooks() {
    hooks().ran = false;
}

}  // namespace kestiva::shared
