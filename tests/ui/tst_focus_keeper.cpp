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
// the focus and Down moves the entry, in a window of their own.
struct ThreeLists {
    explicit ThreeLists(QWidget *window) {
        auto *layout = new QVBoxLayout(window);
        for (QComboBox **l : {&first, &chosen, &last}) {
            *l = new QComboBox(window);
            (*l)->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
            (*l)->setEditable(true);
            layout->addWidget(*l);
        }
        window->resize(200, 120);
    }
    QComboBox *first = nullptr;
    QComboBox *chosen = nullptr;
    QComboBox *last = nullptr;
};

enum class Meanwhile {
    Nothing,
    BoxAnswered,          // a modal box of the window, opened and answered by a click on OK
    OtherWindowUsed,      // another program window activated, then this one again
    OffWhileOtherActive,  // the list goes off while another window is active
    HiddenInstead,        // the list is hidden rather than disabled
    UserClicksAnother,    // the user clicks the last list: it has the keys
    UserTabs,             // the user presses Tab: the first list has the keys
    InADialog,            // the lists are a dialog's: Qt hands the focus on, and it stays there
};

// The window becomes the active one, as the window manager makes it (a
// window counts as active too while one of its boxes is).
void activate(QWidget *window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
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
    QTest::newRow("a dialog keeps Qt's way") << Meanwhile::InADialog;
}

// The user clicks the middle list; work turns it off; what the row says
// happens; the user presses Down; the list comes on again. Down changed only
// a list the user chose (in a dialog: the one Qt handed the focus to), and
// that list, or else the middle one, has the focus.
void FocusKeeperTest::keysGoToNoControlTheUserDidNotChoose() {
    QFETCH(Meanwhile, meanwhile);
    ui::TopLevelWindow window(QStringLiteral("Form_a"));
    ui::TopLevelWindow other(QStringLiteral("Form_b"));
    QDialog dialog(&window);
    const bool inDialog = meanwhile == Meanwhile::InADialog;
    QWidget *host = inDialog ? static_cast<QWidget *>(&dialog) : &window;
    ThreeLists w(host);
    other.resize(200, 120);
    other.move(400, 0);
    other.show();
    window.resize(200, 120);
    window.show();
    host->show();
    activate(host);
    test::clickControl(w.chosen);
    QCOMPARE(QApplication::focusWidget(), w.chosen);

    const auto takeAndGiveBack = [&](bool on) {
        if (meanwhile == Meanwhile::HiddenInstead) {
            w.chosen->setVisible(on);
        } else {
            w.chosen->setEnabled(on);
        }
    };
    QComboBox *choice = nullptr;  // what the user chose meanwhile (in a dialog: Qt's choice)
    if (meanwhile == Meanwhile::OffWhileOtherActive) {
        activate(&other);
        takeAndGiveBack(false);
        activate(host);
    } else if (inDialog) {
        takeAndGiveBack(false);
        choice = qobject_cast<QComboBox *>(QApplication::focusWidget());
        QVERIFY(choice == w.first || choice == w.last);
    } else {
        takeAndGiveBack(false);
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }
    switch (meanwhile) {
        case Meanwhile::BoxAnswered: {
            QDialog box(&window);
            auto *layout = new QVBoxLayout(&box);
            auto *ok = new QPushButton(QStringLiteral("OK"), &box);
            layout->addWidget(ok);
            connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            activate(&box);
            test::clickControl(ok);  // the user answers it
            QVERIFY(box.isHidden());
            QCOMPARE(box.result(), int(QDialog::Accepted));
            activate(&window);  // as the window manager gives it back
            break;
        }
        case Meanwhile::OtherWindowUsed:
            activate(&other);
            activate(host);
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
    QCOMPARE(ui::FocusKeeper::install()->keptFor(host), nullptr);
}

QTEST_MAIN(FocusKeeperTest)
#include "tst_focus_keeper.moc"
