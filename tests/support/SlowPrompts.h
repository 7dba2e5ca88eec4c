#pragma once
// A prompt service whose every message box stays open for a while, pumping
// events as a real box does (the user reads it), and is then answered with
// one answer. It records the texts it was asked and how many of its boxes
// were open at once. Installed for its lifetime. Given several open times,
// the boxes take them in turn (so that readers on fixed periods do not meet
// the boxes at the same phase every time).
//
//     test::SlowPrompts boxes(platform::Answer::No, 1500);
//     ... run the code under test ...
//     QCOMPARE(boxes.maxOpen, 1);

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "platform/EventLoop.h"
#include "platform/Prompts.h"
#include "support/ScriptedPrompts.h"

namespace kestiva::test {

class SlowPrompts : public platform::PromptService {
public:
    SlowPrompts(platform::Answer answer, int openMs) : SlowPrompts(answer, QList<int>{openMs}) {}
    SlowPrompts(platform::Answer answer, QList<int> openMs)
        : answer_(answer), openMs_(std::move(openMs)), guard_(*this) {}

    QStringList asked;  // every message box's text, in order
    int open = 0;       // boxes open now
    int maxOpen = 0;    // the most open at once

    platform::Answer message(const QString &text, const QString &, platform::Buttons,
                             platform::Icon) override {
        asked << text;
        ++open;
        maxOpen = std::max(maxOpen, open);
        const int ms = openMs_.at(int(asked.size() - 1) % int(openMs_.size()));
        platform::pumpUntil([] { return false; }, ms);
        --open;
        return answer_;
    }
    platform::InputAnswer input(const QString &, const QString &, const QString &, bool) override {
        return {};
    }

private:
    platform::Answer answer_;
    QList<int> openMs_;
    PromptServiceGuard guard_;
};

}  // namespace kestiva::test
