#include "config/SimulationWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/SimulationCore.h"
#include "ui/MainWindowControl.h"
#include "ui/PushCheckButton.h"
#include "ui/TextFit.h"
#include "ui/UserActionGate.h"

namespace kestiva::config {

SimulationWindow::SimulationWindow()
    : FormWindow(ui::WindowNames::Simulation, SimCtl::Count),
      core_(new SimulationCore(
          *this,
          [] {
              ui::MainWindowControl *main = ui::mainWindowControl();
              return main != nullptr ? &main->mainTimer() : nullptr;
          },
          this)) {
    setProductCaption(QStringLiteral("Simulation"));

    auto *grid = new QGridLayout(this);
    int column = 0;
    for (const SimulationBox &row : simulationBoxes()) {
        // Frame1 (0 to 2): a borderless frame with its label, box and enable box.
        auto *frame = new QFrame;
        frame->setObjectName(QStringLiteral("Frame1_%1").arg(column));
        frame->setFrameShape(QFrame::NoFrame);
        auto *layout = new QVBoxLayout(frame);
        auto *label = new QLabel(row.frame);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        layout->addWidget(label);
        layout->addWidget(clickBox(row.box, QStringLiteral("0")));
        layout->addWidget(keep(row.enable, new QCheckBox(row.check)));
        grid->addWidget(frame, 0, column++);
    }
    Check_flow_sim = qobject_cast<QCheckBox *>(control(SimCtl::Check_flow_sim));
    Check_temp_sim = qobject_cast<QCheckBox *>(control(SimCtl::Check_temp_sim));
    Check_csv_sim = qobject_cast<QCheckBox *>(control(SimCtl::Check_csv_sim));
    Check_Start_Sim =
        keep(SimCtl::Check_Start_Sim, new ui::PushCheckButton(QStringLiteral("Start Simulation")));
    grid->addWidget(Check_Start_Sim, 1, 1);
    Command_exit = new QPushButton(QStringLiteral("E&xit"));
    Command_exit->setVisible(false);
    grid->addWidget(Command_exit, 1, 2);
    setFixedBorder(true);
    ui::fitTexts(this);

    for (QCheckBox *check : {Check_csv_sim, Check_flow_sim}) {
        ui::connectUserAction(check, &QCheckBox::clicked, this,
                              [this] { core_->exclusiveBoxClicked(); });
    }
    connect(Check_Start_Sim, &ui::PushCheckButton::activated, this,
            [this] { handle([this] { core_->startClicked(); }); });
    // Exit is the window's close: never held.
    connect(Command_exit, &QPushButton::clicked, this, &SimulationWindow::userClose);
}

void SimulationWindow::load() {
    core_->load();
}

void SimulationWindow::boxClicked(int ctl) {
    core_->valueBoxClicked(ctl);
}

void SimulationWindow::closeBox(QCloseEvent *event) {
    event->ignore();
    if (event->spontaneous()) {
        userClose();
    } else {
        leave();  // from code: no login goes out
    }
}

void SimulationWindow::userClose() {
    if (closing_ || unloading()) {
        return;
    }
    closing_ = true;
    hide();
    handle([this] {
        core_->userClose();  // waits on the meter
        leave();             // once this handler has returned
    });
}

void SimulationWindow::aboutToUnload() {
    core_->unloaded();
}

}  // namespace kestiva::config
