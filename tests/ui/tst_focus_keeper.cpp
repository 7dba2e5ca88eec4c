// Where the keyboard focus goes when work turns the focused control of a
// program window off: to no other control of the window, whatever happens
// meanwhile (a box, another window used, the window not active when the
// control goes off), until the user chooses another control (a click, Tab)
// or the control is on again, when it has the focus back. Offscreen, with
// the user's clicks and keys as the window system delivers them.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "support/UserInput.h"
#include "ui/FocusKeeper.h"
#include "ui/TopLevelWindow.h"

using namespace kestiva;

namespace {

// Three lists that show their entry in an edit field, so a click only gives
// the focus and Down moves the entry.
class ThreeLists : public ui::TopLevelWindow {
public:
    explicit ThreeLists(const QString &name) : TopLevelWindow(name) {
        auto *layout = new QVBoxLayout(this);
        for (QComboBox **l : {&first, &chosen, &last}) {
            *l = new QComboBox(this);
            (*l)->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
            (*l)->setEditable(true);
            layout->addWidget(*l);
        }
        resize(200, 120);
    }
    QComboBox *first = nullptr;
    QComboBox *chosen = nullptr;
    QComboBox *last = nullptr;
};

enum class Meanwhile {
    Nothing,
    BoxAnswered,          // a modal box of the window, opened and answered
    OtherWindowUsed,      // another program window activated, then this one again
    OffWhileOtherActive,  // the list goes off while another window is active
    HiddenInstead,        // the list is hidden rather than disabled
    UserClicksAnother,    // the user clicks the last list: it has the keys
    UserTabs,             // the user presses Tab: the first list has the keys
};

void activate(QWidget *window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

}  // namespace

class FocusKeeperTest : public QObject {
    Q_OBJECT
private slots:
    void keysGoToNoControlTheUserDidNotChoose_data();
    void keysGoToNoControlTheUserDidNotChoose();
};

void FocusKeeperTest::keysGoToNoControlTheUserDidNotChoose_data() {
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::newRow("nothing") << Meanwhile::Nothing;
    QTest::newRow("a box opened and answered") << Meanwhile::BoxAnswered;
    QTest::newRow("another program window used") << Meanwhile::OtherWindowUsed;
    QTest::newRow("the list goes off while another window is active")
        << Meanwhile::OffWhileOtherActive;
    QTest::newRow("the list is hidden") << Meanwhile::HiddenInstead;
    QTest::newRow("the user clicks another list") << Meanwhile::UserClicksAnother;
    QTest::newRow("the user tabs") << Meanwhile::UserTabs;
}

// The user clicks the middle list; work turns it off; what the row says
// happens; the user presses Down; the list comes on again. Down changed only
// a list the user chose, and the list the user chose last has the focus.
void FocusKeeperTest::keysGoToNoControlTheUserDidNotChoose() {
    QFETCH(Meanwhile, meanwhile);
    ThreeLists w(QStringLiteral("Form_a"));
    ThreeLists other(QStringLiteral("Form_b"));
    other.move(400, 0);
    other.show();
    w.show();
    activate(&w);
    test::clickControl(w.chosen);
    QCOMPARE(QApplication::focusWidget(), w.chosen);

    const auto takeAndGiveBack = [&](bool on) {
        if (meanwhile == Meanwhile::HiddenInstead) {
            w.chosen->setVisible(on);
        } else {
            w.chosen->setEnabled(on);
        }
    };
    if (meanwhile == Meanwhile::OffWhileOtherActive) {
        activate(&other);
        takeAndGiveBack(false);
        activate(&w);
    } else {
        takeAndGiveBack(false);
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }
    QComboBox *choice = nullptr;  // what the user chose meanwhile
    switch (meanwhile) {
        case Meanwhile::BoxAnswered: {
            QDialog box(&w);
            auto *ok = new QPushButton(QStringLiteral("OK"), &box);
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            QTest::keyClick(ok, Qt::Key_Space);
            box.accept();
            activate(&w);
            break;
        }
        case Meanwhile::OtherWindowUsed:
            activate(&other);
            activate(&w);
            break;
        case Meanwhile::UserClicksAnother:
            test::clickControl(w.last);
            choice = w.last;
            break;
        case Meanwhile::UserTabs:
            test::typeKey(Qt::Key_Tab);
            choice = qobject_cast<QComboBox *>(QApplication::focusWidget());
            QVERIFY(choice == w.first || choice == w.last);
            break;
        default:
            break;
    }
    test::typeKey(Qt::Key_Down);
    takeAndGiveBack(true);

    for (QComboBox *list : {w.first, w.last}) {
        QCOMPARE(list->currentIndex(), list == choice ? 1 : 0);
    }
    QCOMPARE(QApplication::focusWidget(), choice != nullptr ? choice : w.chosen);
    QCOMPARE(ui::FocusKeeper::install()->keptFor(&w), nullptr);
}

QTEST_MAIN(FocusKeeperTest)
#include "tst_focus_keeper.moc"
