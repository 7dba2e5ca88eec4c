// The control-table window of the kit: the widgets its builder makes from a
// table (names, kinds, frames, places relative to their frame, design texts
// and fonts, hidden state, ids), the one view over them by id (texts, a list's
// text with and without a selection, the shown state of a control in a hidden
// frame, quiet selections, check boxes), the user's actions reaching the
// window through the user action gate (a close button never held), and the
// load once after the first show.

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "platform/EventLoop.h"
#include "ui/ControlAccess.h"
#include "ui/ControlTableWindow.h"
#include "ui/PushCheckButton.h"
#include "ui/Twips.h"
#include "ui/UserActionGate.h"

using namespace kestiva;
using namespace kestiva::ui;

namespace {

namespace Id {
enum : int {
    Frame,
    Box,
    Value,
    Info,
    List,
    Caption,
    Wait,
    Button,
    Command,
    Close,
    Check,
    HiddenFrame,
    InHidden,
    Count
};
}  // namespace Id

ControlTable testTable() {
    using K = ControlKind;
    ControlTable t;
    t.add(Id::Frame, "Frame1", K::Frame, -1, "Settings", {120, 120, 3000, 3000}).font = {
        "Segoe UI", 9.75, true};
    t.add(Id::Box, "Text_box", K::Box, Id::Frame, "Pipe Id=", {240, 480, 1500, 285});
    t.add(Id::Value, "Text_value", K::ValueBox, Id::Frame, "01", {240, 840, 1500, 285});
    t.add(Id::Info, "Text_info", K::InfoBox, Id::Frame, "Csv=", {240, 1200, 1500, 285}).font = {
        "Segoe UI", 8.25, false};
    t.add(Id::List, "Combo_list", K::List, Id::Frame, "Flow unit", {240, 1560, 1500, 315});
    t.add(-1, QString(), K::Label, Id::Frame, "Units", {1800, 1560, 900, 255});
    t.add(Id::Caption, "Label_caption", K::Label, -1, "Alarm", {3300, 120, 1500, 255}).font.bold =
        true;
    t.add(Id::Wait, "Text_wait", K::WaitMessage, -1, "PLEASE WAIT", {3300, 480, 1500, 600})
        .font.points = 24;
    t.add(Id::Button, "Check_go", K::Button, -1, "Go", {3300, 1200, 1500, 495});
    t.add(Id::Command, "Command_go", K::Command, -1, "Run", {3300, 1800, 1500, 495});
    t.add(Id::Close, "Command_exit", K::CloseCommand, -1, "Exit", {3300, 2400, 1500, 495});
    t.add(Id::Check, "Check_on", K::CheckBox, -1, "Enable", {3300, 3000, 1500, 285});
    t.add(Id::HiddenFrame, "Frame2", K::Frame, -1, QString(), {120, 3300, 3000, 600}).hidden = true;
    t.add(Id::InHidden, "Check_hidden", K::Button, Id::HiddenFrame, "Set", {240, 3360, 1500, 495});
    t.add(-1, QString(), K::Line, -1, QString(), {3200, 120, 30, 3000});
    return t;
}

QStringList entries(int ctl) {
    return ctl == Id::List ? QStringList{"SCFM", "SCFH", "NM3/H"} : QStringList();
}

// A window over the table that records what reaches it.
class TableWindow : public ControlTableWindow {
public:
    explicit TableWindow(
        ControlBuilder::ListDesignText designText = ControlBuilder::ListDesignText::Placeholder,
        ControlBuilder::ListChoice choice = ControlBuilder::ListChoice::Activated)
        : ControlTableWindow(QString()) {
        setFixedSizeTwips(6000, 4500);
        buildControls(testTable(), entries, designText, choice);
    }
    QStringList reached;
    QList<int> dressed;
    int loads = 0;
    int *loadsSeen = nullptr;  // counts the loads beyond the window's life

protected:
    void controlClicked(int ctl) override { reached << QStringLiteral("click %1").arg(ctl); }
    void listChosen(int ctl, int index) override {
        reached << QStringLiteral("choice %1 %2").arg(ctl).arg(index);
    }
    void dressControl(QWidget *, const ControlSpec &spec) override { dressed << spec.ctl; }
    void load() override {
        ++loads;
        if (loadsSeen != nullptr) {
            ++*loadsSeen;
        }
    }
};

QRect pixels(int left, int top, int width, int height) {
    return {pixelsFromTwips(left), pixelsFromTwips(top), pixelsFromTwips(width),
            pixelsFromTwips(height)};
}

}  // namespace

class ControlTableTest : public QObject {
    Q_OBJECT

private slots:
    void builtFromTheTable();
    void viewById();
    void listTextWithoutSelection_data();
    void listTextWithoutSelection();
    void userActions();
    void closeButtonIsNeverHeld();
    void loadOnceAfterTheFirstShow();
};

