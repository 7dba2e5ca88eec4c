/*
 * Maps each selection list of the factory window to a row holding its control, kind and parameter,
 * and turns a user's choice in that list into a set request that carries the entry index as plain
 * digits. installListHandlers gives FactoryCore one choice handler per row, and each handler goes
 * through listChosen. listChosen drops an index that is outside the list's entries, then
 * dispatches on the row's kind. Each kind's routine disables the lists involved and sends the
 * request. It then either re-reads the units or runs the screen refresh, and enables the lists
 * again.
 */
#include "factory/FactoryLists.h"

#include "factory/FactoryControls.h"
#include "factory/FactoryCore.h"
#include "link/Link.h"
#include "platform/Prompts.h"

namespace kestiva::factory {

using config::RequestChoice;

namespace {

// unitChosen disables these as a group around a set in any one of them, and enables them again
// after the refresh.
constexpr int kUnitLists[] = {Ctl::Combo_flo_unit, Ctl::Combo_temp_unit, Ctl::Combo_press_unit};
// The output list goes first.
constexpr int kInputOutputLists[] = {Ctl::Combo_output_select, Ctl::Combo_input_select};
// The second gas curve's controls: curveTypeChosen shows them only when the chosen index equals
// kTwoGasCurves, and hides them at any other index.
constexpr int kSecondGasCurve[] = {Ctl::Frame_curve2_2gas, Ctl::Text_2gs_20ma, Ctl::Text_2gs_4ma,
                                   Ctl::Text_2gs_dns};
// The curve type entry index at which the second curve's controls appear. Indexes 0, 1, 2 or 4
// hide them.
constexpr int kTwoGasCurves = 3;

// Fills only list, kind and prm. otherPrm keeps -1 and unit keeps Flow until a caller sets them.
ListRow row(int list, ListKind kind, int prm) {
    ListRow r;
    r.list = list;
    r.kind = kind;
    r.prm = prm;
    return r;
}

// A unit row also names the unit kind whose read-back state unitChosen and the refresh's unit pass
// follow for this list.
ListRow unit(int list, int prm, shared::UnitKind kind) {
    ListRow r = row(list, ListKind::Unit, prm);
    r.unit = kind;
    return r;
}

std::vector<ListRow> build() {
    using K = ListKind;
    using shared::UnitKind;
    // On versions holding the tag, the output list's request goes to otherPrm, 243, instead of
    // 108. The other rows here never set an otherPrm, so they use prm.
    ListRow output = row(Ctl::Combo_output_select, K::InputOutput, 108);
    output.otherPrm = 243;
    output.choice = {RequestChoice::When::VersionHasTag, QStringLiteral("KX5")};
    // The order here is the order in which installListHandlers and the refresh's unit pass walk
    // the rows. Each list control appears once, so listRow's first match is its only one.
    return {
        row(Ctl::Combo_curve_type, K::CurveType, 216),
        row(Ctl::Combo_dsp1l1, K::Display, 52),
        row(Ctl::Combo_dsp1l2, K::Display, 53),
        row(Ctl::Combo_dsp2l1, K::Display, 54),
        row(Ctl::Combo_dsp2l2, K::Display, 55),
        row(Ctl::Combo_dsp_alt, K::Display, 56),
        unit(Ctl::Combo_flo_unit, 22, UnitKind::Flow),
        unit(Ctl::Combo_temp_unit, 38, UnitKind::Temp),
        unit(Ctl::Combo_press_unit, 36, UnitKind::Press),
        output,
        row(Ctl::Combo_input_select, K::InputOutput, 107),
        row(Ctl::Combo_sim, K::Simulation, -1),  // actions 3 and 4
    };
}

template <size_t N>
void enable(FactoryCore &core, const int (&lists)[N], bool on) {
    // Every write goes through the core, which drops it once the window is closing.
    for (int list : lists) {
        core.enableControl(list, on);
    }
}

// The list's request with SendSetCommand; its reply is not used. False when
// the window closed meanwhile.
bool send(FactoryCore &core, const QString &request) {
    QString reply;
    link::SendSetCommand(request, reply);
    return !core.closing();
}

// Example: entry 2 of the curve type list gives the request for parameter 216 with the digits "2".
QString codeRequest(const ListRow &row, int index) {
    const int prm = row.choice.takesOther() ? row.otherPrm : row.prm;
    return link::setRequest(prm, link::Digits::Plain, QString::number(index));
}

void displayChosen(FactoryCore &core, const ListRow &row, int index) {
    // The result of send is ignored here. If the window closed meanwhile, the core drops the
    // re-enable.
    core.enableControl(row.list, false);
    send(core, codeRequest(row, index));
    core.enableControl(row.list, true);
}

void unitChosen(FactoryCore &core, const ListRow &row, int index) {
    enable(core, kUnitLists, false);
    // Until the code is read after the set, the one read before is not the
    // meter's.
    core.unitReadBacks().setting(row.unit);
    // If the window closed during the send, no read-back or refresh follows and the unit lists
    // stay disabled.
    if (!send(core, codeRequest(row, index))) {
        return;
    }
    // known() gives a code for this unit only if this re-read got one back, since setting()
    // cleared the earlier one before the send.
    shared::UpdateUnits([&core] { return core.closing(); });
    if (const std::optional<int> code = core.unitReadBacks().known(row.unit)) {
        // The meter's code: when it kept its old one the list returns to it.
        core.selectCode(row.list, *code);
    } else if (!core.closing()) {
        // The list keeps the user's pick.
        platform::messageBox(QStringLiteral("No response detected"));
    }
    link::Wait_ms(100);
    // The refresh runs even when the read-back failed, and its own pass first re-reads codes that
    // are not yet known.
    core.UpdateCfgScreen();
    enable(core, kUnitLists, true);
}

void inputOutputChosen(FactoryCore &core, const ListRow &row, int index) {
    enable(core, kInputOutputLists, false);
    if (!send(core, codeRequest(row, index))) {
        return;
    }
    core.UpdateCfgScreen();
    enable(core, kInputOutputLists, true);
}

void curveTypeChosen(FactoryCore &core, const ListRow &row, int index) {
    // The frame follows the index just sent and does not read the curve type back from the meter.
    if (!send(core, codeRequest(row, index))) {
        return;
    }
    for (int ctl : kSecondGasCurve) {
        core.showControl(ctl, index == kTwoGasCurves);
    }
    core.UpdateCfgScreen();
}

void simulationChosen(FactoryCore &core, const ListRow &row, int index) {
    // No parameter from the row is used: index 1 sends action 3, and any other index sends action
    // 4.
    core.enableControl(row.list, false);
    send(core, link::actionRequest(index == 1 ? 3 : 4));  // start, halt simulation
    core.enableControl(row.list, true);
}

}  // namespace

const std::vector<ListRow> &listRows() {
    // Built on the first call and never changed afterwards, so the references that the choice
    // handlers hold into it stay valid.
    static const std::vector<ListRow> rows = build();
    return rows;
}

// Linear search. Returns nullptr for a control that has no list row.
const ListRow *listRow(int list) {
    for (const ListRow &row : listRows()) {
        if (row.list == list) {
            return &row;
        }
    }
    return nullptr;
}

void listChosen(FactoryCore &core, const ListRow &row, int index) {
    // The bound comes from the view's current entry count, so a list with no entries rejects every
    // index.
    if (index < 0 || index >= core.view().listCount(row.list)) {
        return;
    }
    switch (row.kind) {
        case ListKind::Display:
            displayChosen(core, row, index);
            break;
        case ListKind::Unit:
            unitChosen(core, row, index);
            break;
        case ListKind::InputOutput:
            inputOutputChosen(core, row, index);
            break;
        case ListKind::CurveType:
            curveTypeChosen(core, row, index);
            break;
        case ListKind::Simulation:
            simulationChosen(core, row, index);
            break;
    }
}

void installListHandlers(FactoryCore &core) {
    for (const ListRow &row : listRows()) {
        // Captures core and the row by reference. A second call replaces the handler already set
        // for the same list.
        core.setChoiceHandler(row.list, [&core, &row](int index) { listChosen(core, row, index); });
    }
}

}  // namespace kestiva::factory
