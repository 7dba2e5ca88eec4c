// The list rule of the window kit (ui/ListCodes.h): what showListCode does
// with a code read in every case of its three parts (a held choice, a choice
// taken since the read went out, a code outside the entries) and with a
// read that gave no code, on a list of plain values; and on a real list
// connected by the kit, the taken mark of a choice its handler puts back.

#include <QComboBox>
#include <QVBoxLayout>
#include <QtTest>
#include <optional>

#include "ui/ControlAccess.h"
#include "ui/ListCodes.h"
#include "ui/TopLevelWindow.h"

using namespace kestiva;
using namespace kestiva::ui;

namespace {

// A list of three entries as plain values.
class PlainList : public CodeList {
public:
    int shown = -1;
    bool held = false;
    ChoiceMark taken;
    int keptBehind = -2;  // -2: nothing kept behind a held choice
    int selects = 0;

    int entryCount() const override { return 3; }
    int shownIndex() const override { return shown; }
    void selectQuietly(int index) override {
        shown = index;
        ++selects;
    }
    bool choiceHeld() const override { return held; }
    void keepBehindHeldChoice(int index) override { keptBehind = index; }
    bool choiceTakenSince(const ChoiceMark &read) const override { return taken.isAfter(read); }
};

}  // namespace

Q_DECLARE_METATYPE(kestiva::ui::OutsideCode)
Q_DECLARE_METATYPE(kestiva::ui::ListCodeShown)

class ListCodesTest : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void choicePutBackCountsAsTakenNoMore_data();
    void choicePutBackCountsAsTakenNoMore();
};

void ListCodesTest::rule_data() {
    QTest::addColumn<int>("code");  // -9: the read gave none
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("takenSince");  // the list's last choice came after the read went out
    QTest::addColumn<OutsideCode>("outside");
    QTest::addColumn<ListCodeShown>("result");
    QTest::addColumn<int>("shown");       // what the list shows after (it showed 1)
    QTest::addColumn<int>("keptBehind");  // -2: nothing
    using S = ListCodeShown;
    const OutsideCode none = OutsideCode::NoEntry;
    const OutsideCode keep = OutsideCode::KeepList;
    QTest::newRow("a code: selected") << 2 << false << false << none << S::Selected << 2 << -2;
    QTest::newRow("the code shown") << 1 << false << false << none << S::AsShown << 1 << -2;
    QTest::newRow("no code") << -9 << false << false << none << S::NotTaken << 1 << -2;
    QTest::newRow("no code, held") << -9 << true << false << none << S::NotTaken << 1 << -2;
    QTest::newRow("a choice taken since") << 2 << false << true << none << S::NotTaken << 1 << -2;
    QTest::newRow("a choice taken since, held")
        << 2 << true << true << none << S::NotTaken << 1 << -2;
    QTest::newRow("held: kept behind")
        << 2 << true << false << none << S::BehindHeldChoice << 1 << 2;
    QTest::newRow("held, outside: no entry behind")
        << 5 << true << false << none << S::BehindHeldChoice << 1 << -1;
    QTest::newRow("held, outside, the list kept")
        << 5 << true << false << keep << S::Outside << 1 << -2;
    QTest::newRow("outside: no entry") << 3 << false << false << none << S::Outside << -1 << -2;
    QTest::newRow("negative: no entry") << -1 << false << false << none << S::Outside << -1 << -2;
    QTest::newRow("outside, the list kept") << 3 << false << false << keep << S::Outside << 1 << -2;
    QTest::newRow("a code, the list kept only outside")
        << 0 << false << false << keep << S::Selected << 0 << -2;
}

void ListCodesTest::rule() {
    QFETCH(int, code);
    QFETCH(bool, held);
    QFETCH(bool, takenSince);
    QFETCH(OutsideCode, outside);
    QFETCH(ListCodeShown, result);
    QFETCH(int, shown);
    QFETCH(int, keptBehind);
    PlainList list;
    list.shown = 1;
    list.held = held;
    if (!takenSince) {
        list.taken = ChoiceMark::countChoice();  // a choice taken before the read
    }
    const ChoiceMark read = ChoiceMark::now();
    if (takenSince) {
        list.taken = ChoiceMark::countChoice();
    }
    const std::optional<int> readCode = code == -9 ? std::nullopt : std::optional<int>(code);
    QCOMPARE(showListCode(list, read, readCode, outside), result);
    QCOMPARE(list.shown, shown);
    QCOMPARE(list.keptBehind, keptBehind);
    // Only a change of what the list shows selects.
    QCOMPARE(list.selects, shown != 1 ? 1 : 0);
    QCOMPARE(listTookCode(result), code != -9 && !takenSince);
}

void ListCodesTest::choicePutBackCountsAsTakenNoMore_data() {
    QTest::addColumn<bool>("putBack");  // the choice's handler does not take it
    QTest::addColumn<ListCodeShown>("result");
    QTest::addColumn<int>("shown");
    QTest::newRow("taken: the list keeps it") << false << ListCodeShown::NotTaken << 2;
    QTest::newRow("put back: the code read shows") << true << ListCodeShown::Selected << 1;
}

// A read of the list's code goes out; the user picks entry 2 before it
// returns. A choice taken is newer than the code read, and the list keeps
// it; a choice its handler put back (a window still loading) went nowhere,
// so the code read is the meter's, and the list shows it.
void ListCodesTest::choicePutBackCountsAsTakenNoMore() {
    QFETCH(bool, putBack);
    QFETCH(ListCodeShown, result);
    QFETCH(int, shown);
    TopLevelWindow window(QStringLiteral("Form_lists"));
    auto *combo = new QComboBox(&window);
    (new QVBoxLayout(&window))->addWidget(combo);
    combo->addItems({QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two")});
    selectQuietly(combo, 0);
    int ran = 0;
    connectListChoice(combo, &QComboBox::activated, &window, [&](int) {
        ++ran;
        if (putBack) {
            putBackChoice(combo);
        }
    });
    window.show();
    ComboCodeList list(combo);
    const ChoiceMark read = ChoiceMark::now();
    combo->setCurrentIndex(2);  // as the user picks it
    emit combo->activated(2);
    QCOMPARE(ran, 1);
    QCOMPARE(combo->currentIndex(), putBack ? 0 : 2);
    QCOMPARE(showListCode(list, read, 1, OutsideCode::NoEntry), result);
    QCOMPARE(combo->currentIndex(), shown);
}

QTEST_MAIN(ListCodesTest)
#include "tst_list_codes.moc"