void ControlTableTest::builtFromTheTable() {
    TableWindow w;
    const ControlTable table = testTable();
    QCOMPARE(table.controlCount(), int(Id::Count));
    QCOMPARE(table.spec(Id::Count).ctl, -1);  // an id the table lacks
    for (const ControlSpec &spec : table.specs()) {
        if (spec.ctl < 0) {
            continue;
        }
        QWidget *c = w.control(spec.ctl);
        QVERIFY2(c != nullptr && c == w.findChild<QWidget *>(spec.name), qPrintable(spec.name));
        QCOMPARE(c->property(kControlIdProperty).toInt(), spec.ctl);
        QCOMPARE(c->isHidden(), spec.hidden);
        // In its frame, placed relative to it.
        QWidget *frame = spec.frame >= 0 ? w.control(spec.frame) : &w;
        QCOMPARE(c->parentWidget(), frame);
        const TwipsRect origin = spec.frame >= 0 ? table.placeOf(spec.frame) : TwipsRect{};
        QCOMPARE(c->geometry(), pixels(spec.place.left - origin.left, spec.place.top - origin.top,
                                       spec.place.width, spec.place.height));
        QVERIFY(w.dressed.contains(spec.ctl));
    }
    QCOMPARE(w.control(Id::Count), nullptr);
    // The kinds: boxes clicked or only shown, a list with its entries and
    // design text, the buttons, the frame's title.
    QVERIFY(!w.box(Id::Box)->isReadOnly());
    QCOMPARE(w.box(Id::Box)->text(), "Pipe Id=");
    QVERIFY(w.box(Id::Value)->isReadOnly());
    QCOMPARE(w.box(Id::Value)->focusPolicy(), Qt::NoFocus);
    QVERIFY(w.box(Id::Info)->isReadOnly());
    QCOMPARE(w.box(Id::Info)->palette().color(QPalette::Base), kShadedBackground);
    QCOMPARE(w.listCount(Id::List), 3);
    QCOMPARE(w.listIndex(Id::List), -1);
    QCOMPARE(w.list(Id::List)->placeholderText(), "Flow unit");
    QVERIFY(!w.list(Id::List)->isEditable());
    QVERIFY(qobject_cast<PushCheckButton *>(w.control(Id::Button)) != nullptr);
    QVERIFY(qobject_cast<PushCheckButton *>(w.control(Id::Command)) == nullptr);
    QVERIFY(w.controlAs<QCheckBox>(Id::Check) != nullptr);
    QCOMPARE(w.controlAs<QLabel>(Id::Wait)->alignment(), Qt::AlignCenter);
    const auto *title = w.control(Id::Frame)->findChild<QLabel *>();
    QVERIFY(title != nullptr);
    QCOMPARE(title->text(), "Settings");
    QCOMPARE(title->geometry(), pixels(60, 0, 3000 - 120, 255));
    // The design fonts: a family of the design as installed, or the window's
    // own at the size or weight asked.
    QCOMPARE(QFontInfo(title->font()).family(), "Liberation Sans");
    QVERIFY(title->font().bold());
    QCOMPARE(w.control(Id::Info)->font().pointSizeF(), 8.25);
    QVERIFY(w.control(Id::Caption)->font().bold());
    QCOMPARE(w.control(Id::Caption)->font().family(), w.font().family());
    QCOMPARE(w.control(Id::Wait)->font().pointSizeF(), 24.0);
    QCOMPARE(w.control(Id::Box)->font(), w.font());
    // An anonymous caption is made but has no id.
    QVERIFY(w.control(Id::Frame)->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly));
}

void ControlTableTest::viewById() {
    TableWindow w;
    ControlView &view = w;
    w.show();
    // Texts by kind; a box shows its text from its start.
    view.setControlText(Id::Box,
                        QStringLiteral("A text longer than its box, shown from its start"));
    QCOMPARE(w.box(Id::Box)->cursorPosition(), 0);
    view.setControlText(Id::Caption, QStringLiteral("No alarms"));
    view.setControlText(Id::Button, QStringLiteral("Halt"));
    QCOMPARE(view.controlText(Id::Caption), "No alarms");
    QCOMPARE(view.controlText(Id::Button), "Halt");
    // A selection made by code raises nothing.
    view.setListIndex(Id::List, 1);
    QCOMPARE(view.listIndex(Id::List), 1);
    QCOMPARE(view.controlText(Id::List), "SCFH");
    QVERIFY(w.reached.isEmpty());
    // A control's own shown state: one shown in a hidden frame is shown,
    // though it cannot be seen.
    view.showControl(Id::InHidden, true);
    QVERIFY(view.controlShown(Id::InHidden));
    QVERIFY(!w.control(Id::InHidden)->isVisible());
    view.showControl(Id::Caption, false);
    QVERIFY(!view.controlShown(Id::Caption));
    view.enableControl(Id::Value, false);
    QVERIFY(!view.controlEnabled(Id::Value));
    // Check state: a check box's, false for a control that is none.
    QVERIFY(!view.isChecked(Id::Check));
    w.controlAs<QCheckBox>(Id::Check)->setChecked(true);
    QVERIFY(view.isChecked(Id::Check));
    QVERIFY(!view.isChecked(Id::Box));
    // A control that is no list has no selection and no entries.
    QCOMPARE(view.listIndex(Id::Box), -1);
    QCOMPARE(view.listCount(Id::Box), 0);
}

void ControlTableTest::listTextWithoutSelection_data() {
    QTest::addColumn<int>("designText");
    QTest::addColumn<bool>("editable");
    QTest::newRow("placeholder") << int(ControlBuilder::ListDesignText::Placeholder) << false;
    QTest::newRow("edit text") << int(ControlBuilder::ListDesignText::EditText) << true;
}

void ControlTableTest::listTextWithoutSelection() {
    // What a list shows while nothing is selected is its design text, as a
    // placeholder or as an editable list's edit text; a selection shows its entry.
    QFETCH(int, designText);
    QFETCH(bool, editable);
    TableWindow w{ControlBuilder::ListDesignText(designText)};
    QCOMPARE(w.list(Id::List)->isEditable(), editable);
    QCOMPARE(w.controlText(Id::List), "Flow unit");
    w.setListIndex(Id::List, 2);
    QCOMPARE(w.controlText(Id::List), "NM3/H");
    w.setListIndex(Id::List, -1);
    QCOMPARE(w.listIndex(Id::List), -1);
    QCOMPARE(w.controlText(Id::List), editable ? QString() : QStringLiteral("Flow unit"));
}

void ControlTableTest::userActions() {
    TableWindow w;
    w.show();
    // Boxes on the mouse button's release; a box that only shows a value takes none.
    QTest::mouseClick(w.control(Id::Box), Qt::LeftButton);
    QTest::mouseClick(w.control(Id::Value), Qt::LeftButton);
    QTest::mouseClick(w.control(Id::Info), Qt::LeftButton);
    w.controlAs<PushCheckButton>(Id::Button)->press();
    w.button(Id::Command)->click();
    w.button(Id::Check)->click();
    // The user's choice in a list (not the code's).
    w.list(Id::List)->setFocus();
    QTest::keyClick(w.list(Id::List), Qt::Key_Down);
    QCOMPARE(w.reached, (QStringList{QStringLiteral("click %1").arg(Id::Box),
                                     QStringLiteral("click %1").arg(Id::Value),
                                     QStringLiteral("click %1").arg(Id::Button),
                                     QStringLiteral("click %1").arg(Id::Command),
                                     QStringLiteral("click %1").arg(Id::Check),
                                     QStringLiteral("choice %1 0").arg(Id::List)}));
    // A list whose every change of selection counts: any but the code's quiet one.
    TableWindow changes{ControlBuilder::ListDesignText::EditText,
                        ControlBuilder::ListChoice::IndexChanged};
    changes.setListIndex(Id::List, 1);
    changes.list(Id::List)->setCurrentIndex(2);
    QCOMPARE(changes.reached, QStringList{QStringLiteral("choice %1 2").arg(Id::List)});
}

void ControlTableTest::closeButtonIsNeverHeld() {
    TableWindow w;
    w.show();
    {
        // While other work is on the stack a click is held; a close is not.
        const UserActionHold work;
        w.button(Id::Command)->click();
        w.button(Id::Close)->click();
        QCOMPARE(w.reached, QStringList{QStringLiteral("click %1").arg(Id::Close)});
    }
    QVERIFY(platform::pumpUntil([&] { return w.reached.size() == 2; }, 1000));
    QCOMPARE(w.reached.last(), QStringLiteral("click %1").arg(Id::Command));
}

void ControlTableTest::loadOnceAfterTheFirstShow() {
    TableWindow w;
    w.show();
    QCOMPARE(w.loads, 0);  // queued: the registry holds the window first
    QVERIFY(platform::pumpUntil([&] { return w.loads == 1; }, 1000));
    w.hide();
    w.show();
    platform::pumpUntil([] { return false; }, 20);
    QCOMPARE(w.loads, 1);
    // Closed before its queued load runs, it never loads.
    int loadsOfClosed = 0;
    QPointer<TableWindow> closed = new TableWindow;
    closed->loadsSeen = &loadsOfClosed;
    closed->show();
    closed->unload();
    platform::pumpUntil([] { return false; }, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
    QCOMPARE(loadsOfClosed, 0);
}

QTEST_MAIN(ControlTableTest)
#include "tst_control_table.moc"
